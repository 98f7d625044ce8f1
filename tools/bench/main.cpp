// tessaline-bench: how long the show takes to start and how fast each scene
// draws, headless, on this machine's OpenGL. Started by a double click on
// Windows, it waits for Enter before its console window closes.
#include "image/jpeg.h"
#include "platform/interrupt.h"
#include "platform/library_versions.h"
#include "platform/system.h"
#include "shell/data_folder.h"
#include "shell/fatal.h"
#include "shell/program_version.h"
#include "tools/bench/bench.h"
#include "tools/bench/plot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// --version, with the libraries the bench runs with.
static std::string BenchVersionText() {
    std::vector<std::string> lines = SdlLibraryVersions();
    lines.push_back(JpegLibraryVersion());
    return FormatVersion("tessaline-bench", lines);
}

int main(int argc, char** argv) {
    // The nearest this program can see its own start: the loader's work
    // before main is not counted.
    std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();
    // The driver's per-frame allocations reuse mapped pages (see system.h).
    KeepHeapResident();
    // SIGINT, SIGTERM and SIGHUP end a measurement with a message and no
    // report (128 + the signal's number), not as the show's end.
    CatchInterruptions();
    SetFatalErrorProgram("tessaline-bench");
    EndOnOutOfMemory();
    HoldOwnConsoleAtExit();
    BenchOptions options;
    std::string error;
    const ParseResult parsed = ParseBenchOptions(argc, argv, &options, &error);
    if (int status = AnswerCommandLine(BenchOptionTable(&options), parsed, error, BenchVersionText);
        status >= 0) {
        return status;
    }
    // A plot that could not be written is refused before the measurement.
    if (!options.plotFile.empty()) {
        if (std::string problem = CheckPlotPath(options.plotFile); !problem.empty()) {
            std::fprintf(stderr, "tessaline-bench: %s\n", problem.c_str());
            return 1;
        }
    }
    // Without --data, the folder the player would play.
    if (options.dataDir.empty()) {
        options.dataDir = ChooseOwnDataFolder();
    }
    BenchReport report;
    if (!MeasureShow(options, processStart, &report)) {
        return 1;
    }
    if (!options.plotFile.empty()) {
        if (std::string problem = WritePlot(options.plotFile, FormatBenchPlot(report));
            !problem.empty()) {
            std::fprintf(stderr, "tessaline-bench: %s\n", problem.c_str());
            return 1;
        }
    }
    std::fputs((options.json ? FormatBenchJson(report) : FormatBenchTable(report)).c_str(), stdout);
    // A report that could not be written (a full disk, a closed pipe) is no
    // measurement.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "tessaline-bench: can't write the report: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
