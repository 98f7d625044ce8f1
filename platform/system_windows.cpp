// The program's path, peak memory and other programs on Windows; see
// system.h.
//
// Commands run through the C library's command processor (cmd.exe /c), as
// the POSIX source runs them through sh -c. cmd.exe drops the first and the
// last quote of a command line that starts with one, so every command is
// wrapped in one more pair of quotes, which it drops instead. Pipes are
// binary: the capture's frames pass through unchanged. cmd.exe still
// expands %NAME% inside quotes, and a double quote inside a word upsets its
// pairing: Windows file names hold no double quote, and a name holding the
// %NAME% of a defined variable is not passed as written.
#include "platform/system.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: psapi.h needs its types.
#include <psapi.h>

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

std::string QuoteArgument(const std::string& text) {
    // As the C runtime splits a command line into arguments: inside double
    // quotes a quote is written \", and backslashes are literal unless they
    // come before a quote (the closing one included), where each is doubled.
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

CommandEnd RunCommandLine(const std::string& command) {
    std::string wrapped = "\"" + command + "\"";
    return CommandEnd{std::system(wrapped.c_str())};
}

FILE* OpenWritePipe(const std::string& command) {
    std::string wrapped = "\"" + command + "\"";
    return _popen(wrapped.c_str(), "wb");
}

CommandEnd ClosePipe(FILE* pipe) {
    return CommandEnd{_pclose(pipe)};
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
