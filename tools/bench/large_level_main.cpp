// tessaline-large-level: writes the large level of large_level.h to a file,
// for tessaline-bench --level; --version says which build it is.
#include "shell/program_version.h"
#include "tools/bench/large_level.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Exactly one argument, --version, prints the version; the exit status is 1 when flushing
    // standard output fails.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs(FormatVersion("tessaline-large-level", {}).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // --help goes to standard output with status 0; any other argument count prints the usage to
    // standard error with status 1.
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fputs("usage: tessaline-large-level FILE\n"
                   "       tessaline-large-level --version\n"
                   "  writes a level of 300 rooms on three storeys, 24,000 faces, to FILE\n",
                   argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 1;
    }
    std::vector<uint8_t> bytes = MakeLargeLevelFile(LargeLevelShape{});
    std::FILE* file = std::fopen(argv[1], "wb");
    // Written only when the file opened and every byte went out; a failing fclose also clears it,
    // since buffered bytes are written out then.
    bool written =
        file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file != nullptr && std::fclose(file) != 0) {
        written = false;
    }
    if (!written) {
        std::fprintf(stderr, "tessaline-large-level: can't write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %zu bytes\n", argv[1], bytes.size());
    return 0;
}
