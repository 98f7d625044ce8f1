// Interruptions on Windows; see interrupt.h.
//
// One console control handler keeps the first event as a signal number:
// Ctrl+C is SIGINT, Ctrl+Break SIGBREAK, and closing the console window,
// logging off or shutting down SIGHUP. Windows runs the handler on a thread
// of its own. For Ctrl+C and Ctrl+Break it returns at once and the tool goes
// on to clean up; for the closing events the system ends the process as soon
// as the handler returns (and at most about 5 s after the event), so the
// handler waits there for InterruptHandled, up to CloseWaitMilliseconds.
//
// State: the signal caught (a lock-free atomic, written only by the
// handler) and the event InterruptHandled sets (made once by
// CatchInterruptions, never closed).
#include "platform/interrupt.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <csignal>

// The C runtime knows no hang-up; its number as on POSIX systems.
#ifndef SIGHUP
#define SIGHUP 1
#endif
#ifndef SIGBREAK
#define SIGBREAK 21
#endif

namespace {

// A little less than the time Windows grants a closing console's handler.
constexpr DWORD CloseWaitMilliseconds = 4500;

std::atomic<int> CaughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<HANDLE> HandledEvent{nullptr};

BOOL WINAPI KeepConsoleEvent(DWORD event) {
    int signal = 0;
    bool closing = false;
    switch (event) {
    case CTRL_C_EVENT:
        signal = SIGINT;
        break;
    case CTRL_BREAK_EVENT:
        signal = SIGBREAK;
        break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        signal = SIGHUP;
        closing = true;
        break;
    default:
        return FALSE;
    }
    int none = 0;
    CaughtSignal.compare_exchange_strong(none, signal);
    const HANDLE handled = HandledEvent.load();
    if (closing && handled != nullptr) {
        WaitForSingleObject(handled, CloseWaitMilliseconds);
    }
    return TRUE;
}

// Ends the process at once with 128 + the event's signal number.
BOOL WINAPI EndOnConsoleEvent(DWORD event) {
    int signal = 0;
    switch (event) {
    case CTRL_C_EVENT:
        signal = SIGINT;
        break;
    case CTRL_BREAK_EVENT:
        signal = SIGBREAK;
        break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        signal = SIGHUP;
        break;
    default:
        return FALSE;
    }
    ExitProcess(static_cast<UINT>(128 + signal));
    return TRUE;
}

} // namespace

void EndOnInterruptions() {
    // The handler registered last is asked first.
    static std::atomic<bool> registered{false};
    if (!registered.exchange(true)) {
        SetConsoleCtrlHandler(EndOnConsoleEvent, TRUE);
    }
}

void CatchInterruptions() {
    if (HandledEvent.load() == nullptr) {
        HandledEvent.store(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    }
    // Registering the same handler twice would call it twice: once is enough.
    static std::atomic<bool> registered{false};
    if (!registered.exchange(true)) {
        SetConsoleCtrlHandler(KeepConsoleEvent, TRUE);
    }
}

int InterruptSignal() {
    return CaughtSignal.load();
}

void ClearInterrupt() {
    CaughtSignal.store(0);
    const HANDLE handled = HandledEvent.load();
    if (handled != nullptr) {
        ResetEvent(handled);
    }
}

void InterruptHandled() {
    const HANDLE handled = HandledEvent.load();
    if (handled != nullptr) {
        SetEvent(handled);
    }
}
