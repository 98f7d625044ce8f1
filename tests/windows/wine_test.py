"""The Windows zip under Wine, as a Windows user would use it.

Usage: wine_test.py ZIP NATIVE_CAPTURE NATIVE_DATA

The zip is unpacked into a folder whose name has a space and letters
outside Windows' ANSI code page. The player is started from another
folder, so it finds its data beside the .exe; the capture, like the Linux
tool, reads the working directory's data and is started in the unpacked
folder. Wine runs in a prefix of its own under the zip's folder (made on the first run)
with a private Xvfb display, and its own opengl32 reaches the same Mesa
llvmpipe as the native build. Checked:

- tessaline-capture.exe --at 5,30,55,85,110 --png DIR against the native
  capture of the same moments (one in every scene): equal pixels but for at
  most FEW_PIXELS pixels a frame, each at most NEAR apart in a channel;
- tessaline.exe (the player, a windowed program) draws the show in its
  window (a screenshot that is not black, and no error box) and Escape ends
  it with status 0;
- the player with its soundtrack missing shows the show's own message in an
  error box, and once the box is closed ends with status 1.

Exit status 0 when everything holds; each failure is printed.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

# The browser tests' PNG reader and Xvfb starter.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
from frames import read_png_rgb  # noqa: E402
from xvfb import start_xvfb  # noqa: E402

MOMENTS = ["5", "30", "55", "85", "110"]
# The frames differ where the C libraries' sine and cosine round differently
# (glibc against msvcrt): a few pixels of an edge, by a step or two.
FEW_PIXELS = 16
NEAR = 8

Failures = []


def check(condition, message):
    if not condition:
        Failures.append(message)
        print("FAIL: " + message, flush=True)
    return condition


def wine_environment(prefix, display):
    env = dict(os.environ)
    env.update(
        {
            "WINEPREFIX": prefix,
            "WINEARCH": "win64",
            "WINEDEBUG": "-all",
            # No prompts to install Wine's .NET and HTML engines.
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
            "DISPLAY": display,
        }
    )
    env.pop("SDL_VIDEODRIVER", None)
    return env


def screenshot(display, path):
    subprocess.run(
        ["ffmpeg", "-v", "error", "-y", "-f", "x11grab", "-video_size", "1024x768", "-i",
         display, "-frames:v", "1", path],
        check=True,
        timeout=60,
    )
    return read_png_rgb(path)


def xdotool(display, *arguments, timeout=30):
    return subprocess.run(
        ["xdotool", *arguments],
        env=dict(os.environ, DISPLAY=display),
        capture_output=True,
        text=True,
        timeout=timeout,
    )


def find_window(display, name, timeout):
    """The id of the first window whose name matches name, once one is up;
    "" when none is within timeout seconds. Polled: xdotool's own --sync
    search gives up with an X error when a window it looks at goes away
    meanwhile, which Wine's windows do while a program starts."""
    deadline = time.monotonic() + timeout
    while True:
        found = xdotool(display, "search", "--name", name)
        if found.returncode == 0 and found.stdout.split():
            return found.stdout.split()[0]
        if time.monotonic() > deadline:
            return ""
        time.sleep(0.5)


def compare_capture(env, show, scratch, native_capture, native_data):
    wine_frames = os.path.join(scratch, "wine frames")
    native_frames = os.path.join(scratch, "native frames")
    at = ",".join(MOMENTS)
    started = time.monotonic()
    result = subprocess.run(
        ["wine", os.path.join(show, "tessaline-capture.exe"), "--at", at, "--png", wine_frames,
         "--quiet"],
        cwd=show,
        env=env,
        capture_output=True,
        text=True,
        timeout=900,
    )
    print(f"capture under Wine: {time.monotonic() - started:.0f} s", flush=True)
    if not check(result.returncode == 0,
                 f"tessaline-capture.exe ended with {result.returncode}: {result.stderr[-2000:]}"):
        return
    subprocess.run(
        [native_capture, "--data", native_data, "--at", at, "--png", native_frames, "--quiet"],
        check=True,
        env=dict(os.environ, SDL_AUDIODRIVER="dummy"),
        timeout=900,
    )
    for moment in MOMENTS:
        wine = read_png_rgb(os.path.join(wine_frames, f"{float(moment):.3f}.png"))
        native = read_png_rgb(os.path.join(native_frames, f"{float(moment):.3f}.png"))
        if not check(len(wine) == len(native), f"{moment} s: the frames' sizes differ"):
            continue
        differing = 0
        largest = 0
        for i in range(0, len(wine), 3):
            step = max(abs(wine[i + c] - native[i + c]) for c in range(3))
            if step:
                differing += 1
                largest = max(largest, step)
        print(f"{moment} s: {differing} pixels differ, by at most {largest}", flush=True)
        check(differing <= FEW_PIXELS and largest <= NEAR,
              f"{moment} s: {differing} pixels differ from the native frame, by up to {largest}")


