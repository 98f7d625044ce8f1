// What differs between the desktop systems beyond SDL: file names as text,
// the program's command line and its own file, the process's peak memory,
// finding another program (the capture tool's ffmpeg) and telling how it
// ended, and a console window that closes with the program. Running another
// program is process.h's.
//
// One source a system: system_posix.cpp for Linux and the other POSIX
// systems, system_windows.cpp for Windows. No state. Every message built
// from these is the caller's; a command's end is told as the end of a
// sentence.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A file name held as text, and back. On Windows the text is UTF-8, so that
// every name survives the trip: the C++ library writes a path's string() in
// UTF-8 there but would read a plain string in the ANSI code page, losing
// what that page lacks (a folder named in Chinese on a Western system). On
// POSIX systems the text is the name's own bytes.
std::filesystem::path PathFromText(const std::string& text);
std::string TextFromPath(const std::filesystem::path& path);

// The program's command line, argv[0] first, each word as text (see
// PathFromText). On Windows the words are read again from the wide command
// line, split as the C runtime splits it: argv holds them in the ANSI code
// page, which loses every letter that page lacks. Elsewhere argv as it is.
std::vector<std::string> CommandLineWords(int argc, char** argv);

// The running program's own file, whatever the command line called it (as
// text, see above); empty when the system does not say.
std::string RunningProgramPath();

// The most memory the process has held at once (its peak resident size), in
// kilobytes; 0 when the system does not say.
int64_t ReadPeakMemoryKb();

// CPU time the process has used so far over all its threads (the driver's
// rendering threads too), in seconds, and its minor page faults (pages the
// system had to map in without reading a file).
struct ProcessUsage {
    double cpuSeconds = 0.0;
    int64_t minorFaults = 0;
};

// The process's usage now; zeros where the system does not say.
ProcessUsage ReadProcessUsage();

// Keeps memory the C library's allocator has freed in the process instead of
// handing it back to the system at once, so that a frame's allocations (the
// OpenGL driver's, several a frame) reuse pages already mapped in rather than
// faulting fresh ones in every frame. Called once at the start of every
// program that draws; on glibc it raises the trim threshold and the top pad.
// Elsewhere (Windows' heap, the web page's allocator, which never gives
// memory back) it does nothing.
void KeepHeapResident();

// The absolute path of the program a command line would run by name: the
// first executable file called name in a folder of the PATH (an empty entry
// is the working directory, as the shell reads it). On Windows the running
// program's own folder comes first, then the working directory, and a name
// without an extension also matches name.exe and the PATHEXT list. Empty when
// there is none.
std::string FindProgram(const std::string& name);

// How a command ended, as the system reports it; read it through
// CommandSucceeded and DescribeCommandEnd.
struct CommandEnd {
    int status = -1; // -1: the command could not be run or waited for
};

// True when the command ran and exited with status 0.
bool CommandSucceeded(CommandEnd end);

// How the command ended, to follow its name in a sentence: "could not be
// run", "exited with status 1", "was stopped by signal 9".
std::string DescribeCommandEnd(CommandEnd end);

// Whether a console program's window closes as it ends, taking its last words
// with it: on Windows, when the console was made for this process alone
// (consoleProcesses, the processes attached to it, is 1: the program was
// started by a double click, not from a command prompt) and standard input
// and error are that console (not files or pipes). The decision alone, for
// any system's tests.
bool ConsoleClosesWithProgram(unsigned long consoleProcesses, bool streamsOnConsole);

// On Windows, when the running program's console closes with it
// (ConsoleClosesWithProgram), makes every normal end (a return from main, a
// call of std::exit) first print "Press Enter to close this window." and
// wait for Enter, unless an interruption ended it; true when it will. Elsewhere does nothing and
// returns false.
bool HoldOwnConsoleAtExit();
