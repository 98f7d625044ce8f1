// The system layer: other programs run as children (process.h) with their
// words, input and messages, their ends, stalls and interruptions; how a
// command's end is told; the PATH search; the running program's own file
// and its peak memory. On POSIX systems the children are sh, cat and sleep;
// on Windows the small program beside this one
// (tests/windows/child_program.cpp) does what they do.
#include "platform/interrupt.h"
#include "platform/process.h"
#include "platform/system.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Generous: a hang becomes a failure, a slow machine does not.
constexpr auto Prompt = std::chrono::seconds(10);

// A folder name that is hard on every system: letters outside any ANSI code
// page, a space, and the variables a shell or cmd.exe would expand.
const char* const AwkwardName = "Ünïcödé 表 %PATH% $HOME";

// 1 MiB of bytes of every value, in no simple order.
std::vector<uint8_t> MixedBytes() {
    std::vector<uint8_t> bytes(size_t{1} << 20);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    }
    return bytes;
}

// Files named by text (see PathFromText), which a plain string is not on
// Windows.
std::vector<uint8_t> ReadTextNamedFile(const std::string& path) {
    std::ifstream in(PathFromText(path), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A fresh folder with an awkward name, as text.
std::string MakeAwkwardDir(const std::string& tag) {
    const fs::path dir = PathFromText(MakeScratchDir(tag)) / PathFromText(AwkwardName);
    fs::create_directories(dir);
    return TextFromPath(dir);
}

struct Command {
    std::string program;
    std::vector<std::string> arguments;
};

// A child that is always ended, whatever a test does.
struct Child {
    ChildProcess process;
    ~Child() { StopChild(&process); }
};

#ifdef _WIN32
std::string ChildProgram() {
    return TextFromPath(PathFromText(RunningProgramPath()).parent_path() / "child_program.exe");
}

Command ChildCommand(std::vector<std::string> arguments) {
    return Command{ChildProgram(), std::move(arguments)};
}
#else
Command ShellCommand(const std::string& script, std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), {"-c", script, "sh"});
    return Command{"/bin/sh", std::move(arguments)};
}
#endif

// A child that copies its input to the file out.
Command CopyToFileCommand(const std::string& out) {
#ifdef _WIN32
    return ChildCommand({"copy", out});
#else
    return ShellCommand("exec cat > \"$1\"", {out});
#endif
}

// A child that prints the first line on its standard output, the others on
// its standard error, and exits with status.
Command SayCommand(int status, std::vector<std::string> lines) {
    lines.insert(lines.begin(), std::to_string(status));
#ifdef _WIN32
    lines.insert(lines.begin(), "say");
    return ChildCommand(std::move(lines));
#else
    return ShellCommand("status=$1; shift\n"
                        "if [ $# -gt 0 ]; then printf '%s\\n' \"$1\"; shift; fi\n"
                        "for line in \"$@\"; do printf '%s\\n' \"$line\" >&2; done\n"
                        "exit \"$status\"",
                        std::move(lines));
#endif
}

// A child that prints count lines "line N" on its standard output.
Command LinesCommand(int count) {
#ifdef _WIN32
    return ChildCommand({"lines", std::to_string(count)});
#else
    return ShellCommand("exec seq -f 'line %.0f' \"$1\"", {std::to_string(count)});
#endif
}

// A child that sleeps 100 s and never reads its input.
Command SleepCommand() {
#ifdef _WIN32
    return ChildCommand({"sleep", "100"});
#else
    return ShellCommand("exec sleep 100");
#endif
}

void StartChild(ChildProcess* child, const Command& command) {
    std::string error;
    ASSERT_TRUE(StartChildProcess(child, command.program, command.arguments, &error))
        << command.program << ": " << error;
}

// Runs a child that takes no input to its end.
CommandEnd RunChild(ChildProcess* child, const Command& command) {
    std::string error;
    if (!StartChildProcess(child, command.program, command.arguments, &error)) {
        ADD_FAILURE() << command.program << ": " << error;
        return CommandEnd{};
    }
    return WaitForChild(child, 30);
}

