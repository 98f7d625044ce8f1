# CMake toolchain for 64-bit Windows programs cross-built on Debian with
# MinGW-w64 (packages g++-mingw-w64-x86-64-posix, mingw-w64-x86-64-dev).
# Used for the show itself (scripts/build_windows.sh) and for the libraries
# it links (scripts/windows_deps.sh builds them with this same file).
#
# What must stay true:
# - The -posix compilers: the default (win32 thread) variant of Debian's
#   MinGW-w64 has no std::thread or std::mutex.
# - Every .exe is linked with -static, so that libgcc, libstdc++ and
#   winpthread are inside it and it imports only DLLs that come with Windows.
# - Libraries, headers and CMake packages are looked up only in the MinGW
#   sysroot and in the library prefix (CMAKE_PREFIX_PATH, or
#   TESSALINE_WINDOWS_DEPS_PREFIX), never in the Linux system's folders;
#   programs (tools run at build time) only in the Linux system's.
#
# Usage: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#              -DCMAKE_PREFIX_PATH=<prefix printed by scripts/windows_deps.sh>

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TessalineMingwTarget x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TessalineMingwTarget}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TessalineMingwTarget}-g++-posix)
set(CMAKE_RC_COMPILER ${TessalineMingwTarget}-windres)

# The library prefix: given as a cache variable, or in the
# CMAKE_PREFIX_PATH the build scripts pass. Both become search roots.
set(TESSALINE_WINDOWS_DEPS_PREFIX "" CACHE PATH
    "Prefix with the Windows libraries (printed by scripts/windows_deps.sh)")
if(TESSALINE_WINDOWS_DEPS_PREFIX)
    list(APPEND CMAKE_PREFIX_PATH "${TESSALINE_WINDOWS_DEPS_PREFIX}")
endif()
# This file is read again for each try_compile project, which sees the
# variables through CMAKE_TRY_COMPILE_PLATFORM_VARIABLES only.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TESSALINE_WINDOWS_DEPS_PREFIX)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TessalineMingwTarget} ${CMAKE_PREFIX_PATH})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config, if anything asks it, reads the prefix's .pc files only: the
# Linux system's would hand out Linux libraries.
set(TessalinePkgConfigDirs "")
foreach(TessalinePrefix IN LISTS CMAKE_PREFIX_PATH)
    list(APPEND TessalinePkgConfigDirs "${TessalinePrefix}/lib/pkgconfig")
endforeach()
string(REPLACE ";" ":" TessalinePkgConfigDirs "${TessalinePkgConfigDirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${TessalinePkgConfigDirs}")

# libgcc, libstdc++ and winpthread linked in: no MinGW DLL beside the .exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Test programs and other built .exe files run under Wine. On Debian 12
# "wine" is the loader for both kinds of .exe: with no 32-bit Wine
# installed, it starts wine64 for 64-bit programs (there is no wine64
# command on the PATH).
find_program(TESSALINE_WINE NAMES wine wine64)
if(TESSALINE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${TESSALINE_WINE}")
endif()
