// The picture's size in pixels; see picture_size.h.
#include "shell/picture_size.h"

#include <cassert>
#include <cstring>

// These defaults match the 640 x 480 frame, so ScalePixels multiplies by exactly 1 until
// SetPictureHeight is called.
static int32_t PictureHeight = SmallestPictureHeight;
static int32_t PictureWidth = 640;
static int32_t ColourBits = 16;
// Test hook: measures left at their 480-line values, by PixelMeasure.
static bool Unscaled[6];

// Integer division rounds 2h/3 to nearest: 1080 gives (4320 + 3) / 6 = 720, so 1440; 481 gives
// (1924 + 3) / 6 = 321, so 642, the even number nearest 641.33.
int32_t PictureWidthFor(int32_t height) {
    // 4h/3 to the nearest even number: 2 * round(2h/3).
    return 2 * ((4 * height + 3) / 6);
}

void SetPictureHeight(int32_t lines, int32_t supersample) {
    assert(lines >= SmallestPictureHeight && lines <= LargestPictureHeight);
    assert(supersample >= 1 && supersample <= LargestSupersample);
    PictureHeight = lines * supersample;
    // The width is computed from lines before scaling by supersample, so averaging down gives the
    // lines-high width exactly. For example, 481 lines at 2 gives 642 * 2 = 1284, whereas
    // PictureWidthFor(962) would give 1282.
    PictureWidth = PictureWidthFor(lines) * supersample;
}

int32_t PicturePixelWidth() {
    return PictureWidth;
}

int32_t PicturePixelHeight() {
    return PictureHeight;
}

void SetPictureColourBits(int32_t bits) {
    assert(bits == 16 || bits == 32);
    ColourBits = bits;
}

int32_t PictureColourBits() {
    return ColourBits;
}

static bool FollowsDisplay;

void SetPictureFollowsDisplay(bool follows) {
    FollowsDisplay = follows;
}

bool PictureFollowsDisplay() {
    return FollowsDisplay;
}

int32_t PictureHeightForDisplay(int32_t width, int32_t height) {
    // The 4:3 area that fits the desktop, as presenting places it.
    int32_t lines = width * 3 / 4 > height ? height : width * 3 / 4;
    if (lines < SmallestPictureHeight) {
        lines = SmallestPictureHeight;
    }
    return lines > LargestPictureHeight ? LargestPictureHeight : lines;
}

// Unscaled has one entry per PixelMeasure, indexed by its value.
static bool IsUnscaled(PixelMeasure what) {
    return Unscaled[static_cast<int>(what)];
}

int32_t ScalePixels(int32_t pixels, PixelMeasure what) {
    if (IsUnscaled(what)) {
        return pixels;
    }
    // Widening to 64 bits keeps pixels * PictureHeight from overflowing, since the height can
    // reach 4320 * 4. The division truncates: 10 pixels at 1080 lines gives 10800 / 480 = 22.
    return static_cast<int32_t>(static_cast<int64_t>(pixels) * PictureHeight /
                                SmallestPictureHeight);
}

float ScalePixels(float pixels, PixelMeasure what) {
    if (IsUnscaled(what)) {
        return pixels;
    }
    // The factor first, so that 480 lines multiply by exactly 1.
    const float scale =
        static_cast<float>(PictureHeight) / static_cast<float>(SmallestPictureHeight);
    return pixels * scale;
}

// Names are matched case-sensitively. Picture has no name here, so it cannot be left unscaled
// through this hook. A flag once set stays set.
bool LeaveMeasureUnscaled(const char* name) {
    static const struct {
        const char* name;
        PixelMeasure what;
    } Names[] = {{"outline", PixelMeasure::Outline},
                 {"cubeoutlines", PixelMeasure::CubeOutline},
                 {"cubes", PixelMeasure::CubeView},
                 {"cubecorners", PixelMeasure::CubeCorner},
                 {"switchoff", PixelMeasure::SwitchOff}};
    for (const auto& entry : Names) {
        if (std::strcmp(name, entry.name) == 0) {
            Unscaled[static_cast<int>(entry.what)] = true;
            return true;
        }
    }
    return false;
}
