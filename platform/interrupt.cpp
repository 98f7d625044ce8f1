// The interruptions' names, the same on every system; see interrupt.h.
#include "platform/interrupt.h"

#include <csignal>

// Windows' console closing is told as a hang-up, which its headers lack.
#ifndef SIGHUP
#define SIGHUP 1
#endif

const char* InterruptName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
#ifdef SIGBREAK
    case SIGBREAK:
        return "SIGBREAK";
#endif
    default:
        return "a signal";
    }
}
