// Test support: a headless display and OpenGL context shared by a test program.
#include "support/test_display.h"

#include "shell/demo.h"
#include "shell/picture_size.h"

#include "platform/gl.h"

#include <cstddef>

// The flag is static to this function, so every test in the program shares the one display that
// the first call opens.
void OpenTestDisplay() {
    static bool open = false;
    if (!open) {
        OpenDisplay(true);
        open = true;
    }
}

void ReopenTestDisplay(int lines) {
    // Opening first gives ShutdownDisplay a display to close even when this is the program's first
    // call, and it keeps the flag set, so a later OpenTestDisplay does not open a second one.
    OpenTestDisplay();
    ShutdownDisplay();
    // The height is set while no display is open, so the OpenDisplay that follows builds the
    // picture at it.
    SetPictureHeight(lines);
    OpenDisplay(true);
}

std::vector<uint8_t> ReadPictureRgb(int x, int y, int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    // RGB rows are rarely a multiple of four bytes: at width 5 a row is 15 bytes, but 16 at the
    // default alignment. Alignment 1 keeps the rows as tight as the vector's size assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
