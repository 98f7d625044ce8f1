// Test support: scratch folders, small files and FIFOs, calls that must not
// wait, and running the built programs.
#include "support/files.h"

#include <lame/lame.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <numbers>
#ifdef _WIN32
#include <process.h>
#else
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

int CurrentProcessId() {
#ifdef _WIN32
    return _getpid();
#else
    return getpid();
#endif
}

std::string MakeScratchDir(const std::string& tag) {
    fs::path dir =
        fs::temp_directory_path() / ("tessaline-" + tag + "-" + std::to_string(CurrentProcessId()));
    // Windows removes no folder that is a working directory.
    std::error_code error;
    const fs::path inside = fs::current_path(error).lexically_relative(dir);
    if (!error && !inside.empty() && *inside.begin() != "..") {
        fs::current_path(fs::temp_directory_path());
    }
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        fs::create_directories(parent);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

void WriteSparseFile(const std::string& path, const std::vector<uint8_t>& bytes, int64_t size) {
    WriteFileBytes(path, bytes);
    std::error_code error;
    fs::resize_file(path, static_cast<uintmax_t>(size), error);
    ASSERT_FALSE(error) << path << ": " << error.message();
}

#ifdef _WIN32
void LimitAddressSpace(int64_t) {
    FAIL() << "address-space limits are POSIX only";
}
#else
void LimitAddressSpace(int64_t extraBytes) {
    // The first figure of statm is the mapped size in pages.
    std::ifstream statm("/proc/self/statm");
    int64_t pages = 0;
    statm >> pages;
    ASSERT_GT(pages, 0) << "no /proc/self/statm";
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max =
        static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + extraBytes);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0) << std::strerror(errno);
}
#endif

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteToneMp3(const std::string& path, float seconds) {
    const int rate = 44100;
    const int samples = static_cast<int>(seconds * rate);
    std::vector<short> left(samples);
    std::vector<short> right(samples);
    for (int i = 0; i < samples; ++i) {
        double phase = 2.0 * std::numbers::pi * 440.0 * i / rate;
        left[i] = static_cast<short>(8000.0 * std::sin(phase));
        right[i] = static_cast<short>(8000.0 * std::sin(phase * 1.5));
    }
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 128);
    ASSERT_GE(lame_init_params(lame), 0);
    std::vector<uint8_t> mp3(static_cast<size_t>(1.25 * samples + 7200) + 7200);
    int written = lame_encode_buffer(lame, left.data(), right.data(), samples, mp3.data(),
                                     static_cast<int>(mp3.size()));
    ASSERT_GE(written, 0);
    int flushed =
        lame_encode_flush(lame, mp3.data() + written, static_cast<int>(mp3.size()) - written);
    ASSERT_GE(flushed, 0);
    lame_close(lame);
    mp3.resize(static_cast<size_t>(written + flushed));
    WriteFileBytes(path, mp3);
}

namespace {

// The CRC-16 of LAME's info tag (polynomial 0x8005, bits in reverse order,
// starting from 0).
uint16_t LameTagCrc(const uint8_t* bytes, size_t size) {
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? static_cast<uint16_t>(crc >> 1 ^ 0xA001)
                                 : static_cast<uint16_t>(crc >> 1);
        }
    }
    return crc;
}

} // namespace

WrittenToneMp3 WriteLaidOutToneMp3(const std::string& path, const ToneMp3Layout& layout) {
    const int rate = 44100;
    WrittenToneMp3 written;
    const int tone = static_cast<int>(layout.seconds * rate);
    const int start = layout.extraDelay + layout.leadingSilence;
    const int samples = start + tone + layout.extraPadding;
    std::vector<short> left(static_cast<size_t>(samples));
    std::vector<short> right(static_cast<size_t>(samples));
    for (int i = 0; i < tone; ++i) {
        double phase = 2.0 * std::numbers::pi * 440.0 * i / rate;
        left[static_cast<size_t>(start + i)] = static_cast<short>(8000.0 * std::sin(phase));
        right[static_cast<size_t>(start + i)] = static_cast<short>(8000.0 * std::sin(phase * 1.5));
    }
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 128);
    lame_set_bWriteVbrTag(lame, layout.infoFrame ? 1 : 0);
    EXPECT_GE(lame_init_params(lame), 0);
    written.lameDelay = lame_get_encoder_delay(lame);
    std::vector<uint8_t> mp3(static_cast<size_t>(1.25 * samples + 7200) + 7200);
    int encoded = lame_encode_buffer(lame, left.data(), right.data(), samples, mp3.data(),
                                     static_cast<int>(mp3.size()));
    EXPECT_GE(encoded, 0);
    int flushed =
        lame_encode_flush(lame, mp3.data() + encoded, static_cast<int>(mp3.size()) - encoded);
    EXPECT_GE(flushed, 0);
    mp3.resize(static_cast<size_t>(encoded + flushed));
    // The info frame was left blank at the stream's start; LAME fills it in
    // once the stream is whole.
    std::vector<uint8_t> info(4096);
    size_t infoSize = layout.infoFrame ? lame_get_lametag_frame(lame, info.data(), info.size()) : 0;
    lame_close(lame);
    if (layout.infoFrame) {
        // MPEG-1 stereo: "Info" after the 4-byte header and 32 bytes of side
        // information, its flags (frames, bytes, table, quality: 0x0F), those
        // fields (112 bytes), then the LAME tag: delay and padding at 21 (12
        // bits each), the CRC-16 of everything before it at 34.
        const size_t tag = 36 + 8 + 112;
        EXPECT_TRUE(infoSize > tag + 36 && infoSize <= mp3.size());
        EXPECT_EQ(std::string(info.begin() + 36, info.begin() + 40), "Info");
        EXPECT_EQ(info[43], 0x0F);
        EXPECT_EQ(LameTagCrc(info.data(), tag + 34), info[tag + 34] << 8 | info[tag + 35])
            << "the CRC is not LAME's";
        int delay = info[tag + 21] << 4 | info[tag + 22] >> 4;
        int padding = (info[tag + 22] & 0x0F) << 8 | info[tag + 23];
        EXPECT_EQ(delay, written.lameDelay);
        written.encoderDelay = delay + layout.extraDelay;
        written.padding = padding + layout.extraPadding;
        EXPECT_LT(written.encoderDelay, 4096);
        EXPECT_LT(written.padding, 4096);
        info[tag + 21] = static_cast<uint8_t>(written.encoderDelay >> 4);
        info[tag + 22] =
            static_cast<uint8_t>((written.encoderDelay & 0x0F) << 4 | written.padding >> 8);
        info[tag + 23] = static_cast<uint8_t>(written.padding & 0xFF);
        uint16_t crc = LameTagCrc(info.data(), tag + 34);
        info[tag + 34] = static_cast<uint8_t>(crc >> 8);
        info[tag + 35] = static_cast<uint8_t>(crc & 0xFF);
        std::copy(info.begin(), info.begin() + static_cast<long>(infoSize), mp3.begin());
    }
    written.declared = layout.leadingSilence + tone;
    WriteFileBytes(path, mp3);
    return written;
}

