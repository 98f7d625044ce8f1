// Test support: a headless display and OpenGL context shared by a test
// program, and reading back the picture.
#pragma once

#include <cstdint>
#include <vector>

// Opens the off-screen window and its 640 x 480 picture once per process;
// later calls do nothing.
void OpenTestDisplay();

// Opens the display anew with a picture lines high (480 gives the test
// display back); what the context held is gone.
void ReopenTestDisplay(int lines);

// The picture's RGB bytes, width x height, bottom row first (as OpenGL reads).
std::vector<uint8_t> ReadPictureRgb(int x, int y, int width, int height);
