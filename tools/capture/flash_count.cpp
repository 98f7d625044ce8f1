// Counting general flashes in a run of frames; see flash_count.h.
#include "tools/capture/flash_count.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

namespace {

// A change of 0.1 and the darker state's bound of 0.8, in the record's units.
constexpr int32_t FlashStep = FlashLuminanceScale / 10;
constexpr int32_t DarkerBelow = FlashLuminanceScale * 8 / 10;

// Each channel's share of relative luminance for every 8-bit value: the
// channel made linear (c / 255, then c / 12.92 up to 0.04045, else
// ((c + 0.055) / 1.055) ^ 2.4) times its weight (0.2126 red, 0.7152 green,
// 0.0722 blue), in ten-thousandths. Rounding each of the three keeps white at
// exactly 10000 and any sum within 1.5 of the exact value.
struct LuminanceTables {
    int32_t red[256];
    int32_t green[256];
    int32_t blue[256];
    LuminanceTables() {
        for (int32_t value = 0; value < 256; ++value) {
            const double c = value / 255.0;
            const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            red[value] = static_cast<int32_t>(std::lround(0.2126 * linear * FlashLuminanceScale));
            green[value] = static_cast<int32_t>(std::lround(0.7152 * linear * FlashLuminanceScale));
            blue[value] = static_cast<int32_t>(std::lround(0.0722 * linear * FlashLuminanceScale));
        }
    }
};

const LuminanceTables Luminance;

} // namespace

int32_t ReadRelativeLuminance(uint8_t red, uint8_t green, uint8_t blue) {
    return Luminance.red[red] + Luminance.green[green] + Luminance.blue[blue];
}

namespace {

// The second of show time that frame falls in: floor(frame * D / N).
int64_t SecondOfFrame(const FlashCount& count, int64_t frame) {
    return frame * count.rate.seconds / count.rate.frames;
}

FlashTally AddTallies(FlashTally a, const FlashTally& b) {
    a.up += b.up;
    a.down += b.down;
    a.slowUp += b.slowUp;
    a.slowDown += b.slowDown;
    return a;
}

FlashTally SubtractTallies(FlashTally a, const FlashTally& b) {
    a.up -= b.up;
    a.down -= b.down;
    a.slowUp -= b.slowUp;
    a.slowDown -= b.slowDown;
    return a;
}

// This frame's transitions over the window: from the summed-area table, the
// corners' (x1, y1) - (x1, y0) - (x0, y1) + (x0, y0).
FlashTally SumWindow(const FlashCount& count, const FlashArea& window) {
    const size_t stride = static_cast<size_t>(count.width) + 1;
    const size_t x0 = static_cast<size_t>(window.left);
    const size_t x1 = x0 + static_cast<size_t>(count.windowWidth);
    const size_t y0 = static_cast<size_t>(window.top) * stride;
    const size_t y1 = y0 + static_cast<size_t>(count.windowHeight) * stride;
    const std::vector<FlashTally>& t = count.table;
    return AddTallies(SubtractTallies(SubtractTallies(t[y1 + x1], t[y0 + x1]), t[y1 + x0]),
                      t[y0 + x0]);
}

// Window positions along one side of length size for windows of length
// window: every step from 0, and the last position that fits.
std::vector<int32_t> GridPositions(int32_t size, int32_t window, int32_t step) {
    std::vector<int32_t> positions;
    for (int32_t at = 0; at < size - window; at += step) {
        positions.push_back(at);
    }
    positions.push_back(size - window);
    return positions;
}

// Raises the second that a period starting at frame falls in to flashes.
void NoteFlashes(const FlashCount& count, std::vector<int32_t>* seconds, int64_t frame,
                 int32_t flashes) {
    const size_t index =
        static_cast<size_t>(SecondOfFrame(count, frame) - SecondOfFrame(count, count.firstFrame));
    if (seconds->size() <= index) {
        seconds->resize(index + 1, 0);
    }
    (*seconds)[index] = std::max((*seconds)[index], flashes);
}

// Advances every pixel by the frame's luminance (frame counted from the
// first) and fills the summed-area table of the pixels that went up and
// down.
void FollowPixels(FlashCount* count, const uint8_t* rgb, size_t rowBytes, int32_t frame) {
    const size_t stride = static_cast<size_t>(count->width) + 1;
    for (int32_t y = 0; y < count->height; ++y) {
        const uint8_t* pixel = rgb + static_cast<size_t>(y) * rowBytes;
        const size_t first = static_cast<size_t>(y) * static_cast<size_t>(count->width);
        const FlashTally* above = count->table.data() + static_cast<size_t>(y) * stride;
        FlashTally* here = count->table.data() + static_cast<size_t>(y + 1) * stride;
        FlashTally inRow;
        for (int32_t x = 0; x < count->width; ++x, pixel += 3) {
            const size_t i = first + static_cast<size_t>(x);
            const int32_t value = ReadRelativeLuminance(pixel[0], pixel[1], pixel[2]);
            const int8_t direction = count->direction[i];
            int8_t change = 0;
            if (direction <= 0) {
                // Rising from the least since the last fall (or the start).
                const int32_t least = std::min<int32_t>(count->least[i], value);
                count->least[i] = static_cast<uint16_t>(least);
                if (value - least >= FlashStep && least < DarkerBelow) {
                    change = 1;
                }
            }
            if (change == 0 && direction >= 0) {
                // Falling from the most since the last rise (or the start).
                const int32_t most = std::max<int32_t>(count->most[i], value);
                count->most[i] = static_cast<uint16_t>(most);
                if (most - value >= FlashStep && value < DarkerBelow) {
                    change = -1;
                }
            }
            if (change != 0) {
                const int32_t slow = frame - count->changedAt[i] >= count->slowFrames ? 1 : 0;
                count->direction[i] = change;
                count->changedAt[i] = frame;
                count->least[i] = static_cast<uint16_t>(value);
                count->most[i] = static_cast<uint16_t>(value);
                inRow.up += change > 0 ? 1 : 0;
                inRow.down += change < 0 ? 1 : 0;
                inRow.slowUp += change > 0 ? slow : 0;
                inRow.slowDown += change < 0 ? slow : 0;
            }
            here[x + 1] = AddTallies(above[x + 1], inRow);
        }
    }
}

} // namespace