def play(env, show, scratch, display):
    """The player from another folder: it draws, and Escape ends it."""
    env = dict(env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=os.path.join(scratch, "sound.raw"))
    player = subprocess.Popen(
        ["wine", os.path.join(show, "tessaline.exe")],
        cwd=scratch,
        env=env,
        stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT,
        text=True,
    )
    try:
        window = find_window(display, "Tessaline Demo", 120)
        check(window != "", "the player's window did not appear")
        # The titles draw from the first second; give the software renderer
        # time for a few frames.
        time.sleep(6)
        rgb = screenshot(display, os.path.join(scratch, "player.png"))
        lit = sum(1 for i in range(0, len(rgb), 3) if max(rgb[i:i + 3]) > 32)
        print(f"player: {lit} of {len(rgb) // 3} screen pixels lit", flush=True)
        check(player.poll() is None, "the player ended before Escape")
        # A fatal error's box would light the screen too.
        box = xdotool(display, "search", "--name", "^Error$", timeout=30)
        check(box.returncode != 0, "the player shows an error box")
        check(lit > len(rgb) // 3 // 100, "the player's screen stayed black")
        xdotool(display, "windowfocus", "--sync", window)
        xdotool(display, "key", "Escape")
        status = player.wait(timeout=60)
        check(status == 0, f"Escape ended the player with status {status}: {player.stdout.read()}")
    finally:
        if player.poll() is None:
            player.kill()
            player.wait()


def missing_file(env, show, scratch, display):
    """A data folder without the soundtrack: the show's message in a box,
    then status 1."""
    partial = os.path.join(scratch, "partial data")
    shutil.copytree(show, partial, ignore=shutil.ignore_patterns("*.mp3", "*.exe"))
    player = subprocess.Popen(
        ["wine", os.path.join(show, "tessaline.exe")],
        cwd=partial,
        env=dict(env, SDL_AUDIODRIVER="dummy"),
        stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT,
        text=True,
    )
    try:
        window = find_window(display, "^Error$", 120)
        if check(window != "", "no error box appeared for the missing soundtrack"):
            xdotool(display, "windowfocus", "--sync", window)
            xdotool(display, "key", "Return")
        status = player.wait(timeout=60)
        output = player.stdout.read()
        check(status == 1, f"the missing soundtrack ended the player with status {status}")
        check("Can't create stream" in output, f"the show's message is not printed: {output}")
    finally:
        if player.poll() is None:
            player.kill()
            player.wait()


def main():
    zip_path, native_capture, native_data = sys.argv[1:4]
    scratch = tempfile.mkdtemp(prefix="tessaline-wine-")
    prefix = os.path.join(os.path.dirname(os.path.abspath(zip_path)), "wineprefix")
    xvfb, display = start_xvfb(1024, 768)
    env = wine_environment(prefix, display)
    try:
        # Unpacked where a person's folder names may lead: spaces, and letters
        # that Windows' ANSI code page lacks.
        show = os.path.join(scratch, "unpacked here, Ünïcödé ünd 表")
        with zipfile.ZipFile(zip_path) as archive:
            archive.extractall(show)
        show = os.path.join(show, "tessaline-windows-x64")
        started = time.monotonic()
        # Wine's server outlives the command that starts it, so it is started
        # here on its own, holding no pipe this script reads, and stays up
        # for every program until the end.
        os.makedirs(prefix, exist_ok=True)
        subprocess.Popen(["wineserver", "-p"], env=env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL).wait(timeout=60)
        subprocess.run(["wineboot", "-i"], env=env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)
        print(f"Wine prefix ready: {time.monotonic() - started:.0f} s", flush=True)
        compare_capture(env, show, scratch, native_capture, native_data)
        play(env, show, scratch, display)
        missing_file(env, show, scratch, display)
    finally:
        subprocess.run(["wineserver", "-k"], env=env, timeout=60)
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(scratch, ignore_errors=True)
    if Failures:
        print(f"{len(Failures)} Windows checks failed", flush=True)
        return 1
    print("Windows checks passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
