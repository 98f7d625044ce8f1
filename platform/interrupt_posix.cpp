// Interruptions on Linux and the other POSIX systems; see interrupt.h.
//
// SIGINT, SIGTERM and SIGHUP get one handler that keeps the first signal
// caught. Restarting calls stay restarted (SA_RESTART): every wait in the
// tools is a short poll that reads the flag, so none needs the signal to
// break it.
#include "platform/interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

static std::atomic<int> CaughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

static void KeepSignal(int signal) {
    int none = 0;
    CaughtSignal.compare_exchange_strong(none, signal);
}

void CatchInterruptions() {
    struct sigaction action {};
    action.sa_handler = KeepSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the starter set aside stays so (nohup's SIGHUP).
        struct sigaction before {};
        sigaction(signal, nullptr, &before);
        if (before.sa_handler != SIG_IGN) {
            sigaction(signal, &action, nullptr);
        }
    }
}

static void EndAtOnce(int signal) {
    std::_Exit(128 + signal);
}

void EndOnInterruptions() {
    struct sigaction action {};
    action.sa_handler = EndAtOnce;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        sigaction(signal, nullptr, &before);
        if (before.sa_handler != SIG_IGN) {
            sigaction(signal, &action, nullptr);
        }
    }
}

int InterruptSignal() {
    return CaughtSignal.load();
}

void ClearInterrupt() {
    CaughtSignal.store(0);
}

void InterruptHandled() {}
