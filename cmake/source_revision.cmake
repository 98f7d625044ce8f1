# Writes OUTPUT, a header naming the project's version, the source revision
# it is built from and that revision's date:
# - the revision: the commit's first 12 hex digits, with "-modified" when
#   tracked files differ from it, or "unknown" without git;
# - the date (YYYY-MM-DD, UTC), which manual pages carry, so that two builds
#   of the same source agree on it: SOURCE_DATE_EPOCH when the environment
#   sets it (as reproducible package builds do), else the commit's date, else
#   the date of the newest entry of CHANGELOG (the package's changelog).
# Run at every build; the file is rewritten only when its text changes, so
# nothing that includes it rebuilds for nothing.
# Inputs: SOURCE_DIR, OUTPUT, VERSION, CHANGELOG.
set(revision "unknown")
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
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
        if(epoch STREQUAL "")
            execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" log -1 --format=%ct
                RESULT_VARIABLE failed OUTPUT_VARIABLE commitTime ERROR_QUIET
                OUTPUT_STRIP_TRAILING_WHITESPACE)
            if(NOT failed AND commitTime MATCHES "^[0-9]+$")
                set(epoch "${commitTime}")
            endif()
        endif()
    endif()
endif()
set(date "")
if(epoch MATCHES "^[0-9]+$")
    # string(TIMESTAMP) tells the time SOURCE_DATE_EPOCH names.
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    string(TIMESTAMP date "%Y-%m-%d" UTC)
elseif(EXISTS "${CHANGELOG}")
    # " -- Name <address>  Fri, 11 Dec 2026 00:00:00 +0000"
    file(STRINGS "${CHANGELOG}" trailers REGEX "^ -- .*  [A-Z][a-z][a-z], [0-9]+ [A-Z][a-z][a-z] [0-9]+ ")
    list(GET trailers 0 trailer)
    if(trailer MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
        set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
        list(FIND months "${CMAKE_MATCH_2}" month)
        math(EXPR month "${month} + 1")
        string(LENGTH "${month}" length)
        if(length EQUAL 1)
            set(month "0${month}")
        endif()
        set(day "${CMAKE_MATCH_1}")
        string(LENGTH "${day}" length)
        if(length EQUAL 1)
            set(day "0${day}")
        endif()
        set(date "${CMAKE_MATCH_3}-${month}-${day}")
    endif()
endif()
if(date STREQUAL "")
    message(FATAL_ERROR "source_revision.cmake: no date for the source: no SOURCE_DATE_EPOCH, "
        "no git and no dated entry in ${CHANGELOG}")
endif()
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
