// The documents made from the programs' option tables: a manual page in
// roff's man macros, a bash completion script, and the option list of the
// Windows README. No state; each returns the whole text.
#pragma once

#include "shell/option_table.h"

#include <string>
#include <vector>

// The manual page of one program; version goes in its footer ("1.0.0") and
// others are the programs named under SEE ALSO.
std::string FormatManPage(const ProgramOptions& table, const std::string& version,
                          const std::vector<const ProgramOptions*>& others);

// A bash completion script for one program: its options after "-", each
// option's value (file and folder names, its choices, nothing for numbers)
// and its operands.
std::string FormatBashCompletion(const ProgramOptions& table);

// The README's option list: each program's --help text under its Windows
// name (tessaline.exe), indented by two spaces.
std::string FormatReadmeOptions(const std::vector<const ProgramOptions*>& tables);
