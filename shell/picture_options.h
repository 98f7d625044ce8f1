// The command-line options that choose the picture's size and colour,
// shared by the player and the tools: --height H, --colour 16|32,
// --supersample N (recordings only) and --hd (the player).
//
// No state beyond the record the rows fill; ApplyPictureOptions sets the
// picture size before the display opens.
#pragma once

#include "shell/option_table.h"

#include <cstdint>

struct PictureOptions {
    int32_t height = 480;    // lines of the written or shown picture
    int32_t colourBits = 16; // 16: 5-6-5 and 16-bit depth; 32: 8-bit channels and 24-bit depth
    int32_t supersample = 1; // drawn at this many times the lines, averaged down
    bool fitDisplay = false; // --hd: the height of the area the picture fills on the display
};

// Adds to table the rows of the picture options that allowed names (a
// space-separated list such as "--height --colour"), in a fixed order,
// filling options.
void AddPictureOptions(ProgramOptions* table, const char* allowed, PictureOptions* options);

// Sets the picture's drawn size and colour for the display that opens next;
// --hd is settled when the display opens (OpenDisplay reads the desktop).
void ApplyPictureOptions(const PictureOptions& options);
