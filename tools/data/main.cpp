// tessaline-data DIR: writes every data file the show reads (pictures, skybox,
// light sprite, object mesh, level, soundtrack) under DIR.
// tessaline-data --detail K DIR: the same, with pictures K times finer.
// tessaline-data --icon FILE: writes the program's icon, a PNG still of the
// opening titles. The output depends on
// nothing but this code: fixed seeds, no clock, no locale, so every run on
// every machine writes the same bytes. Started by a double click on Windows,
// it waits for Enter before its console window closes.
#include "platform/system.h"
#include "shell/fatal.h"
#include "tools/data/art/art.h"
#include "tools/data/data_options.h"
#include "tools/data/level/level.h"
#include "tools/data/music/music.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string>

// A command-line tool reports on standard error only, never in a box.
static void ReportFailure(const char* message) {
    std::fprintf(stderr, "tessaline-data: error: %s\n", message);
    std::exit(1);
}

int main(int argc, char** argv) {
    HoldOwnConsoleAtExit();
    SetFatalErrorHook(ReportFailure);
    DataOptions options;
    const ProgramOptions table = DataOptionTable(&options);
    ParsedOptions parsed;
    const ParseResult result = ParseOptions(table, argc, argv, &parsed);
    if (int status = AnswerCommandLine(table, result, parsed.error); status >= 0) {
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
        WriteIconFile(options.iconPath);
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
