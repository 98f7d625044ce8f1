// Writing a picture as a PNG file with libpng.
#include "png_write.h"

#include <csetjmp>
#include <cstdio>

#include <png.h>

// Writes 8-bit rows, top row first. A picture whose channels are not 4 is written as RGB, so its
// rows must hold 3 bytes per pixel.
bool WritePng(const char* path, const InspectedPicture& picture) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "tessaline-inspect: cannot write %s\n", path);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports its errors by long-jumping here; it has printed them.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::fprintf(stderr, "tessaline-inspect: cannot write %s\n", path);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8,
                 picture.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // For example, a 640-pixel-wide RGB picture has 1920 bytes per row. Row r starts at r × stride
    // in pixels.
    size_t stride = static_cast<size_t>(picture.width) * picture.channels;
    for (int row = 0; row < picture.height; row++) {
        png_write_row(png, picture.pixels.data() + row * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes reach the file at fclose, so a failure there also counts as not written.
    bool written = std::fclose(file) == 0;
    if (!written) {
        std::fprintf(stderr, "tessaline-inspect: cannot write %s\n", path);
    }
    return written;
}
