"""The Windows zip under Wine, as a Windows user would use it.

Usage: wine_test.py ZIP NATIVE_CAPTURE NATIVE_DATA CHILD_PROGRAM

The zip is unpacked into a folder whose name has a space and letters
outside Windows' ANSI code page. The player is started from another
folder, so it finds its data beside the .exe; the capture is started in
the unpacked folder, whose data it plays as its own. Wine runs in a prefix of its own under the zip's folder (made on the first run)
with a private Xvfb display, and its own opengl32 reaches the same Mesa
llvmpipe as the native build. Checked:

- tessaline-capture.exe --at 5,30,55,85,110 --png DIR against the native
  capture of the same moments (one in every scene): equal pixels but for at
  most FEW_PIXELS pixels a frame, each at most NEAR apart in a channel;
- tessaline-capture.exe --video FOLDER\\show.mp4 into folders whose names
  the ANSI code page lacks or cmd.exe would expand (%PATH%), with
  CHILD_PROGRAM (tests/windows/child_program.cpp) beside it as ffmpeg.exe:
  the stand-in is run twice (the pictures, then the sound added), gets the
  folder's exact name in both, and the video alone is left in the folder
  under its name;
- the same recording, sent Ctrl+C once ffmpeg runs (by CHILD_PROGRAM on a
  console of its own), ends with status 130, leaves nothing in the folder
  and no ffmpeg running;
- tessaline.exe (the player, a windowed program) draws the show in its
  window (a screenshot that is not black, and no error box) and Escape ends
  it with status 0;
- the player started in a profile-like folder (Music, Pictures, Documents)
  plays the data beside it;
- with --window it opens a window centred on the screen whose inside is
  the picture's 640 x 480; resized to 1000 x 600 it shows the picture at
  800 x 600 between black bars, nothing lit outside; Escape ends it with
  status 0;
- the player with its soundtrack missing shows the show's own message in an
  error box, and once the box is closed ends with status 1; its output
  names the file and the folder it was looked for in;
- the player with a bad option (--height 5000) shows a message box and ends
  with status 1;
- the capture's, the bench's and the inspector's --version: status 0, the
  program and its version, and the libraries it runs with;
- tessaline-inspect.exe music\\velt2002.mp3: the Windows decoder honours the
  soundtrack's info frame, and its first sound is at sample 2,632 (+-88), as
  the generator wrote it and as Linux plays it; and MP3s as ffmpeg writes
  them (with and without an info frame, and at a variable rate) have their first sound where the
  native decoder puts it;
- a tool given a console of its own, as a double click gives it (Wine's
  start), waits for Enter after its work before that console closes;
- with Wine's screen at 144 DPI the full-screen window covers the whole
  1024 x 768 screen (Wine 8 does so for a program without the manifest
  too: resources_test.py reads the manifest's DPI awareness back).

Exit status 0 when everything holds; each failure is printed.
"""

import ntpath
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

# The browser tests' PNG reader, Xvfb starter and MP3s of other encoders.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
from frames import read_png_rgb  # noqa: E402
from tone_mp3s import native_first_sound, write_tone_mp3s  # noqa: E402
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


def windows_path(path):
    """An absolute Linux path as Wine's Z: drive shows it."""
    return "Z:" + path.replace("/", "\\")


