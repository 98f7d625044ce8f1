// Test support: scratch folders, small files and running the built programs.
#include "support/files.h"

#include <lame/lame.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#ifdef _WIN32
#include <process.h>
#else
#include <sys/resource.h>
#include <sys/wait.h>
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
CommandResult RunCommand(const std::string&) {
    return CommandResult{-1, "commands run through sh, which Windows lacks", 0};
}
#else
CommandResult RunCommand(const std::string& command) {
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
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        close(output[0]);
        close(output[1]);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    char buffer[4096];
    ssize_t count;
    while ((count = read(output[0], buffer, sizeof buffer)) != 0) {
        if (count > 0) {
            result.output.append(buffer, static_cast<size_t>(count));
        } else if (errno != EINTR) {
            break;
        }
    }
    close(output[0]);
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // The shell's own usage covers the programs it waited for: the peak is
    // the largest of them (kilobytes on Linux).
    result.peakMemoryKb = usage.ru_maxrss;
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.status = 128 + WTERMSIG(status);
    }
    return result;
}
#endif
