// tessaline-inspect FILE… [--png OUT]: reads each file with the program's own
// readers, chosen by extension, and prints what they made of it; --png
// writes the one picture read as a PNG, top row first. A refused file gets
// the message the show would give (on standard error, without a box) and
// the status is 1; bad usage gives status 2.
//
// Started by a double click on Windows, it waits for Enter before its
// console window closes.
//
// To read another kind of file, add an inspector and a row to Inspectors.
#include "inspect_options.h"
#include "inspectors.h"
#include "png_write.h"

#include "image/image.h"
#include "image/jpeg.h"
#include "platform/library_versions.h"
#include "platform/system.h"
#include "shell/fatal.h"
#include "shell/program_version.h"
#include "tools/capture/png_file.h"

#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct InspectorRow {
    const char* extension; // lower case, with the dot
    Inspector inspect;
};

const InspectorRow Inspectors[] = {
    {".tga", InspectTga},   {".pcx", InspectPcx},     {".jpg", InspectJpeg},
    {".jpeg", InspectJpeg}, {".lmp", InspectPalette}, {".3dg", InspectObject3D},
    {".bsp", InspectBsp},   {".mp3", InspectMusic},
};

std::jmp_buf FatalEscape;

void ReportFatal(const char* message) {
    std::fprintf(stderr, "tessaline-inspect: %s\n", message);
    // Memory that ran out does not come back for the next file.
    if (RunningOutOfMemory()) {
        std::exit(1);
    }
    std::longjmp(FatalEscape, 1);
}

Inspector FindInspector(const char* path) {
    std::string name = path;
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos) {
        return nullptr;
    }
    std::string extension = name.substr(dot);
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const InspectorRow& row : Inspectors) {
        if (extension == row.extension) {
            return row.inspect;
        }
    }
    return nullptr;
}

// Inspects one file; false when it was refused. picture receives what the
// file decoded to.
bool InspectFile(const char* path, Inspector inspect, InspectedPicture* picture) {
    // The hook long-jumps here from inside a reader, which has released what
    // it held; the table is emptied after every file.
    if (setjmp(FatalEscape) != 0) {
        ClearTextureTable();
        return false;
    }
    bool ok = inspect(path, picture);
    ClearTextureTable();
    return ok;
}

// --version, with the libraries the inspector reads and writes with.
std::string InspectVersionText() {
    std::vector<std::string> lines = SdlLibraryVersions();
    lines.push_back(JpegLibraryVersion());
    for (const std::string& line : PngLibraryVersions()) {
        lines.push_back(line);
    }
    return FormatVersion("tessaline-inspect", lines);
}

} // namespace

int main(int argc, char** argv) {
    HoldOwnConsoleAtExit();
    EndOnOutOfMemory();
    InspectOptions options;
    const ProgramOptions table = InspectOptionTable(&options);
    ParsedOptions parsed;
    const ParseResult result = ParseOptions(table, argc, argv, &parsed);
    if (int status = AnswerCommandLine(table, result, parsed.error, InspectVersionText);
        status >= 0) {
        return status;
    }
    const char* pngPath = options.pngPath.empty() ? nullptr : options.pngPath.c_str();
    if (pngPath != nullptr && parsed.operands.size() != 1) {
        std::fprintf(stderr, "tessaline-inspect: --png takes exactly one FILE\n");
        return table.usageStatus;
    }

    SetFatalErrorHook(ReportFatal);
    int status = 0;
    for (const std::string& file : parsed.operands) {
        const char* path = file.c_str();
        std::printf("%s:\n", path);
        std::fflush(stdout);
        Inspector inspect = FindInspector(path);
        if (inspect == nullptr) {
            std::fprintf(stderr, "tessaline-inspect: unknown kind of file %s\n", path);
            status = 1;
            continue;
        }
        InspectedPicture picture;
        if (!InspectFile(path, inspect, &picture)) {
            status = 1;
            continue;
        }
        if (pngPath != nullptr) {
            if (picture.channels == 0 || picture.width == 0 || picture.height == 0) {
                std::fprintf(stderr, "tessaline-inspect: %s holds no picture to write\n", path);
                status = 1;
            } else if (!WritePng(pngPath, picture)) {
                status = 1;
            } else {
                std::printf("  written to %s\n", pngPath);
            }
        }
        std::fflush(stdout);
    }
    return status;
}
