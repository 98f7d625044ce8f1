// The documents made from the programs' option tables: a manual page in
// roff's man macros, completion scripts for bash, zsh and fish, and the
// option list of the Windows README. No state; each returns the whole text.
#pragma once

#include "shell/option_table.h"

#include <string>
#include <vector>

// The manual page of one program; version goes in its footer ("1.0.0"),
// date (YYYY-MM-DD) is the page's, and others are the programs named under
// SEE ALSO. Program names are never hyphenated across lines.
std::string FormatManPage(const ProgramOptions& table, const std::string& version,
                          const std::string& date,
                          const std::vector<const ProgramOptions*>& others);

// A bash completion script for one program: its options after "-", each
// option's value (file and folder names, its choices, nothing for numbers)
// given as the next word or after "=" (values with colons too, whatever
// COMP_WORDBREAKS splits), and its operands, alone after "--". It needs
// bash 4.3 and nothing of the bash-completion package.
std::string FormatBashCompletion(const ProgramOptions& table);

// The same as a zsh completion function (the file _PROGRAM, "#compdef").
std::string FormatZshCompletion(const ProgramOptions& table);

// The same as fish completions (the file PROGRAM.fish).
std::string FormatFishCompletion(const ProgramOptions& table);

// The README's option list: each program's --help text under its Windows
// name (tessaline.exe), indented by two spaces.
std::string FormatReadmeOptions(const std::vector<const ProgramOptions*>& tables);