def read_ffmpeg_runs(path):
    """The stand-in ffmpeg's runs: a list of word lists."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as runs:
        text = runs.read()
    return [[word.decode("utf-8") for word in run.split(b"\0")[:-1]]
            for run in text.split(b"\n")[:-1]]


def word_after(words, flag):
    return words[words.index(flag) + 1] if flag in words[:-1] else None


def ffmpeg_processes(scratch):
    """Wine processes running an ffmpeg.exe under scratch."""
    found = []
    for pid in os.listdir("/proc"):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                text = cmdline.read().decode("utf-8", "replace")
        except OSError:
            continue
        if "ffmpeg.exe" in text and os.path.basename(scratch) in text:
            found.append(pid)
    return found


def record_video(env, show, scratch):
    """--video into awkward folders, through the stand-in ffmpeg.exe."""
    runs_path = os.path.join(show, "ffmpeg-runs.txt")
    for name in ["vidéo Ünïcödé 表", "100% %PATH% and %OS%"]:
        folder = os.path.join(scratch, name)
        os.makedirs(folder)
        video = os.path.join(folder, "show.mp4")
        if os.path.exists(runs_path):
            os.remove(runs_path)
        started = time.monotonic()
        result = subprocess.run(
            ["wine", os.path.join(show, "tessaline-capture.exe"), "--to", "0.6", "--fps", "5",
             "--video", windows_path(video), "--quiet"],
            cwd=show,
            env=env,
            capture_output=True,
            timeout=600,
        )
        print(f"video into {name}: {time.monotonic() - started:.0f} s", flush=True)
        stderr = result.stderr.decode("utf-8", "replace")[-2000:]
        if not check(result.returncode == 0,
                     f"--video into {name} ended with {result.returncode}: {stderr}"):
            continue
        runs = read_ffmpeg_runs(runs_path)
        if not check(len(runs) == 2, f"--video into {name}: ffmpeg ran {len(runs)} times"):
            continue
        pictures, sound = runs
        # The pictures come through standard input into a part file in the
        # folder; the second run reads that file and the soundtrack into
        # another one there.
        check(word_after(pictures, "-i") == "-", f"ffmpeg's first run reads no pipe: {pictures}")
        check(ntpath.dirname(pictures[-1]) == windows_path(folder),
              f"ffmpeg's first run writes {pictures[-1]!r}, not into {windows_path(folder)!r}")
        check(word_after(sound, "-i") == pictures[-1],
              f"ffmpeg's second run reads {word_after(sound, '-i')!r}, not {pictures[-1]!r}")
        check(ntpath.dirname(sound[-1]) == windows_path(folder),
              f"ffmpeg's second run writes {sound[-1]!r}, not into {windows_path(folder)!r}")
        check(any(word.endswith(".mp3") for word in sound),
              f"ffmpeg's second run has no soundtrack: {sound}")
        check(sorted(os.listdir(folder)) == ["show.mp4"],
              f"--video into {name} left {sorted(os.listdir(folder))}")
        size = word_after(pictures, "-s") or "0x0"
        frame = 3 * int(size.split("x")[0]) * int(size.split("x")[1])
        length = os.path.getsize(video) if os.path.exists(video) else 0
        check(frame > 0 and length > 0 and length % frame == 0,
              f"the video has {length} bytes, not whole {size} pictures")
    if os.path.exists(runs_path):
        os.remove(runs_path)


def interrupt_video(env, show, scratch, child_program):
    """Ctrl+C while recording: status 128 + 2, nothing left behind."""
    runs_path = os.path.join(show, "ffmpeg-runs.txt")
    folder = os.path.join(scratch, "interrupted %PATH%")
    os.makedirs(folder)
    started = time.monotonic()
    result = subprocess.run(
        ["wine", child_program, "interrupt", windows_path(runs_path),
         windows_path(os.path.join(show, "tessaline-capture.exe")), "--to", "120", "--fps", "5",
         "--video", windows_path(os.path.join(folder, "show.mp4")), "--quiet"],
        cwd=show,
        env=env,
        capture_output=True,
        timeout=600,
    )
    print(f"interrupted video: {time.monotonic() - started:.0f} s", flush=True)
    stderr = result.stderr.decode("utf-8", "replace")[-2000:]
    check(result.returncode == 130,
          f"Ctrl+C ended the capture with {result.returncode}, not 130: {stderr}")
    check("interrupted by SIGINT" in stderr, f"the capture does not tell Ctrl+C: {stderr}")
    check(len(read_ffmpeg_runs(runs_path)) == 1, "ffmpeg did not run once before Ctrl+C")
    check(os.listdir(folder) == [], f"Ctrl+C left {os.listdir(folder)}")
    deadline = time.monotonic() + 10
    while ffmpeg_processes(scratch) and time.monotonic() < deadline:
        time.sleep(0.2)
    check(not ffmpeg_processes(scratch), "ffmpeg.exe still runs after Ctrl+C")
    if os.path.exists(runs_path):
        os.remove(runs_path)


def make_profile(scratch):
    """A folder as a user's profile is, where a command prompt opens: Music,
    Pictures and Documents, a song in Music."""
    profile = os.path.join(scratch, "profile")
    for name in ["Music", "Pictures", "Documents", "Videos"]:
        os.makedirs(os.path.join(profile, name), exist_ok=True)
    with open(os.path.join(profile, "Music", "song.mp3"), "wb") as song:
        song.write(b"\xff\xfb\x90\x00" * 8)
    return profile


def play(env, show, scratch, display):
    """The player started in a profile-like folder: it plays the data beside
    it, draws, and Escape ends it."""
    env = dict(env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=os.path.join(scratch, "sound.raw"))
    player = subprocess.Popen(
        ["wine", os.path.join(show, "tessaline.exe")],
        cwd=make_profile(scratch),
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


def start_player(env, show, folder, *arguments):
    """The player with arguments, started in folder without sound; its
    output (both streams) is readable as text once it has ended."""
    return subprocess.Popen(
        ["wine", os.path.join(show, "tessaline.exe"), *arguments],
        cwd=folder,
        env=dict(env, SDL_AUDIODRIVER="dummy"),
        stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT,
        text=True,
    )


def window_fields(display, window):
    """xwininfo's numbers for window: {"Width": 640, …}."""
    found = subprocess.run(["xwininfo", "-id", window], env=dict(os.environ, DISPLAY=display),
                           capture_output=True, text=True, timeout=30).stdout
    fields = {}
    for line in found.splitlines():
        name, _, value = line.strip().partition(":")
        if value.strip().lstrip("-").isdigit():
            fields[name] = int(value)
    return fields


