// Writing one RGB picture as a PNG file, through libpng.
#include "tools/capture/png_file.h"

#include <png.h>
#include <zlib.h>

#include <cassert>
#include <csetjmp>
#include <cstdio>

bool WritePngRgb(const std::string& path, const uint8_t* rgb, int width, int height,
                 const std::vector<PngText>& notes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = WritePngStream(file, rgb, width, height, notes);
    return std::fclose(file) == 0 && written;
}

bool WritePngStream(std::FILE* file, const uint8_t* rgb, int width, int height,
                    const std::vector<PngText>& notes) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports its errors by jumping back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // Fast settings: captures write thousands of frames, and every setting
    // is lossless. One fixed filter spares libpng trying all five on each
    // row; "up" turns the show's large flat areas and repeated rows into
    // runs of zeros, which zlib's run-length strategy packs at its fastest.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_strategy(png, Z_RLE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // libpng copies the texts while png_set_text runs.
    std::vector<png_text> texts(notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        assert(!notes[i].key.empty() && notes[i].key.size() < 80);
        texts[i].compression = PNG_TEXT_COMPRESSION_NONE;
        texts[i].key = const_cast<char*>(notes[i].key.c_str());
        texts[i].text = const_cast<char*>(notes[i].value.c_str());
        texts[i].text_length = notes[i].value.size();
    }
    if (!texts.empty()) {
        png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    }
    png_write_info(png, info);
    for (int row = 0; row < height; ++row) {
        png_write_row(png, rgb + static_cast<size_t>(row) * width * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fflush(file) == 0 && std::ferror(file) == 0;
}

std::vector<std::string> PngLibraryVersions() {
    return {std::string("libpng ") + png_get_libpng_ver(nullptr),
            std::string("zlib ") + zlibVersion()};
}
