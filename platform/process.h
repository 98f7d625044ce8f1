// Running another program (the capture's ffmpeg) directly, without a shell:
// its arguments reach it exactly as given (no quoting, no expansion, any
// file name), its standard input is a pipe written from here, and what it
// prints on its standard output and error is kept in memory, so that its
// reason for failing reaches the user even when the disk is full.
//
// One source a system, process_posix.cpp and process_windows.cpp, beside
// process.cpp for what is the same on both. The record
// owns the child and both pipe ends from StartChildProcess until
// WaitForChild or StopChild, which always leave it ended and reaped; a
// ChildProcess never outlives its program (StopChild kills what it started,
// the POSIX child's whole process group included). Every wait here gives up
// when an interruption is caught (interrupt.h), so that no signal waits for
// a child that stopped answering, and has a time limit of its own. The child
// inherits its standard streams and nothing else.
#pragma once

#include "platform/system.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ChildProcess {
    int64_t process = -1;    // pid (POSIX) or process handle (Windows); -1: none
    int64_t input = -1;      // this end of the child's standard input; -1: closed
    int64_t messages = -1;   // this end of its standard output and error; -1: closed
    void* reader = nullptr;  // the system's helper for reading messages, if any
    std::string messageText; // what it printed so far (the last 64 KiB)
    bool stalled = false;    // WaitForChild stopped it: no progress for its time limit
};

// How a write to a child ended.
enum class ChildWrite {
    Done,        // every byte was taken
    Quit,        // the child closed its input (it has quit or will)
    Stalled,     // no byte was taken for the stated time
    Interrupted, // an interruption was caught while waiting
};

// Starts program (a path as text, see PathFromText) with arguments (not
// counting the program itself). False with a reason in error when it cannot
// be started; the record is then empty.
bool StartChildProcess(ChildProcess* child, const std::string& program,
                       const std::vector<std::string>& arguments, std::string* error);

// Writes size bytes (caller's memory) to the child's standard input, waiting
// as long as it takes them; Stalled once stallSeconds pass without one byte
// taken. The child's messages are collected meanwhile.
ChildWrite WriteToChild(ChildProcess* child, const void* bytes, size_t size, int32_t stallSeconds);

// Closes the child's input, collects its messages and waits for it to end.
// An interruption caught meanwhile stops the child (as StopChild) and the
// end then reads "was stopped by signal 9" or the like; so does a child that
// for stallSeconds neither prints anything nor grows watchedFile (a path as
// text; empty: messages alone count), which also sets the record's stalled.
CommandEnd WaitForChild(ChildProcess* child, int32_t stallSeconds,
                        const std::string& watchedFile = std::string());

// Ends the child at once (and every process it started, where the system
// allows), waits for it and closes everything. Safe on an empty record.
void StopChild(ChildProcess* child);

// The lines the child printed that hold more than white space, without
// their line ends, first to last.
std::vector<std::string> ChildMessageLines(const ChildProcess& child);

// The last of them, or "no message" when there is none.
std::string LastChildMessage(const ChildProcess& child);
