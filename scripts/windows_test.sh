#!/usr/bin/env bash
# Builds the Windows zip with the unit tests (scripts/build_windows.sh
# --tests), checks that building it again makes the same bytes, and tests it
# under Wine: the unit tests through CTest with Wine as the emulator, then
# the unpacked zip as a Windows user would use it
# (tests/windows/wine_test.py says what is checked) against the native
# build's capture. Wine gets a prefix of its own in build-windows/, made on
# the first run, and a private Xvfb display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
TESSALINE_WARNINGS_AS_ERRORS=ON "$root/scripts/build_windows.sh" --tests

# Two builds of one commit make the same zip. The programs are linked again
# (their resources compiled again) and the zip written again, seconds later:
# the same bytes (the times in the programs and the zip, the order and
# attributes of its members), and no member holds the name of the source,
# build or libraries' folder (the paths a build in another folder would
# change). A second build from nothing would take minutes more.
echo "== the Windows zip made again"
zip="$root/build-windows/tessaline-windows-x64.zip"
cp "$zip" "$root/build-windows/first.zip"
for program in tessaline tessaline-capture tessaline-bench tessaline-inspect; do
    rm -f "$root/build-windows/program/$program.exe"
done
find "$root/build-windows/program" -name 'resources.rc.res' -delete
TESSALINE_WARNINGS_AS_ERRORS=ON "$root/scripts/build_windows.sh" --tests >/dev/null
# The libraries' cache holds their prefix and the folder they were built in.
librariesCache="$(dirname "$(cat "$root/build-windows/program/libraries-prefix.txt")")"
/usr/bin/python3 "$root/tests/package/same_archives.py" "$root/build-windows/first.zip" "$zip" \
    "$root" "$librariesCache"
rm "$root/build-windows/first.zip"

export WINEPREFIX="$root/build-windows/wineprefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
echo "== Windows unit tests under Wine"
# On a private X server: one Wine server for all the test programs (each
# would start its own and wait for it), started holding none of the pipes
# CTest reads, and the prefix made first, once, seeing that display (Wine's
# desktop process, which knows the screen, starts with the prefix). Windows'
# SDL has no off-screen driver: the tests' headless display is a hidden
# window there.
mkdir -p "$WINEPREFIX"
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
    bash -c 'wineserver -p >/dev/null 2>&1 </dev/null
        wineboot -i >/dev/null 2>&1 </dev/null
        status=0
        ctest --test-dir "$1" -j2 --output-on-failure --timeout 600 || status=$?
        wineserver -k
        exit $status' - "$root/build-windows/program"

echo "== the Windows programs' resources and licences"
/usr/bin/python3 "$root/tests/windows/resources_test.py" "$root/build-windows/tessaline-windows-x64.zip" \
    "$root/build-windows/program"

echo "== the Windows zip under Wine"
/usr/bin/python3 "$root/tests/windows/wine_test.py" "$root/build-windows/tessaline-windows-x64.zip" \
    "$root/build/tessaline-capture" "$root/build/data" \
    "$root/build-windows/program/tests/child_program.exe"
