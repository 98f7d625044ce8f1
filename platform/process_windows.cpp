// Running another program on Windows; see process.h.
//
// The program is started by CreateProcessW itself, with no cmd.exe between:
// its command line is built from the words with the C runtime's quoting
// (QuoteArgument) and handed over as wide text converted from the UTF-8
// words, so a path in any folder (letters outside the ANSI code page, a
// %NAME% in a name) reaches the program as written. The child starts
// suspended, joins a Job object that kills every process in it once its last
// handle is closed (by StopChild, or by this process's end, however it comes:
// nothing is left behind), and only then runs. Its console is a new one
// without a window (CREATE_NO_WINDOW), so Ctrl+C, Ctrl+Break and closing the
// console reach this process alone, which decides what becomes of the child,
// as the POSIX child's process group of its own does.
//
// Both pipes are named pipes whose end here is opened for overlapped I/O;
// the child's ends are ordinary handles, the only ones it inherits
// (PROC_THREAD_ATTRIBUTE_HANDLE_LIST). An anonymous pipe's WriteFile cannot
// be timed out, and a writer thread would leave a blocked thread behind a
// stalled child; with overlapped I/O every wait here is one
// WaitForMultipleObjects of at most PollMilliseconds, between which the
// interruption flag is read, and a write that is given up on is cancelled
// (CancelIoEx) and waited for, so that the caller's memory is never touched
// after a return. Writes go in pieces of at most the pipe's buffer: a piece
// taken is progress, one waiting stallSeconds is a stall. One read of the
// child's messages is outstanding whenever the pipe is open.
//
// State: the record's process, input and messages hold the handles; its
// reader points to a ChildHelper (the job, both requests and the read
// buffer), made by StartChildProcess and freed with everything else by
// WaitForChild or StopChild.
#include "platform/process.h"

#include "platform/interrupt.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>

namespace {

constexpr DWORD PollMilliseconds = 100;
constexpr size_t MessageLimit = 64 * 1024;
// Each pipe's buffer, and the largest piece one write hands over.
constexpr DWORD PipeBytes = 64 * 1024;
// How long the end of a child's messages is waited for once it has ended.
constexpr DWORD DrainMilliseconds = 5000;
// ... and once this process has stopped it: its job's processes are gone,
// a writer outside the job is not waited for long.
constexpr DWORD StopDrainMilliseconds = 1000;
// How long a terminated child is waited for (the system ends it at once).
constexpr DWORD StopMilliseconds = 10000;
// The code of a child this process stopped: STATUS_CONTROL_C_EXIT, as
// Windows ends a console program by Ctrl+C ("was stopped by exception
// 0xC000013A").
constexpr UINT StoppedCode = 0xC000013Au;

// What a child needs beyond its handles.
struct ChildHelper {
    HANDLE job = nullptr; // kills its processes when closed; null if the system refused one
    OVERLAPPED write{};   // the write in flight to the input, if any
    OVERLAPPED read{};    // the read in flight from the messages
    bool reading = false; // read has been started and not yet collected
    char buffer[4096];    // where read puts the bytes
};

HANDLE AsHandle(int64_t value) {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(value));
}

int64_t FromHandle(HANDLE handle) {
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(handle));
}

ChildHelper* HelperOf(const ChildProcess* child) {
    return static_cast<ChildHelper*>(child->reader);
}

// The system's words for an error code, as UTF-8, with the code.
std::string DescribeSystemError(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message;
    if (length > 0) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                             nullptr, nullptr);
        message.resize(static_cast<size_t>(std::max(size, 0)));
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), message.data(), size,
                            nullptr, nullptr);
    }
    if (text != nullptr) {
        LocalFree(text);
    }
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return (message.empty() ? "system error" : message) + " (" + std::to_string(code) + ")";
}

// UTF-8 text as wide text; false when it is not UTF-8.
bool WideFromUtf8(const std::string& text, std::wstring* wide) {
    wide->clear();
    if (text.empty()) {
        return true;
    }
    const int size = static_cast<int>(text.size());
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return false;
    }
    wide->resize(static_cast<size_t>(length));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide->data(),
                               length) == length;
}

void CloseHandleIfOpen(HANDLE* handle) {
    if (*handle != nullptr && *handle != INVALID_HANDLE_VALUE) {
        CloseHandle(*handle);
    }
    *handle = nullptr;
}

