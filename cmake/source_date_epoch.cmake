# The time a package of the source is stamped with, so that two builds of
# the same source agree (SOURCE_DATE_EPOCH, as reproducible-build checkers
# expect): the environment's SOURCE_DATE_EPOCH when set, else the time of
# the commit built (git log -1 --format=%ct), else, outside a git checkout,
# the date of packaging/changelog's newest entry, as Debian's own package
# builds take it.
# Included with TESSALINE_SOURCE_DIR set, it sets TessalineSourceDateEpoch;
# run as `cmake -DTESSALINE_SOURCE_DIR=DIR -P source_date_epoch.cmake`, it
# prints it. Stops with a message when no time can be found.
if("$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    set(TessalineSourceDateEpoch "$ENV{SOURCE_DATE_EPOCH}")
else()
    set(TessalineSourceDateEpoch "")
    find_program(TessalineGit git)
    if(TessalineGit)
        execute_process(COMMAND "${TessalineGit}" -C "${TESSALINE_SOURCE_DIR}" log -1 --format=%ct
            RESULT_VARIABLE failed OUTPUT_VARIABLE TessalineSourceDateEpoch ERROR_QUIET
            OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(failed)
            set(TessalineSourceDateEpoch "")
        endif()
    endif()
    if(NOT TessalineSourceDateEpoch MATCHES "^[0-9]+$")
        file(STRINGS "${TESSALINE_SOURCE_DIR}/packaging/changelog" trailer REGEX "^ -- "
            LIMIT_COUNT 1)
        string(REGEX REPLACE "^ -- [^>]*>  " "" date "${trailer}")
        execute_process(COMMAND date -d "${date}" +%s RESULT_VARIABLE failed
            OUTPUT_VARIABLE TessalineSourceDateEpoch OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(failed OR NOT TessalineSourceDateEpoch MATCHES "^[0-9]+$")
            message(FATAL_ERROR "No time for the package: neither the commit's nor "
                "packaging/changelog's (\"${date}\")")
        endif()
    endif()
endif()
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${TessalineSourceDateEpoch}")
endif()