void StartFlashCount(FlashCount* count, int32_t width, int32_t height, FrameRate rate,
                     int64_t firstFrame) {
    assert(width >= 3 && height >= 3);
    assert(IsValidFrameRate(rate) && firstFrame >= 0);
    count->width = width;
    count->height = height;
    count->rate = rate;
    count->periodFrames = static_cast<int32_t>((rate.frames + rate.seconds - 1) / rate.seconds);
    count->slowFrames =
        static_cast<int32_t>((rate.frames + 4 * rate.seconds - 1) / (4 * rate.seconds));
    count->firstFrame = firstFrame;
    count->frames = 0;
    // 341 x 256 of 1024 x 768, to the nearest pixel: 213 x 160 at 640 x 480.
    count->windowWidth = std::max(1, static_cast<int32_t>((int64_t{width} * 341 + 512) / 1024));
    count->windowHeight = std::max(1, static_cast<int32_t>((int64_t{height} * 256 + 384) / 768));
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    count->direction.assign(pixels, 0);
    // Never changed: a first transition is a slow one.
    count->changedAt.assign(pixels, -count->slowFrames);
    // The first frame sets both extremes.
    count->least.assign(pixels, UINT16_MAX);
    count->most.assign(pixels, 0);
    const size_t tableSize = (static_cast<size_t>(width) + 1) * (static_cast<size_t>(height) + 1);
    // Row 0 and column 0 stay zero.
    count->table.assign(tableSize, FlashTally{});
    // The same number of windows at any size: a step of 8 pixels at 480 lines.
    const int32_t step = std::max(1, height / 60);
    count->windows.clear();
    for (int32_t top : GridPositions(height, count->windowHeight, step)) {
        for (int32_t left : GridPositions(width, count->windowWidth, step)) {
            FlashArea window;
            window.left = left;
            window.top = top;
            count->windows.push_back(window);
        }
    }
    count->transitions.assign(count->windows.size() * static_cast<size_t>(count->periodFrames), 0);
    count->recent.assign(count->windows.size() * static_cast<size_t>(count->slowFrames),
                         FlashTally{});
    count->seconds.clear();
}

