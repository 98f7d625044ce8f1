// The capture tool's command line: its option table and the rules that join
// options.
#include "tools/capture/capture_options.h"

#include "tools/capture/video_encoder.h"

#include <string>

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
        "Without --png or --video the show plays and nothing is written.";
    table.exitStatus =
        "0 when everything asked for was written; 1 after an error, with a message on standard "
        "error; 128 + n when signal n (SIGINT, SIGTERM, SIGHUP) ended the recording.";
    table.files = "The show's data files are read from the folders textures, skybox, objects, "
                  "bsp and music of the working directory, or of the folder --data names. "
                  "Videos need ffmpeg on the PATH.";
    table.examples = "  tessaline-capture --at 5,30,55,85,110 --png frames\n"
                     "Writes the five frames at those seconds as frames/5.000.png and so on.\n"
                     "\n"
                     "  tessaline-capture --video show.mkv\n"
                     "Writes the whole show as a lossless archival video.";

    static const std::string defaultCrf = std::to_string(DefaultVideoCrf);
    auto add = [&table](Option option) { table.options.push_back(option); };
    Option row;

    row = Option{};
    row.name = "--data";
    row.value = "DIR";
    row.form = OptionForm::Folder;
    row.help = "play the data files in DIR";
    row.defaultText = "the working directory";
    row.target = &options->dataDir;
    add(row);

    row = Option{};
    row.name = "--fps";
    row.value = "N[/D]";
    row.form = OptionForm::Rate;
    row.help = "frames per second of show time, 1 to 1000: N, or N/D for a rate such as "
               "59.94 (60000/1001), stored exactly";
    row.target = &options->fps;
    add(row);

    row = Option{};
    row.name = "--from";
    row.value = "S";
    row.form = OptionForm::Seconds;
    row.help = "first second of show time to write";
    row.defaultText = "0";
    row.target = &options->from;
    row.excludes = "--at";
    add(row);

    row = Option{};
    row.name = "--to";
    row.value = "S";
    row.form = OptionForm::Seconds;
    row.help = "second of show time to stop at";
    row.defaultText = "the end of the show";
    row.target = &options->to;
    row.excludes = "--at";
    add(row);

    row = Option{};
    row.name = "--png";
    row.value = "DIR";
    row.form = OptionForm::Folder;
    row.help = "write every frame as DIR/NNNNNN.png, numbered by frame";
    row.target = &options->pngDir;
    add(row);

    row = Option{};
    row.name = "--at";
    row.value = "T1,T2,...";
    row.form = OptionForm::SecondsList;
    row.help = "only the frames at these seconds, named T.png (23.500.png)";
    row.target = &options->at;
    row.needs = "--png";
    row.excludes = "--from --to --video";
    add(row);

    row = Option{};
    row.name = "--video";
    row.value = "FILE";
    row.form = OptionForm::File;
    row.help = "write a video with the soundtrack: FILE.mkv an archival copy (FFV1 and FLAC, "
               "lossless), else H.264 and AAC in MP4 (H.264 takes even sides: an odd height "
               "gains one black row at the bottom)";
    row.target = &options->videoPath;
    add(row);

    row = Option{};
    row.name = "--crf";
    row.value = "N";
    row.form = OptionForm::Whole;
    row.help = "H.264 quality: 0 the finest, 51 the coarsest";
    row.low = 0;
    row.high = 51;
    row.defaultText = defaultCrf.c_str();
    row.target = &options->crf;
    row.needs = "--video";
    add(row);

    row = Option{};
    row.name = "--scale";
    row.value = "N";
    row.form = OptionForm::Whole;
    row.help = "enlarge the video N times, each pixel a block";
    row.low = 1;
    row.high = 8;
    row.target = &options->scale;
    row.needs = "--video";
    add(row);

    row = Option{};
    row.name = "--frame";
    row.form = OptionForm::Choice;
    row.choices = "4:3 16:9";
    row.help = "16:9 centres the picture in a 16:9 frame, black at the sides";
    row.target = &options->frame;
    add(row);

    AddPictureOptions(&table, "--height --colour --supersample", &options->picture);

    row = Option{};
    row.name = "--write-timeout";
    row.value = "S";
    row.form = OptionForm::Whole;
    row.help = "give up when writing frames (or ffmpeg) takes none for S seconds";
    row.low = 1;
    row.high = 3600;
    row.unit = "seconds";
    row.target = &options->writeTimeout;
    add(row);

    row = Option{};
    row.name = "--quiet";
    row.help = "no progress line";
    row.target = &options->quiet;
    add(row);
    return table;
}

ParseResult ParseCaptureOptions(int argc, const char* const* argv, CaptureOptions* options,
                                std::string* error) {
    const ProgramOptions table = CaptureOptionTable(options);
    ParsedOptions parsed;
    const ParseResult result = ParseOptions(table, argc, argv, &parsed);
    *error = parsed.error;
    if (result != ParseResult::Run) {
        return result;
    }
    options->progress = !options->quiet;
    options->wideFrame = options->frame == "16:9";
    if (OptionGiven(parsed, "--to") && options->to <= options->from) {
        *error = "--to must be later than --from";
        return ParseResult::Bad;
    }
    if (options->crf >= 0 && IsArchivalVideoPath(options->videoPath)) {
        *error = "--crf applies to an H.264 --video only (not .mkv, which is lossless)";
        return ParseResult::Bad;
    }
    return ParseResult::Run;
}
