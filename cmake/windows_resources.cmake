# The Windows programs' resources, compiled by windres (CMake's RC language):
# every shipped .exe gets the version information and the manifest
# (packaging/windows/resources.rc.in, packaging/windows/tessaline.manifest),
# the player also the show's icon, and each is linked with a map file
# (PROGRAM.map beside it) that names every library it took code from, so that
# tests/windows/resources_test.py can check the zip's licences against them.
# Included from the top CMakeLists.txt on Windows, once the programs exist.
#
# What must stay true:
# - The version is project(Tessaline VERSION ...)'s and the copyright line
#   packaging/copyright's, for every program alike.
# - The icon is made at build time from TESSALINE_ICON_PNG, the 256 x 256
#   picture the native data generator writes (tessaline-data --icon), by
#   packaging/windows/make_icon.py: no .ico is kept in the tree. Without the
#   picture the player is built without an icon, and says so.
enable_language(RC)

set(TESSALINE_ICON_PNG "" CACHE FILEPATH
    "The show's 256 x 256 icon picture (the native build's tessaline.png), made into the player's icon")

file(STRINGS "${PROJECT_SOURCE_DIR}/packaging/copyright" TessalineCopyrightLine
    REGEX "^Copyright: " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright: " "Copyright (C) " TessalineCopyright "${TessalineCopyrightLine}")
set(TessalineFileVersion "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")

set(TessalineIcon "")
if(TESSALINE_ICON_PNG)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(TessalineIcon "${PROJECT_BINARY_DIR}/resources/tessaline.ico")
    add_custom_command(
        OUTPUT "${TessalineIcon}"
        COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/packaging/windows/make_icon.py"
            "${TESSALINE_ICON_PNG}" "${TessalineIcon}"
        DEPENDS "${TESSALINE_ICON_PNG}" "${PROJECT_SOURCE_DIR}/packaging/windows/make_icon.py"
        COMMENT "Making the player's icon from ${TESSALINE_ICON_PNG}"
        VERBATIM)
    # The player is made in another folder: a target carries the order.
    add_custom_target(tessaline_icon DEPENDS "${TessalineIcon}")
else()
    message(STATUS "No TESSALINE_ICON_PNG: tessaline.exe is built without its icon")
endif()

# TessalineWindowsResources(PROGRAM DESCRIPTION [ICON])
function(TessalineWindowsResources TessalineProgram TessalineDescription)
    set(folder "${PROJECT_BINARY_DIR}/resources/${TessalineProgram}")
    set(TessalineManifest "${folder}/${TessalineProgram}.manifest")
    set(TessalineIconLine "")
    if(ARGN STREQUAL "ICON" AND TessalineIcon)
        set(TessalineIconLine "1 ICON \"${TessalineIcon}\"")
    endif()
    configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/tessaline.manifest"
        "${TessalineManifest}" @ONLY)
    configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/resources.rc.in"
        "${folder}/resources.rc" @ONLY)
    target_sources(${TessalineProgram} PRIVATE "${folder}/resources.rc")
    # windres knows nothing of the files the script names: the object is
    # remade when they change.
    set(dependencies "${TessalineManifest}")
    if(TessalineIconLine)
        list(APPEND dependencies "${TessalineIcon}")
        add_dependencies(${TessalineProgram} tessaline_icon)
    endif()
    set_source_files_properties("${folder}/resources.rc" TARGET_DIRECTORY ${TessalineProgram}
        PROPERTIES OBJECT_DEPENDS "${dependencies}")
    target_link_options(${TessalineProgram} PRIVATE
        "-Wl,-Map=$<TARGET_FILE_DIR:${TessalineProgram}>/${TessalineProgram}.map")
endfunction()

TessalineWindowsResources(tessaline "Tessaline, the show" ICON)
TessalineWindowsResources(tessaline-capture "Tessaline capture: records the show as pictures or video")
TessalineWindowsResources(tessaline-bench "Tessaline bench: measures the show's frame times")
TessalineWindowsResources(tessaline-inspect "Tessaline inspector: reads the show's files as the show does")