// Cancels a request in flight on pipe and waits until the system has let
// go of it (and so of its buffer).
void CancelRequest(HANDLE pipe, OVERLAPPED* request) {
    CancelIoEx(pipe, request);
    DWORD count = 0;
    GetOverlappedResult(pipe, request, &count, TRUE);
}

void CloseInput(ChildProcess* child) {
    if (child->input != -1) {
        CloseHandle(AsHandle(child->input));
        child->input = -1;
    }
}

void CloseMessages(ChildProcess* child) {
    if (child->messages == -1) {
        return;
    }
    ChildHelper* helper = HelperOf(child);
    if (helper != nullptr && helper->reading) {
        CancelRequest(AsHandle(child->messages), &helper->read);
        helper->reading = false;
    }
    CloseHandle(AsHandle(child->messages));
    child->messages = -1;
}

void KeepMessages(ChildProcess* child, const char* bytes, size_t count) {
    child->messageText.append(bytes, count);
    if (child->messageText.size() > 2 * MessageLimit) {
        child->messageText.erase(0, child->messageText.size() - MessageLimit);
    }
}

// Moves what the child has printed so far into messageText, without
// waiting, and leaves a read in flight. Closes the messages' end at the end
// of its output (every writer gone).
void ReadMessages(ChildProcess* child) {
    ChildHelper* helper = HelperOf(child);
    while (child->messages != -1 && helper != nullptr) {
        const HANDLE pipe = AsHandle(child->messages);
        if (!helper->reading) {
            if (!ReadFile(pipe, helper->buffer, sizeof helper->buffer, nullptr, &helper->read) &&
                GetLastError() != ERROR_IO_PENDING) {
                CloseMessages(child); // ERROR_BROKEN_PIPE: the end of its output
                return;
            }
            helper->reading = true;
        }
        DWORD count = 0;
        if (!GetOverlappedResult(pipe, &helper->read, &count, FALSE)) {
            if (GetLastError() == ERROR_IO_INCOMPLETE) {
                return; // nothing more for now
            }
            helper->reading = false;
            CloseMessages(child);
            return;
        }
        helper->reading = false;
        KeepMessages(child, helper->buffer, count);
    }
}

// Waits up to milliseconds for the write in flight (when writing), for
// messages or for the child's end (when watchProcess), then collects the
// messages.
void WaitForEvents(ChildProcess* child, bool writing, bool watchProcess, DWORD milliseconds) {
    ChildHelper* helper = HelperOf(child);
    HANDLE handles[3];
    DWORD count = 0;
    if (writing) {
        handles[count++] = helper->write.hEvent;
    }
    if (child->messages != -1 && helper->reading) {
        handles[count++] = helper->read.hEvent;
    }
    if (watchProcess && child->process != -1) {
        handles[count++] = AsHandle(child->process);
    }
    if (count == 0) {
        Sleep(milliseconds);
    } else {
        WaitForMultipleObjects(count, handles, FALSE, milliseconds);
    }
    ReadMessages(child);
}

// Collects messages until every writer has closed the pipe, for at most
// milliseconds.
void DrainMessages(ChildProcess* child, DWORD milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    ReadMessages(child);
    while (child->messages != -1 && GetTickCount64() < deadline) {
        WaitForEvents(child, false, false, PollMilliseconds);
    }
}

// Closes whatever the record still holds and empties it but for its
// messages.
void ReleaseChild(ChildProcess* child) {
    CloseInput(child);
    CloseMessages(child);
    if (child->process != -1) {
        CloseHandle(AsHandle(child->process));
        child->process = -1;
    }
    ChildHelper* helper = HelperOf(child);
    if (helper != nullptr) {
        // Closing the job kills whatever is still in it.
        CloseHandleIfOpen(&helper->job);
        CloseHandleIfOpen(&helper->write.hEvent);
        CloseHandleIfOpen(&helper->read.hEvent);
        delete helper;
        child->reader = nullptr;
    }
}

