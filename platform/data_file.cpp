// Opening data files only when they are regular files; see data_file.h.
//
// POSIX systems and the web page: the file is opened without blocking (a
// FIFO opens at once that way, a device without becoming the controlling
// terminal), its type read from the open descriptor, so nothing can be
// swapped in between the check and the reads, and only then turned back to
// ordinary blocking reads behind a stdio stream. Windows: a folder is refused
// by its name, and after opening, anything whose handle is not a file on a
// disk (NUL, CON, a pipe).
#include "platform/data_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#ifdef _WIN32
#include "platform/system.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// The last refused file of this thread and its errno; empty after a file
// opens.
static thread_local std::string RefusedPath;
static thread_local int RefusedReason;
static thread_local std::string LastOpened;

// Every file opened since the list was last cleared, by the name it was
// asked for; any thread may open data.
static std::mutex FilesReadLock;
static std::set<std::string> FilesRead;

#ifdef _WIN32
static FILE* OpenRegularFile(const char* path) {
    const std::filesystem::path name = PathFromText(path);
    std::error_code error;
    if (std::filesystem::is_directory(name, error)) {
        errno = EISDIR;
        return nullptr;
    }
    FILE* file = _wfopen(name.c_str(), L"rb");
    if (file == nullptr) {
        return nullptr;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        std::fclose(file);
        errno = EINVAL;
        return nullptr;
    }
    return file;
}
#else
static FILE* OpenRegularFile(const char* path) {
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat status {};
    int failure = 0;
    if (fstat(descriptor, &status) != 0) {
        failure = errno;
    } else if (S_ISDIR(status.st_mode)) {
        failure = EISDIR;
    } else if (!S_ISREG(status.st_mode)) {
        failure = EINVAL;
    } else {
        const int flags = fcntl(descriptor, F_GETFL);
        if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            failure = errno;
        }
    }
    FILE* file = failure == 0 ? fdopen(descriptor, "rb") : nullptr;
    if (file == nullptr) {
        failure = failure != 0 ? failure : errno;
        close(descriptor);
        errno = failure;
    }
    return file;
}
#endif

FILE* OpenDataFile(const char* path) {
    FILE* file = OpenRegularFile(path);
    const int reason = errno;
    RefusedPath = file == nullptr ? path : "";
    RefusedReason = reason;
    if (file != nullptr) {
        LastOpened = path;
        std::lock_guard<std::mutex> guard(FilesReadLock);
        FilesRead.insert(path);
    }
    errno = reason;
    return file;
}

// " in FOLDER" for a relative name; empty for an absolute one, or when the
// working folder cannot be told.
static std::string FolderOf(const std::string& path) {
    std::error_code error;
#ifdef _WIN32
    const std::string folder = TextFromPath(std::filesystem::current_path(error));
    const bool relative = PathFromText(path).is_relative();
#else
    const std::string folder = std::filesystem::current_path(error).string();
    const bool relative = std::filesystem::path(path).is_relative();
#endif
    return relative && !error ? " in " + folder : std::string();
}

std::string NameDataFile(const char* path) {
    return path + FolderOf(path);
}

std::string DescribeRefusedDataFile() {
    if (RefusedPath.empty()) {
        return std::string();
    }
    const std::string where = FolderOf(RefusedPath);
    switch (RefusedReason) {
    case ENOENT:
        return RefusedPath + " was not found" + where;
    case EISDIR:
        return RefusedPath + where + " is a folder, not a file";
    case EINVAL:
        return RefusedPath + where + " is not a regular file";
    default:
        return RefusedPath + where + " could not be read: " + std::strerror(RefusedReason);
    }
}

int64_t DataFileSize(FILE* file) {
#ifdef _WIN32
    const int64_t length = _fseeki64(file, 0, SEEK_END) == 0 ? _ftelli64(file) : -1;
#else
    const int64_t length = fseeko(file, 0, SEEK_END) == 0 ? ftello(file) : -1;
#endif
    std::rewind(file);
    return length;
}

bool SeekDataFile(FILE* file, int64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, offset, SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

bool IsRegularDataFile(const char* path) {
    FILE* file = OpenDataFile(path);
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

std::string LastDataFileOpened() {
    return LastOpened;
}

std::vector<std::string> DataFilesRead() {
    std::lock_guard<std::mutex> guard(FilesReadLock);
    return std::vector<std::string>(FilesRead.begin(), FilesRead.end());
}

void ForgetDataFilesRead() {
    std::lock_guard<std::mutex> guard(FilesReadLock);
    FilesRead.clear();
}
