#!/usr/bin/env python3
"""The README's figures for detailed data folders.

Usage: detail_figures.py BUILD DEFAULT_DATA DETAILED_DATA [HEIGHT...] [-- OPTION...]

Records five frames (titles, object scene, swirl, flythrough, feedback cubes)
from each data folder with BUILD/tessaline-capture at each height (default
1440 and 2160 lines), and prints per frame the fine detail of each: the
variance of a Laplacian (4 - the four neighbours) of the frame's luminance,
over the whole frame. Then the same five frames at 480 lines, compared: the
mean difference per channel and the share of pixels more than 48 apart in a
channel. Options after -- go to every capture (--colour 32). Needs
python3-numpy and python3-pil.
"""
import os
import subprocess
import sys
import tempfile

import numpy
from PIL import Image

TIMES = ["5", "30", "55", "85", "116"]
SCENES = ["titles", "object", "swirl", "flythrough", "cubes"]


def capture(build, data, height, folder, extra):
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    env.pop("DISPLAY", None)
    subprocess.run(
        [os.path.join(build, "tessaline-capture"), "--quiet", "--fps", "4", "--data", data,
         "--height", str(height), "--at", ",".join(TIMES), "--png", folder] + extra,
        env=env, check=True, timeout=3600)


def frame(folder, time):
    path = os.path.join(folder, "%.3f.png" % float(time))
    return numpy.asarray(Image.open(path).convert("RGB")).astype(numpy.float64)


def laplacian_variance(rgb):
    y = rgb @ numpy.array([0.299, 0.587, 0.114])
    lap = 4 * y[1:-1, 1:-1] - y[:-2, 1:-1] - y[2:, 1:-1] - y[1:-1, :-2] - y[1:-1, 2:]
    return float(lap.var())


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    args = sys.argv[1:]
    extra = args[args.index("--") + 1:] if "--" in args else []
    args = args[:args.index("--")] if "--" in args else args
    build, plain, fine = args[0:3]
    heights = [int(h) for h in args[3:]] or [1440, 2160]
    with tempfile.TemporaryDirectory(prefix="tessaline-detail-") as work:
        for height in heights:
            folders = []
            for name, data in (("default", plain), ("detailed", fine)):
                folder = os.path.join(work, "%s-%d" % (name, height))
                capture(build, data, height, folder, extra)
                folders.append(folder)
            print("%d lines: variance of the Laplacian, default / detailed (ratio)" % height)
            for time, scene in zip(TIMES, SCENES):
                a = laplacian_variance(frame(folders[0], time))
                b = laplacian_variance(frame(folders[1], time))
                print("  %6s s %-11s %8.1f / %8.1f (%.2f)" % (time, scene, a, b, b / a))
        folders = []
        for name, data in (("default", plain), ("detailed", fine)):
            folder = os.path.join(work, "%s-480" % name)
            capture(build, data, 480, folder, extra)
            folders.append(folder)
        print("480 lines: detailed against default, mean difference, pixels more than 48 apart")
        for time, scene in zip(TIMES, SCENES):
            d = numpy.abs(frame(folders[0], time) - frame(folders[1], time))
            far = float((d.max(axis=2) > 48).mean()) * 100
            print("  %6s s %-11s %.2f, %.3f %%" % (time, scene, float(d.mean()), far))


if __name__ == "__main__":
    main()
