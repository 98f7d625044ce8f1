#!/usr/bin/env bash
# Builds the libraries the 64-bit Windows build links, from Debian's own
# source packages, with Debian's MinGW-w64 compilers and
# cmake/mingw-w64-x86_64.cmake, and prints the prefix they are in as the last
# (and only) line of its standard output. Progress goes to standard error.
#
# Owns ${TESSALINE_WINDOWS_DEPS:-~/.cache/tessaline/windows-deps}: one
# prefix per version of this script and the toolchain file (the folder's name
# is a hash of both texts), built once and reused. A prefix appears under its
# final name only when all of it was built; the sources and build trees are
# worked on beside it and removed once it is there (kept after a failure,
# with the logs).
#
# What must stay true:
# - Everything is a static library (.a): a program linked with -static
#   against the prefix imports only DLLs that come with Windows.
# - The prefix has lib/ and include/ for zlib, libpng, libjpeg-turbo (SIMD),
#   SDL2 (with SDL2main), SDL2_mixer (MP3 alone, decoded by libmpg123),
#   Mesa's GLU, and for the unit tests alone GoogleTest and LAME's MP3
#   encoder (libmp3lame, which writes the tests' soundtracks); the CMake packages the libraries install;
#   share/licenses/<library>/ with the licence texts of everything a program
#   takes in from them; and versions.txt with each Debian source version.
# - The Debian versions are pinned, so the same script builds the same
#   libraries. Changing a pin or any option changes the hash: a new prefix.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
source "$here/apt_packages.sh"

Say() {
    echo "windows-deps: $*" >&2
}

# The compilers are also what the show is built with, so they are checked
# even when the prefix is there. The -posix variants: the default (win32
# thread) MinGW-w64 compilers have no std::thread or std::mutex.
InstallMissingPackages g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
    binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev nasm cmake ninja-build dpkg-dev \
    wine wine64 >&2

cache="${TESSALINE_WINDOWS_DEPS:-$HOME/.cache/tessaline/windows-deps}"
mkdir -p "$cache"
cache="$(cd "$cache" && pwd)"
hash="$(cat "${BASH_SOURCE[0]}" "$toolchain" | sha256sum | cut -c1-12)"
prefix="$cache/$hash"
if [ -d "$prefix" ]; then
    echo "$prefix"
    exit 0
fi

# One build at a time per cache folder; a second caller waits, then reuses.
exec 9>"$cache/.lock"
if ! flock -n 9; then
    Say "waiting for another build in $cache"
    flock 9
fi
if [ -d "$prefix" ]; then
    echo "$prefix"
    exit 0
fi

start=$SECONDS
stage="$cache/$hash.partial"
work="$cache/src-$hash"
rm -rf "$stage" "$work"
mkdir -p "$stage/include" "$stage/lib" "$work/sources" "$work/build" "$work/logs"
cd "$work"
Say "building the Windows libraries into $prefix (logs in $work/logs)"

# Step NAME COMMAND...: runs the command with its output in logs/NAME.log;
# on a failure shows the log's end and stops. (The subshell is not part of a
# condition, so that set -e holds inside the functions it runs.)
Step() {
    local name="$1" status
    shift
    Say "$name"
    set +e
    (set -e; "$@") >"$work/logs/$name.log" 2>&1
    status=$?
    set -e
    if [ $status -ne 0 ]; then
        Say "$name failed; the end of $work/logs/$name.log:"
        tail -n 40 "$work/logs/$name.log" >&2
        exit 1
    fi
}

# Source packages need deb-src entries: they mirror the machine's own binary
# entries (as scripts/setup_web.sh adds them), so the sources come from
# wherever its packages do.
AddSourceEntries() {
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            $sudo tee /etc/apt/sources.list.d/tessaline-src.sources >/dev/null
    else
        grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
            $sudo tee /etc/apt/sources.list.d/tessaline-src.list >/dev/null
    fi
    $sudo apt-get update -qq
}
if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    Step apt-sources AddSourceEntries
fi

