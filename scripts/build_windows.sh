#!/usr/bin/env bash
# Builds the show for 64-bit Windows and writes
# build-windows/tessaline-windows-x64.zip: the player, the recording tools,
# the show's data, a README for Windows users and the licences of everything
# linked in. With --tests, the unit tests are cross-built beside them (run
# by scripts/windows_test.sh under Wine).
#
# Cross-built on Debian with MinGW-w64 (the -posix compilers, for
# std::thread). The libraries come from Debian's own sources, built once by
# scripts/windows_deps.sh into a prefix outside the build folders. The data
# is the native generator's: it is the same on every system. Every .exe is
# linked statically and must import only DLLs that come with Windows; the
# build fails otherwise. Each carries its version information and manifest,
# the player its icon (cmake/windows_resources.cmake), and licenses/ holds a
# .txt licence text for every library linked in (libmpg123's, SDL_mixer's
# MP3 decoder, is the LGPL 2.1 in licenses/mpg123/), the MinGW-w64 runtime
# (winpthreads, the C runtime) and GCC's libraries included: the runtime's
# texts come from Debian's own mingw-w64 source package and copyright files.
# Two builds of one commit make the same zip (scripts/windows_test.sh checks).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tests=OFF
if [ "${1:-}" = "--tests" ]; then
    tests=ON
elif [ $# -gt 0 ]; then
    echo "usage: scripts/build_windows.sh [--tests]" >&2
    exit 1
fi

"$root/scripts/setup.sh"
source "$root/scripts/apt_packages.sh"
# icoutils: icotool makes the player's icon (wrestool reads resources back
# in the tests).
InstallMissingPackages icoutils
prefix="$("$root/scripts/windows_deps.sh" | tail -n 1)"

# The data generator is native code: the native build makes the data files
# (and the native capture the Windows tests compare with).
native="$root/build"
mkdir -p "$native"
if [ ! -f "$native/build.ninja" ] &&
    ! cmake -S "$root" -B "$native" -G Ninja >"$native/configure.log" 2>&1; then
    cat "$native/configure.log" >&2
    exit 1
fi
if ! ninja -C "$native" tessaline_data_files tessaline-capture >"$native/data-build.log" 2>&1; then
    grep -v '^\[' "$native/data-build.log" >&2
    exit 1
fi

out="$root/build-windows"
# CMake keeps the libraries it found in its cache: a build folder made with
# another prefix (an earlier recipe of the libraries) starts afresh.
if [ -d "$out/program" ] && [ "$(cat "$out/program/libraries-prefix.txt" 2>/dev/null)" != "$prefix" ]; then
    rm -rf "$out/program"
fi
mkdir -p "$out/program"
echo "$prefix" >"$out/program/libraries-prefix.txt"
"$root/scripts/build.sh" "$out/program" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSALINE_ICON_PNG="$native/tessaline.png" -DTESSALINE_TESTS="$tests" -DTESSALINE_WARNINGS_AS_ERRORS="${TESSALINE_WARNINGS_AS_ERRORS:-OFF}" \
    >/dev/null

# Only DLLs that every Windows has; anything else would have to be shipped.
systemDlls="KERNEL32 USER32 GDI32 OPENGL32 WINMM IMM32 OLE32 OLEAUT32 VERSION SETUPAPI SHELL32
    ADVAPI32 MSVCRT PSAPI CFGMGR32 WS2_32 COMDLG32 HID"
CheckImports() {
    local exe="$1" dll upper bad=0
    while read -r dll; do
        upper="$(echo "${dll%.*}" | tr '[:lower:]' '[:upper:]')"
        case " $(echo $systemDlls) " in
        *" $upper "*) ;;
        *)
            case "$upper" in
            API-MS-WIN-*) ;; # parts of Windows itself
            *)
                echo "windows: $(basename "$exe") imports $dll, which Windows does not have" >&2
                bad=1
                ;;
            esac
            ;;
        esac
    done < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
    return $bad
}

