// The JPEG reader: libjpeg's standard decompression with default parameters,
// into a new registered 24-bit RGB Image.
//
// Sizes: a picture declaring more than MaxImageSide pixels a side is refused
// from its header, before any pixel is decoded; the largest accepted takes
// 3 bytes a pixel (192 MiB at 8192 x 8192) and what the library needs beside
// it. The library reads the file as it decodes and stops at its end marker,
// so a long file is never read whole. Memory the library cannot get ends the
// program with its message after the file's name, memory for the pixels
// with "Out of memory reading FILE" (EndOnOutOfMemory).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the decoder made of a file: rows top first, no padding.
struct JpegPicture {
    int32_t stride;              // bytes per row: width x 3
    int32_t width;               // pixels
    int32_t height;              // rows
    std::vector<uint8_t> pixels; // height x stride bytes, R, G, B
};

// Decodes the JPEG file at path; none when it cannot be opened. A damaged or
// unusable file ends the program through FatalError with the decoder's message.
std::optional<JpegPicture> DecodeJpegFile(const char* path);

// Reads the JPEG file at path; returns its handle with texture flags 0.
// Never returns on failure.
int LoadJpeg(const char* path);

// The JPEG library as --version names it: "libjpeg-turbo 2.1.5", the release
// the program was built with (the library does not tell its own at run time;
// a distribution's shared library keeps the same interface within one).
std::string JpegLibraryVersion();