// Collects the child's messages until they hold text, for at most Prompt.
bool AwaitMessage(ChildProcess* child, const std::string& text) {
    const auto deadline = Clock::now() + Prompt;
    while (child->messageText.find(text) == std::string::npos) {
        if (Clock::now() > deadline) {
            return false;
        }
        WriteToChild(child, nullptr, 0, 1); // collects messages, writes nothing
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(Process, WordsAndThePathReachTheChildByteForByte) {
    // The program itself lies in the awkward folder.
    const std::string dir = MakeAwkwardDir("process-words");
#ifdef _WIN32
    const std::string program = TextFromPath(PathFromText(dir) / "child program.exe");
    fs::copy_file(PathFromText(ChildProgram()), PathFromText(program));
    std::vector<std::string> arguments = {"args"};
#else
    const std::string program = dir + "/tell 'words'";
    const std::string script = "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\"\n";
    WriteFileBytes(program, std::vector<uint8_t>(script.begin(), script.end()));
    fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
    std::vector<std::string> arguments;
#endif
    const std::vector<std::string> words = {"",
                                            "plain",
                                            "two  words",
                                            "it's",
                                            "'",
                                            "\"double\"",
                                            "\"",
                                            "a\\\"b",
                                            "back\\slash and \\",
                                            "\\\\server\\share\\",
                                            "%PATH%",
                                            "%PATH",
                                            "$HOME `id` $(id) ${PATH}",
                                            "*?[a] ~ !",
                                            "a;b & c | d <e >f 2>&1 ^ (x)",
                                            "tab\there",
                                            "line\nbreak\n",
                                            "Ünïcödé 表",
                                            ""};
    arguments.insert(arguments.end(), words.begin(), words.end());
    std::string expected = program + '\0';
    for (const std::string& word : words) {
        expected += word + '\0';
    }

    Child child;
    const CommandEnd end = RunChild(&child.process, Command{program, arguments});
    EXPECT_TRUE(CommandSucceeded(end)) << DescribeCommandEnd(end);
    EXPECT_EQ(child.process.messageText, expected);
}

TEST(Process, InputCarriesEveryByteToAFileInAnyFolder) {
    // Binary on every system: a text-mode pipe on Windows would turn each 10
    // into 13 10 and stop at a 26.
    const std::string out = TextFromPath(PathFromText(MakeAwkwardDir("process-input")) / "bytes");
    const std::vector<uint8_t> bytes = MixedBytes();
    Child child;
    ASSERT_NO_FATAL_FAILURE(StartChild(&child.process, CopyToFileCommand(out)));
    // In two writes, the first short.
    ASSERT_EQ(WriteToChild(&child.process, bytes.data(), 1000, 30), ChildWrite::Done);
    ASSERT_EQ(WriteToChild(&child.process, bytes.data() + 1000, bytes.size() - 1000, 30),
              ChildWrite::Done);
    const CommandEnd end = WaitForChild(&child.process, 30);
    EXPECT_TRUE(CommandSucceeded(end)) << DescribeCommandEnd(end);
    EXPECT_TRUE(ReadTextNamedFile(out) == bytes);
    EXPECT_EQ(child.process.messageText, "");
    EXPECT_EQ(LastChildMessage(child.process), "no message");
}

TEST(Process, MessagesAreKeptInMemory) {
    Child said;
    const CommandEnd end =
        RunChild(&said.process, SayCommand(3, {"starting", "can't write the video", "  ", ""}));
    EXPECT_EQ(DescribeCommandEnd(end), "exited with status 3");
    EXPECT_FALSE(CommandSucceeded(end));
    // Standard output and error alike; the last line with words is the reason.
    EXPECT_EQ(said.process.messageText, "starting\ncan't write the video\n  \n\n");
    EXPECT_EQ(LastChildMessage(said.process), "can't write the video");

    // A long story keeps its end: the last 64 KiB at least, 128 KiB at most.
    Child talkative;
    const CommandEnd talked = RunChild(&talkative.process, LinesCommand(40000));
    EXPECT_TRUE(CommandSucceeded(talked)) << DescribeCommandEnd(talked);
    const std::string& text = talkative.process.messageText;
    EXPECT_GE(text.size(), 64u * 1024);
    EXPECT_LE(text.size(), 128u * 1024);
    EXPECT_EQ(text.substr(text.size() - 22), "line 39999\nline 40000\n");
    EXPECT_EQ(LastChildMessage(talkative.process), "line 40000");
}

TEST(Process, AChildThatQuitsEarlyIsToldAndItsStatusKept) {
    // It quits without reading: more than a pipe holds cannot be taken.
    const std::vector<uint8_t> bytes = MixedBytes();
    Child child;
    ASSERT_NO_FATAL_FAILURE(StartChild(&child.process, SayCommand(5, {"bad options"})));
    EXPECT_EQ(WriteToChild(&child.process, bytes.data(), bytes.size(), 30), ChildWrite::Quit);
    const CommandEnd end = WaitForChild(&child.process, 30);
    EXPECT_EQ(DescribeCommandEnd(end), "exited with status 5");
    EXPECT_EQ(LastChildMessage(child.process), "bad options");
    // Everything is closed: another write is told at once.
    EXPECT_EQ(WriteToChild(&child.process, bytes.data(), 1, 30), ChildWrite::Quit);
}

TEST(Process, AChildThatNeverReadsStallsTheWriteAndIsStopped) {
    const std::vector<uint8_t> bytes = MixedBytes();
    Child child;
    ASSERT_NO_FATAL_FAILURE(StartChild(&child.process, SleepCommand()));
    const auto start = Clock::now();
    EXPECT_EQ(WriteToChild(&child.process, bytes.data(), bytes.size(), 1), ChildWrite::Stalled);
    const auto stalled = Clock::now() - start;
    EXPECT_GE(stalled, std::chrono::milliseconds(1000));
    EXPECT_LT(stalled, Prompt);
    StopChild(&child.process);
    EXPECT_LT(Clock::now() - start, 2 * Prompt);
    EXPECT_EQ(child.process.process, -1);
    EXPECT_EQ(child.process.input, -1);
    EXPECT_EQ(child.process.messages, -1);
}

// Interrupts this process as the user would, a little after the test has
// begun to wait: a signal on POSIX systems (SIGTERM first, then SIGINT),
// Ctrl+C on Windows (on a console of this process's own, which its children
// do not share; Wine generates no Ctrl+Break). Returns the signal the
// handler should keep.
int InterruptSoon(std::thread* thread, bool first) {
#ifdef _WIN32
    static bool ownConsole = false;
    if (!ownConsole) {
        const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
        const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        FreeConsole();
        ownConsole = AllocConsole();
        SetStdHandle(STD_OUTPUT_HANDLE, output);
        SetStdHandle(STD_ERROR_HANDLE, error);
        SetStdHandle(STD_INPUT_HANDLE, input);
    }
    static_cast<void>(first);
    *thread = std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    });
    return SIGINT;
#else
    const int signal = first ? SIGTERM : SIGINT;
    *thread = std::thread([signal] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::raise(signal);
    });
    return signal;
