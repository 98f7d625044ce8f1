// The one way a load-time failure ends the program.
#include "shell/fatal.h"

#include "platform/data_file.h"
#include "platform/window.h"
#include "shell/demo.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

static FatalErrorHook CurrentHook;
static const char* ProgramName = "Error";

void SetFatalErrorHook(FatalErrorHook hook) {
    CurrentHook = hook;
}

void SetFatalErrorProgram(const char* name) {
    ProgramName = name;
}

void FatalError(const char* format, ...) {
    char message[FatalErrorMessageSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);

    if (CurrentHook != nullptr) {
        CurrentHook(message);
    }
    std::string text = message;
#ifndef __EMSCRIPTEN__
    // The page names its files itself: its folder is the site, not the
    // reader's.
    const std::string refused = DescribeRefusedDataFile();
    if (!refused.empty()) {
        text += "\n\n" + refused;
    }
#endif
    ShutdownDisplay();
    std::fprintf(stderr, "%s: %s\n", ProgramName, text.c_str());
    ShowErrorBox("Error", text.c_str());
    std::exit(1);
}
