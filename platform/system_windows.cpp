// File names, the command line, the program's path, peak memory and other
// programs' names and ends on Windows; see system.h. File names travel as
// UTF-8 text and reach the system as wide text.
#include "platform/system.h"

#include "platform/interrupt.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: psapi.h needs its types.
#include <psapi.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

fs::path PathFromText(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string TextFromPath(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::vector<std::string> CommandLineWords(int argc, char** argv) {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    // The two splits agree on every line the C runtime's own quoting makes;
    // on another count the C runtime's words are taken as they are.
    if (words == nullptr || count != argc) {
        if (words != nullptr) {
            LocalFree(words);
        }
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> text;
    for (int i = 0; i < count; ++i) {
        text.push_back(TextFromPath(fs::path(std::wstring(words[i]))));
    }
    LocalFree(words);
    return text;
}

std::string RunningProgramPath() {
    // The path can be longer than MAX_PATH: grow the buffer until it fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    while (true) {
        DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::string();
        }
        if (length < buffer.size()) {
            return TextFromPath(fs::path(std::wstring(buffer.data(), length)));
        }
        if (buffer.size() >= 32768) { // the longest path Windows allows
            return std::string();
        }
        buffer.resize(buffer.size() * 2);
    }
}

int64_t ReadPeakMemoryKb() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        return 0;
    }
    return static_cast<int64_t>(counters.PeakWorkingSetSize / 1024);
}

ProcessUsage ReadProcessUsage() {
    ProcessUsage usage;
    FILETIME created{};
    FILETIME ended{};
    FILETIME kernel{};
    FILETIME user{};
    if (GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) {
        auto seconds = [](FILETIME time) {
            const uint64_t ticks =
                (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
            return static_cast<double>(ticks) * 1e-7; // 100-nanosecond ticks
        };
        usage.cpuSeconds = seconds(kernel) + seconds(user);
    }
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        // Windows counts every fault here, soft ones and those read from disk.
        usage.minorFaults = static_cast<int64_t>(counters.PageFaultCount);
    }
    return usage;
}

void KeepHeapResident() {
    // The process heap keeps freed blocks committed up to its own
    // thresholds, not returning them to the system as each frame frees them.
}

// The extensions a name without one may stand for, from PATHEXT.
static std::vector<std::string> ProgramExtensions() {
    const char* list = std::getenv("PATHEXT");
    std::string text = list != nullptr && list[0] != '\0' ? list : ".COM;.EXE;.BAT;.CMD";
    std::vector<std::string> extensions;
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t semicolon = text.find(';', begin);
        if (semicolon == std::string::npos) {
            semicolon = text.size();
        }
        if (semicolon > begin) {
            extensions.push_back(text.substr(begin, semicolon - begin));
        }
        begin = semicolon + 1;
    }
    return extensions;
}

std::string FindProgram(const std::string& name) {
    std::vector<fs::path> folders;
    std::string self = RunningProgramPath();
    if (!self.empty()) {
        folders.push_back(PathFromText(self).parent_path());
    }
    std::error_code error;
    folders.push_back(fs::current_path(error));
    const char* path = std::getenv("PATH");
    std::string list = path != nullptr ? path : "";
    size_t begin = 0;
    while (begin <= list.size()) {
        size_t semicolon = list.find(';', begin);
        if (semicolon == std::string::npos) {
            semicolon = list.size();
        }
        std::string folder = list.substr(begin, semicolon - begin);
        // Quotes around an entry only group it.
        if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') {
            folder = folder.substr(1, folder.size() - 2);
        }
        folders.push_back(folder.empty() ? fs::current_path(error) : fs::path(folder));
        begin = semicolon + 1;
    }

    std::vector<std::string> names;
    if (fs::path(name).has_extension()) {
        names.push_back(name);
    } else {
        for (const std::string& extension : ProgramExtensions()) {
            names.push_back(name + extension);
        }
    }
    for (const fs::path& folder : folders) {
        for (const std::string& candidate : names) {
            fs::path file = folder / candidate;
            if (fs::is_regular_file(file, error)) {
                fs::path absolute = fs::absolute(file, error);
                return (error ? file : absolute).lexically_normal().string();
            }
        }
    }
    return std::string();
}

bool CommandSucceeded(CommandEnd end) {
    return end.status == 0;
}

std::string DescribeCommandEnd(CommandEnd end) {
    if (end.status == -1) {
        return "could not be run";
    }
    // A program ended by an exception (an access violation, say) exits with
    // the exception's code, 0xC0000005 and the like.
    uint32_t code = static_cast<uint32_t>(end.status);
    if (code >= 0xC0000000u) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
        return std::string("was stopped by exception ") + hex;
    }
    return "exited with status " + std::to_string(end.status);
}

bool ConsoleClosesWithProgram(unsigned long consoleProcesses, bool streamsOnConsole) {
    return consoleProcesses == 1 && streamsOnConsole;
}

// Whether handle is a console's (not a file, a pipe or nothing).
static bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// Run at the program's end when its console closes with it; not after an
// interruption (Ctrl+C, the window closing), which the user asked for.
static void WaitForEnter() {
    if (InterruptSignal() != 0) {
        return;
    }
    std::fflush(stdout);
    std::fputs("\nPress Enter to close this window.\n", stderr);
    std::fflush(stderr);
    int c = 0;
    while ((c = std::getchar()) != EOF && c != '\n') {
    }
}

bool HoldOwnConsoleAtExit() {
    DWORD processes[2];
    const DWORD count = GetConsoleProcessList(processes, 2);
    const bool onConsole =
        IsConsole(GetStdHandle(STD_INPUT_HANDLE)) && IsConsole(GetStdHandle(STD_ERROR_HANDLE));
    if (!ConsoleClosesWithProgram(count, onConsole)) {
        return false;
    }
    return std::atexit(WaitForEnter) == 0;
}