def windowed(env, show, scratch, display):
    """--window: a window centred on the 1024 x 768 screen whose inside is
    the picture's 640 x 480, not the whole screen; resized to 1000 x 600 the
    picture is 800 x 600 between black bars; Escape ends it with status 0."""
    player = start_player(env, show, scratch, "--window")
    try:
        window = find_window(display, "Tessaline Demo", 120)
        if check(window != "", "the player's window did not appear with --window"):
            time.sleep(4)
            first = window_fields(display, window)
            place = tuple(first.get(k) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                                 "Width", "Height"))
            print(f"--window: {place[2]} x {place[3]} at {place[0]}, {place[1]}", flush=True)
            check(place == (192, 144, 640, 480),
                  f"--window opens 640 x 480 at 192, 144 (centred), not {place}")
            xdotool(display, "windowmove", window, "0", "0")
            xdotool(display, "windowsize", window, "1000", "600")
            time.sleep(3)
            resized = window_fields(display, window)
            check((resized.get("Width"), resized.get("Height")) == (1000, 600),
                  f"the window takes the size 1000 x 600: {resized}")
            inside = outside = 0
            for shot in range(3):
                rgb = screenshot(display, os.path.join(scratch, f"window{shot}.png"))
                for y in range(768):
                    row = rgb[3 * 1024 * y:3 * 1024 * (y + 1)]
                    for x in range(0, 1024, 2):
                        if max(row[3 * x:3 * x + 3]) > 40:
                            if 100 <= x < 900 and y < 600:
                                inside += 1
                            else:
                                outside += 1
                time.sleep(1)
            print(f"--window resized: {inside} lit pixels inside the 800 x 600 picture, "
                  f"{outside} outside", flush=True)
            check(inside > 500 and outside == 0,
                  f"resized to 1000 x 600 the picture fills 800 x 600 from x = 100: "
                  f"{inside} lit inside, {outside} outside")
            xdotool(display, "windowfocus", "--sync", window)
            xdotool(display, "key", "Escape")
        status = player.wait(timeout=60)
        check(status == 0, f"Escape ended the windowed player with status {status}: "
                           f"{player.stdout.read()}")
    finally:
        if player.poll() is None:
            player.kill()
            player.wait()


def player_to_error_box(env, show, folder, arguments, what):
    """Starts the player in folder with arguments, waits for its box titled
    Error, closes it with Enter; the player's status and output."""
    player = start_player(env, show, folder, *arguments)
    try:
        window = find_window(env["DISPLAY"], "^Error$", 120)
        if check(window != "", f"no error box appeared for {what}"):
            xdotool(env["DISPLAY"], "windowfocus", "--sync", window)
            xdotool(env["DISPLAY"], "key", "Return")
        status = player.wait(timeout=60)
        return status, player.stdout.read()
    finally:
        if player.poll() is None:
            player.kill()
            player.wait()