# The pinned Debian 12 (bookworm) source versions. zlib is bookworm's own
# release (its security update changes only minizip, which is not built);
# libpng is the newest update every bookworm mirror here serves.
declare -A versions=(
    [zlib]=1:1.2.13.dfsg-1
    [libpng1.6]=1.6.39-2+deb12u5
    [libjpeg-turbo]=1:2.1.5-2
    [libsdl2]=2.26.5+dfsg-1
    [mpg123]=1.31.2-1+deb12u1
    [libsdl2-mixer]=2.6.2+dfsg-2
    [libglu]=9.0.2-1.1
    [googletest]=1.12.1-0.2
    [lame]=3.100-6
)
order=(zlib libpng1.6 libjpeg-turbo libsdl2 mpg123 libsdl2-mixer libglu googletest lame)

# Fetch PACKAGE: the source package, unpacked with Debian's patches applied,
# in sources/PACKAGE.
Fetch() {
    local package="$1" version="${versions[$1]}"
    local dsc="${package}_${version#*:}.dsc"
    cd "$work/sources"
    if apt-get source -qq --download-only "$package=$version"; then
        dpkg-source -x "$dsc" "$package"
        return
    fi
    # Some mirrors lack the upstream tarball's signature (mpg123's
    # .orig.tar.bz2.asc), which dpkg-source wants when the .dsc names it.
    # Then the files that are there are checked against the checksums in the
    # .dsc apt verified, and unpacked as dpkg-source does a 3.0 (quilt)
    # source: the upstream tarball, Debian's folder over it, and the patches
    # of debian/patches/series applied in order.
    if [ -f "$dsc" ] && grep -q '^Format: 3.0 (quilt)$' "$dsc"; then
        local sum file found=()
        while read -r sum file; do
            if [ -f "$file" ]; then
                echo "$sum  $file" | sha256sum -c -
                found+=("$file")
            elif [[ "$file" != *.asc ]]; then
                return 1
            fi
        done < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\)$/\1 \2/p' "$dsc")
        mkdir "$package"
        tar xf "$(printf '%s\n' "${found[@]}" | grep '\.orig\.tar\.' | grep -v '\.asc$')" -C "$package" \
            --strip-components=1
        tar xf "$(printf '%s\n' "${found[@]}" | grep '\.debian\.tar\.')" -C "$package"
        if [ -f "$package/debian/patches/series" ]; then
            local patch
            grep -v '^[[:space:]]*\(#\|$\)' "$package/debian/patches/series" | while read -r patch; do
                patch -d "$package" -p1 --no-backup-if-mismatch <"$package/debian/patches/$patch"
            done
        fi
        return
    fi
    # libglu is a source format 1.0 package whose Debian diff holds only the
    # packaging (9.0.2-1.1 changes no source file), and some mirrors lack
    # that diff: then the upstream tarball is the whole source, once it is
    # checked against the checksum in the .dsc apt verified.
    [ "$package" = libglu ] && [ -f "$dsc" ] || return 1
    local tarball sum
    read -r sum tarball < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\.orig\.tar\..*\)$/\1 \2/p' "$dsc")
    echo "$sum  $tarball" | sha256sum -c -
    mkdir "$package"
    tar xf "$tarball" -C "$package" --strip-components=1
}

# The CMake settings every library is configured with. The install folders
# carry their type: libjpeg-turbo declares them PATH, and CMake would make an
# untyped relative value absolute from the current folder. The folders the
# libraries are built in are written as "." in what they compile (their
# error messages name their source files), so that the programs linking them
# hold no folder of this machine's and build the same on every machine.
Configure() { # Configure NAME SOURCE OPTION...
    local name="$1" source="$2"
    shift 2
    local maps="-ffile-prefix-map=$work=. -ffile-prefix-map=$stage=."
    cmake -S "$source" -B "$work/build/$name" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS="$maps" -DCMAKE_CXX_FLAGS="$maps" \
        -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_INSTALL_LIBDIR:PATH=lib \
        -DCMAKE_INSTALL_INCLUDEDIR:PATH=include -DCMAKE_PREFIX_PATH="$stage" \
        -DBUILD_SHARED_LIBS=OFF "$@"
}

