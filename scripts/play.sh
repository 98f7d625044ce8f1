#!/usr/bin/env bash
# Installs what is needed, builds the show and plays it from its data folder;
# without a display it records the show to tessaline.mp4 instead.
#
# Usage: scripts/play.sh [--detail 2|4] [OPTION...]
#   --detail K  play (or record) a data folder whose pictures are K times
#               finer on each side, made once into build/data-detail-K
#   OPTION...   given to the player, or to tessaline-capture when recording
#               (for example --height 2160)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

detail=1
if [ "${1:-}" = "--detail" ]; then
    case "${2:-}" in
        2 | 4) detail="$2" ;;
        *)
            echo "play: --detail takes 2 or 4" >&2
            exit 1
            ;;
    esac
    shift 2
fi

"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

data="$root/build/data"
if [ "$detail" != 1 ]; then
    data="$root/build/data-detail-$detail"
    if [ ! -f "$data/music/velt2002.mp3" ]; then
        echo "play: drawing the pictures $detail times finer into $data (about a minute)"
        "$root/build/tessaline-data" --detail "$detail" "$data" >/dev/null
    fi
fi
mkdir -p "$data"
cd "$data"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # No screen to play on: record the show, sound and all, to a video.
    video="$root/tessaline.mp4"
    echo "play: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); recording the show instead."
    "$root/build/tessaline-capture" --video "$video" "$@"
    echo "play: the show is in $video"
    exit 0
fi
exec "$root/build/tessaline" "$@"
