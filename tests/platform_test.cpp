// The system layer: words quoted for the shell, how commands end, the pipe
// the capture tool feeds ffmpeg through, the PATH search, the running
// program's own file and its peak memory. POSIX systems run the commands
// through sh; Windows through cmd.exe, with tests/windows/child_program.cpp
// telling what arrived.
#include "platform/system.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string ReadText(const std::string& path) {
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// 1 MiB of bytes of every value, in no simple order.
std::vector<uint8_t> MixedBytes() {
    std::vector<uint8_t> bytes(size_t{1} << 20);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    }
    return bytes;
}

// A command that quits without reading: more than a pipe holds cannot be
// written, and this process carries on to hear how the command ended.
void ExpectWritesToAQuitCommandFail(const std::vector<uint8_t>& bytes) {
    FILE* early = OpenWritePipe("exit 5");
    ASSERT_NE(early, nullptr);
    bool failed = false;
    for (int i = 0; i < 16 && !failed; ++i) {
        failed = std::fwrite(bytes.data(), 1, bytes.size(), early) != bytes.size() ||
                 std::fflush(early) != 0;
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(DescribeCommandEnd(ClosePipe(early)), "exited with status 5");
}

// Commands that tell what reached them: sh's own printf and cat, and on
// Windows the small program beside this one.
#ifdef _WIN32
std::string ChildProgram() {
    return TextFromPath(PathFromText(RunningProgramPath()).parent_path() / "child_program.exe");
}
#endif

// A command that writes word to the file out as the word reached it.
std::string WriteWordCommand(const std::string& out, const std::string& word) {
#ifdef _WIN32
    return QuoteArgument(ChildProgram()) + " write " + QuoteArgument(out) + " " +
           QuoteArgument(word);
#else
    return "printf %s " + QuoteArgument(word) + " > " + QuoteArgument(out);
#endif
}

// A command that copies its standard input to the file out.
std::string CopyInputCommand(const std::string& out) {
#ifdef _WIN32
    return QuoteArgument(ChildProgram()) + " copy " + QuoteArgument(out);
#else
    return "cat > " + QuoteArgument(out);
#endif
}

void ExpectWordsReachTheCommand(const std::string& out, const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        const CommandEnd end = RunCommandLine(WriteWordCommand(out, word));
        ASSERT_TRUE(CommandSucceeded(end)) << word << ": " << DescribeCommandEnd(end);
        EXPECT_EQ(ReadText(out), word);
    }
}

TEST(System, CommandEndsAreToldAsTheyHappened) {
    const CommandEnd zero = RunCommandLine("exit 0");
    EXPECT_TRUE(CommandSucceeded(zero));
    EXPECT_EQ(DescribeCommandEnd(zero), "exited with status 0");
    const CommandEnd three = RunCommandLine("exit 3");
    EXPECT_FALSE(CommandSucceeded(three));
    EXPECT_EQ(DescribeCommandEnd(three), "exited with status 3");
#ifdef _WIN32
    // A program ended by an access violation exits with the exception's code.
    EXPECT_EQ(DescribeCommandEnd(CommandEnd{static_cast<int>(0xC0000005u)}),
              "was stopped by exception 0xC0000005");
#else
    // The shell ends itself by a signal.
    const CommandEnd killed = RunCommandLine("kill -9 $$");
    EXPECT_FALSE(CommandSucceeded(killed));
    EXPECT_EQ(DescribeCommandEnd(killed), "was stopped by signal 9");
#endif
    EXPECT_FALSE(CommandSucceeded(CommandEnd{}));
    EXPECT_EQ(DescribeCommandEnd(CommandEnd{}), "could not be run");
}

TEST(System, APipeCarriesEveryByteAndWritesToAQuitCommandFail) {
    // Binary on every system: a text-mode pipe on Windows would turn each 10
    // into 13 10 and stop at a 26.
    const std::string dir = MakeScratchDir("system-pipe");
    const std::string out = TextFromPath(PathFromText(dir) / "piped bytes");
    const std::vector<uint8_t> bytes = MixedBytes();
    FILE* pipe = OpenWritePipe(CopyInputCommand(out));
    ASSERT_NE(pipe, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), pipe), bytes.size());
    const CommandEnd end = ClosePipe(pipe);
    EXPECT_TRUE(CommandSucceeded(end)) << DescribeCommandEnd(end);
    EXPECT_EQ(ReadFileBytes(out), bytes);
    ExpectWritesToAQuitCommandFail(bytes);
}

#ifndef _WIN32
TEST(System, QuotedWordsReachTheCommandUnchanged) {
    const std::string dir = MakeScratchDir("system-quoting");
    // The output file's own name needs quoting too.
    const std::string out = dir + "/it's \"out\" $1";
    ExpectWordsReachTheCommand(out, {"", "plain", "two  words", "it's", "'", "''", "\"double\"",
                                     "$HOME `id` $(id) ${PATH}", "back\\slash and \\", "*?[a] ~ !",
                                     "a;b & c | d <e >f 2>&1", "tab\there", "line\nbreak\n"});
}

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

TEST(System, QuotedWordsReachTheProgramUnchanged) {
    // As the C runtime splits a command line: Windows' own splitter reads
    // back every word, quotes and backslashes included.
    const std::string words[] = {"",
                                 "plain",
                                 "two  words",
                                 "it's",
                                 "\"double\"",
                                 "\"",
                                 "a\\\"b",
                                 "back\\slash and \\",
                                 "\\\\server\\share\\",
                                 "tab\there",
                                 "a;b & c | d <e >f 2>&1 ^ (x)"};
    for (const std::string& word : words) {
        const std::string line = "program " + QuoteArgument(word);
        const std::wstring wide(line.begin(), line.end());
        int count = 0;
        LPWSTR* arguments = CommandLineToArgvW(wide.c_str(), &count);
        ASSERT_NE(arguments, nullptr);
        ASSERT_EQ(count, 2) << line;
        const std::wstring back = arguments[1];
        LocalFree(arguments);
        EXPECT_EQ(std::string(back.begin(), back.end()), word) << line;
    }

    // Through cmd.exe to a program, for the words a file name may hold
    // (none holds a double quote): cmd's own characters stay inside quotes.
    const std::string dir = MakeScratchDir("system-quoting");
    const std::string out = dir + "\\it's (out) & more";
    ExpectWordsReachTheCommand(out, {"plain", "two  words", "a;b & c | d <e >f 2>&1 ^ (x)",
                                     "back\\slash and \\", "$HOME ~ !"});
}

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
