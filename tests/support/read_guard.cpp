// Test support: every pixel read into the test program's own memory is
// checked against what the driver will write there.
//
// glReadPixels and glGetTexImage are defined here, in each test program, so
// that the program's calls reach them before the driver's. Each works out the
// bytes the driver writes from the pack state (alignment and row length) and
// fails the running test when that is more than the tightly packed rows the
// caller asked for: every reader in the program keeps its rows tightly
// packed, so a padded read writes past its buffer. The sanitizer build also
// asks AddressSanitizer whether every one of those bytes is the caller's to
// write. A driver's own writes are invisible to the sanitizers otherwise.
// Only a read that passes reaches the driver: a refused one leaves the buffer
// as it was, so the test fails with its message and the program goes on to
// the rest of its tests instead of being ended by what the driver would
// overwrite. Reads into a pixel buffer object are the driver's memory and
// pass unchecked. No state beyond the driver's entry points, looked up once.
// Its own test is ReadGuard.RefusesPaddedReadsWithoutCallingTheDriver in
// tests/scenes_test.cpp.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>

#if defined(__SANITIZE_ADDRESS__)
#define TESSALINE_READ_GUARD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSALINE_READ_GUARD_ASAN 1
#endif
#endif
#ifdef TESSALINE_READ_GUARD_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Bytes of one pixel and of its components (the whole pixel for packed
// types), for the formats and types the program and its tests read.
struct PixelSize {
    size_t pixel;
    size_t component;
};

PixelSize SizeOfPixel(GLenum format, GLenum type) {
    size_t components = 4;
    switch (format) {
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT:
    case GL_STENCIL_INDEX:
        components = 1;
        break;
    case GL_LUMINANCE_ALPHA:
        components = 2;
        break;
    case GL_RGB:
    case GL_BGR:
        components = 3;
        break;
    default:
        components = 4;
        break;
    }
    switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
        return {components, 1};
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
        return {components * 2, 2};
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_5_6_5_REV:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
        return {2, 2};
    case GL_UNSIGNED_INT_8_8_8_8:
    case GL_UNSIGNED_INT_8_8_8_8_REV:
    case GL_UNSIGNED_INT_2_10_10_10_REV:
        return {4, 4};
    default: // int and float types
        return {components * 4, 4};
    }
}

// Checks a read of width x height pixels into pixels before the driver
// makes it; a failure fails the running test, and the read must not be made.
bool CheckRead(const char* function, GLsizei width, GLsizei height, GLenum format, GLenum type,
               const void* pixels) {
    GLint packBuffer = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    if (packBuffer != 0 || width <= 0 || height <= 0) {
        return true;
    }
    GLint alignment = 4;
    GLint rowLength = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    const PixelSize size = SizeOfPixel(format, type);
    const size_t row = static_cast<size_t>(width) * size.pixel;
    // A row starts every rowLength pixels when that is set, rounded up to the
    // alignment unless a component already is that large.
    size_t stride = static_cast<size_t>(rowLength > 0 ? rowLength : width) * size.pixel;
    const auto align = static_cast<size_t>(alignment);
    if (size.component < align) {
        stride = (stride + align - 1) / align * align;
    }
    const size_t written = stride * static_cast<size_t>(height - 1) + row;
    const size_t tight = row * static_cast<size_t>(height);
    if (written != tight) {
        ADD_FAILURE() << function << " of " << width << " x " << height << " pixels writes "
                      << written << " bytes at a pack alignment of " << alignment << ", past the "
                      << tight << " bytes of tightly packed rows";
        return false;
    }
#ifdef TESSALINE_READ_GUARD_ASAN
    const void* bad = __asan_region_is_poisoned(const_cast<void*>(pixels), written);
    if (bad != nullptr) {
        ADD_FAILURE() << function << " of " << width << " x " << height << " pixels writes "
                      << written << " bytes, past the end of its buffer at byte "
                      << (static_cast<const uint8_t*>(bad) - static_cast<const uint8_t*>(pixels));
        return false;
    }
#else
    (void)pixels;
#endif
    return true;
}

template <typename T> T DriverEntry(const char* name) {
    void* entry = dlsym(RTLD_NEXT, name);
    if (entry == nullptr) {
        std::abort();
    }
    return reinterpret_cast<T>(entry);
}

} // namespace

extern "C" {

void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                  void* pixels) {
    using ReadPixels = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    static const ReadPixels driver = DriverEntry<ReadPixels>("glReadPixels");
    if (CheckRead("glReadPixels", width, height, format, type, pixels)) {
        driver(x, y, width, height, format, type, pixels);
    }
}

void glGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, void* pixels) {
    using GetTexImage = void (*)(GLenum, GLint, GLenum, GLenum, void*);
    static const GetTexImage driver = DriverEntry<GetTexImage>("glGetTexImage");
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &height);
    if (CheckRead("glGetTexImage", width, height, format, type, pixels)) {
        driver(target, level, format, type, pixels);
    }
}

} // extern "C"
