#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test headless: once in the
# normal build and once more with AddressSanitizer and
# UndefinedBehaviorSanitizer; then fuzzes the file readers, compiles a Release
# build and checks that its Debian package builds the same twice, tests the
# web build in two browsers and the Windows build under Wine. Every build
# here treats compiler warnings as errors. Each stage's heading tells the
# seconds spent so far.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"

# Tests never touch the user's display or sound card.
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

echo "== normal build (at $SECONDS s)"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSALINE_WARNINGS_AS_ERRORS=ON
(cd "$root/build" && ctest -j2 --output-on-failure --timeout 600)

echo "== sanitizer build (at $SECONDS s)"
"$root/scripts/build.sh" "$root/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSALINE_SANITIZE=ON -DTESSALINE_WARNINGS_AS_ERRORS=ON
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
(cd "$root/build-sanitize" && ctest -j2 --output-on-failure --timeout 900)

# The whole show plays through the sanitizer build's capture in its own
# tests (RealShow.ProgressCountsTheFramesTheShowPlays, at 5 frames a second),
# so a memory or undefined-behaviour fault anywhere in the show fails there.

echo "== fuzz build (at $SECONDS s)"
# Each reader's libFuzzer target runs for a fixed time as one test; any crash,
# leak, timeout or sanitizer report fails it.
CC=clang CXX=clang++ "$root/scripts/build.sh" "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSALINE_FUZZ=ON -DTESSALINE_TESTS=OFF -DTESSALINE_WARNINGS_AS_ERRORS=ON
(cd "$root/build-fuzz" && ctest -j2 --output-on-failure --timeout 900)

# What a user's first build is: Release (-O3, asserts off), which warns where
# the builds above do not (a variable only an assert reads). Compiled (and the
# data generated) only, without the tests: they ran above. Clang compiles all
# of the program's code in the fuzz build; its warnings do not depend on the
# optimisation level.
echo "== Release build, GCC (compile only) (at $SECONDS s)"
CC=gcc CXX=g++ "$root/scripts/build.sh" "$root/build-release-gcc" -DCMAKE_BUILD_TYPE=Release \
    -DTESSALINE_TESTS=OFF -DTESSALINE_WARNINGS_AS_ERRORS=ON

# The Release build's Debian package and a second one built from nothing in
# another folder, minutes later, are the same to the byte.
echo "== the Debian package built twice (at $SECONDS s)"
CC=gcc CXX=g++ "$root/scripts/deb_reproducible_test.sh" "$root/build-release-gcc" \
    -DCMAKE_BUILD_TYPE=Release -DTESSALINE_TESTS=OFF -DTESSALINE_WARNINGS_AS_ERRORS=ON

echo "== web build in headless Chromium and in Firefox (Xvfb) (at $SECONDS s)"
"$root/scripts/web_test.sh"

echo "== Windows build under Wine (at $SECONDS s)"
"$root/scripts/windows_test.sh"
echo "== all passed in $SECONDS s"
