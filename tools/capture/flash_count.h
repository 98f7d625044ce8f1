// Counting general flashes in a run of frames, as the accessibility
// guidelines define them (the "general flash threshold"): a flash is a pair
// of opposing changes in relative luminance of 0.1 or more (luminance from
// 0 to 1) where the darker state is below 0.8, and it counts when the area
// changing at once covers at least a quarter of a 10-degree field of view,
// taken as 341 x 256 pixels of a 1024 x 768 picture and scaled to the
// picture (213 x 160 at 640 x 480). More than three flashes in any one
// second fails the threshold.
//
// How it is counted, frame by frame:
// - Each pixel's relative luminance comes from sRGB by the guidelines'
//   formula. A pixel keeps the direction of its last transition and the
//   extreme since it (before its first, both the least and the most since
//   the start). It goes up when it stands 0.1 or more above the least since
//   its last transition and that least is below 0.8; down when it stands 0.1
//   or more below the most since and is itself below 0.8. After a transition
//   the extreme starts again from the pixel's value. So a slow fade counts
//   once it has moved 0.1, and a rise then fall counts from its peak.
// - Windows of the region's size stand on a grid (a step of a sixtieth of
//   the picture's height, 8 pixels at 480 lines, plus the last position at
//   each edge). A window has an up event in a frame when at least a quarter
//   of its pixels went up in that frame, a down event likewise (summed-area
//   tables count them). So that a change whose pixels pass 0.1 at different
//   frames (a textured picture fading to white) counts too, a window also
//   has an up event when the slow up transitions since its last event,
//   within the last quarter of a second, cover a quarter of it; a slow
//   transition is a pixel's first in a quarter of a second, so a small spot
//   that flickers adds up to nothing here. An event is a transition of the
//   window when its direction differs from the window's previous event; a
//   frame with both an up and a down event (a pattern that inverts) is
//   always one transition.
// - A one-second period is the P frames from one frame on, P = ceil(N / D)
//   at N/D frames a second; its flashes are half its window's transitions,
//   rounded down. Each second of show time gets the most flashes of any
//   window in any period that starts in it; periods that start in the last
//   second hold only the frames there are.
// Simplifications: a window tallies its pixels' directions, not which of
// them changed, so one side of it rising and another falling soon after
// reads as an opposing pair; a change spread over more than a quarter of a
// second may count less; red flashes are not told apart.
//
// State: the record owns every buffer; its memory depends on the picture's
// size and the frame rate only, never on the run's length (per pixel 25
// bytes, per window one second of transition frames and a quarter second of
// slow transitions). Frames must come in order, each once, all of the size
// given at the start.
#pragma once

#include "shell/frame_rate.h"

#include <cstdint>
#include <string>
#include <vector>

// Luminance in whole ten-thousandths: 0.1 is 1000, 0.8 is 8000.
constexpr int32_t FlashLuminanceScale = 10000;

// Pixels that went up and down in one frame, all and slow ones; also sums of
// them.
struct FlashTally {
    int32_t up = 0;
    int32_t down = 0;
    int32_t slowUp = 0;
    int32_t slowDown = 0;
};

// One window position of the grid and its recent transitions.
struct FlashArea {
    int32_t left = 0;
    int32_t top = 0;
    int8_t lastEvent = 0;     // 0 none yet, 1 up, -1 down, 2 both at once
    int64_t lastEventAt = -1; // the frame (from the first) of the last event; -1: none
    int32_t head = 0;         // oldest entry of the ring
    int32_t count = 0;        // entries in the ring
};

struct FlashCount {
    int32_t width = 0; // the picture's pixels
    int32_t height = 0;
    FrameRate rate;
    int32_t periodFrames = 0; // frames in a one-second period: ceil(N / D)
    int32_t slowFrames = 0;   // frames in a quarter second: ceil(N / 4D)
    int64_t firstFrame = 0;   // the show frame the first picture is
    int64_t frames = 0;       // pictures added so far
    int32_t windowWidth = 0;  // the region, scaled to the picture
    int32_t windowHeight = 0;
    // Per pixel: direction of the last transition (0 none yet, 1 up, -1
    // down), its frame (from the first) and the least and the most
    // luminance since it.
    std::vector<int8_t> direction;
    std::vector<int32_t> changedAt;
    std::vector<uint16_t> least;
    std::vector<uint16_t> most;
    // This frame's transitions as a summed-area table, (width + 1) x
    // (height + 1): entry (x, y) counts the pixels above and left of it.
    std::vector<FlashTally> table;
    std::vector<FlashArea> windows;
    // Per window, slowFrames frames of its slow transitions, as a ring by
    // frame number.
    std::vector<FlashTally> recent;
    // Per window, periodFrames show frames of its transitions in the last
    // period, as a ring.
    std::vector<int64_t> transitions;
    // Per second of show time from the first frame's: the most flashes of a
    // whole period that started in it.
    std::vector<int32_t> seconds;
};

// One second of show time and the most flashes in a one-second period that
// starts in it.
struct FlashSecond {
    int64_t second = 0;
    int32_t flashes = 0;
};

// Relative luminance of an sRGB colour (8-bit channels), 0 to
// FlashLuminanceScale, rounded.
int32_t ReadRelativeLuminance(uint8_t red, uint8_t green, uint8_t blue);

// Starts counting pictures of width x height pixels (at least 3 x 3) shown
// at rate, the first being show frame firstFrame.
void StartFlashCount(FlashCount* count, int32_t width, int32_t height, FrameRate rate,
                     int64_t firstFrame);

// Adds the next frame: RGB bytes (caller's memory, top row first), rows
// rowBytes apart (at least width * 3).
void AddFlashFrame(FlashCount* count, const uint8_t* rgb, size_t rowBytes);

// The most flashes in any one-second period starting in each second of
// show time, from the first frame's second to the last's; empty before the
// first frame.
std::vector<FlashSecond> ReadFlashSeconds(const FlashCount& count);

// The table the capture prints: a heading, "S N" a line for each second,
// then the largest count and the seconds with more than three flashes
// ("none" when there are none).
std::string FormatFlashTable(const std::vector<FlashSecond>& seconds);
