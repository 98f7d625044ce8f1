// A small Windows program the platform tests start as a child (standing in
// for sh, cat and sleep on Linux) and the Wine test copies beside the
// capture as ffmpeg.exe. It reads its words as Windows passes them (wide
// text, split as the C runtime splits them) and tells them as UTF-8, so
// that nothing is lost to the ANSI code page on the way.
//
//   child_program args            prints its own path and each word, each ended by a 0 byte
//   child_program copy FILE       copies standard input to FILE, bytes unchanged
//   child_program say STATUS LINE...
//                                 prints the first LINE on standard output, the others on
//                                 standard error, then exits with STATUS
//   child_program lines COUNT     prints COUNT lines "line N" on standard output
//   child_program sleep SECONDS   sleeps, never reading its input
//   child_program spawn           starts "child_program sleep 100", prints its process id,
//                                 then sleeps 100 s
//   child_program interrupt FILE PROGRAM WORD...
//                                 runs PROGRAM on a console of its own and, once FILE
//                                 exists, sends it Ctrl+C; exits with its status
//
// Named ffmpeg.exe it stands in for ffmpeg instead: it adds its words to
// ffmpeg-runs.txt beside itself (each ended by a 0 byte, a run by a line
// break) and copies its first input (after the first -i; "-" is standard
// input) to its last word, the output file. No state; failures print a
// line on standard error and exit with status 2 (unknown usage: 64).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

namespace {

std::string Utf8FromWide(const std::wstring& wide) {
    if (wide.empty()) {
        return std::string();
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
    return text;
}

std::wstring OwnPath() {
    std::vector<wchar_t> buffer(32768);
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    return std::wstring(buffer.data(), length);
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "child_program: %s\n", message.c_str());
    return 2;
}

// Copies everything from in to out; false on a read or write error.
bool CopyStream(FILE* in, FILE* out) {
    static char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        if (std::fwrite(buffer, 1, count, out) != count) {
            return false;
        }
    }
    return std::ferror(in) == 0;
}

// Copies in (a path, or "-" for standard input) to the file out.
int CopyToFile(const std::wstring& in, const std::wstring& out) {
    FILE* source = stdin;
    if (in != L"-") {
        source = _wfopen(in.c_str(), L"rb");
        if (source == nullptr) {
            return Fail("can't read " + Utf8FromWide(in));
        }
    }
    FILE* target = _wfopen(out.c_str(), L"wb");
    if (target == nullptr) {
        return Fail("can't write " + Utf8FromWide(out));
    }
    const bool copied = CopyStream(source, target);
    if (std::fclose(target) != 0 || !copied) {
        return Fail("can't copy to " + Utf8FromWide(out));
    }
    if (source != stdin) {
        std::fclose(source);
    }
    return 0;
}

// Starts command (a whole command line) with this process's standard handles
// and the given creation flags; null on failure.
HANDLE StartProcess(std::wstring command, DWORD flags) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                        &startup, &started)) {
        return nullptr;
    }
    CloseHandle(started.hThread);
    return started.hProcess;
}

// A word for a command line as the C runtime splits it.
std::wstring Quote(const std::wstring& word) {
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

BOOL WINAPI IgnoreConsoleEvent(DWORD) {
    return TRUE;
}

// Runs the command on a console of its own, sends it Ctrl+C once the file
// exists (within 300 s), and returns its exit status.
int Interrupt(const std::wstring& file, const std::vector<std::wstring>& command) {
    // A console of its own: the event reaches the command and this program
    // alone, and this program lets it pass.
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    FreeConsole();
    if (!AllocConsole()) {
        return Fail("can't make a console");
    }
    SetStdHandle(STD_OUTPUT_HANDLE, output);
    SetStdHandle(STD_ERROR_HANDLE, error);
    SetStdHandle(STD_INPUT_HANDLE, input);
    SetConsoleCtrlHandler(IgnoreConsoleEvent, TRUE);
    std::wstring line;
    for (const std::wstring& word : command) {
        line += (line.empty() ? L"" : L" ") + Quote(word);
    }
    const HANDLE process = StartProcess(line, 0);
    if (process == nullptr) {
        return Fail("can't start " + Utf8FromWide(command[0]));
    }
    for (int tenths = 0; tenths < 3000; ++tenths) {
        if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
            GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
            break;
        }
        if (WaitForSingleObject(process, 100) == WAIT_OBJECT_0) {
            break;
        }
    }
    DWORD code = 2;
    if (WaitForSingleObject(process, 120000) != WAIT_OBJECT_0) {
        TerminateProcess(process, 2);
        return Fail(Utf8FromWide(command[0]) + " did not end");
    }
    GetExitCodeProcess(process, &code);
    return static_cast<int>(code);
}

