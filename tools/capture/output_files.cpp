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

bool CreateNewFile(const std::string& path) {
#ifdef _WIN32
    const int file = _wopen(PathFromText(path).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                            _S_IREAD | _S_IWRITE);
    if (file < 0) {
        return false;
    }
    _close(file);
#else
    const int file = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (file < 0) {
        return false;
    }
    close(file);
#endif
    return true;
}

static int ProcessNumber() {
#ifdef _WIN32
    return _getpid();
#else
    return getpid();
#endif
}

std::string MakePartFile(const std::string& finalPath, const std::string& suffix) {
    const std::string stem = finalPath + "." + std::to_string(ProcessNumber());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string part = stem;
        if (attempt > 0) {
            part += '-';
            part += std::to_string(attempt);
        }
        part += ".part";
        part += suffix;
        if (CreateNewFile(part)) {
            return part;
        }
        std::error_code error;
        if (!fs::exists(PathFromText(part), error)) {
            return std::string(); // not taken, so not makeable at all
        }
    }
    return std::string();
}

bool ReplaceWithPart(const std::string& part, const std::string& finalPath, std::string* error) {
    std::error_code code;
    fs::rename(PathFromText(part), PathFromText(finalPath), code);
    if (code) {
        *error = code.message();
        return false;
    }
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
