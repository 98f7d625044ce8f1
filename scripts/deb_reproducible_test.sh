#!/usr/bin/env bash
# Builds the Debian package twice from the source as it is and checks that
# the two are the same to the byte: once in FIRST (a build folder, brought up
# to date with OPTIONS), once in a new folder elsewhere (a temporary folder
# outside the source, of another name and length), configured with the same
# OPTIONS and built from nothing, minutes later. The second build leaves out
# the OpenGL ES capture, which the package does not hold. On a difference,
# tests/package/same_archives.py names each member that differs and how.
# Usage: deb_reproducible_test.sh FIRST [cmake options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -lt 1 ]; then
    echo "usage: scripts/deb_reproducible_test.sh FIRST [cmake options...]" >&2
    exit 1
fi
first="$1"
shift

second="$(mktemp -d "${TMPDIR:-/tmp}/tessaline-package-again.XXXXXX")"
trap 'rm -rf "$second"' EXIT

# MakePackage DIR: prints the package built in DIR.
MakePackage() {
    local dir="$1" deb
    rm -f "$dir"/tessaline_*.deb
    if ! timeout 600 cmake --build "$dir" --target package >"$dir/package.log" 2>&1; then
        cat "$dir/package.log" >&2
        exit 1
    fi
    deb="$(ls "$dir"/tessaline_*.deb)"
    echo "$deb"
}

"$root/scripts/build.sh" "$first" "$@"
firstDeb="$(MakePackage "$first")"
"$root/scripts/build.sh" "$second" "$@" -DTESSALINE_GLES_CAPTURE=OFF
secondDeb="$(MakePackage "$second")"
/usr/bin/python3 "$root/tests/package/same_archives.py" "$firstDeb" "$secondDeb"