Licence() { # Licence NAME FILE...: copies the files to share/licenses/NAME/.
    local name="$1"
    shift
    mkdir -p "$stage/share/licenses/$name"
    cp "$@" "$stage/share/licenses/$name/"
}

# zlib: the static library only. Debian's zlib source leaves out win32/
# (zlib1.rc), which the CMake build compiles into the DLL.
BuildZlib() {
    local source="$work/sources/zlib"
    Configure zlib "$source"
    ninja -C "$work/build/zlib" -j2 zlibstatic
    cp "$source/zlib.h" "$work/build/zlib/zconf.h" "$stage/include/"
    # The Windows build names it zlibstatic; FindZLIB and -lz want libz.a.
    cp "$work/build/zlib/libzlibstatic.a" "$stage/lib/libz.a"
    Licence zlib "$source/LICENSE" "$source/README"
}

BuildPng() {
    local source="$work/sources/libpng1.6"
    Configure libpng "$source" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF
    ninja -C "$work/build/libpng" -j2 install
    Licence libpng "$source/LICENSE"
}

BuildJpeg() {
    local source="$work/sources/libjpeg-turbo"
    # REQUIRE_SIMD: a missing nasm fails the build instead of a slow library.
    Configure libjpeg "$source" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
    ninja -C "$work/build/libjpeg" -j2 install
    Licence libjpeg-turbo "$source/LICENSE.md" "$source/README.ijg"
}

BuildSdl() {
    local source="$work/sources/libsdl2"
    Configure SDL2 "$source" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
    ninja -C "$work/build/SDL2" -j2 install
    # SDL's Windows build takes in hidapi (game controllers), under its own
    # licence.
    Licence SDL2 "$source/LICENSE.txt"
    cp "$source/src/hidapi/LICENSE.txt" "$stage/share/licenses/SDL2/hidapi-LICENSE.txt"
    cp "$source/src/hidapi/LICENSE-bsd.txt" "$stage/share/licenses/SDL2/hidapi-LICENSE-bsd.txt"
}

# libmpg123, static, through the CMake build its source carries (the
# library alone: no libout123, no programs). It honours the LAME/Xing info
# frame's encoder delay and padding (gapless decoding, on by default), as
# Debian's libmpg123 does for the Linux build; SDL_mixer's dr_mp3 plays that
# frame as silence and keeps the delay. Its Windows code for Unicode file
# names needs shlwapi.dll (PathCombineW…), which a Windows program here may
# not import: SDL_mixer hands it a reader and never a file name, so that code
# is left out (WANT_WIN32_UNICODE off; names would be opened by _open).
BuildMpg123() {
    local source="$work/sources/mpg123"
    sed -i 's|^set(WANT_WIN32_UNICODE ${WIN32})$|set(WANT_WIN32_UNICODE OFF)|' \
        "$source/ports/cmake/src/CMakeLists.txt"
    grep -q '^set(WANT_WIN32_UNICODE OFF)$' "$source/ports/cmake/src/CMakeLists.txt"
    Configure mpg123 "$source/ports/cmake" -DBUILD_LIBOUT123=OFF -DNETWORK=OFF
    ninja -C "$work/build/mpg123" -j2 install
    Licence mpg123 "$source/COPYING" "$source/AUTHORS"
}

# SDL2_mixer with MP3 alone, decoded by libmpg123 (dr_mp3 left out): no
# other format, no MIDI, and no library loaded at run time.
BuildMixer() {
    local source="$work/sources/libsdl2-mixer"
    Configure SDL2_mixer "$source" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
        -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_WAVE=OFF \
        -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
        -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS= \
        -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=OFF -DSDL2MIXER_MP3_MPG123=ON \
        -DSDL2MIXER_MP3_MPG123_SHARED=OFF
    ninja -C "$work/build/SDL2_mixer" -j2 install
    Licence SDL2_mixer "$source/LICENSE.txt"
}