#endif
}

TEST(Process, AnInterruptionEndsEveryWaitPromptly) {
    CatchInterruptions();
    const std::vector<uint8_t> bytes = MixedBytes();
#ifdef _WIN32
    const std::string stopped = "was stopped by exception 0xC000013A";
#else
    const std::string stopped = "was stopped by signal 9";
#endif
    for (const bool writing : {true, false}) {
        SCOPED_TRACE(writing ? "writing" : "waiting");
        ClearInterrupt();
        Child child;
        ASSERT_NO_FATAL_FAILURE(StartChild(&child.process, SleepCommand()));
        std::thread interrupter;
        const int signal = InterruptSoon(&interrupter, writing);
        const auto start = Clock::now();
        if (writing) {
            EXPECT_EQ(WriteToChild(&child.process, bytes.data(), bytes.size(), 100),
                      ChildWrite::Interrupted);
        }
        // With the interruption caught, the wait stops the child.
        const CommandEnd end = WaitForChild(&child.process, 30);
        EXPECT_LT(Clock::now() - start, Prompt);
        interrupter.join();
        EXPECT_EQ(DescribeCommandEnd(end), stopped);
        EXPECT_EQ(InterruptSignal(), signal);
        EXPECT_EQ(child.process.process, -1);
    }
    // Once caught, a write does not begin.
    Child child;
    ASSERT_NO_FATAL_FAILURE(StartChild(&child.process, SleepCommand()));
    EXPECT_EQ(WriteToChild(&child.process, bytes.data(), 1, 100), ChildWrite::Interrupted);
    ClearInterrupt();
    EXPECT_EQ(InterruptSignal(), 0);
#ifndef _WIN32
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(signal, SIG_DFL);
    }