def missing_file(env, show, scratch):
    """A data folder without the soundtrack: the show's message in a box,
    the file and its folder told, then status 1."""
    partial = os.path.join(scratch, "partial data")
    shutil.copytree(show, partial, ignore=shutil.ignore_patterns("*.mp3", "*.exe"))
    status, output = player_to_error_box(env, show, partial, [], "the missing soundtrack")
    check(status == 1, f"the missing soundtrack ended the player with status {status}")
    check("Can't create stream" in output, f"the show's message is not printed: {output}")
    told = "music/velt2002.mp3 was not found in " + windows_path(partial)
    check(told in output, f"the missing file and its folder are not told: {output}")


def bad_option(env, show, scratch):
    """A bad option in a windowed program: a box with the reason, status 1."""
    status, output = player_to_error_box(env, show, scratch, ["--height", "5000"],
                                         "--height 5000")
    check(status == 1, f"--height 5000 ended the player with status {status}")
    check("--height" in output, f"--height 5000's reason is not printed: {output}")


def versions(env, show):
    """Each console tool's --version: status 0, its name and the project's
    version, and the libraries it runs with, as Windows' copies of them
    report themselves (the capture also its ffmpeg, none here)."""
    for program, libraries in (("tessaline-capture", ["SDL ", "SDL_mixer ", "MP3 decoder: ",
                                                      "libjpeg-turbo ", "libpng ", "zlib ",
                                                      "ffmpeg"]),
                               ("tessaline-bench", ["SDL ", "SDL_mixer ", "MP3 decoder: ",
                                                    "libjpeg-turbo "]),
                               ("tessaline-inspect", ["SDL ", "SDL_mixer ", "MP3 decoder: ",
                                                      "libjpeg-turbo ", "libpng ", "zlib "])):
        result = subprocess.run(
            ["wine", os.path.join(show, program + ".exe"), "--version"],
            cwd=show, env=env, capture_output=True, text=True, timeout=180)
        lines = result.stdout.replace("\r\n", "\n").splitlines()
        print(f"{program}.exe --version: " + " / ".join(lines), flush=True)
        check(result.returncode == 0,
              f"{program}.exe --version ended with {result.returncode}: {result.stderr[-2000:]}")
        check(bool(lines) and re.fullmatch(re.escape(program) + r" \(Tessaline\) \d+\.\d+\.\d+",
                                         lines[0]) is not None,
              f"{program}.exe --version does not name it and its version: {lines[:1]}")
        named = [line.strip() for line in lines[3:]]
        check(len(named) == len(libraries) and
              all(line.startswith(start) for line, start in zip(named, libraries)),
              f"{program}.exe --version names other libraries: {named}")


def inspect_with_wine(env, show, name):
    """tessaline-inspect.exe's report on the file name (relative to show),
    or None when it failed (the failure is counted)."""
    result = subprocess.run(
        ["wine", os.path.join(show, "tessaline-inspect.exe"), name],
        cwd=show,
        env=dict(env, SDL_AUDIODRIVER="dummy"),
        capture_output=True,
        text=True,
        timeout=180,
    )
    output = result.stdout + result.stderr
    if not check(result.returncode == 0,
                 f"tessaline-inspect.exe {name} ended with {result.returncode}: {output[-2000:]}"):
        return None
    return output


def first_sound(report):
    found = re.search(r"first sound: sample (\d+)", report or "")
    return int(found.group(1)) if found else None


def inspect_music(env, show, native_inspect):
    """The inspector's word on the zip's soundtrack through the Windows
    decoder: the info frame honoured, the first note where the generator
    wrote it (2,632 samples in, within 2 ms); and on MP3s as ffmpeg writes
    them, with and without an info frame and at a variable rate, the first
    sound where the native player's decoder puts it."""
    output = inspect_with_wine(env, show, "music\\velt2002.mp3")
    if output is not None:
        print("inspector on the soundtrack: " + " / ".join(output.strip().splitlines()[1:]),
              flush=True)
        check("decoder honours them: yes" in output,
              f"the Windows decoder does not honour the info frame: {output}")
        first = first_sound(output)
        check(first is not None and abs(first - 2632) <= 88,
              f"the soundtrack's first sound is not at sample 2632 (+-88): {output}")
    tones = os.path.join(show, "tones")
    os.mkdir(tones)
    for name in write_tone_mp3s(tones):
        native = native_first_sound(native_inspect, os.path.join(tones, name))
        windows = first_sound(inspect_with_wine(env, show, "tones\\" + name))
        print(f"first sound of ffmpeg's {name}: {windows} (natively {native})", flush=True)
        check(native is not None and windows is not None and abs(windows - native) <= 88,
              f"the Windows decoder puts {name}'s first sound at {windows} (natively {native})")
    shutil.rmtree(tones)