void SetTestVariable(const std::string& name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value.c_str());
#else
    setenv(name.c_str(), value.c_str(), 1);
#endif
}

void ClearTestVariable(const std::string& name) {
#ifdef _WIN32
    _putenv_s(name.c_str(), "");
#else
    unsetenv(name.c_str());
#endif
}

#ifdef _WIN32
void MakeFifo(const std::string& path) {
    ADD_FAILURE() << "Windows has no FIFO to make at " << path;
}
#else
void MakeFifo(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path << ": " << std::strerror(errno);
}
#endif

bool EndsWithin(int seconds, const std::string& fifo, const std::function<void()>& call) {
    std::future<void> done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready) {
        done.get();
        return true;
    }
    ADD_FAILURE() << "still waiting after " << seconds << " s, opening " << fifo;
    // A writer that comes and goes lets a reader's open return, and its reads
    // end at once.
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
#ifndef _WIN32
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            close(writer);
        }
#endif
    }
    done.get();
    return false;
}

#ifdef _WIN32
CommandResult RunCommand(const std::string&, int) {
    return CommandResult{-1, "commands run through sh, which Windows lacks", 0};
}
#else
namespace {

using SteadyClock = std::chrono::steady_clock;

// Milliseconds from now to deadline, from 0 to 1000 (one wait of a poll).
int MillisecondsLeft(SteadyClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return static_cast<int>(std::clamp<int64_t>(left.count(), 0, 1000));
}

// Appends what the command writes to output until the write end closes (every
// process holding it has ended or closed it); false when deadline comes
// first.
bool CollectOutput(int output, SteadyClock::time_point deadline, std::string* text) {
    char buffer[4096];
    while (true) {
        const int left = MillisecondsLeft(deadline);
        if (left == 0) {
            return false;
        }
        pollfd ready{output, POLLIN, 0};
        const int polled = poll(&ready, 1, left);
        if (polled == 0 || (polled < 0 && errno == EINTR)) {
            continue;
        }
        if (polled < 0) {
            return true; // nothing more can be read; the wait decides
        }
        const ssize_t count = read(output, buffer, sizeof buffer);
        if (count > 0) {
            text->append(buffer, static_cast<size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            return true;
        }
    }
}

// Reaps child once it has ended, setting *reaped; false when deadline comes
// first.
bool WaitUntil(pid_t child, SteadyClock::time_point deadline, int* status, rusage* usage,
               bool* reaped) {
    int pause = 1;
    while (true) {
        const pid_t done = wait4(child, status, WNOHANG, usage);
        if (done == child) {
            *reaped = true;
            return true;
        }
        if (done < 0 && errno != EINTR) {
            return true; // not ours to wait for: no status
        }
        if (MillisecondsLeft(deadline) == 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        pause = std::min(pause * 2, 50);
    }
}

} // namespace

CommandResult RunCommand(const std::string& command, int timeoutSeconds) {
    CommandResult result{-1, "", 0};
    int output[2];
    if (pipe(output) != 0) {
        return result;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(output[0]);
        close(output[1]);
        return result;
    }
    if (child == 0) {
        // A group of its own, which a timeout ends as a whole.
        setpgid(0, 0);
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        close(output[0]);
        close(output[1]);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Set on both sides, so that the group exists before either goes on.
    setpgid(child, child);
    close(output[1]);
    const SteadyClock::time_point deadline =
        SteadyClock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    rusage usage{};
    bool reaped = false;
    const bool ended = CollectOutput(output[0], deadline, &result.output) &&
                       WaitUntil(child, deadline, &status, &usage, &reaped);
    close(output[0]);
    if (!ended) {
        kill(-child, SIGKILL);
        kill(child, SIGKILL);
        while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        result.status = CommandTimedOut;
        if (!result.output.empty() && result.output.back() != '\n') {
            result.output += '\n';
        }
        result.output +=
            "the command was killed: it timed out after " + std::to_string(timeoutSeconds) + " s";
        return result;
    }
    // The shell's own usage covers the programs it waited for: the peak is
    // the largest of them (kilobytes on Linux).
    result.peakMemoryKb = usage.ru_maxrss;
    if (!reaped) {
        return result;
    }
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.status = 128 + WTERMSIG(status);
    }
    return result;
}
#endif
