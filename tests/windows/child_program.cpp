// A small program the Windows platform tests run through cmd.exe, standing
// in for sh's printf and cat: it tells what it was given.
//
//   child_program write FILE WORD   writes WORD to FILE as it arrived
//   child_program copy FILE         copies standard input to FILE, bytes unchanged
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) {
        FILE* out = std::fopen(argv[2], "wb");
        if (out == nullptr) {
            return 2;
        }
        std::fputs(argv[3], out);
        return std::fclose(out) == 0 ? 0 : 2;
    }
    if (argc == 3 && std::strcmp(argv[1], "copy") == 0) {
        _setmode(_fileno(stdin), _O_BINARY);
        FILE* out = std::fopen(argv[2], "wb");
        if (out == nullptr) {
            return 2;
        }
        char buffer[65536];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
            if (std::fwrite(buffer, 1, count, out) != count) {
                return 2;
            }
        }
        return std::fclose(out) == 0 ? 0 : 2;
    }
    return 64;
}
