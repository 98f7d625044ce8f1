// Lettering through FreeType. The font is opened for each text and closed
// again; nothing is kept between calls.
#include "tools/data/art/lettering.h"

#include "shell/fatal.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

const char* const LetteringBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* const LetteringCondensedBold =
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
const char* const LetteringSerifBold = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";

namespace {
struct PlacedGlyph {
    Mask coverage;
    int left; // bitmap's left edge, pixels from the text origin
    int top;  // bitmap's top edge, pixels above the baseline
};
} // namespace

// Each letter is rendered on its own, with the stretch and the fractional pen position in
// FreeType's transform. The glyphs are kept until the ink's bounding box over all of them is
// known, and then stamped into one mask of exactly that size.
TextMask RenderText(const char* fontFile, const std::string& text, float size, float stretchX,
                    float stretchY, float tracking) {
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        FatalError("Cannot start FreeType");
    }
    FT_Face face;
    if (FT_New_Face(library, fontFile, 0, &face) != 0) {
        FatalError("Cannot open font %s (install fonts-dejavu-core)", fontFile);
    }
    // FreeType takes the size in 26.6 fixed point; at 72 dpi a point is one pixel, so the em comes
    // out at size pixels.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72);

    std::vector<PlacedGlyph> glyphs;
    double penX = 0; // pixels
    FT_UInt previous = 0;
    // Each byte of text is looked up as one character code.
    for (unsigned char c : text) {
        FT_UInt index = FT_Get_Char_Index(face, c);
        // Kerning applies only between two glyphs the font has, so the first letter gets none. It
        // comes in the font's pixels without the transform, so it is scaled by stretchX here.
        if (previous != 0 && index != 0 && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &kern);
            penX += kern.x / 64.0 * stretchX;
        }
        // The transform carries the stretch and the fractional pen position,
        // so every letter lands exactly where its advance puts it.
        double whole = std::floor(penX);
        // The matrix is in 16.16 fixed point: a stretch of 1.3 becomes 85197.
        FT_Matrix matrix = {static_cast<FT_Fixed>(std::lround(stretchX * 65536)), 0, 0,
                            static_cast<FT_Fixed>(std::lround(stretchY * 65536))};
        // Only the fraction of the pen goes into the transform, in 26.6 units; the whole pixels go
        // into the glyph's left. For example, penX 12.75 gives whole 12 and delta 48.
        FT_Vector delta = {static_cast<FT_Pos>(std::lround((penX - whole) * 64)), 0};
        FT_Set_Transform(face, &matrix, &delta);
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) {
            FatalError("Cannot draw a letter of \"%s\" with %s", text.c_str(), fontFile);
        }
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        PlacedGlyph glyph{NewMask(static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows)),
                          static_cast<int>(whole) + face->glyph->bitmap_left,
                          face->glyph->bitmap_top};
        // Rows are read through pitch, because a bitmap's rows may be longer than its width.
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            for (unsigned x = 0; x < bitmap.width; ++x) {
                glyph.coverage.At(x, y) = bitmap.buffer[y * bitmap.pitch + x] / 255.0f;
            }
        }
        glyphs.push_back(std::move(glyph));
        // The advance is read after the transform, so it already carries stretchX; tracking is
        // added unscaled.
        penX += face->glyph->advance.x / 64.0 + tracking;
        previous = index;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // Glyphs with empty bitmaps, such as spaces, move the pen but leave the box alone.
    int minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);
    for (const PlacedGlyph& g : glyphs) {
        if (g.coverage.width == 0 || g.coverage.height == 0) {
            continue;
        }
        minX = std::min(minX, g.left);
        maxX = std::max(maxX, g.left + g.coverage.width);
        minY = std::min(minY, -g.top);
        maxY = std::max(maxY, -g.top + g.coverage.height);
    }
    // Text with no ink gives a blank 1 x 1 mask with its origin at 0, 0.
    if (minX > maxX) {
        return TextMask{NewMask(1, 1), 0, 0};
    }
    // Box rows count down from the ink's top. For example, a glyph with top 10 and height 14 gives
    // minY -10, which puts the baseline at row 10.
    TextMask result{NewMask(maxX - minX, maxY - minY), static_cast<float>(-minX),
                    static_cast<float>(-minY)};
    for (const PlacedGlyph& g : glyphs) {
        StampMask(result.mask, g.coverage, static_cast<float>(g.left - minX),
                  static_cast<float>(-g.top - minY));
    }
    return result;
}

// Each source pixel is spread over four target pixels. With left 3.25, baseX is 3, fx is 0.25, and
// the two columns get weights 0.75 and 0.25. Weights of zero and pixels outside the target are
// skipped.
void StampMask(Mask& target, const Mask& source, float left, float top) {
    int baseX = static_cast<int>(std::floor(left));
    int baseY = static_cast<int>(std::floor(top));
    float fx = left - baseX, fy = top - baseY;
    float weights[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            float v = source.At(x, y);
            if (v == 0) {
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                int tx = baseX + x + (k & 1);
                int ty = baseY + y + (k >> 1);
                if (weights[k] > 0 && tx >= 0 && ty >= 0 && tx < target.width &&
                    ty < target.height) {
                    target.At(tx, ty) = std::min(1.0f, target.At(tx, ty) + v * weights[k]);
                }
            }
        }
    }
}

// A library is started only to ask its version, and it is closed again before returning.
std::string FreeTypeVersion() {
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        return "FreeType (it could not be started)";
    }
    FT_Int major = 0;
    FT_Int minor = 0;
    FT_Int patch = 0;
    FT_Library_Version(library, &major, &minor, &patch);
    FT_Done_FreeType(library);
    return "FreeType " + std::to_string(major) + "." + std::to_string(minor) + "." +
           std::to_string(patch);
}
