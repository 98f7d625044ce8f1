// Entry point of the show. It plays the data files of its working directory
// when that holds one of the show's files, else the data installed with the
// program (shell/data_folder.h). With no argument it draws the show's 640 x
// 480 picture; --height H or --hd draw the same show in a larger picture.
// Its words about the command line (--help, a bad option) go to the console
// and, on Windows, where a windowed program has none, to a message box too.
#include "image/jpeg.h"
#include "platform/library_versions.h"
#include "platform/system.h"
#include "platform/window.h"
#include "shell/data_folder.h"
#include "shell/demo.h"
#include "shell/fatal.h"
#include "shell/player_options.h"
#include "shell/program_version.h"

#include <cstdio>
#include <string>
#include <vector>

// Says text on to (stdout or stderr) and, on Windows, in a box: an error's
// box titled "Error" when error is set.
static void Say(FILE* to, const std::string& text, bool error) {
    std::fputs(text.c_str(), to);
    std::fflush(to);
#ifdef _WIN32
    ShowMessageBox(error ? "Error" : "tessaline", text.c_str(), error);
#else
    (void)error;
#endif
}

int main(int argc, char** argv) {
    // The driver's per-frame allocations reuse mapped pages (see system.h).
    KeepHeapResident();
    SetFatalErrorProgram("tessaline");
    EndOnOutOfMemory();
    PlayerOptions options;
    const ProgramOptions table = PlayerOptionTable(&options);
    ParsedOptions parsed;
    switch (ParseOptions(table, argc, argv, &parsed)) {
    case ParseResult::Help:
        Say(stdout, FormatHelp(table), false);
        return 0;
    case ParseResult::Version: {
        std::vector<std::string> libraries = SdlLibraryVersions();
        libraries.push_back(JpegLibraryVersion());
        Say(stdout, FormatVersion("tessaline", libraries), false);
        return 0;
    }
    case ParseResult::Bad:
        Say(stderr, "tessaline: " + parsed.error + "\n" + FormatHelp(table), true);
        return table.usageStatus;
    case ParseResult::Run:
        break;
    }
    ApplyPictureOptions(options.picture);
    FullScreen = options.window ? 0 : 1;
    ChooseDisplayNumber(options.display);
    SetAudioOffset(options.audioOffset);
    SetPresenterKeys(options.presenter);
    SetLoopShow(options.loop);
    EnterDataFolder();
    return RunDemo(false);
}
