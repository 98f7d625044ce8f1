// Writing one RGB picture as a PNG file.
//
// The file holds the picture and the text notes it is given (tEXt chunks,
// before the pixels), never a time stamp: the same pixels and notes always
// give the same bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One tEXt chunk: a keyword of 1 to 79 Latin-1 characters ("Software") and
// its text (printable ASCII keeps every reader happy).
struct PngText {
    std::string key;
    std::string value;
};

// Writes width x height RGB bytes (top row first, caller's memory) to path as
// an 8-bit RGB PNG with notes as text chunks. False when the file cannot be
// written.
bool WritePngRgb(const std::string& path, const uint8_t* rgb, int width, int height,
                 const std::vector<PngText>& notes = {});

// The same into file, open for writing (flushed, left open). False when a
// write failed.
bool WritePngStream(std::FILE* file, const uint8_t* rgb, int width, int height,
                    const std::vector<PngText>& notes = {});

// libpng and the zlib it compresses with, as --version names them, each as
// it reports itself at run time: "libpng 1.6.39", "zlib 1.2.13".
std::vector<std::string> PngLibraryVersions();
