# Writes OUTPUT, a header naming the project's version, the source revision
# it is built from and that revision's date:
# - the revision: the commit's first 12 hex digits, with "-modified" when
#   tracked files differ from it, or "unknown" without git;
# - the date (YYYY-MM-DD, UTC), which manual pages carry, so that two builds
#   of the same source agree on it: the day of the time the package is
#   stamped with (source_date_epoch.cmake: SOURCE_DATE_EPOCH, else the
#   commit's time, else packaging/changelog's newest entry).
# Run at every build; the file is rewritten only when its text changes, so
# nothing that includes it rebuilds for nothing.
# Inputs: SOURCE_DIR, OUTPUT, VERSION.
set(revision "unknown")
find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
        RESULT_VARIABLE failed OUTPUT_VARIABLE head ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT failed AND head)
        set(revision "${head}")
        execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" status --porcelain
            --untracked-files=no RESULT_VARIABLE failed OUTPUT_VARIABLE changes ERROR_QUIET)
        if(failed OR NOT changes STREQUAL "")
            string(APPEND revision "-modified")
        endif()
    endif()
endif()
# The date comes from the time the package is stamped with, by the same rule.
set(TESSALINE_SOURCE_DIR "${SOURCE_DIR}")
include("${CMAKE_CURRENT_LIST_DIR}/source_date_epoch.cmake")
set(ENV{SOURCE_DATE_EPOCH} "${TessalineSourceDateEpoch}")
# string(TIMESTAMP) tells the time SOURCE_DATE_EPOCH names.
string(TIMESTAMP date "%Y-%m-%d" UTC)
set(text "// Made by cmake/source_revision.cmake at build time; not to be edited.
#pragma once
#define TESSALINE_PROJECT_VERSION \"${VERSION}\"
#define TESSALINE_SOURCE_REVISION \"${revision}\"
#define TESSALINE_SOURCE_DATE \"${date}\"
")
set(old "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
endif()
