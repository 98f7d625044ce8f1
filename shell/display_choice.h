// Which display the show opens on (--display N) and where its window lies
// there: full screen over the whole display, or a window centred on it.
//
// No state: the choice is made from the system's list of displays
// (platform/window.h's ListDisplays), so a table of display rectangles can
// hold it in a test.
#pragma once

#include "platform/window.h"

#include <cstdint>
#include <string>
#include <vector>

// A window's rectangle on the desktop, in pixels.
struct WindowRect {
    int x;
    int y;
    int width;
    int height;
};

// The 0-based index of display number (1 = the first the system lists, the
// primary), or -1 when the system has no such display.
int FindDisplayIndex(int32_t number, const std::vector<DisplayInfo>& displays);

// Where the show's window lies on display: all of it in full screen; else a
// window of width x height centred by integer halves of the display's size
// and the window's (on a 1024 x 768 display, 640 x 480 lands at 192, 144).
WindowRect PlaceShowWindow(const DisplayInfo& display, bool fullScreen, int width, int height);

// The message for a display number the system does not have, listing the
// ones it has: number, name, size and place.
std::string DescribeMissingDisplay(int32_t number, const std::vector<DisplayInfo>& displays);
