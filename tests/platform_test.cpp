// The system layer: words quoted for the shell, how commands end, the pipe
// the capture tool feeds ffmpeg through, the PATH search, the running
// program's own file and its peak memory.
#include "platform/system.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const std::string& path) {
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(System, QuotedWordsReachTheCommandUnchanged) {
    const std::string dir = MakeScratchDir("system-quoting");
    // The output file's own name needs quoting too.
    const std::string out = dir + "/it's \"out\" $1";
    const std::string words[] = {"",
                                 "plain",
                                 "two  words",
                                 "it's",
                                 "'",
                                 "''",
                                 "\"double\"",
                                 "$HOME `id` $(id) ${PATH}",
                                 "back\\slash and \\",
                                 "*?[a] ~ !",
                                 "a;b & c | d <e >f 2>&1",
                                 "tab\there",
                                 "line\nbreak\n"};
    for (const std::string& word : words) {
        const CommandEnd end =
            RunCommandLine("printf %s " + QuoteArgument(word) + " > " + QuoteArgument(out));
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
    // The shell ends itself by a signal.
    const CommandEnd killed = RunCommandLine("kill -9 $$");
    EXPECT_FALSE(CommandSucceeded(killed));
    EXPECT_EQ(DescribeCommandEnd(killed), "was stopped by signal 9");
    EXPECT_FALSE(CommandSucceeded(CommandEnd{}));
    EXPECT_EQ(DescribeCommandEnd(CommandEnd{}), "could not be run");
}

TEST(System, APipeCarriesEveryByteAndWritesToAQuitCommandFail) {
    const std::string dir = MakeScratchDir("system-pipe");
    const std::string out = dir + "/piped bytes";
    std::vector<uint8_t> bytes(size_t{1} << 20);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    }
    FILE* pipe = OpenWritePipe("cat > " + QuoteArgument(out));
    ASSERT_NE(pipe, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), pipe), bytes.size());
    const CommandEnd end = ClosePipe(pipe);
    EXPECT_TRUE(CommandSucceeded(end)) << DescribeCommandEnd(end);
    EXPECT_EQ(ReadFileBytes(out), bytes);

    // A command that quits without reading: more than a pipe holds cannot be
    // written, and this process carries on to hear how the command ended.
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

TEST(System, ProgramsAreFoundOnThePathAndTheRunningOneKnowsItsFile) {
    const std::string dir = MakeScratchDir("system-path");
    const std::string bin = dir + "/bin";
    WriteFileBytes(bin + "/tool", {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'});
    fs::permissions(bin + "/tool", fs::perms::owner_exec, fs::perm_options::add);
    WriteFileBytes(bin + "/notes", {'n', 'o', '\n'}); // not executable

    const char* saved = std::getenv("PATH");
    const std::string savedPath = saved != nullptr ? saved : "";
    const fs::path savedDir = fs::current_path();
    setenv("PATH", ("/nonexistent-folder:" + bin).c_str(), 1);
    EXPECT_EQ(FindProgram("tool"), bin + "/tool");
    EXPECT_EQ(FindProgram("notes"), "");
    EXPECT_EQ(FindProgram("missing"), "");
    // An empty entry is the working directory, first, last or between.
    fs::current_path(bin);
    for (const char* path : {":/nonexistent-folder", "/nonexistent-folder:", "/a::/b"}) {
        setenv("PATH", path, 1);
        EXPECT_EQ(FindProgram("tool"), bin + "/tool") << path;
    }
    setenv("PATH", "/nonexistent-folder", 1);
    EXPECT_EQ(FindProgram("tool"), "");
    fs::current_path(savedDir);
    setenv("PATH", savedPath.c_str(), 1);

    const std::string self = RunningProgramPath();
    EXPECT_EQ(fs::path(self).filename(), "platform_test");
    EXPECT_TRUE(fs::is_regular_file(self)) << self;
    // A test program with its libraries holds a few megabytes at least.
    EXPECT_GT(ReadPeakMemoryKb(), 1024);
}

} // namespace