// ffmpeg's stand-in: see the top of this file.
int StandInForFfmpeg(const std::vector<std::wstring>& words) {
    std::wstring log = OwnPath();
    log = log.substr(0, log.find_last_of(L"\\/") + 1) + L"ffmpeg-runs.txt";
    FILE* runs = _wfopen(log.c_str(), L"ab");
    if (runs == nullptr) {
        return Fail("can't write ffmpeg-runs.txt");
    }
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string word = Utf8FromWide(words[i]);
        std::fwrite(word.c_str(), 1, word.size() + 1, runs);
    }
    std::fputc('\n', runs);
    std::fclose(runs);
    std::wstring input;
    for (size_t i = 1; i + 1 < words.size() && input.empty(); ++i) {
        if (words[i] == L"-i") {
            input = words[i + 1];
        }
    }
    if (input.empty() || words.size() < 4) {
        return Fail("no input and output");
    }
    return CopyToFile(input, words.back());
}

} // namespace

int main() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) {
        return Fail("can't read the command line");
    }
    std::vector<std::wstring> words(arguments, arguments + count);
    LocalFree(arguments);
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);

    const std::wstring self = OwnPath();
    std::wstring name = self.substr(self.find_last_of(L"\\/") + 1);
    for (wchar_t& c : name) {
        c = static_cast<wchar_t>(towlower(c));
    }
    if (name == L"ffmpeg.exe") {
        return StandInForFfmpeg(words);
    }
    const std::wstring mode = words.size() > 1 ? words[1] : L"";
    if (mode == L"args") {
        std::string text = Utf8FromWide(self);
        text += '\0';
        for (size_t i = 2; i < words.size(); ++i) {
            text += Utf8FromWide(words[i]);
            text += '\0';
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    if (mode == L"copy" && words.size() == 3) {
        return CopyToFile(L"-", words[2]);
    }
    if (mode == L"say" && words.size() >= 3) {
        for (size_t i = 3; i < words.size(); ++i) {
            FILE* stream = i == 3 ? stdout : stderr;
            std::fprintf(stream, "%s\n", Utf8FromWide(words[i]).c_str());
            std::fflush(stream);
        }
        return std::stoi(words[2]);
    }
    if (mode == L"lines" && words.size() == 3) {
        // In one write: Wine's pipes take each write through its server.
        std::string text;
        const int lines = std::stoi(words[2]);
        for (int i = 1; i <= lines; ++i) {
            text += "line " + std::to_string(i) + "\n";
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    if (mode == L"sleep" && words.size() == 3) {
        Sleep(static_cast<DWORD>(std::stoi(words[2])) * 1000);
        return 0;
    }
    if (mode == L"spawn" && words.size() == 2) {
        const HANDLE grandchild = StartProcess(Quote(self) + L" sleep 100", 0);
        if (grandchild == nullptr) {
            return Fail("can't start a child");
        }
        std::printf("%lu\n", GetProcessId(grandchild));
        std::fflush(stdout);
        Sleep(100 * 1000);
        return 0;
    }
    if (mode == L"interrupt" && words.size() >= 4) {
        return Interrupt(words[2], std::vector<std::wstring>(words.begin() + 3, words.end()));
    }
    return 64;
}
