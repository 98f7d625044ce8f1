// The one way a load-time failure ends the program.
//
// FatalError formats its message (at most 1023 characters; longer ones are
// cut), restores the display, writes the message to standard error after
// the program's name, shows it in a box titled "Error" where a box can be
// shown, and exits with status 1. When the failure follows a data file that
// could not be opened, the file and the folder it was looked for in follow
// the message, after a blank line (DescribeRefusedDataFile; not in the web
// page, which names the site's files itself). A hook lets a
// test or fuzz harness take the message (without that addition) instead;
// the hook must not return (it long-jumps or exits), or the normal path
// follows. State: the hook, the program's name and the memory held back for
// an out-of-memory message.
#pragma once

// Longest message kept, in characters; the buffer holds one more byte.
constexpr int FatalErrorMessageSize = 1024;

using FatalErrorHook = void (*)(const char* message);

// printf-style; never returns.
[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A mistake on the command line found only once the program runs (a display
// that is not there): as FatalError, but told on standard error alone except
// on Windows, where a windowed program has no other way to tell it than the
// box.
[[noreturn]] void FatalCommandLineError(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

// Routes FatalError's formatted message to hook first (nullptr removes it).
void SetFatalErrorHook(FatalErrorHook hook);

// Names the program in front of the message on standard error
// ("tessaline-capture: Error opening …"); "Error" until a program names
// itself. name must outlive the program's run (a literal).
void SetFatalErrorProgram(const char* name);

// Makes every allocation that fails (operator new; the readers check their
// own malloc calls) end the program through FatalError: "Out of memory
// reading FILE", FILE the data file this thread opened last, or "Out of
// memory" when it opened none. A little memory held back until then lets
// the message be made. Each program calls it first thing.
void EndOnOutOfMemory();

// True once an allocation has failed and its FatalError is under way: for a
// hook that would otherwise carry on with the next file.
bool RunningOutOfMemory();
