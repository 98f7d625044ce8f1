// File names, the command line, the program's path, peak memory and other
// programs' names and ends on Linux and the other POSIX systems; see
// system.h.
#include "platform/system.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

std::filesystem::path PathFromText(const std::string& text) {
    return std::filesystem::path(text);
}

std::string TextFromPath(const std::filesystem::path& path) {
    return path.string();
}

std::vector<std::string> CommandLineWords(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::string RunningProgramPath() {
    // Linux names the running program's file here, whatever the command line.
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.string();
}

int64_t ReadPeakMemoryKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // kilobytes on Linux
}

ProcessUsage ReadProcessUsage() {
    ProcessUsage usage;
    timespec cpu{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) == 0) {
        usage.cpuSeconds =
            static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9;
    }
    rusage counts{};
    if (getrusage(RUSAGE_SELF, &counts) == 0) {
        usage.minorFaults = counts.ru_minflt;
    }
    return usage;
}

void KeepHeapResident() {
#if defined(__GLIBC__)
    // Freed memory at the heap's top stays mapped up to this much, and each
    // growth asks for this much more than needed: the driver's per-frame
    // allocations then come and go inside pages already faulted in (about
    // 5 minor faults a frame of the mirrored object instead of 250 to 550).
    // Setting the trim threshold also fixes the size above which a block gets
    // a mapping of its own; fixing that alone left over 100 faults a frame.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
#endif
}

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string list = path != nullptr ? path : "";
    size_t begin = 0;
    while (true) {
        size_t colon = list.find(':', begin);
        std::string folder =
            list.substr(begin, colon == std::string::npos ? std::string::npos : colon - begin);
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            std::error_code error;
            std::filesystem::path absolute = std::filesystem::absolute(candidate, error);
            return error ? candidate : absolute.lexically_normal().string();
        }
        if (colon == std::string::npos) {
            return std::string();
        }
        begin = colon + 1;
    }
}

bool CommandSucceeded(CommandEnd end) {
    return end.status != -1 && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0;
}

std::string DescribeCommandEnd(CommandEnd end) {
    if (end.status == -1) {
        return "could not be run";
    }
    if (WIFEXITED(end.status)) {
        return "exited with status " + std::to_string(WEXITSTATUS(end.status));
    }
    return "was stopped by signal " + std::to_string(WTERMSIG(end.status));
}

bool ConsoleClosesWithProgram(unsigned long consoleProcesses, bool streamsOnConsole) {
    return consoleProcesses == 1 && streamsOnConsole;
}

bool HoldOwnConsoleAtExit() {
    // A terminal here belongs to whoever started the program, and stays.
    return false;
}
