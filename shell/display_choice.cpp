// Choosing the display and the window's place; see display_choice.h.
#include "shell/display_choice.h"

// Numbers count from 1 as typed. With three displays, 3 gives index 2, while 0, negatives and 4
// give -1.
int FindDisplayIndex(int32_t number, const std::vector<DisplayInfo>& displays) {
    if (number < 1 || static_cast<size_t>(number) > displays.size()) {
        return -1;
    }
    return number - 1;
}

WindowRect PlaceShowWindow(const DisplayInfo& display, bool fullScreen, int width, int height) {
    if (fullScreen) {
        return {display.x, display.y, display.width, display.height};
    }
    // Each half is rounded down by integer division before subtracting. A window larger than the
    // display gets a negative offset and reaches past its left or top edge.
    return {display.x + display.width / 2 - width / 2, display.y + display.height / 2 - height / 2,
            width, height};
}

std::string DescribeMissingDisplay(int32_t number, const std::vector<DisplayInfo>& displays) {
    std::string text = "There is no display " + std::to_string(number) + ". ";
    if (displays.empty()) {
        return text + "The system lists no display.";
    }
    text += displays.size() == 1 ? "The system has one:" : "The system has these:";
    for (size_t i = 0; i < displays.size(); ++i) {
        const DisplayInfo& display = displays[i];
        text += "\n  " + std::to_string(i + 1) + ": " +
                (display.name.empty() ? std::string("(no name)") : display.name) + ", " +
                std::to_string(display.width) + " x " + std::to_string(display.height) + " at " +
                std::to_string(display.x) + ", " + std::to_string(display.y) +
                (i == 0 ? " (primary)" : "");
    }
    return text;
}
