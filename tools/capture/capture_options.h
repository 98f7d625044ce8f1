// The capture tool's command line: what to play, from where, and what to
// write.
//
// Parsing owns nothing beyond the record it fills. Times are seconds of show
// time (the clock that starts with the first frame); a frame n shows the
// moment n * D / N at a rate of N / D frames a second.
#pragma once

#include "shell/frame_rate.h"
#include "shell/picture_options.h"

#include <cstdint>
#include <string>
#include <vector>

struct CaptureOptions {
    FrameRate fps;             // 60 frames a second unless asked
    double from = 0.0;         // seconds; frames before it are drawn but not written
    double to = -1.0;          // seconds, exclusive; negative: until the show ends
    std::string dataDir;       // empty: the working directory (the program chooses first)
    std::string pngDir;        // empty: no pictures
    std::vector<double> at;    // show times of the only frames to write (needs pngDir)
    std::string videoPath;     // empty: no video
    int32_t scale = 1;         // whole-pixel enlargement of the video
    int32_t crf = -1;          // H.264 quality, 0 to 51; negative: the encoder's default
    bool progress = true;      // a progress line on standard error (not with --quiet)
    bool quiet = false;        // --quiet as given
    PictureOptions picture;    // the written picture's height, colour and supersampling
    std::string frame = "4:3"; // --frame as given
    bool wideFrame = false;    // --frame 16:9: the picture centred in a 16:9 frame
    int32_t writeTimeout = 60; // seconds writing may take no frame before giving up
    bool flashes = false;      // count the span's general flashes and print them
};

// The capture's option table, filling options (which must outlive it).
ProgramOptions CaptureOptionTable(CaptureOptions* options);

// Reads arguments argv[1 .. argc-1] into options. On Bad, error holds a
// one-line reason; on Help the caller prints FormatHelp of the table.
ParseResult ParseCaptureOptions(int argc, const char* const* argv, CaptureOptions* options,
                                std::string* error);