// text as one word of a command line, as the C runtime (and
// CommandLineToArgvW) splits one into words: inside double quotes a quote
// is written \", and backslashes are literal unless they come before a
// quote (the closing one included), where each is doubled. UTF-8 passes
// unchanged: no byte of a longer letter is a quote or a backslash.
std::string QuoteArgument(const std::string& text) {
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

// A pipe name no other pipe has: this process's id and a count.
std::wstring NewPipeName(const wchar_t* role) {
    static std::atomic<uint32_t> count{0};
    return L"\\\\.\\pipe\\tessaline-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(count.fetch_add(1)) + L"-" + role;
}

// Makes a pipe: this process's end (overlapped) in *ours, the child's
// (inheritable, blocking) in *theirs. outbound: we write, the child reads.
bool MakePipe(bool outbound, HANDLE* ours, HANDLE* theirs, std::string* error) {
    const std::wstring name = NewPipeName(outbound ? L"input" : L"messages");
    *ours = CreateNamedPipeW(name.c_str(),
                             (outbound ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND) |
                                 FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                             PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT |
                                 PIPE_REJECT_REMOTE_CLIENTS,
                             1, outbound ? PipeBytes : 0, outbound ? 0 : PipeBytes, 0, nullptr);
    if (*ours == INVALID_HANDLE_VALUE) {
        *error = "can't make a pipe: " + DescribeSystemError(GetLastError());
        *ours = nullptr;
        return false;
    }
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // The rights CreatePipe gives its two ends.
    const DWORD rights =
        outbound ? GENERIC_READ | FILE_WRITE_ATTRIBUTES : GENERIC_WRITE | FILE_READ_ATTRIBUTES;
    *theirs = CreateFileW(name.c_str(), rights, 0, &inherited, OPEN_EXISTING, 0, nullptr);
    if (*theirs == INVALID_HANDLE_VALUE) {
        *error = "can't open a pipe: " + DescribeSystemError(GetLastError());
        CloseHandle(*ours);
        *ours = nullptr;
        *theirs = nullptr;
        return false;
    }
    return true;
}

// A job that kills its processes when its last handle is closed; null when
// the system will not make one.
HANDLE MakeKillingJob() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) {
        return nullptr;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

// Ends the child and everything in its job, and waits for the child.
void TerminateChild(ChildProcess* child) {
    if (child->process == -1) {
        return;
    }
    const HANDLE process = AsHandle(child->process);
    ChildHelper* helper = HelperOf(child);
    if (helper != nullptr && helper->job != nullptr) {
        TerminateJobObject(helper->job, StoppedCode);
    }
    TerminateProcess(process, StoppedCode);
    WaitForSingleObject(process, StopMilliseconds);
}

// The size of path (text, see PathFromText), or -1.
int64_t FileSize(const std::string& path) {
    if (path.empty()) {
        return -1;
    }
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(PathFromText(path), error);
    return error ? -1 : static_cast<int64_t>(size);
}

} // namespace

bool StartChildProcess(ChildProcess* child, const std::string& program,
                       const std::vector<std::string>& arguments, std::string* error) {
    *child = ChildProcess{};
    std::wstring application;
    std::wstring commandLine;
    std::string line = QuoteArgument(program);
    for (const std::string& argument : arguments) {
        line += " " + QuoteArgument(argument);
    }
    if (!WideFromUtf8(program, &application) || !WideFromUtf8(line, &commandLine)) {
        *error = "the command line is not UTF-8 text";
        return false;
    }

    auto* helper = new ChildHelper;
    child->reader = helper;
    helper->write.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    helper->read.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE input = nullptr;
    HANDLE childInput = nullptr;
    HANDLE messages = nullptr;
    HANDLE childOutput = nullptr;
    if (helper->write.hEvent == nullptr || helper->read.hEvent == nullptr) {
        *error = "can't make an event: " + DescribeSystemError(GetLastError());
        ReleaseChild(child);
        return false;
    }
    if (!MakePipe(true, &input, &childInput, error)) {
        ReleaseChild(child);
        return false;
    }
    child->input = FromHandle(input);
    if (!MakePipe(false, &messages, &childOutput, error)) {
        CloseHandle(childInput);
        ReleaseChild(child);
        return false;
    }
    child->messages = FromHandle(messages);

    // The child inherits its two pipe ends and nothing else this process
    // may hold open.
    SIZE_T attributeBytes = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeBytes);
    std::vector<char> attributeMemory(attributeBytes);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeMemory.data());
    HANDLE inheritedHandles[2] = {childInput, childOutput};
    const bool listed =
        InitializeProcThreadAttributeList(attributes, 1, 0, &attributeBytes) &&
        UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                  inheritedHandles, sizeof inheritedHandles, nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = childInput;
    startup.StartupInfo.hStdOutput = childOutput;
    startup.StartupInfo.hStdError = childOutput;
    startup.lpAttributeList = listed ? attributes : nullptr;
    PROCESS_INFORMATION started{};
    const BOOL created = CreateProcessW(
        application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
        CREATE_SUSPENDED | CREATE_NO_WINDOW | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0), nullptr,
        nullptr, &startup.StartupInfo, &started);
    const DWORD createError = GetLastError();
    if (listed) {
        DeleteProcThreadAttributeList(attributes);
    }
    CloseHandle(childInput);
    CloseHandle(childOutput);
    if (!created) {
        *error = DescribeSystemError(createError);
        ReleaseChild(child);
        return false;
    }
    child->process = FromHandle(started.hProcess);
    // In its job before it runs a single instruction, so that whatever it
    // starts is in the job too. Without one (a system that refuses nested
    // jobs), StopChild still ends the child itself.
    helper->job = MakeKillingJob();
    if (helper->job != nullptr && !AssignProcessToJobObject(helper->job, started.hProcess)) {
        CloseHandleIfOpen(&helper->job);
    }
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    ReadMessages(child);
    return true;
}

