// Running another program on Linux and the other POSIX systems; see
// process.h.
//
// The child is spawned (no shell) as the leader of a process group of its
// own: a Ctrl+C at the terminal reaches this process alone, which decides
// what becomes of the child, and StopChild ends the whole group, so a
// helper program's own children (a script's sleep) go too. This process's
// ends of both pipes are non-blocking, and every wait is a poll of at most
// PollMilliseconds, between which the interruption flag is read.
#include "platform/process.h"

#include "platform/interrupt.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int PollMilliseconds = 100;
constexpr size_t MessageLimit = 64 * 1024;

void CloseEnd(int64_t* end) {
    if (*end >= 0) {
        close(static_cast<int>(*end));
        *end = -1;
    }
}

// Moves what the child has printed so far into messageText, without
// waiting. Closes the messages' end at the end of its output.
void ReadMessages(ChildProcess* child) {
    char buffer[4096];
    while (child->messages >= 0) {
        ssize_t count = read(static_cast<int>(child->messages), buffer, sizeof buffer);
        if (count > 0) {
            child->messageText.append(buffer, static_cast<size_t>(count));
            if (child->messageText.size() > 2 * MessageLimit) {
                child->messageText.erase(0, child->messageText.size() - MessageLimit);
            }
        } else if (count == 0) {
            CloseEnd(&child->messages);
        } else if (errno != EINTR) {
            return; // EAGAIN: nothing more for now
        }
    }
}

// Waits up to PollMilliseconds for the input to take bytes (when wantInput)
// or for messages; true when the input may take bytes.
bool PollChild(ChildProcess* child, bool wantInput) {
    pollfd ends[2];
    nfds_t count = 0;
    const bool pollInput = wantInput && child->input >= 0;
    if (pollInput) {
        ends[count++] = {static_cast<int>(child->input), POLLOUT, 0};
    }
    if (child->messages >= 0) {
        ends[count++] = {static_cast<int>(child->messages), POLLIN, 0};
    }
    if (count == 0) {
        usleep(PollMilliseconds * 1000);
        return false;
    }
    if (poll(ends, count, PollMilliseconds) <= 0) {
        return false;
    }
    ReadMessages(child);
    return pollInput && (ends[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
}

} // namespace

bool StartChildProcess(ChildProcess* child, const std::string& program,
                       const std::vector<std::string>& arguments, std::string* error) {
    *child = ChildProcess{};
    // A write to a child that has quit must fail, not end this process.
    std::signal(SIGPIPE, SIG_IGN);
    int input[2];
    int messages[2];
    if (pipe2(input, O_CLOEXEC) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    if (pipe2(messages, O_CLOEXEC) != 0) {
        *error = std::strerror(errno);
        close(input[0]);
        close(input[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, messages[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, messages[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, with the signals this process set aside (a
    // broken pipe, the interruptions) back at their defaults and none
    // blocked.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&defaults, signal);
    }
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(input[0]);
    close(messages[1]);
    if (spawned != 0) {
        *error = std::strerror(spawned);
        close(input[1]);
        close(messages[0]);
        return false;
    }
    fcntl(input[1], F_SETFL, fcntl(input[1], F_GETFL) | O_NONBLOCK);
    fcntl(messages[0], F_SETFL, fcntl(messages[0], F_GETFL) | O_NONBLOCK);
    child->process = pid;
    child->input = input[1];
    child->messages = messages[0];
    return true;
}

ChildWrite WriteToChild(ChildProcess* child, const void* bytes, size_t size, int32_t stallSeconds) {
    const auto* next = static_cast<const uint8_t*>(bytes);
    size_t left = size;
    auto lastProgress = std::chrono::steady_clock::now();
    const auto stall = std::chrono::seconds(stallSeconds);
    while (left > 0) {
        if (child->input < 0) {
            return ChildWrite::Quit;
        }
        if (InterruptSignal() != 0) {
            return ChildWrite::Interrupted;
        }
        ssize_t count = write(static_cast<int>(child->input), next, left);
        if (count > 0) {
            next += count;
            left -= static_cast<size_t>(count);
            lastProgress = std::chrono::steady_clock::now();
            continue;
        }
        if (count < 0 && errno == EPIPE) {
            return ChildWrite::Quit;
        }
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return ChildWrite::Quit;
        }
        if (std::chrono::steady_clock::now() - lastProgress >= stall) {
            return ChildWrite::Stalled;
        }
        PollChild(child, true);
    }
    ReadMessages(child);
    return ChildWrite::Done;
}

CommandEnd WaitForChild(ChildProcess* child) {
    CloseEnd(&child->input);
    if (child->process < 0) {
        return CommandEnd{};
    }
    const pid_t pid = static_cast<pid_t>(child->process);
    while (true) {
        int status = 0;
        pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            ReadMessages(child);
            // Whatever it left running in its group goes with it.
            kill(-pid, SIGKILL);
            CloseEnd(&child->messages);
            child->process = -1;
            return CommandEnd{status};
        }
        if (ended < 0 && errno != EINTR) {
            StopChild(child);
            return CommandEnd{};
        }
        if (InterruptSignal() != 0) {
            StopChild(child);
            return CommandEnd{SIGKILL}; // as waitpid tells a killed child
        }
        PollChild(child, false);
    }
}

void StopChild(ChildProcess* child) {
    CloseEnd(&child->input);
    if (child->process >= 0) {
        const pid_t pid = static_cast<pid_t>(child->process);
        kill(-pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        child->process = -1;
    }
    ReadMessages(child);
    CloseEnd(&child->messages);
}
