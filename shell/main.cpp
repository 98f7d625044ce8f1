// Entry point of the show. It plays the data files of its working directory
// when that holds one of the show's files, else the data installed with the
// program (shell/data_folder.h). With no argument it draws the show's 640 x
// 480 picture; --height H or --hd draw the same show in a larger picture.
// Its words about the command line (--help, a bad option) go to the console
// and, on Windows, where a windowed program has none, to a message box too.
#include "platform/window.h"
#include "shell/data_folder.h"
#include "shell/demo.h"
#include "shell/fatal.h"
#include "shell/picture_options.h"

#include <cstdio>
#include <cstring>
#include <string>

static const char PlayerOptions[] = "--height --hd --colour";

static std::string Usage() {
    return "usage: tessaline [options]\n" + PictureOptionsUsage(PlayerOptions) +
           "  --help            this text\n";
}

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
    SetFatalErrorProgram("tessaline");
    PictureOptions options;
    bool sawHeight = false;
    for (int i = 1; i < argc; ++i) {
        sawHeight = sawHeight || std::strcmp(argv[i], "--height") == 0;
        if (std::strcmp(argv[i], "--help") == 0) {
            Say(stdout, Usage(), false);
            return 0;
        }
        std::string error;
        switch (TakePictureOption(argc, argv, &i, PlayerOptions, &options, &error)) {
        case PictureOptionResult::Taken:
            continue;
        case PictureOptionResult::NotPictureOption:
            error = std::string("unknown option ") + argv[i];
            break;
        case PictureOptionResult::Bad:
            break;
        }
        Say(stderr, "tessaline: " + error + "\n" + Usage(), true);
        return 1;
    }
    if (options.fitDisplay && sawHeight) {
        Say(stderr, "tessaline: --hd and --height exclude each other\n", true);
        return 1;
    }
    ApplyPictureOptions(options);
    EnterDataFolder();
    return RunDemo(false);
}
