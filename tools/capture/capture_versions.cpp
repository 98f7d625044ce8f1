// The libraries the capture tools run with; see capture_versions.h.
#include "tools/capture/capture_versions.h"

#include "image/jpeg.h"
#include "platform/library_versions.h"
#include "platform/process.h"
#include "platform/system.h"
#include "shell/program_version.h"
#include "tools/capture/png_file.h"

// Each failure path returns a line that begins "ffmpeg: " and names its cause, so the result is
// never empty and can be listed as it stands.
std::string FfmpegVersion() {
    const std::string program = FindProgram("ffmpeg");
    if (program.empty()) {
        return "ffmpeg: not found on the PATH";
    }
    ChildProcess child;
    std::string error;
    if (!StartChildProcess(&child, program, {"-version"}, &error)) {
        return "ffmpeg: " + program + " can't be run (" + error + ")";
    }
    const CommandEnd end = WaitForChild(&child, 10);
    const std::vector<std::string> lines = ChildMessageLines(child);
    // A run that succeeded but printed no lines reads "printed nothing"; any other end is
    // described by DescribeCommandEnd.
    if (!CommandSucceeded(end) || lines.empty()) {
        return "ffmpeg: " + program + " " +
               (CommandSucceeded(end) ? std::string("printed nothing") : DescribeCommandEnd(end));
    }
    // "ffmpeg version 5.1.4-0+deb12u1 Copyright (c) 2000-2023 the FFmpeg
    // developers": the version alone, or the whole line when it reads
    // otherwise.
    std::string version = lines[0];
    const std::string lead = "ffmpeg version ";
    // rfind from position 0 matches only at the start, so this tests for a prefix.
    if (version.rfind(lead, 0) == 0) {
        version = version.substr(lead.size());
        // When no space follows, find gives npos and substr keeps the rest whole.
        version = version.substr(0, version.find(' '));
    }
    return "ffmpeg " + version + " (" + program + ")";
}

std::vector<std::string> CaptureLibraryVersions() {
    std::vector<std::string> lines = SdlLibraryVersions();
    lines.push_back(JpegLibraryVersion());
    for (const std::string& line : PngLibraryVersions()) {
        lines.push_back(line);
    }
    // Placed last, and each call starts a new ffmpeg child process.
    lines.push_back(FfmpegVersion());
    return lines;
}

std::string CaptureVersionText() {
    // Both version texts share one library list and differ only in the program name.
    return FormatVersion("tessaline-capture", CaptureLibraryVersions());
}

std::string GlesCaptureVersionText() {
    return FormatVersion("tessaline-capture-gles", CaptureLibraryVersions());
}
