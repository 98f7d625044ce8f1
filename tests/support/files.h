// Test support: scratch folders, small files written by tests, and running
// the built programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// This process's id.
int CurrentProcessId();

// A fresh empty folder under the system's temporary folder, named after tag.
std::string MakeScratchDir(const std::string& tag);

// Writes bytes to path, making its parent folders.
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Reads a whole file; empty when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// Encodes seconds of a stereo 44.1 kHz tone as an MP3 file at path.
void WriteToneMp3(const std::string& path, float seconds);

struct CommandResult {
    int status;           // exit status; 128 + N when it died by signal N
    std::string output;   // standard output and standard error together
    int64_t peakMemoryKb; // the largest resident size of the command's processes
};

// Runs a shell command once and collects what it printed. A program that
// dies by a signal is a failure of that program, never retried. POSIX only:
// on Windows it runs nothing and reports status -1.
CommandResult RunCommand(const std::string& command);

// Tests that run the built programs through sh run on POSIX systems; on
// Windows, tests/windows/wine_test.py runs the programs as a user would.
#ifdef _WIN32
#define SKIP_WITHOUT_SHELL() GTEST_SKIP() << "runs the built programs through sh"
#else
#define SKIP_WITHOUT_SHELL() static_cast<void>(0)
#endif

// Sets or removes an environment variable of this process.
void SetTestVariable(const std::string& name, const std::string& value);
void ClearTestVariable(const std::string& name);
