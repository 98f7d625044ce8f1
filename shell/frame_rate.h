// Exact frame rates: N frames every D seconds, as video files state them
// (60000/1001 for NTSC's 59.94).
//
// No state. Frame n is the show at exactly n * D / N seconds; everything
// here is whole-number arithmetic on that, so no frame drifts however long
// the run. A FrameRate that ReadFrameRate accepted holds 1 <= N, D <=
// MaxFrameRatePart and 1 <= N / D <= 1000; the helpers assert it.
#pragma once

#include <cstdint>
#include <string>

struct FrameRate {
    int64_t frames = 60; // N
    int64_t seconds = 1; // D
};

// The largest N or D a frame rate may have.
constexpr int64_t MaxFrameRatePart = 1000000;

// The sound's samples a second, as recordings carry it.
constexpr int64_t SoundSampleRate = 44100;

// Reads "N" or "N/D" (whole decimal numbers from 1 to MaxFrameRatePart, no
// signs, spaces or leading zeros) naming 1 to 1000 frames a second, stored
// as written (not reduced). False for anything else, rate untouched.
bool ReadFrameRate(const char* text, FrameRate* rate);

// "60" for a whole rate written as N (or N/1), else "60000/1001".
std::string FormatFrameRate(FrameRate rate);

// True for a rate ReadFrameRate would give.
bool IsValidFrameRate(FrameRate rate);

// The first frame whose time is at or after seconds (non-negative, at most
// a day). The time is taken to the nearest microsecond first, so decimal
// times that land on a frame (0.1 s at 30 fps) give that frame.
int64_t FrameAtOrAfter(double seconds, FrameRate rate);

// Frame's time in seconds, to the nearest double.
double FrameSeconds(int64_t frame, FrameRate rate);

// Frame's time as text: "20.020000 s" when six decimals hold it exactly,
// else those decimals (rounded) and the reduced fraction,
// "20.036683 s (1202201/60000 s)".
std::string FormatFrameTime(int64_t frame, FrameRate rate);

// The first sound sample (at SoundSampleRate) whose time is at or after
// frame's: ceil(frame * D * 44100 / N).
int64_t FrameSample(int64_t frame, FrameRate rate);
