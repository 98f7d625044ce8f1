// tessaline-data DIR: writes every data file the show reads (pictures, skybox,
// light sprite, object mesh, level, soundtrack) under DIR.
// tessaline-data --detail K DIR: the same, with pictures K times finer.
// tessaline-data --icon FILE: writes the program's icon, a PNG still of the
// opening titles. The output depends on
// nothing but this code: fixed seeds, no clock, no locale, so every run on
// every machine writes the same bytes. Started by a double click on Windows,
// it waits for Enter before its console window closes.
#include "image/jpeg.h"
#include "platform/system.h"
#include "shell/fatal.h"
#include "shell/program_version.h"
#include "tools/capture/png_file.h"
#include "tools/data/art/art.h"
#include "tools/data/art/canvas.h"
#include "tools/data/art/lettering.h"
#include "tools/data/art/parts.h"
#include "tools/data/data_options.h"
#include "tools/data/level/level.h"
#include "tools/data/music/mp3.h"
#include "tools/data/music/music.h"
#include "tools/data/output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string>
#include <unistd.h>
#include <vector>

// The icon's part file while it is written, removed if the run fails.
static std::string IconPart;

// A command-line tool reports on standard error only, never in a box.
static void ReportFailure(const char* message) {
    if (!IconPart.empty()) {
        unlink(IconPart.c_str());
    }
    std::fprintf(stderr, "tessaline-data: error: %s\n", message);
    std::exit(1);
}

// The icon (a PNG still of the opening titles' logo) to path, written as the
// data files are: through a new part file, synced, renamed over path only
// when whole and only when path holds nothing or an ordinary file.
static void WriteIcon(const std::string& path) {
    const int size = 256;
    const std::vector<uint8_t> rgb = CanvasToRgb(PaintIcon(size));
    int descriptor = -1;
    IconPart = MakeDataPart(path, &descriptor);
    if (IconPart.empty()) {
        FatalError("Cannot write %s: %s", path.c_str(), std::strerror(errno));
    }
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        close(descriptor);
        FatalError("Cannot write %s: %s", path.c_str(), std::strerror(errno));
    }
    errno = 0;
    bool written = WritePngStream(file, rgb.data(), size, size) && fsync(descriptor) == 0;
    const int error = errno;
    written = std::fclose(file) == 0 && written;
    if (!written) {
        FatalError("Cannot write %s: %s", path.c_str(), std::strerror(error != 0 ? error : EIO));
    }
    const std::string problem = PlaceDataPart(IconPart, path);
    IconPart.clear();
    if (!problem.empty()) {
        FatalError("Cannot write %s: %s", path.c_str(), problem.c_str());
    }
    std::printf("tessaline-data: %s (icon)\n", path.c_str());
}

// --version, with the libraries whose output the data files hold.
static std::string DataVersionText() {
    std::vector<std::string> lines = {JpegLibraryVersion()};
    for (const std::string& line : PngLibraryVersions()) {
        lines.push_back(line);
    }
    lines.push_back(FreeTypeVersion());
    lines.push_back(LameVersion());
    return FormatVersion("tessaline-data", lines);
}

int main(int argc, char** argv) {
    HoldOwnConsoleAtExit();
    SetFatalErrorHook(ReportFailure);
    EndOnOutOfMemory();
    DataOptions options;
    const ProgramOptions table = DataOptionTable(&options);
    ParsedOptions parsed;
    const ParseResult result = ParseOptions(table, argc, argv, &parsed);
    if (int status = AnswerCommandLine(table, result, parsed.error, DataVersionText); status >= 0) {
        return status;
    }
    // One of the two: the data under DIR, or the icon.
    if (parsed.operands.empty() == options.iconPath.empty() ||
        (!parsed.operands.empty() && parsed.operands[0].empty())) {
        std::fprintf(stderr, "tessaline-data: give either DIR or --icon FILE\n%s",
                     FormatHelp(table).c_str());
        return table.usageStatus;
    }
    if (!options.iconPath.empty()) {
        WriteIcon(options.iconPath);
        return 0;
    }
    const std::string dir = parsed.operands[0];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        FatalError("Cannot make folder %s: %s", dir.c_str(), error.message().c_str());
    }
    WriteArtFiles(dir, options.detail);
    WriteLevelFiles(dir, options.detail);
    WriteMusicFiles(dir);
    std::printf("tessaline-data: all files written under %s\n", dir.c_str());
    return 0;
}
