// tessaline-capture: plays the show headless on a virtual clock and writes
// its frames as PNG pictures or an H.264 video with the soundtrack.
// One more option serves the tests as a hook: --unscaled outline|
// cubeoutlines|cubes|cubecorners|switchoff leaves that pixel measure at its
// 480-line value in larger pictures (LeaveMeasureUnscaled), to show that the
// comparison of sizes catches it; --direct-reads reads pictures back without
// pixel buffers (ReadPicturesDirectly), to compare the two ways.
// Started by a double click on Windows, it waits for Enter before its
// console window closes.
#include "platform/interrupt.h"
#include "platform/system.h"
#include "shell/data_folder.h"
#include "shell/fatal.h"
#include "shell/picture_size.h"
#include "tools/capture/capture.h"
#include "tools/capture/capture_versions.h"
#include "tools/capture/picture_reader.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The driver's per-frame allocations reuse mapped pages (see system.h).
    KeepHeapResident();
    SetFatalErrorProgram("tessaline-capture");
    EndOnOutOfMemory();
    HoldOwnConsoleAtExit();
    // SIGINT, SIGTERM and SIGHUP end a recording as a failure, with its
    // files cleaned up, not as the show's end.
    CatchInterruptions();
    // File names as text in any letters (Windows' argv has its ANSI code
    // page's only).
    const std::vector<std::string> words = CommandLineWords(argc, argv);
    std::vector<const char*> arguments = {words[0].c_str()};
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "--direct-reads") {
            ReadPicturesDirectly(true);
            continue;
        }
        if (words[i] == "--unscaled") {
            if (i + 1 == words.size() || !LeaveMeasureUnscaled(words[i + 1].c_str())) {
                std::fputs("tessaline-capture: --unscaled takes outline, cubeoutlines, cubes, "
                           "cubecorners or switchoff\n",
                           stderr);
                return 1;
            }
            ++i;
            continue;
        }
        arguments.push_back(words[i].c_str());
    }
    CaptureOptions options;
    std::string error;
    const ParseResult parsed =
        ParseCaptureOptions(static_cast<int>(arguments.size()), arguments.data(), &options, &error);
    if (int status =
            AnswerCommandLine(CaptureOptionTable(&options), parsed, error, CaptureVersionText);
        status >= 0) {
        return status;
    }
    // Without --data, the folder the player would play.
    if (options.dataDir.empty()) {
        options.dataDir = ChooseOwnDataFolder();
    }
    return RunCapture(options);
}
