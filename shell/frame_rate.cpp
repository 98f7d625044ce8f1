// Exact frame rates; see frame_rate.h.
#include "shell/frame_rate.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <numeric>

// A whole number from 1 to MaxFrameRatePart in text[begin, end): digits
// only, no leading zero.
static bool ReadRatePart(const char* begin, const char* end, int64_t* value) {
    if (begin == end || *begin == '0' || end - begin > 7) {
        return false;
    }
    int64_t number = 0;
    for (const char* c = begin; c != end; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
        number = number * 10 + (*c - '0');
    }
    if (number > MaxFrameRatePart) {
        return false;
    }
    *value = number;
    return true;
}

bool IsValidFrameRate(FrameRate rate) {
    // 1 <= N / D <= 1000, kept in whole numbers: D <= N <= 1000 D.
    return rate.frames >= 1 && rate.seconds >= 1 && rate.frames <= MaxFrameRatePart &&
           rate.seconds <= MaxFrameRatePart && rate.frames >= rate.seconds &&
           rate.frames <= 1000 * rate.seconds;
}

bool ReadFrameRate(const char* text, FrameRate* rate) {
    const char* end = text;
    const char* slash = nullptr;
    for (; *end != '\0'; ++end) {
        if (*end == '/' && slash == nullptr) {
            slash = end;
        }
    }
    FrameRate read;
    if (slash == nullptr) {
        if (!ReadRatePart(text, end, &read.frames)) {
            return false;
        }
        read.seconds = 1;
    } else if (!ReadRatePart(text, slash, &read.frames) ||
               !ReadRatePart(slash + 1, end, &read.seconds)) {
        return false;
    }
    if (!IsValidFrameRate(read)) {
        return false;
    }
    *rate = read;
    return true;
}

std::string FormatFrameRate(FrameRate rate) {
    assert(IsValidFrameRate(rate));
    if (rate.seconds == 1) {
        return std::to_string(rate.frames);
    }
    return std::to_string(rate.frames) + "/" + std::to_string(rate.seconds);
}

int64_t FrameAtOrAfter(double seconds, FrameRate rate) {
    assert(IsValidFrameRate(rate) && seconds >= 0.0 && seconds <= 86400.0);
    // Microseconds m make frame n's time n D / N >= m / 10^6, that is
    // n >= m N / (D 10^6): the ceiling of that quotient. m N stays below
    // 8.64e10 * 1e6, far inside 64 bits.
    const int64_t micro = std::llround(seconds * 1e6);
    const int64_t numerator = micro * rate.frames;
    const int64_t denominator = rate.seconds * 1000000;
    return (numerator + denominator - 1) / denominator;
}

double FrameSeconds(int64_t frame, FrameRate rate) {
    assert(IsValidFrameRate(rate) && frame >= 0);
    return static_cast<double>(frame * rate.seconds) / static_cast<double>(rate.frames);
}

std::string FormatFrameTime(int64_t frame, FrameRate rate) {
    assert(IsValidFrameRate(rate) && frame >= 0);
    // The time as a reduced fraction num / den of seconds.
    int64_t num = frame * rate.seconds;
    int64_t den = rate.frames;
    const int64_t common = std::gcd(num, den);
    num /= common;
    den /= common;
    // Six decimals, rounded half up: (num 10^6 + den / 2) / den millionths.
    const int64_t millionths = (num * 1000000 + den / 2) / den;
    char text[96];
    std::snprintf(text, sizeof text, "%lld.%06lld s", static_cast<long long>(millionths / 1000000),
                  static_cast<long long>(millionths % 1000000));
    std::string result = text;
    if (1000000 % den != 0) {
        result += " (" + std::to_string(num) + "/" + std::to_string(den) + " s)";
    }
    return result;
}

int64_t FrameSample(int64_t frame, FrameRate rate) {
    assert(IsValidFrameRate(rate) && frame >= 0);
    // Sample s lies at s / 44100 s; the first at or after n D / N is
    // ceil(n D 44100 / N). n D is at most a day of frames' worth of
    // seconds times N (8.64e10), times 44100 still inside 64 bits.
    const int64_t numerator = frame * rate.seconds * SoundSampleRate;
    return (numerator + rate.frames - 1) / rate.frames;
}
