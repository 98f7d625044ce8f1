// tessaline-capture-gles: tessaline-capture with the drawing going through
// the fixedgl layer on an OpenGL ES 3.0 context, the web build's path, so
// that its frames can be set beside the native ones on the same machine.
// Takes the same command line, and one more option as a test hook:
// --omit lines|blend|unit1|clamp|alpha|npot|sphereflip|texcoordarray leaves that effect out
// or makes it wrong (SetFixedGlOmission).
#include "fixedgl/fixed_gl.h"
#include "platform/interrupt.h"
#include "platform/system.h"
#include "shell/data_folder.h"
#include "shell/fatal.h"
#include "tools/capture/capture.h"
#include "tools/capture/capture_versions.h"

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    // The driver's per-frame allocations reuse mapped pages (see system.h).
    KeepHeapResident();
    EndOnOutOfMemory();
    // SIGINT, SIGTERM and SIGHUP end a recording as a failure, with its
    // files cleaned up, not as the show's end.
    CatchInterruptions();
    std::vector<const char*> arguments = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--omit") == 0) {
            if (i + 1 == argc || !SetFixedGlOmission(argv[i + 1])) {
                std::fputs("tessaline-capture-gles: --omit takes lines, blend, unit1, clamp, "
                           "alpha, npot, sphereflip or texcoordarray\n",
                           stderr);
                return 1;
            }
            ++i;
            continue;
        }
        arguments.push_back(argv[i]);
    }
    CaptureOptions options;
    std::string error;
    const ParseResult parsed =
        ParseCaptureOptions(static_cast<int>(arguments.size()), arguments.data(), &options, &error);
    // The capture's table, under this program's own name.
    ProgramOptions table = CaptureOptionTable(&options);
    table.program = "tessaline-capture-gles";
    if (int status = AnswerCommandLine(table, parsed, error, GlesCaptureVersionText); status >= 0) {
        return status;
    }
    // The layer keeps the show's 5-6-5 colour in every picture it draws.
    if (options.picture.colourBits != 16) {
        std::fputs("tessaline-capture-gles: the fixedgl layer draws 16-bit colour only\n", stderr);
        return 1;
    }
    // Without --data, the folder the player would play.
    if (options.dataDir.empty()) {
        options.dataDir = ChooseOwnDataFolder();
    }
    return RunCapture(options);
}
