#!/usr/bin/env bash
# Builds the Windows zip with the unit tests (scripts/build_windows.sh
# --tests) and tests it under Wine: the unit tests through CTest with Wine as
# the emulator, then the unpacked zip as a Windows user would use it
# (tests/windows/wine_test.py says what is checked) against the native
# build's capture. Wine gets a prefix of its own in build-windows/, made on
# the first run, and a private Xvfb display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
TESSALINE_WARNINGS_AS_ERRORS=ON "$root/scripts/build_windows.sh" --tests

export WINEPREFIX="$root/build-windows/wineprefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
echo "== Windows unit tests under Wine"
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
    ctest --test-dir "$root/build-windows/program" --output-on-failure --timeout 600
wineserver -k || true

echo "== the Windows zip under Wine"
/usr/bin/python3 "$root/tests/windows/wine_test.py" "$root/build-windows/tessaline-windows-x64.zip" \
    "$root/build/tessaline-capture" "$root/build/data"