# The folder a Windows user unpacks.
name=tessaline-windows-x64
stage="$out/$name"
rm -rf "$stage" "$out/$name.zip"
mkdir -p "$stage/licenses"
# The commit's time: the zip's members' and the programs' own. The linker
# writes none into a program (the top-level CMakeLists.txt), but strip
# writes one into the program it writes: SOURCE_DATE_EPOCH's.
epoch="$(cmake -DTESSALINE_SOURCE_DIR="$root" -P "$root/cmake/source_date_epoch.cmake")"
for program in tessaline tessaline-capture tessaline-bench tessaline-inspect; do
    SOURCE_DATE_EPOCH="$epoch" x86_64-w64-mingw32-strip -o "$stage/$program.exe" \
        "$out/program/$program.exe"
    CheckImports "$stage/$program.exe"
done
for folder in textures skybox objects bsp music; do
    cp -r "$root/build/data/$folder" "$stage/"
done
cp "$root/packaging/windows/README.txt" "$stage/README.txt"
cp "$root/packaging/copyright" "$stage/licenses/tessaline.txt"
cp -r "$prefix/share/licenses/." "$stage/licenses/"
# The MinGW-w64 runtime linked into every program: winpthreads and the C
# runtime's start-up and helpers (their texts from the source package of the
# installed runtime, fetched once into the cache), and Debian's summary; GCC's
# libgcc and libstdc++ (GPL 3 with the runtime library exception, both in
# Debian's copyright file).
runtimeSource="$(dpkg-query -W -f='${source:Package}' mingw-w64-x86-64-dev)"
runtimeVersion="$(dpkg-query -W -f='${source:Version}' mingw-w64-x86-64-dev)"
runtimeTexts="${TESSALINE_WINDOWS_DEPS:-$HOME/.cache/tessaline/windows-deps}/licenses-$runtimeSource-$runtimeVersion"
if [ ! -d "$runtimeTexts" ]; then
    fetch="$runtimeTexts.partial"
    rm -rf "$fetch"
    mkdir -p "$fetch"
    if ! (cd "$fetch" && apt-get source -qq --download-only "$runtimeSource=$runtimeVersion") \
        >"$fetch/fetch.log" 2>&1; then
        echo "windows: cannot fetch the $runtimeSource $runtimeVersion sources for its licences" \
            "(deb-src entries: scripts/windows_deps.sh adds them):" >&2
        tail -n 20 "$fetch/fetch.log" >&2
        exit 1
    fi
    upstream="${runtimeVersion#*:}"
    tarball="$(ls "$fetch/${runtimeSource}_${upstream%-*}".orig.tar.* | grep -v '\.asc$')"
    tar xf "$tarball" -C "$fetch" \
        --strip-components=1 --wildcards '*/mingw-w64-libraries/winpthreads/COPYING' \
        '*/COPYING.MinGW-w64-runtime/COPYING.MinGW-w64-runtime.txt'
    mkdir -p "$fetch/texts"
    cp "$fetch/mingw-w64-libraries/winpthreads/COPYING" "$fetch/texts/winpthreads-COPYING"
    cp "$fetch/COPYING.MinGW-w64-runtime/COPYING.MinGW-w64-runtime.txt" "$fetch/texts/"
    mv "$fetch/texts" "$runtimeTexts"
    rm -rf "$fetch"
fi
mkdir -p "$stage/licenses/mingw-w64" "$stage/licenses/gcc"
cp "$runtimeTexts"/* "$stage/licenses/mingw-w64/"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/licenses/mingw-w64/debian-copyright.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licenses/gcc/debian-copyright.txt"
cp /usr/share/common-licenses/GPL-3 "$stage/licenses/gcc/GPL-3.txt"
# Every licence a .txt file, which Windows opens with a double-click.
find "$stage/licenses" -type f ! -name '*.txt' -exec mv {} {}.txt \;
# Windows' own tools read the texts with CR LF line ends.
find "$stage" \( -name '*.txt' -o -path "$stage/licenses/*" \) -type f \
    -exec sed -i 's/\r\{0,1\}$/\r/' {} +

# The same bytes from the same commit, whenever and wherever it is built:
# every member's time is the commit's, in the order of the names
# (packaging/windows/make_zip.py); the programs hold no build folder (the
# top-level CMakeLists.txt, and scripts/windows_deps.sh for the libraries).
/usr/bin/python3 "$root/packaging/windows/make_zip.py" "$out/$name.zip" "$stage" "$epoch"
echo "windows: $out/$name.zip"
