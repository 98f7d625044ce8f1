// What a program's --version says: its name and the project's version, the
// source revision it was built from, and the libraries it runs with, each
// as the library reports itself where it can. The version is the project's
// (CMakeLists.txt's project VERSION), the revision and its date come from
// the build (cmake/source_revision.cmake). No state. A library of its own
// (tessaline_version), linked by the programs alone, so that a new revision
// relinks them and not every test.
#pragma once

#include <string>
#include <vector>

// The project's version: "1.0.0".
const char* ProjectVersion();

// The source revision: the commit's first 12 hex digits, "-modified" after
// them when the source differed from it, or "unknown".
const char* SourceRevision();

// The source's date, YYYY-MM-DD: the commit's (or SOURCE_DATE_EPOCH's when
// the build was given one), the same in every build of that source.
const char* SourceDate();

// The --version text, lines ending in "\n":
//   tessaline-capture (Tessaline) 1.0.0
//   source revision 2384d92ad805 (2026-12-13)
//   libraries:
//     SDL 2.26.5
// "libraries: none" when libraries is empty.
std::string FormatVersion(const char* program, const std::vector<std::string>& libraries);
