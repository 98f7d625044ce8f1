// The libraries the capture tools run with, as their --version names them.
// No state.
#pragma once

#include <string>
#include <vector>

// The ffmpeg a recording would run, as one line: "ffmpeg 5.1.4-0+deb12u1
// (/usr/bin/ffmpeg)" from the first line of its -version (which it gets 10
// seconds of silence to print), or why there is none to name: "ffmpeg: not
// found on the PATH".
std::string FfmpegVersion();

// SDL, SDL_mixer and its MP3 decoder, the JPEG library, libpng and zlib,
// and the ffmpeg a recording would run.
std::vector<std::string> CaptureLibraryVersions();

// The --version texts of tessaline-capture and tessaline-capture-gles.
std::string CaptureVersionText();
std::string GlesCaptureVersionText();
