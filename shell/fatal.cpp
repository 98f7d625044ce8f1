// The one way a load-time failure ends the program.
#include "shell/fatal.h"

#include "platform/data_file.h"
#include "platform/window.h"
#include "shell/demo.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

static FatalErrorHook CurrentHook;
static const char* ProgramName = "Error";

// Released when an allocation fails, so that the message can be made.
static void* HeldBack;
static std::atomic<bool> OutOfMemory{false};

// The new-handler: ends the program with the message, once; a second
// failure while the message is being made ends it at once.
static void EndOutOfMemory() {
    if (OutOfMemory.exchange(true)) {
        std::fputs("Out of memory\n", stderr);
        std::_Exit(1);
    }
    std::free(HeldBack);
    HeldBack = nullptr;
    const std::string file = LastDataFileOpened();
    if (file.empty()) {
        FatalError("Out of memory");
    }
    FatalError("Out of memory reading %s", file.c_str());
}

void EndOnOutOfMemory() {
    if (HeldBack == nullptr) {
        HeldBack = std::malloc(256 * 1024);
    }
    std::set_new_handler(EndOutOfMemory);
}

bool RunningOutOfMemory() {
    return OutOfMemory.load();
}

void SetFatalErrorHook(FatalErrorHook hook) {
    CurrentHook = hook;
}

void SetFatalErrorProgram(const char* name) {
    ProgramName = name;
}

// Ends the program with message, in a box too when box is set.
[[noreturn]] static void EndWithMessage(const char* message, bool box) {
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
    if (box) {
        ShowErrorBox("Error", text.c_str());
    }
    std::exit(1);
}

void FatalError(const char* format, ...) {
    char message[FatalErrorMessageSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    EndWithMessage(message, true);
}

void FatalCommandLineError(const char* format, ...) {
    char message[FatalErrorMessageSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
#ifdef _WIN32
    EndWithMessage(message, true);
#else
    EndWithMessage(message, false);
#endif
}
