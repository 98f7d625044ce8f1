// Writing the generator's files, one progress line each. Each file is
// written under a part name made new beside it (never opened over anything
// that was there), synced, and renamed over its own name only when whole;
// its own name must hold nothing or an ordinary file, never a link, so a
// user's file is never written through or replaced by anything cut.
#include "tools/data/output.h"

#include "shell/fatal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

// Why path cannot take a new file, or empty when it can (nothing there, or
// an ordinary file that a whole one replaces).
static std::string DataPathProblem(const fs::path& path) {
    struct stat information {};
    if (lstat(path.c_str(), &information) != 0) {
        return errno == ENOENT ? std::string() : std::strerror(errno);
    }
    if (S_ISREG(information.st_mode)) {
        return std::string();
    }
    return S_ISLNK(information.st_mode)   ? "it is a symbolic link, which is not followed"
           : S_ISDIR(information.st_mode) ? "it is a folder"
                                          : "it is not an ordinary file";
}

std::string MakeDataPart(const std::string& path, int* descriptor) {
    const std::string stem = path + "." + std::to_string(getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Built by appends: GCC's -O3 warns falsely on a literal + string.
        std::string part = stem;
        if (attempt > 0) {
            part += '-';
            part += std::to_string(attempt);
        }
        part += ".part";
        *descriptor = open(part.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (*descriptor >= 0) {
            return part;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return std::string();
}

std::string PlaceDataPart(const std::string& part, const std::string& path) {
    std::string problem = DataPathProblem(path);
    if (problem.empty()) {
        std::error_code error;
        fs::rename(part, path, error);
        problem = error ? error.message() : std::string();
    }
    if (!problem.empty()) {
        unlink(part.c_str());
        return problem;
    }
    // The rename itself lasts once the folder is synced.
    const fs::path folder = fs::path(path).parent_path();
    const int file =
        open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file >= 0) {
        fsync(file);
        close(file);
    }
    return std::string();
}

void WriteDataFile(const std::string& dir, const std::string& name,
                   const std::vector<uint8_t>& bytes) {
    const fs::path path = fs::path(dir) / name;
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) {
        FatalError("Cannot make folder %s: %s", path.parent_path().c_str(),
                   error.message().c_str());
    }
    // Refused before anything is written.
    if (const std::string problem = DataPathProblem(path); !problem.empty()) {
        FatalError("Cannot write %s: %s", path.c_str(), problem.c_str());
    }
    int file = -1;
    const std::string part = MakeDataPart(path.string(), &file);
    if (part.empty()) {
        FatalError("Cannot write %s: %s", path.c_str(), std::strerror(errno));
    }
    size_t done = 0;
    int failure = 0;
    while (done < bytes.size() && failure == 0) {
        const ssize_t count = write(file, bytes.data() + done, bytes.size() - done);
        if (count > 0) {
            done += static_cast<size_t>(count);
        } else if (count < 0 && errno != EINTR) {
            failure = errno;
        }
    }
    if (failure == 0 && fsync(file) != 0) {
        failure = errno;
    }
    if (close(file) != 0 && failure == 0) {
        failure = errno;
    }
    if (failure != 0) {
        unlink(part.c_str());
        FatalError("Cannot write %s: %s", path.c_str(), std::strerror(failure));
    }
    if (const std::string problem = PlaceDataPart(part, path.string()); !problem.empty()) {
        FatalError("Cannot write %s: %s", path.c_str(), problem.c_str());
    }
    std::printf("tessaline-data: %s (%zu bytes)\n", name.c_str(), bytes.size());
    std::fflush(stdout);
}
