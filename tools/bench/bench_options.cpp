// The bench's command line: its option table and the rules that join
// options.
#include "tools/bench/bench.h"

#include "shell/data_folder.h"

#include <string>

// Each option's target points at a field of *options, so parsing through this table writes
// straight into those fields; low and high bound the whole numbers it accepts.
ProgramOptions BenchOptionTable(BenchOptions* options) {
    ProgramOptions table;
    table.program = "tessaline-bench";
    table.summary = "measure how fast the Tessaline show starts and draws";
    table.description =
        "tessaline-bench opens the show off screen on this machine's OpenGL, times every "
        "step of its start (the display, each scene's loading, the music, the first frame) "
        "and then draws each scene's frames at fixed steps of its clock, timing each frame "
        "until the driver has finished it. It reports the median, the 1 % low and the mean "
        "frame rate of each scene beside a frame that only clears the picture, the level's "
        "per-frame counts and the process's peak memory, as a table or as JSON.\n"
        "\n"
        "With --level it measures any level file instead, from a fixed camera.";
    table.exitStatus = "0 after a report; 1 after an error, with a message on standard error; "
                       "128 + n when signal n (SIGINT, SIGTERM, SIGHUP) ended the measurement.";
    // Static because table.files keeps only the c_str pointer, which must stay valid after this
    // function returns; the text is built once, on the first call.
    static const std::string files =
        "The show's data files are read from the folders textures, skybox, objects, bsp and "
        "music of the folder --data names; without it, " +
        DescribeDataFolderChoice() + ", as the player chooses.";
    table.files = files.c_str();
    table.examples = "  tessaline-bench --scene 3 --json\n"
                     "Measures the level flythrough alone and prints JSON.";

    table.options.push_back({.name = "--data",
                             .value = "DIR",
                             .form = OptionForm::Folder,
                             .help = "read the data files in DIR",
                             .target = &options->dataDir,
                             .defaultText =
                                 "the working directory, or the installed data when it holds "
                                 "none of the show's files"});

    table.options.push_back({.name = "--frames",
                             .value = "N",
                             .form = OptionForm::Whole,
                             .help = "measured frames a scene",
                             .target = &options->frames,
                             .low = 1,
                             .high = 100000});

    // The highest row is SceneCount - 1, so the chosen row always indexes the scene table; it
    // cannot be combined with --level, which measures a level file instead of the show's rows.
    table.options.push_back({.name = "--scene",
                             .value = "N",
                             .form = OptionForm::Whole,
                             .help = "measure only row N: 0 titles, 1 object, 2 swirl, 3 level",
                             .target = &options->scene,
                             .low = 0,
                             .high = SceneCount - 1,
                             .excludes = "--level",
                             .defaultText = "all"});

    // The Rate form takes a fraction as well as a whole number, so rates such as 60000/1001 (about
    // 59.94 frames a second) are given exactly.
    table.options.push_back(
        {.name = "--fps",
         .value = "N[/D]",
         .form = OptionForm::Rate,
         .help = "frame each scene at steps of 1 / fps seconds from its start, as the show plays "
                 "at that rate (N, or N/D such as 60000/1001), at most the frames the scene lasts",
         .target = &options->fps,
         .excludes = "--level",
         .defaultText = "the frames spread evenly over each scene"});

    table.options.push_back({.name = "--json",
                             .help = "print one JSON object instead of the table",
                             .target = &options->json});

    table.options.push_back({.name = "--plot",
                             .value = "FILE",
                             .form = OptionForm::File,
                             .help = "also draw each scene's frame times over the show, with "
                                     "the floors, as an SVG picture in FILE",
                             .target = &options->plotFile});

    // Excludes both --scene and --fps, matching the excludes those two options give for --level.
    table.options.push_back({.name = "--level",
                             .value = "FILE",
                             .form = OptionForm::File,
                             .help = "measure the level in FILE from a fixed camera instead of the "
                                     "show (palette bsp/palette.lmp from the data folder)",
                             .target = &options->levelFile,
                             .excludes = "--scene --fps"});

    // The target is the three-float array itself; needs --level because the eye only places the
    // camera of the level view.
    table.options.push_back({.name = "--eye",
                             .value = "X,Y,Z",
                             .form = OptionForm::Point,
                             .help = "the camera's position, looking at the level's centre",
                             .target = options->eye,
                             .needs = "--level",
                             .defaultText = "outside the level, seeing all of it"});

    AddPictureOptions(&table, "--height --colour", &options->picture);
    AddVersionOption(&table);
    return table;
}

ParseResult ParseBenchOptions(int argc, const char* const* argv, BenchOptions* options,
                              std::string* error) {
    // The table is built against options, so ParseOptions fills options' fields while the table is
    // still alive.
    const ProgramOptions table = BenchOptionTable(options);
    ParsedOptions parsed;
    const ParseResult result = ParseOptions(table, argc, argv, &parsed);
    *error = parsed.error;
    // Recorded separately because the parsed eye and fps may equal their defaults, so their values
    // alone cannot show whether the options were given.
    options->eyeGiven = OptionGiven(parsed, "--eye");
    options->fpsGiven = OptionGiven(parsed, "--fps");
    return result;
}
