// tessaline-data's command line, as its option table.
#pragma once

#include "shell/option_table.h"

#include <cstdint>
#include <string>

struct DataOptions {
    std::string iconPath; // --icon: write the icon there instead of the data
    int32_t detail = 1;   // --detail: pictures this many times finer on each side
};

// The generator's table, filling options (which must outlive it). Its
// operand is the folder to write the data under.
ProgramOptions DataOptionTable(DataOptions* options);
