// The player's command line, as its option table: the one place that says
// which options the show takes, what their values may be and what they do.
// Its help text, its manual page and its shell completion are made from it.
#pragma once

#include "shell/option_table.h"
#include "shell/picture_options.h"

struct PlayerOptions {
    PictureOptions picture;
};

// The player's table, filling options (which must outlive it).
ProgramOptions PlayerOptionTable(PlayerOptions* options);