# Mesa's GLU, static, for Windows' opengl32. Its own build is Meson's; this
# small CMake project compiles the same files (read from its meson.build)
# with the same definitions, so that the toolchain file serves here too.
BuildGlu() {
    local source="$work/sources/libglu" project="$work/glu-cmake"
    mkdir -p "$project/include/GL"
    # glu.h marks the functions dllimport when _DLL is defined, meant for
    # MSVC programs using a glu32.dll; MinGW defines _DLL for every program
    # (its C library is a DLL). Both this library and the programs use a
    # glu.h without that case: plain extern functions, linked statically.
    sed 's|^#elif (defined(_MSC_VER) \|\| defined(__MINGW32__)) && defined(_DLL)$|#elif 0 /* static library: no dllimport (MinGW defines _DLL always) */|' \
        "$source/include/GL/glu.h" >"$project/include/GL/glu.h"
    grep -q '^#elif 0 /\* static library' "$project/include/GL/glu.h"
    # Windows' GL/gl.h and opengl32.dll stop at OpenGL 1.1: mipmap.c uses
    # 1.2's pixel formats (GL_BGR, GL_UNSIGNED_SHORT_5_6_5…), so it sees
    # glext.h's names too, and it must look glTexImage3D up at run time
    # (RESOLVE_3D_TEXTURE_SUPPORT: through wglGetProcAddress), as GLU's own
    # Windows builds did.
    printf '#include <GL/gl.h>\n#include <GL/glext.h>\n' >"$project/gl-1.2.h"
    cat >"$project/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(GLU C CXX)
file(READ "${GLU_SOURCE}/src/meson.build" build)
string(REGEX MATCHALL "'lib[a-z]+/[A-Za-z0-9_/]+\\.(c|cc)'" files "${build}")
string(REPLACE "'" "" files "${files}")
list(TRANSFORM files PREPEND "${GLU_SOURCE}/src/")
list(LENGTH files count)
if(count LESS 80)
    message(FATAL_ERROR "only ${count} GLU sources in ${GLU_SOURCE}/src/meson.build")
endif()
add_library(GLU STATIC ${files})
target_compile_definitions(GLU PRIVATE LIBRARYBUILD)
target_include_directories(GLU PRIVATE
    "${CMAKE_SOURCE_DIR}/include"
    "${GLU_SOURCE}/src/include" "${GLU_SOURCE}/src/libnurbs/internals"
    "${GLU_SOURCE}/src/libnurbs/interface" "${GLU_SOURCE}/src/libnurbs/nurbtess")
set_source_files_properties("${GLU_SOURCE}/src/libutil/mipmap.c" PROPERTIES
    COMPILE_OPTIONS "-include;${CMAKE_SOURCE_DIR}/gl-1.2.h"
    COMPILE_DEFINITIONS RESOLVE_3D_TEXTURE_SUPPORT)
install(TARGETS GLU ARCHIVE DESTINATION lib)
install(FILES "${CMAKE_SOURCE_DIR}/include/GL/glu.h" DESTINATION include/GL)
EOF
    Configure GLU "$project" -DGLU_SOURCE="$source"
    ninja -C "$work/build/GLU" -j2 install
    # The source has no licence file: the texts are its files' headers, SGI
    # Free Software License B 2.0 (most files) and the 1.1 notice (NURBS).
    mkdir -p "$stage/share/licenses/GLU"
    sed -n '1,/\*\//{s/^\/\*$//;s/^ \*\/$//;s/^ \* \{0,1\}//;p}' "$source/src/libutil/error.c" |
        sed '/./,$!d' >"$stage/share/licenses/GLU/SGI-FreeB-2.0.txt"
    sed -n '1,/\*\//{s/^\/\*$//;s/^\*\/$//;s/^\*\* \{0,1\}//;p}' \
        "$source/src/libnurbs/interface/glcurveval.cc" |
        sed '/./,$!d' >"$stage/share/licenses/GLU/SGI-FreeB-1.1-notice.txt"
    grep -q 'SGI FREE SOFTWARE LICENSE B (Version 2.0' "$stage/share/licenses/GLU/SGI-FreeB-2.0.txt"
    grep -q 'License Applicability' "$stage/share/licenses/GLU/SGI-FreeB-1.1-notice.txt"
}

