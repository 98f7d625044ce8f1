// Running another program on Linux and the other POSIX systems; see
// process.h.
//
// The child is spawned (no shell) as the leader of a process group of its
// own: a Ctrl+C at the terminal reaches this process alone, which decides
// what becomes of the child, and StopChild ends the whole group, so a
// helper program's own children (a script's sleep) go too. The group is
// killed while its leader is still unreaped, so that its number cannot have
// passed to another process. The child inherits its standard streams and no
// other descriptor. This process's
// ends of both pipes are non-blocking, and every wait is a poll of at most
// PollMilliseconds, between which the interruption flag is read.
#include "platform/process.h"

#include "platform/interrupt.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// Adds to actions the closing of every descriptor above standard error.
void CloseOtherDescriptors(posix_spawn_file_actions_t* actions) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(actions, STDERR_FILENO + 1);
#else
    // Each descriptor open now, as /proc or /dev/fd lists them; without
    // either, every number up to the limit.
    std::vector<int> open;
    for (const char* folder : {"/proc/self/fd", "/dev/fd"}) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const int number = std::atoi(entry.path().filename().c_str());
            if (number > STDERR_FILENO) {
                open.push_back(number);
            }
        }
        if (!error) {
            break;
        }
        open.clear();
    }
    if (open.empty()) {
        const long limit = std::min<long>(sysconf(_SC_OPEN_MAX), 65536);
        for (int number = STDERR_FILENO + 1; number < limit; ++number) {
            open.push_back(number);
        }
    }
    for (int number : open) {
        posix_spawn_file_actions_addclose(actions, number);
    }
#endif
}

// Whether the child has ended, without reaping it: its process id and
// group stay its own until waitpid collects it.
bool ChildEnded(pid_t pid) {
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != EINTR) {
            return true; // no such child: nothing to wait for
        }
    }
    return info.si_pid == pid;
}

// Kills the child's whole group while its leader is still unreaped (so the
// group's number cannot have been given to another), then reaps the leader.
// The leader's status in *status.
void KillAndReap(pid_t pid, int* status) {
    kill(-pid, SIGKILL);
    while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

// The size of path, or -1.
int64_t FileSize(const std::string& path) {
    struct stat information {};
    return path.empty() || stat(path.c_str(), &information) != 0
               ? -1
               : static_cast<int64_t>(information.st_size);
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
    // The child gets its three standard streams and nothing else: a file
    // this process holds open without close-on-exec (a library's, say the
    // mixer's soundtrack) must not reach it.
    CloseOtherDescriptors(&actions);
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

CommandEnd WaitForChild(ChildProcess* child, int32_t stallSeconds, const std::string& watchedFile) {
    CloseEnd(&child->input);
    child->stalled = false;
    if (child->process < 0) {
        return CommandEnd{};
    }
    const pid_t pid = static_cast<pid_t>(child->process);
    auto lastProgress = std::chrono::steady_clock::now();
    size_t messageBytes = child->messageText.size();
    int64_t fileSize = FileSize(watchedFile);
    while (true) {
        if (ChildEnded(pid)) {
            ReadMessages(child);
            // Whatever it left running in its group goes with it.
            int status = 0;
            KillAndReap(pid, &status);
            CloseEnd(&child->messages);
            child->process = -1;
            return CommandEnd{status};
        }
        if (InterruptSignal() != 0) {
            StopChild(child);
            return CommandEnd{SIGKILL}; // as waitpid tells a killed child
        }
        // Progress is a message or the watched file growing.
        const int64_t size = FileSize(watchedFile);
        if (child->messageText.size() != messageBytes || size != fileSize) {
            messageBytes = child->messageText.size();
            fileSize = size;
            lastProgress = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - lastProgress >=
                   std::chrono::seconds(stallSeconds)) {
            StopChild(child);
            child->stalled = true;
            return CommandEnd{SIGKILL};
        }
        PollChild(child, false);
    }
}

void StopChild(ChildProcess* child) {
    CloseEnd(&child->input);
    if (child->process >= 0) {
        int status = 0;
        KillAndReap(static_cast<pid_t>(child->process), &status);
        child->process = -1;
    }
    ReadMessages(child);
    CloseEnd(&child->messages);
}
