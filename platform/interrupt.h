// Interruptions of the tools: SIGINT, SIGTERM and SIGHUP on POSIX systems;
// Ctrl+C, Ctrl+Break and closing the console window on Windows. Once
// CatchInterruptions has run they no longer end the process: the first one
// is remembered, and the tool polls InterruptSignal between frames and in
// every wait, cleans up what it made and exits with 128 + the signal's
// number. The player does not call it: there SDL turns them into a request
// to quit, as Escape is.
//
// One source a system: interrupt_posix.cpp, interrupt_windows.cpp. State:
// the signal caught, written only by the handler (a lock-free atomic). Call
// CatchInterruptions before SDL starts, which then leaves the handlers as
// they are.
#pragma once

// Makes the interruptions above set the caught signal instead of ending the
// process. Safe to call more than once.
void CatchInterruptions();

// The first interruption caught, as a signal number (SIGINT 2, SIGTERM 15,
// SIGHUP 1; on Windows Ctrl+C is SIGINT, Ctrl+Break SIGBREAK 21, closing
// the console SIGHUP); 0 while none is.
int InterruptSignal();

// The signal's name for a message: "SIGTERM"; "signal N" for others.
const char* InterruptName(int signal);

// Makes the interruptions above end the process at once with status 128 +
// the signal's number, whatever handled them before (SDL's, which turn them
// into a quit request nobody reads, or CatchInterruptions'): for a modal
// error box, which waits for a person who may not be there. A signal the
// starter set aside stays so. Safe to call more than once.
void EndOnInterruptions();

// Forgets a caught interruption (tests that run a tool twice in one process).
void ClearInterrupt();

// Windows only: a console-closing event waits in its handler (the system
// ends the process once the handler returns); the tool calls this when it
// has cleaned up. Does nothing elsewhere.
void InterruptHandled();