# GoogleTest for the unit tests (not shipped). On MinGW it uses Windows'
# own threads, as the programs that include its headers expect.
BuildGoogleTest() {
    Configure googletest "$work/sources/googletest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
        -Dgtest_build_tests=OFF -Dgmock_build_tests=OFF
    ninja -C "$work/build/googletest" -j2 install
}

# LAME's encoder library for the unit tests (not shipped): its own
# autotools build, static, without the command-line program or the decoder.
BuildLame() {
    local source="$work/sources/lame" build="$work/build/lame"
    mkdir -p "$build"
    cd "$build"
    "$source/configure" --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
        --prefix="$stage" --disable-shared --enable-static --disable-frontend \
        --disable-decoder --disable-analyzer-hooks --disable-dependency-tracking
    make -j2 -C libmp3lame
    make -C libmp3lame install
    make -C include install
    cd "$work"
}

for package in "${order[@]}"; do
    Step "fetch-$package" Fetch "$package"
done
Step build-zlib BuildZlib
Step build-libpng BuildPng
Step build-libjpeg BuildJpeg
Step build-SDL2 BuildSdl
Step build-mpg123 BuildMpg123
Step build-SDL2_mixer BuildMixer
Step build-GLU BuildGlu
Step build-googletest BuildGoogleTest
Step build-lame BuildLame

# Debian's summary of each source's copyright holders and licences, beside
# the upstream texts (GLU's has only the two texts above, and may be absent).
for pair in zlib:zlib libpng1.6:libpng libjpeg-turbo:libjpeg-turbo libsdl2:SDL2 \
    mpg123:mpg123 libsdl2-mixer:SDL2_mixer; do
    cp "$work/sources/${pair%%:*}/debian/copyright" \
        "$stage/share/licenses/${pair#*:}/debian-copyright.txt"
done

# Finish: leaves only libraries, headers and their CMake/pkg-config files (no
# programs such as libjpeg-turbo's cjpeg.exe, no manuals or documents),
# writes versions.txt, and checks that the prefix is whole.
Finish() {
    find "$stage/bin" -name '*.exe' -delete 2>/dev/null || true
    rm -rf "$stage/share/man" "$stage/share/doc"
    {
        for package in "${order[@]}"; do
            echo "$package ${versions[$package]}"
        done
        dpkg-query -W -f='${Package} ${Version}\n' gcc-mingw-w64-x86-64-posix \
            g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
    } >"$stage/versions.txt"
    # The files the libraries installed name the folder they were installed
    # to; they name the final one from here on.
    { grep -rlIF "$stage" "$stage" || true; } | while read -r file; do
        sed -i "s|$stage|$prefix|g" "$file"
    done
    if grep -rlIF "$stage" "$stage"; then
        echo "the files above still name $stage"
        return 1
    fi
    # Every library installed into the prefix and nowhere else.
    if cat "$work"/build/*/install_manifest.txt | grep -v "^$stage/"; then
        echo "the files above were installed outside $stage"
        return 1
    fi
    local library
    for library in libz.a libjpeg.a libSDL2.a libSDL2main.a libmpg123.a libSDL2_mixer.a libGLU.a \
        libgtest.a libgtest_main.a libgmock.a libmp3lame.a; do
        [ -f "$stage/lib/$library" ] || { echo "lib/$library is missing"; return 1; }
    done
    ls "$stage/lib"/libpng*.a
    if find "$stage" -iname '*.dll' | grep .; then
        echo "DLLs were built"
        return 1
    fi
}
Step finish Finish

mv "$stage" "$prefix"
rm -rf "$work"
Say "built in $((SECONDS - start)) s"
echo "$prefix"