def double_click(env, show, display):
    """A tool given a console of its own, as a double click gives it (Wine's
    start makes one, in a window): it does its work (--help), then waits for
    Enter before the console closes; Enter ends it."""
    exe = os.path.join(show, "tessaline-inspect.exe")
    tool = subprocess.Popen(
        ["wine", "start", "/wait", windows_path(exe), "--help"],
        cwd=show,
        env=env,
        stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    try:
        window = find_window(display, "tessaline-inspect.exe$", 60)
        if check(window != "", "the tool's own console window did not appear"):
            # --help takes a moment: still running means it waits.
            time.sleep(5)
            check(tool.poll() is None, "the tool's console closed without waiting for Enter")
            xdotool(display, "windowfocus", "--sync", window)
            xdotool(display, "key", "Return")
        status = tool.wait(timeout=60)
        check(status == 0, f"the tool ended with status {status} after Enter")
    finally:
        if tool.poll() is None:
            tool.kill()
            tool.wait()


def set_dpi(env, dpi):
    subprocess.run(
        ["wine", "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
         "REG_DWORD", "/d", str(dpi), "/f"],
        env=env, check=True, capture_output=True, timeout=120)


def high_dpi(env, show, scratch, display):
    """With the screen at 144 DPI (150 %), the full-screen window still
    covers the screen's real pixels: 1024 x 768, not a smaller window that
    Windows would enlarge."""
    set_dpi(env, 144)
    player = start_player(env, show, scratch)
    try:
        window = find_window(display, "Tessaline Demo", 120)
        if check(window != "", "the player's window did not appear at 144 DPI"):
            time.sleep(4)
            geometry = xdotool(display, "getwindowgeometry", "--shell", window).stdout
            size = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
            print(f"player at 144 DPI: window {size.get('WIDTH')} x {size.get('HEIGHT')}",
                  flush=True)
            check((size.get("WIDTH"), size.get("HEIGHT")) == ("1024", "768"),
                  f"at 144 DPI the player's window is {size.get('WIDTH')} x {size.get('HEIGHT')}")
            # The picture reaches the bottom rows of the screen: a window of
            # two thirds of the screen would leave them black.
            rgb = screenshot(display, os.path.join(scratch, "dpi.png"))
            bottom = rgb[3 * 1024 * 700:]
            lit = sum(1 for i in range(0, len(bottom), 3) if max(bottom[i:i + 3]) > 32)
            print(f"player at 144 DPI: {lit} pixels lit in the bottom 68 rows", flush=True)
            check(lit > 0, "at 144 DPI the bottom of the screen stays black")
            xdotool(display, "windowfocus", "--sync", window)
            xdotool(display, "key", "Escape")
        status = player.wait(timeout=60)
        check(status == 0, f"the player at 144 DPI ended with {status}: {player.stdout.read()}")
    finally:
        if player.poll() is None:
            player.kill()
            player.wait()
        set_dpi(env, 96)


def main():
    zip_path, native_capture, native_data, child_program = sys.argv[1:5]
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
        # ffmpeg's stand-in, found beside the capture before the PATH.
        shutil.copy(child_program, os.path.join(show, "ffmpeg.exe"))
        record_video(env, show, scratch)
        interrupt_video(env, show, scratch, child_program)
        os.remove(os.path.join(show, "ffmpeg.exe"))
        play(env, show, scratch, display)
        windowed(env, show, scratch, display)
        missing_file(env, show, scratch)
        bad_option(env, show, scratch)
        versions(env, show)
        inspect_music(env, show,
                      os.path.join(os.path.dirname(native_capture), "tessaline-inspect"))
        double_click(env, show, display)
        high_dpi(env, show, scratch, display)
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
