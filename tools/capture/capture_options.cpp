// The capture tool's command line: its option table and the rules that join
// options.
#include "tools/capture/capture_options.h"

#include "shell/data_folder.h"
#include "tools/capture/video_encoder.h"

#include <string>

// Builds the table that ParseOptions reads. Each entry binds an option name to a field of options
// through .target, so parsing writes straight into the caller's record. .needs and .excludes name
// options an entry requires or forbids, and .low and .high bound whole numbers. The table keeps
// pointers into options and into static strings, so options must outlive it.
ProgramOptions CaptureOptionTable(CaptureOptions* options) {
    ProgramOptions table;
    table.program = "tessaline-capture";
    table.summary = "record the Tessaline show to pictures or a video";
    table.description =
        "tessaline-capture plays the show off screen on a virtual clock and writes its frames: "
        "every frame as a PNG picture, the frames at chosen times, or a video with the "
        "soundtrack through ffmpeg. Frame n is the show at n / fps seconds, whatever the "
        "machine's speed, so two recordings with the same options are the same bytes.\n"
        "\n"
        "A video named .mkv is an archival copy: FFV1 video with the picture's RGB as drawn "
        "and FLAC sound, both lossless. Any other name gives an H.264 video with AAC sound in "
        "MP4, ready to stream. Files are written under a temporary name and take their own "
        "only when whole; an interrupted or failed recording leaves nothing under it.\n"
        "\n"
        "With --flashes it counts the general flashes of the frames it plays (changes of "
        "relative luminance of 0.1 or more, the darker state below 0.8, over at least a quarter "
        "of a 10-degree field of view: 213 x 160 pixels at 640 x 480) and prints, for each second "
        "of show time, the most flashes in any one-second period starting in it, then the "
        "largest count and the seconds with more than three.\n"
        "\n"
        "Without --png, --video or --flashes the show plays and nothing is written.";
    table.exitStatus =
        "0 when everything asked for was written; 1 after an error, with a message on standard "
        "error; 128 + n when signal n (SIGINT, SIGTERM, SIGHUP) ended the recording.";
    // files is static because table.files keeps only its c_str(), and a local string would leave
    // that pointer dangling once the function returns. It is built once, on the first call, with
    // the text DescribeDataFolderChoice gives.
    static const std::string files =
        "The show's data files are read from the folders textures, skybox, objects, bsp and "
        "music of the folder --data names; without it, " +
        DescribeDataFolderChoice() + ", as the player chooses. Videos need ffmpeg on the PATH.";
    table.files = files.c_str();
    table.examples = "  tessaline-capture --at 5,30,55,85,110 --png frames\n"
                     "Writes the five frames at those seconds as frames/5.000.png and so on.\n"
                     "\n"
                     "  tessaline-capture --video show.mkv\n"
                     "Writes the whole show as a lossless archival video.";

    // Static for the same reason as files: --crf's defaultText keeps defaultCrf.c_str(), so the
    // string must live past the return.
    static const std::string defaultCrf = std::to_string(DefaultVideoCrf);
    table.options.push_back({.name = "--data",
                             .value = "DIR",
                             .form = OptionForm::Folder,
                             .help = "play the data files in DIR",
                             .target = &options->dataDir,
                             .defaultText =
                                 "the working directory, or the installed data when it holds "
                                 "none of the show's files"});

    // The help gives the rate as N or N/D, so a rate such as 60000/1001 is not rounded to 59.94.
    // This entry gives no defaultText.
    table.options.push_back({.name = "--fps",
                             .value = "N[/D]",
                             .form = OptionForm::Rate,
                             .help = "frames per second of show time, 1 to 1000: N, or N/D for a "
                                     "rate such as 59.94 (60000/1001), stored exactly",
                             .target = &options->fps});

    table.options.push_back({.name = "--from",
                             .value = "S",
                             .form = OptionForm::Seconds,
                             .help = "first second of show time to write",
                             .target = &options->from,
                             .excludes = "--at",
                             .defaultText = "0"});

    table.options.push_back({.name = "--to",
                             .value = "S",
                             .form = OptionForm::Seconds,
                             .help = "second of show time to stop at",
                             .target = &options->to,
                             .excludes = "--at",
                             .defaultText = "the end of the show"});

    table.options.push_back({.name = "--png",
                             .value = "DIR",
                             .form = OptionForm::Folder,
                             .help = "write every frame as DIR/NNNNNN.png, numbered by frame",
                             .target = &options->pngDir});

    // --at writes single frames named by their time rather than a span, so it needs --png and
    // forbids --from, --to and --video. --flashes also excludes it.
    table.options.push_back({.name = "--at",
                             .value = "T1,T2,...",
                             .form = OptionForm::SecondsList,
                             .help = "only the frames at these seconds, named T.png (23.500.png)",
                             .target = &options->at,
                             .needs = "--png",
                             .excludes = "--from --to --video"});

    table.options.push_back(
        {.name = "--video",
         .value = "FILE",
         .form = OptionForm::File,
         .help = "write a video with the soundtrack: FILE.mkv an archival copy (FFV1 and FLAC, "
                 "lossless), else H.264 and AAC in MP4 (H.264 takes even sides: an odd height "
                 "gains one black row at the bottom)",
         .target = &options->videoPath});

    // The struct's crf starts at -1, and defaultText only describes DefaultVideoCrf. Given values
    // outside 0 to 51 are rejected by .low and .high, so after parsing a crf of 0 or more can only
    // come from --crf. The check against .mkv paths relies on this.
    table.options.push_back({.name = "--crf",
                             .value = "N",
                             .form = OptionForm::Whole,
                             .help = "H.264 quality: 0 the finest, 51 the coarsest",
                             .target = &options->crf,
                             .low = 0,
                             .high = 51,
                             .needs = "--video",
                             .defaultText = defaultCrf.c_str()});

    table.options.push_back({.name = "--scale",
                             .value = "N",
                             .form = OptionForm::Whole,
                             .help = "enlarge the video N times, each pixel a block",
                             .target = &options->scale,
                             .low = 1,
                             .high = 8,
                             .needs = "--video"});

    // The choices limit --frame to "4:3" or "16:9". The string is turned into wideFrame only after
    // a successful parse.
    table.options.push_back({.name = "--frame",
                             .form = OptionForm::Choice,
                             .help = "16:9 centres the picture in a 16:9 frame, black at the sides",
                             .target = &options->frame,
                             .choices = "4:3 16:9"});

    // Adds only the picture options named in the list, each writing into options->picture.
    AddPictureOptions(&table, "--height --colour --supersample", &options->picture);

    table.options.push_back(
        {.name = "--write-timeout",
         .value = "S",
         .form = OptionForm::Whole,
         .help = "give up when writing frames (or ffmpeg) takes none for S seconds",
         .target = &options->writeTimeout,
         .low = 1,
         .high = 3600,
         .unit = "seconds"});

    // This entry has no .value or .form, so --flashes sets the bool target. --quiet below is built
    // the same way.
    table.options.push_back({.name = "--flashes",
                             .help = "count the general flashes (photosensitivity) of every "
                                     "second played and print them on standard output",
                             .target = &options->flashes,
                             .excludes = "--at"});

    table.options.push_back(
        {.name = "--quiet", .help = "no progress line", .target = &options->quiet});
    AddVersionOption(&table);
    return table;
}

