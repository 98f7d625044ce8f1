// The files the capture makes, and only those.
#include "tools/capture/output_files.h"

#include "platform/system.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

// Creates path as a new file open for writing; -1 when anything is there.
static int OpenNewFile(const std::string& path) {
#ifdef _WIN32
    return _wopen(PathFromText(path).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                  _S_IREAD | _S_IWRITE);
#else
    return open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
#endif
}

static void CloseFile(int file) {
#ifdef _WIN32
    _close(file);
#else
    close(file);
#endif
}

bool CreateNewFile(const std::string& path) {
    const int file = OpenNewFile(path);
    if (file < 0) {
        return false;
    }
    CloseFile(file);
    return true;
}

bool SyncFile(int file) {
#ifdef _WIN32
    return _commit(file) == 0; // FlushFileBuffers
#else
    return fsync(file) == 0;
#endif
}

// Syncs the file at path (one this run made); false when it cannot.
static bool SyncPath(const std::string& path) {
#ifdef _WIN32
    const int file = _wopen(PathFromText(path).c_str(), _O_RDWR | _O_BINARY);
#else
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    if (file < 0) {
        return false;
    }
    const bool synced = SyncFile(file);
    CloseFile(file);
    return synced;
}

// Makes a rename in folder lasting, where the system can (a folder cannot be
// opened for that on Windows, whose renames its file system journals).
static void SyncFolder(const fs::path& folder) {
#ifndef _WIN32
    const int file =
        open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file >= 0) {
        fsync(file);
        close(file);
    }
#else
    static_cast<void>(folder);
#endif
}

static int ProcessNumber() {
#ifdef _WIN32
    return _getpid();
#else
    return getpid();
#endif
}

// The longest file name the file systems in use take, in bytes.
constexpr size_t LongestName = 255;

std::string MakePartFile(const std::string& finalPath, const std::string& suffix, int* descriptor) {
    const fs::path final = PathFromText(finalPath);
    std::string name = TextFromPath(final.filename());
    // Built by appends: GCC's -O3 warns falsely on a literal + string.
    std::string tail = ".";
    tail += std::to_string(ProcessNumber());
    tail += "-99.part";
    tail += suffix;
    // A long name is shortened to leave room for the tail, never cutting a
    // UTF-8 letter in two.
    if (name.size() + tail.size() > LongestName) {
        size_t keep = LongestName > tail.size() ? LongestName - tail.size() : 0;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) {
            --keep;
        }
        name.resize(keep);
    }
    const std::string stem = TextFromPath(final.parent_path() / PathFromText(name)) + "." +
                             std::to_string(ProcessNumber());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string part = stem;
        if (attempt > 0) {
            part += '-';
            part += std::to_string(attempt);
        }
        part += ".part";
        part += suffix;
        const int file = OpenNewFile(part);
        if (file >= 0) {
            if (descriptor != nullptr) {
                *descriptor = file;
            } else {
                CloseFile(file);
            }
            return part;
        }
        std::error_code error;
        if (!fs::exists(fs::symlink_status(PathFromText(part), error))) {
            return std::string(); // not taken, so not makeable at all
        }
    }
    return std::string();
}

bool ReplaceWithPart(const std::string& part, const std::string& finalPath, std::string* error) {
    // Only an ordinary file, or nothing, gives way: a FIFO, a device or a
    // folder put there since the run began is left as it is.
    if (std::string problem = OutputPathProblem(finalPath); !problem.empty()) {
        *error = problem;
        return false;
    }
    // The part's bytes reach the disk before its name does.
    if (!SyncPath(part)) {
        *error = "can't sync " + part;
        return false;
    }
    std::error_code code;
    fs::rename(PathFromText(part), PathFromText(finalPath), code);
    if (code) {
        *error = code.message();
        return false;
    }
    SyncFolder(PathFromText(finalPath).parent_path());
    return true;
}

void RemoveMadeFile(const std::string& path) {
    if (!path.empty()) {
        std::error_code ignored;
        fs::remove(PathFromText(path), ignored);
    }
}

bool CanWriteIn(const std::string& folder) {
    const std::string probe =
        MakePartFile(TextFromPath(PathFromText(folder) / ".tessaline-probe"), "");
    RemoveMadeFile(probe);
    return !probe.empty();
}

std::string OutputPathProblem(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(PathFromText(path), error);
    switch (status.type()) {
    case fs::file_type::not_found:
    case fs::file_type::regular:
        return std::string();
    case fs::file_type::directory:
        return "it is a folder";
    case fs::file_type::fifo:
        return "it is a FIFO";
    case fs::file_type::socket:
        return "it is a socket";
    case fs::file_type::block:
    case fs::file_type::character:
        return "it is a device";
    default:
        return error ? error.message() : "it is not an ordinary file";
    }
}

bool IsShowFile(const std::string& path, const std::string& dataDir) {
    std::error_code error;
    const fs::path output = PathFromText(path);
    if (!fs::exists(output, error)) {
        return false;
    }
    const fs::path data = dataDir.empty() ? fs::current_path(error) : PathFromText(dataDir);
    // The show reads files in these five folders only, a level or two
    // down; links are not followed, so a loop of them cannot hold this up.
    for (const char* folder : {"textures", "skybox", "objects", "bsp", "music"}) {
        fs::recursive_directory_iterator it(data / folder, error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            std::error_code same;
            if (it->is_regular_file(same) && fs::equivalent(it->path(), output, same)) {
                return true;
            }
            if (it.depth() >= 2) {
                it.disable_recursion_pending();
            }
        }
        error.clear();
    }
    return false;
}
