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

#ifdef _WIN32
#include "platform/system.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>
#include <io.h>
#include <system_error>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef _WIN32
FILE* OpenDataFile(const char* path) {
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
FILE* OpenDataFile(const char* path) {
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

bool IsRegularDataFile(const char* path) {
    FILE* file = OpenDataFile(path);
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}