void AddFlashFrame(FlashCount* count, const uint8_t* rgb, size_t rowBytes) {
    assert(!count->windows.empty() && rowBytes >= static_cast<size_t>(count->width) * 3);
    assert(count->frames < INT32_MAX);
    const int32_t local = static_cast<int32_t>(count->frames);
    FollowPixels(count, rgb, rowBytes, local);
    const int64_t frame = count->firstFrame + count->frames;
    ++count->frames;
    // The period that ends with this frame, and whether it lies wholly in
    // the run.
    const int64_t periodStart = frame - count->periodFrames + 1;
    const bool wholePeriod = periodStart >= count->firstFrame;
    const int32_t area = count->windowWidth * count->windowHeight;
    const size_t ringSize = static_cast<size_t>(count->periodFrames);
    int32_t mostFlashes = 0;
    for (size_t w = 0; w < count->windows.size(); ++w) {
        FlashArea& window = count->windows[w];
        int64_t* ring = count->transitions.data() + w * ringSize;
        FlashTally* recent = count->recent.data() + w * static_cast<size_t>(count->slowFrames);
        const FlashTally now = SumWindow(*count, window);
        recent[local % count->slowFrames] = now;
        // The slow transitions since the last event, a quarter second at most.
        FlashTally slow;
        const int64_t since =
            std::max<int64_t>(window.lastEventAt + 1, local - count->slowFrames + 1);
        for (int64_t k = since; k <= local; ++k) {
            slow = AddTallies(slow, recent[k % count->slowFrames]);
        }
        // At least a quarter of the window's pixels: 4 * pixels >= area.
        const bool up = 4 * now.up >= area || 4 * slow.slowUp >= area;
        const bool down = 4 * now.down >= area || 4 * slow.slowDown >= area;
        const int8_t event = up && down ? 2 : up ? 1 : down ? -1 : 0;
        // Transitions before the period fall out; then this frame's joins.
        while (window.count > 0 && ring[window.head] < periodStart) {
            window.head = (window.head + 1) % count->periodFrames;
            --window.count;
        }
        if (event != 0 && (event == 2 || event != window.lastEvent)) {
            assert(window.count < count->periodFrames);
            ring[(window.head + window.count) % count->periodFrames] = frame;
            ++window.count;
        }
        if (event != 0) {
            window.lastEvent = event;
            window.lastEventAt = local;
        }
        mostFlashes = std::max(mostFlashes, window.count / 2);
    }
    if (wholePeriod) {
        NoteFlashes(*count, &count->seconds, periodStart, mostFlashes);
    }
}

std::vector<FlashSecond> ReadFlashSeconds(const FlashCount& count) {
    if (count.frames == 0) {
        return {};
    }
    std::vector<int32_t> seconds = count.seconds;
    // Periods that start in the last period's frames run past the last
    // frame: they hold the transitions from their start on, all of which
    // are still in the rings.
    const int64_t last = count.firstFrame + count.frames - 1;
    const size_t ringSize = static_cast<size_t>(count.periodFrames);
    for (int64_t start = std::max(count.firstFrame, last - count.periodFrames + 2); start <= last;
         ++start) {
        int32_t mostFlashes = 0;
        for (size_t w = 0; w < count.windows.size(); ++w) {
            const FlashArea& window = count.windows[w];
            const int64_t* ring = count.transitions.data() + w * ringSize;
            int32_t transitions = 0;
            for (int32_t k = 0; k < window.count; ++k) {
                transitions += ring[(window.head + k) % count.periodFrames] >= start ? 1 : 0;
            }
            mostFlashes = std::max(mostFlashes, transitions / 2);
        }
        NoteFlashes(count, &seconds, start, mostFlashes);
    }
    std::vector<FlashSecond> table;
    const int64_t firstSecond = SecondOfFrame(count, count.firstFrame);
    for (size_t i = 0; i < seconds.size(); ++i) {
        table.push_back({firstSecond + static_cast<int64_t>(i), seconds[i]});
    }
    return table;
}

std::string FormatFlashTable(const std::vector<FlashSecond>& seconds) {
    std::string text = "second flashes\n";
    int32_t most = 0;
    std::string over;
    char line[64];
    for (const FlashSecond& second : seconds) {
        std::snprintf(line, sizeof line, "%lld %d\n", static_cast<long long>(second.second),
                      second.flashes);
        text += line;
        most = std::max(most, second.flashes);
        if (second.flashes > 3) {
            if (!over.empty()) {
                over += ' ';
            }
            over += std::to_string(second.second);
        }
    }
    text += "most flashes in one second: ";
    text += std::to_string(most);
    text += "; seconds with more than three: ";
    text += over.empty() ? std::string("none") : over;
    text += '\n';
    return text;
}