ChildWrite WriteToChild(ChildProcess* child, const void* bytes, size_t size, int32_t stallSeconds) {
    ChildHelper* helper = HelperOf(child);
    const auto* next = static_cast<const uint8_t*>(bytes);
    size_t left = size;
    auto lastProgress = std::chrono::steady_clock::now();
    const auto stall = std::chrono::seconds(stallSeconds);
    while (left > 0) {
        if (child->input == -1 || helper == nullptr) {
            return ChildWrite::Quit;
        }
        if (InterruptSignal() != 0) {
            return ChildWrite::Interrupted;
        }
        const HANDLE pipe = AsHandle(child->input);
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(left, PipeBytes));
        if (!WriteFile(pipe, next, piece, nullptr, &helper->write) &&
            GetLastError() != ERROR_IO_PENDING) {
            return ChildWrite::Quit; // ERROR_NO_DATA, ERROR_BROKEN_PIPE: its input is closed
        }
        while (true) {
            DWORD count = 0;
            if (GetOverlappedResult(pipe, &helper->write, &count, FALSE)) {
                next += count;
                left -= count;
                if (count > 0) {
                    lastProgress = std::chrono::steady_clock::now();
                }
                break;
            }
            if (GetLastError() != ERROR_IO_INCOMPLETE) {
                return ChildWrite::Quit;
            }
            if (InterruptSignal() != 0) {
                CancelRequest(pipe, &helper->write);
                return ChildWrite::Interrupted;
            }
            if (std::chrono::steady_clock::now() - lastProgress >= stall) {
                CancelRequest(pipe, &helper->write);
                return ChildWrite::Stalled;
            }
            WaitForEvents(child, true, false, PollMilliseconds);
        }
    }
    ReadMessages(child);
    return ChildWrite::Done;
}

CommandEnd WaitForChild(ChildProcess* child, int32_t stallSeconds, const std::string& watchedFile) {
    CloseInput(child);
    child->stalled = false;
    if (child->process == -1) {
        ReleaseChild(child);
        return CommandEnd{};
    }
    const HANDLE process = AsHandle(child->process);
    auto lastProgress = std::chrono::steady_clock::now();
    size_t messageBytes = child->messageText.size();
    int64_t fileSize = FileSize(watchedFile);
    while (true) {
        if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
            DWORD code = 0;
            const bool known = GetExitCodeProcess(process, &code);
            // Whatever it left running in its job goes with it.
            ChildHelper* helper = HelperOf(child);
            if (helper != nullptr && helper->job != nullptr) {
                TerminateJobObject(helper->job, StoppedCode);
            }
            DrainMessages(child, DrainMilliseconds);
            ReleaseChild(child);
            return known ? CommandEnd{static_cast<int>(code)} : CommandEnd{};
        }
        if (InterruptSignal() != 0) {
            StopChild(child);
            return CommandEnd{static_cast<int>(StoppedCode)};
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
            return CommandEnd{static_cast<int>(StoppedCode)};
        }
        WaitForEvents(child, false, true, PollMilliseconds);
    }
}

void StopChild(ChildProcess* child) {
    CloseInput(child);
    TerminateChild(child);
    // Its messages up to its end.
    DrainMessages(child, child->process != -1 ? StopDrainMilliseconds : 0);
    ReleaseChild(child);
}