ParseResult ParseCaptureOptions(int argc, const char* const* argv, CaptureOptions* options,
                                std::string* error) {
    // The table is built from this same options pointer, so the values ParseOptions reads land in
    // the caller's record.
    const ProgramOptions table = CaptureOptionTable(options);
    ParsedOptions parsed;
    const ParseResult result = ParseOptions(table, argc, argv, &parsed);
    *error = parsed.error;
    if (result != ParseResult::Run) {
        return result;
    }
    // These derived fields are set only after a Run result. On Bad or Help they keep their struct
    // defaults.
    options->progress = !options->quiet;
    options->wideFrame = options->frame == "16:9";
    // OptionGiven is needed because to defaults to -1, which is never later than a from of 0 or
    // more. Without it, leaving out --to would always fail. Because to is exclusive, --from 10
    // --to 10 would give no frames, so it is rejected.
    if (OptionGiven(parsed, "--to") && options->to <= options->from) {
        *error = "--to must be later than --from";
        return ParseResult::Bad;
    }
    // --crf needs --video, so videoPath is set here. A crf of 0 or more means --crf was given, and
    // a lossless .mkv has no use for it, so the pair is refused rather than ignored.
    if (options->crf >= 0 && IsArchivalVideoPath(options->videoPath)) {
        *error = "--crf applies to an H.264 --video only (not .mkv, which is lossless)";
        return ParseResult::Bad;
    }
    return ParseResult::Run;
}
