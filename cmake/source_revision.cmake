# Writes OUTPUT, a header naming the project's version and the source
# revision it is built from: the commit's first 12 hex digits, with
# "-modified" when tracked files differ from it, or "unknown" without git.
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
set(text "// Made by cmake/source_revision.cmake at build time; not to be edited.
#pragma once
#define TESSALINE_PROJECT_VERSION \"${VERSION}\"
#define TESSALINE_SOURCE_REVISION \"${revision}\"
")
set(old "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
endif()
