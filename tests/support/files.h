// Test support: scratch folders, small files and FIFOs written by tests,
// calls that must not wait, and running the built programs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// This process's id.
int CurrentProcessId();

// A fresh empty folder under the system's temporary folder, named after tag.
std::string MakeScratchDir(const std::string& tag);

// Writes bytes to path, making its parent folders.
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Writes bytes at the start of path and makes the file size bytes long
// without writing the rest (a sparse file: the rest reads as zeros and takes
// no disk), making its parent folders.
void WriteSparseFile(const std::string& path, const std::vector<uint8_t>& bytes, int64_t size);

// Limits this process's address space (RLIMIT_AS) to what it maps now plus
// extraBytes, so that a larger allocation fails: for a death test's child.
// POSIX only: on Windows it fails the running test.
void LimitAddressSpace(int64_t extraBytes);

// Reads a whole file; empty when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// Encodes seconds of a stereo 44.1 kHz tone as an MP3 file at path.
void WriteToneMp3(const std::string& path, float seconds);

// A tone MP3 laid out to show where a decoder puts its sound: silence, then
// the tone (which starts at sample leadingSilence of what a decoder that
// honours the info frame gives). With an info frame, extraDelay silent
// samples before everything and extraPadding after it are encoded too and
// declared in the frame's LAME tag, added to LAME's own encoder delay and
// padding; without one, nothing is declared and they stay in the sound.
struct ToneMp3Layout {
    float seconds = 1.0f;
    int leadingSilence = 0;
    int extraDelay = 0;
    int extraPadding = 0;
    bool infoFrame = true;
};

// What WriteLaidOutToneMp3 wrote.
struct WrittenToneMp3 {
    int lameDelay = 0;    // LAME's own encoder delay, samples
    int encoderDelay = 0; // the delay the info frame declares (0 without one)
    int padding = 0;      // the padding it declares
    int64_t declared = 0; // the samples it declares: leadingSilence and the tone
};

// Writes the MP3 of layout at path (MPEG-1 layer III, 128 kbit/s).
WrittenToneMp3 WriteLaidOutToneMp3(const std::string& path, const ToneMp3Layout& layout);

// CommandResult::status of a command that ran out of time.
constexpr int CommandTimedOut = -2;

struct CommandResult {
    int status;           // exit status; 128 + N when it died by signal N; -1 when it could
                          // not be run; CommandTimedOut when it ran out of time
    std::string output;   // standard output and standard error together
    int64_t peakMemoryKb; // the largest resident size of the command's processes
};

// Runs a shell command once and collects what it printed. A program that
// dies by a signal is a failure of that program, never retried. The command
// runs in a process group of its own; when it is still running after
// timeoutSeconds the whole group is killed (SIGKILL) and reaped, and the
// result is CommandTimedOut with output ending in "timed out after N s" (a
// process that moved to a group of its own, as `timeout` does, is left to
// its own limit). POSIX only: on Windows it runs nothing and reports
// status -1.
CommandResult RunCommand(const std::string& command, int timeoutSeconds = 300);

// Tests that run the built programs through sh run on POSIX systems; on
// Windows, tests/windows/wine_test.py runs the programs as a user would.
#ifdef _WIN32
#define SKIP_WITHOUT_SHELL() GTEST_SKIP() << "runs the built programs through sh"
#else
#define SKIP_WITHOUT_SHELL() static_cast<void>(0)
#endif

// Makes a FIFO (a named pipe) at path, making its parent folders; opening it
// for reading the ordinary way waits until a writer opens it. POSIX only: on
// Windows it fails the running test.
void MakeFifo(const std::string& path);

// Runs call on a thread of its own and waits at most seconds for it to end.
// When it is still running then (stuck opening the FIFO at fifo), fails the
// running test, opens the FIFO for writing so that the call goes on (POSIX
// systems), and waits for it; false then.
bool EndsWithin(int seconds, const std::string& fifo, const std::function<void()>& call);

// Sets or removes an environment variable of this process.
void SetTestVariable(const std::string& name, const std::string& value);
void ClearTestVariable(const std::string& name);
