// tessaline-inspect's command line, as its option table.
#pragma once

#include "shell/option_table.h"

#include <string>

struct InspectOptions {
    std::string pngPath; // empty: no picture written
};

// The inspector's table, filling options (which must outlive it). Its
// operands are the files to read.
ProgramOptions InspectOptionTable(InspectOptions* options);
