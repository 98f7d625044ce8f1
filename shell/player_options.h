// The player's command line, as its option table: the one place that says
// which options the show takes, what their values may be and what they do.
// Its help text, its manual page and its shell completion are made from it.
#pragma once

#include "shell/option_table.h"
#include "shell/picture_options.h"

struct PlayerOptions {
    PictureOptions picture;
    bool window = false;     // a window instead of the full screen
    int32_t display = 1;     // the display to show on, 1 the first the system lists
    int32_t audioOffset = 0; // milliseconds the sound lags the picture
    bool presenter = false;  // Space pauses, the page and arrow keys move between scenes
    bool loop = false;       // the show begins again when it ends
};

// The player's table, filling options (which must outlive it).
ProgramOptions PlayerOptionTable(PlayerOptions* options);