#endif
}

TEST(Process, InterruptionsAreNamed) {
    EXPECT_STREQ(InterruptName(SIGINT), "SIGINT");
    EXPECT_STREQ(InterruptName(SIGTERM), "SIGTERM");
#ifdef _WIN32
    EXPECT_STREQ(InterruptName(SIGBREAK), "SIGBREAK");
    EXPECT_STREQ(InterruptName(1), "SIGHUP");
#else
    EXPECT_STREQ(InterruptName(SIGHUP), "SIGHUP");
#endif
    EXPECT_STREQ(InterruptName(12345), "a signal");
}

#ifdef _WIN32
TEST(Process, StopChildEndsWhatTheChildStarted) {
    Child child;
    ASSERT_NO_FATAL_FAILURE(StartChild(&child.process, ChildCommand({"spawn"})));
    ASSERT_TRUE(AwaitMessage(&child.process, "\n")) << child.process.messageText;
    const DWORD id = static_cast<DWORD>(std::stoul(child.process.messageText));
    const HANDLE grandchild = OpenProcess(SYNCHRONIZE, FALSE, id);
    ASSERT_NE(grandchild, nullptr) << id;
    EXPECT_EQ(WaitForSingleObject(grandchild, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    const auto start = Clock::now();
    StopChild(&child.process);
    EXPECT_LT(Clock::now() - start, Prompt);
    EXPECT_EQ(WaitForSingleObject(grandchild, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(grandchild);
}
#else
// The processes of group that have not ended (a zombie has, whoever reaps
// it).
int LiveProcessesInGroup(pid_t group) {
    int live = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue; // not a process
        }
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        // pid (name) state ppid pgrp ...; the name may hold anything.
        const size_t close = text.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        char state = 0;
        long parent = 0;
        long processGroup = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %ld %ld", &state, &parent, &processGroup) ==
                3 &&
            processGroup == group && state != 'Z' && state != 'X') {
            ++live;
        }
    }
    return live;
}

TEST(Process, StopChildEndsTheChildsWholeGroup) {
    Child child;
    ASSERT_NO_FATAL_FAILURE(
        StartChild(&child.process, ShellCommand("sleep 100 & echo started; exec sleep 100")));
    const pid_t group = static_cast<pid_t>(child.process.process);
    ASSERT_TRUE(AwaitMessage(&child.process, "started\n"));
    EXPECT_EQ(LiveProcessesInGroup(group), 2);
    const auto start = Clock::now();
    StopChild(&child.process);
    EXPECT_LT(Clock::now() - start, Prompt);
    // The grandchild's death is the kernel's to finish.
    while (LiveProcessesInGroup(group) > 0 && Clock::now() - start < Prompt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(LiveProcessesInGroup(group), 0);
}
// A child that reads all its input and then never ends is stopped, its
// whole group with it, once it has printed nothing for the time limit; one
// that keeps talking is waited for. It inherits no descriptor but its
// standard streams, whatever this process holds open.
TEST(Process, AWaitHasADeadlineAndTheChildInheritsOnlyItsStreams) {
    const std::string dir = MakeScratchDir("process-wait");
    // Open without close-on-exec, as a library may leave a file.
    const std::string held = dir + "/held-open";
    WriteFileBytes(held, {1});
    const int leak = open(held.c_str(), O_RDONLY);
    ASSERT_GE(leak, 0);
    struct Case {
        const char* what;
        std::string script;
        bool stalled;
    };
    const Case cases[] = {
        {"silent", "echo started; cat >/dev/null; sleep 100", true},
        {"talking", "cat >/dev/null; for i in 1 2 3 4 5 6; do echo $i; sleep 0.5; done", false},
        {"descriptors", "ls -l /proc/$$/fd", false},
    };
    for (const Case& c : cases) {
        Child child;
        ASSERT_NO_FATAL_FAILURE(StartChild(&child.process, ShellCommand(c.script)));
        const pid_t group = static_cast<pid_t>(child.process.process);
        const auto start = Clock::now();
        const CommandEnd end = WaitForChild(&child.process, 2);
        EXPECT_LT(Clock::now() - start, Prompt) << c.what;
        EXPECT_EQ(child.process.stalled, c.stalled) << c.what;
        EXPECT_EQ(DescribeCommandEnd(end),
                  c.stalled ? "was stopped by signal 9" : "exited with status 0")
            << c.what;
        EXPECT_EQ(child.process.process, -1);
        while (LiveProcessesInGroup(group) > 0 && Clock::now() - start < Prompt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(LiveProcessesInGroup(group), 0) << c.what;
        if (std::string(c.what) == "descriptors") {
            const std::string& text = child.process.messageText;
            EXPECT_EQ(text.find(held), std::string::npos) << text;
            for (const std::string& line : ChildMessageLines(child.process)) {
                if (line.find(" -> ") != std::string::npos) {
                    const std::string number = line.substr(0, line.find(" -> "));
                    const std::string fd = number.substr(number.rfind(' ') + 1);
                    EXPECT_TRUE(fd == "0" || fd == "1" || fd == "2") << line;
                }
            }
        }
    }
    close(leak);
}
#endif

TEST(Process, AProgramThatIsNotThereIsNotStarted) {
    const std::string missing =
        TextFromPath(PathFromText(MakeAwkwardDir("process-missing")) / "no such program");
    ChildProcess child;
    std::string error;
    EXPECT_FALSE(StartChildProcess(&child, missing, {"word"}, &error));
    EXPECT_NE(error, "");
    EXPECT_EQ(child.process, -1);
    EXPECT_EQ(child.input, -1);
    EXPECT_EQ(child.messages, -1);
    StopChild(&child); // safe on the empty record
}

TEST(System, CommandEndsAreToldAsTheyHappened) {
    Child zero;
    const CommandEnd success = RunChild(&zero.process, SayCommand(0, {}));
    EXPECT_TRUE(CommandSucceeded(success));
    EXPECT_EQ(DescribeCommandEnd(success), "exited with status 0");
    Child three;
    const CommandEnd failure = RunChild(&three.process, SayCommand(3, {}));
    EXPECT_FALSE(CommandSucceeded(failure));
    EXPECT_EQ(DescribeCommandEnd(failure), "exited with status 3");
#ifdef _WIN32
    // A program ended by an access violation exits with the exception's code.
    EXPECT_EQ(DescribeCommandEnd(CommandEnd{static_cast<int>(0xC0000005u)}),
              "was stopped by exception 0xC0000005");
#else
    // The shell ends itself by a signal.
    Child killed;
    const CommandEnd signalled = RunChild(&killed.process, ShellCommand("kill -9 $$"));
    EXPECT_FALSE(CommandSucceeded(signalled));
    EXPECT_EQ(DescribeCommandEnd(signalled), "was stopped by signal 9");
#endif
    EXPECT_FALSE(CommandSucceeded(CommandEnd{}));
    EXPECT_EQ(DescribeCommandEnd(CommandEnd{}), "could not be run");
}

#ifdef _WIN32
// Run as a child by the test below: prints its command line's words.
TEST(System, TellCommandLineWords) {
    if (std::getenv("TESSALINE_TELL_WORDS") == nullptr) {
        GTEST_SKIP() << "run by System.CommandLineWordsKeepEveryLetter";
    }
    std::string text = "words:";
    for (const std::string& word : CommandLineWords(__argc, __argv)) {
        text += word + '\0';
    }
    text += ":words";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

TEST(System, CommandLineWordsKeepEveryLetter) {
    // The words are read again from the wide command line: argv has them
    // in the ANSI code page, which lacks most of these letters.
    const std::vector<std::string> words = {"Ünïcödé 表", "%PATH%", "a \"b\" \\", ""};
    SetTestVariable("TESSALINE_TELL_WORDS", "1");
    SetTestVariable("GTEST_FILTER", "System.TellCommandLineWords");
    Child child;
    const CommandEnd end = RunChild(&child.process, Command{RunningProgramPath(), words});
    ClearTestVariable("TESSALINE_TELL_WORDS");
    ClearTestVariable("GTEST_FILTER");
    EXPECT_TRUE(CommandSucceeded(end)) << DescribeCommandEnd(end);
    std::string expected = "words:" + RunningProgramPath() + '\0';
    for (const std::string& word : words) {
        expected += word + '\0';
    }
    EXPECT_NE(child.process.messageText.find(expected + ":words"), std::string::npos)
        << child.process.messageText;
}
#endif

#ifndef _WIN32
TEST(System, ProgramsAreFoundOnThePathAndTheRunningOneKnowsItsFile) {
    const std::string dir = MakeScratchDir("system-path");
    const std::string bin = dir + "/bin";
    WriteFileBytes(bin + "/tool", {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'});
    fs::permissions(bin + "/tool", fs::perms::owner_exec, fs::perm_options::add);
    WriteFileBytes(bin + "/notes", {'n', 'o', '\n'}); // not executable

    const char* saved = std::getenv("PATH");
    const std::string savedPath = saved != nullptr ? saved : "";
    const fs::path savedDir = fs::current_path();
    SetTestVariable("PATH", "/nonexistent-folder:" + bin);
    EXPECT_EQ(FindProgram("tool"), bin + "/tool");
    EXPECT_EQ(FindProgram("notes"), "");
    EXPECT_EQ(FindProgram("missing"), "");
    // An empty entry is the working directory, first, last or between.
    fs::current_path(bin);
    for (const char* path : {":/nonexistent-folder", "/nonexistent-folder:", "/a::/b"}) {
        SetTestVariable("PATH", path);
        EXPECT_EQ(FindProgram("tool"), bin + "/tool") << path;
    }
    SetTestVariable("PATH", "/nonexistent-folder");
    EXPECT_EQ(FindProgram("tool"), "");
    fs::current_path(savedDir);
    SetTestVariable("PATH", savedPath);

    const std::string self = RunningProgramPath();
    EXPECT_EQ(fs::path(self).filename(), "platform_test");
    EXPECT_TRUE(fs::is_regular_file(self)) << self;
    // A test program with its libraries holds a few megabytes at least.
    EXPECT_GT(ReadPeakMemoryKb(), 1024);
}
#else
TEST(System, ProgramsAreFoundBesideThisOneHereAndOnThePath) {
    const std::string dir = MakeScratchDir("system-path");
    const fs::path bin = fs::path(dir) / "bin";
    WriteFileBytes((bin / "tool.exe").string(), {'M', 'Z'});
    WriteFileBytes((bin / "notes").string(), {'n', 'o'}); // no program's extension

    const char* saved = std::getenv("PATH");
    const std::string savedPath = saved != nullptr ? saved : "";
    const fs::path savedDir = fs::current_path();
    SetTestVariable("PATH", "C:\\nonexistent-folder;\"" + bin.string() + "\"");
    EXPECT_EQ(fs::path(FindProgram("tool")), bin / "tool.exe");
    EXPECT_EQ(fs::path(FindProgram("tool.exe")), bin / "tool.exe");
    EXPECT_EQ(FindProgram("notes"), "");
    EXPECT_EQ(FindProgram("missing"), "");
    // The working directory comes before the PATH, and the program's own
    // folder before both.
    SetTestVariable("PATH", "C:\\nonexistent-folder");
    EXPECT_EQ(FindProgram("tool"), "");
    fs::current_path(bin);
    EXPECT_EQ(fs::path(FindProgram("tool")), bin / "tool.exe");
    fs::current_path(savedDir);
    SetTestVariable("PATH", savedPath);
    EXPECT_EQ(fs::path(FindProgram("child_program")), fs::path(ChildProgram()));

    const std::string self = RunningProgramPath();
    EXPECT_EQ(fs::path(self).filename(), "platform_test.exe");
    EXPECT_TRUE(fs::is_regular_file(self)) << self;
    EXPECT_GT(ReadPeakMemoryKb(), 1024);
}
#endif

} // namespace
