"""The show's web build in real browsers: headless Chromium, and Firefox on
a private Xvfb display.

Usage: web_test.py SITE CAPTURE DATA [--engine chromium|firefox]...

SITE is the built site (build-web/site), CAPTURE the native capture tool and
DATA the native data folder. The site is served on a free local port. Every
test runs in each engine asked for (both without --engine), with that
engine's tolerances and its own harmless console messages. Tests:

- frames at show times in every scene, played on the page's virtual clock
  (?at=…), against the native capture at the same times, within tolerances;
  the same run plays on to the show's end (?at=…,end) and no console error,
  warning or exception may appear on the way;
- with one effect left out (?omit=…), the same frames fall outside the
  tolerances: they catch a wrong effect;
- loads that start at a later row of the scene table (?row=) draw its
  frames as the full run does;
- textures whose sides are not powers of two (the level's and the titles'
  logo, made by npot_level.py) draw in the page as the native capture draws
  them, and without those textures' pictures (?omit=npot) the logo's frame is
  caught;
- a data file missing from the site shows the program's message in the page;
- while the page loads, the status line counts the megabytes loaded of the
  site's whole (program and data);
- each browser's decoder puts the first sound of the soundtrack where the
  generator wrote it, and that of MP3s from ffmpeg's encoder (with and
  without an info frame, and at a variable rate) where the native player's decoder does, within
  2 ms, and the audio element plays a file from the decoded file's sample
  0 (recorded through an AudioWorklet); after a click the audio element
  holds the soundtrack's whole length and plays, and Escape ends the show
  and the sound;
- the start screen shows the photosensitivity warning, and its settings
  show and keep what the address holds (a bad ?audio-offset is refused
  with a message); with the presenter's keys Space pauses and resumes the
  music and the clock together, Page Down, Home and Right jump with the
  music following, and with the loop the show begins again at its end;
- the show's clock follows the music: it stands still while the music has
  not started and while it waits for data, and never runs ahead of it by a
  frame (the music is held back by the test's server);
- the viewer's own files: a folder of the show's files with one picture
  changed, chosen through the page, shows the change in a ?at= frame as the
  native capture of that folder shows it; a zip (a folder inside it holding
  the show's folders) that lacks a file shows the program's message; the
  page's zip reader and its choice of the data folder, on small cases.

A page load serves every check its address allows: the frames of every
scene and the console through the whole show come from one run of the
virtual clock; the loading line, the zip reader, the decoders' first sounds
and the audio from one load of the site; the chosen zip and the chosen
folder from one ?at= load. Only an effect left out, another picture height
or other data needs a load of its own, and it plays the show only up to the
earliest frame that shows what it checks, from the start of that frame's
row (?row=, as a presenter's jump starts a row: loads that start at the
object scene's and at the level's row are compared with the native full
run, so that such a load draws what a full run draws). The tests run on LANES
threads at once, each with at most one browser of each engine, which opens
one address after another; the native reference frames are captured on a
thread of their own meanwhile.
"""

import argparse
import base64
import collections
import concurrent.futures
import functools
import http.server
import io
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))

import browser  # noqa: E402
import firefox  # noqa: E402
import frames  # noqa: E402
import npot_level  # noqa: E402
import serve_site  # noqa: E402
from tone_mp3s import AT_ONCE, native_first_sound, write_tone_mp3s  # noqa: E402

# Show times (seconds) compared with the native build, and Chromium's
# tolerances for each: the largest mean absolute difference per channel
# (0…255) and the largest share of pixels that differ by more than 48 in some
# channel. Each scene's first frame here is early in it (the titles' logo is
# up from 3.25 s, the object scene starts at 23 s, the level at 71.9 s), so
# that the loads that play only to such a frame play little of the show.
# The measured differences and why they arise: README.md, "The show in a
# web browser".
FRAME_TOLERANCES = [
    # time, scene, mean, share
    (3.5, "titles", 0.5, 0.001),
    (15.0, "titles", 0.5, 0.001),
    (24.0, "object scene", 2.0, 0.002),
    (30.0, "object scene", 2.0, 0.002),
    (38.0, "object scene", 2.0, 0.002),
    (55.0, "swirl", 0.5, 0.001),
    (66.0, "swirl", 0.5, 0.001),
    (72.5, "flythrough", 0.5, 0.001),
    (85.0, "flythrough", 0.5, 0.001),
    (100.0, "flythrough", 0.5, 0.001),
    (110.0, "feedback cubes", 0.5, 0.002),
    (116.0, "feedback cubes", 0.5, 0.002),
    (121.5, "feedback cubes", 0.5, 0.002),
    (124.2, "switch-off", 0.5, 0.001),
]

# Firefox's tolerances, the same measures per scene (for every time of that
# scene in FRAME_TOLERANCES). Its picture has 24-bit depth where the native
# one has 16 bits (README.md says more).
FIREFOX_SCENE_TOLERANCES = {
    # scene: mean, share
    "titles": (0.5, 0.001),
    "object scene": (2.0, 0.002),
    "swirl": (1.0, 0.001),
    "flythrough": (0.5, 0.001),
    "feedback cubes": (1.0, 0.003),
    "switch-off": (0.5, 0.001),
}

# Effects left out and a frame that each must spoil beyond its tolerance
# (the earliest frame of FRAME_TOLERANCES in which the effect shows: the page
# leaves out one effect a load, so each plays the show up to its frame).
OMISSIONS = [
    ("lines", 3.5, "the logo's outline"),
    ("blend", 3.5, "blending: the veil over the logo"),
    ("unit1", 72.5, "the level's lightmaps (texture unit 1)"),
    ("alpha", 3.5, "the fragment's alpha under an RGB texture (replace)"),
    ("sphereflip", 24.0, "the sky spheres' texture the right way up"),
    ("texcoordarray", 24.0, "the object's reflection map (its vertex arrays' texture coordinates)"),
]

# Where the titles end and the object scene starts (seconds).
TITLES_END = 23.0

# The copy of the site with textures whose sides are not powers of two: the
# level's (npot_level.py) and the titles' logo, at NPOT_LOGO_SIDES. Its frames
# of the logo and of the level are compared with the native capture of the
# same data (within the tolerances at those times), and the logo's frame
# without the pictures of NPOT textures must be caught: the logo is the
# earliest such texture in view, so that load plays little of the show.
LEVEL = os.path.join("bsp", "qorldm1.bsp")
NPOT_LOGO = os.path.join("textures", "zembrit.tga")
NPOT_LOGO_SIDES = (480, 240)
NPOT_LOGO_SECONDS = 3.5
NPOT_SECONDS = 72.5

# Pages played at once, each in a browser of its own: one page keeps more
# than one of the two cores busy only part of the time (the page's program,
# then the browser's WebGL), so two at once use the cores better.
LANES = 2

# How long the page may take to play the whole show (software WebGL is slow).
SHOW_TIMEOUT = 30 * 60
# One frame at 60 frames a second: how far the show's clock may run ahead of
# the music's position.
FRAME = 1 / 60
Failures = []
# The engine whose tests the current thread runs (engines run side by side),
# named on each line it prints.
Running = threading.local()
PrintLock = threading.Lock()


def say(line):
    engine = getattr(Running, "engine", "")
    with PrintLock:
        print(f"{engine}: {line}" if engine else line, flush=True)


def check(condition, message):
    say(("ok      " if condition else "FAILED  ") + message)
    if not condition:
        Failures.append(f"{getattr(Running, 'engine', '')}: {message}")


# The site's server as scripts/web.sh runs it (with byte ranges), quiet.
QuietHandler = serve_site.QuietSiteHandler


class OpenToAllHandler(QuietHandler):
    """Files any page may fetch (another port is another origin)."""

    def end_headers(self):
        self.send_header("Access-Control-Allow-Origin", "*")
        super().end_headers()


def serve(folder):
    """Serves folder on a free port of 127.0.0.1; returns the server."""
    return serve_site.serve(folder)


def base_url(server):
    return f"http://127.0.0.1:{server.server_address[1]}/index.html"


def wait_for_title(page, prefix, timeout):
    """Waits for a title starting with prefix or for the page's error."""
    return page.wait_for(
        f"document.title.startsWith({prefix!r}) || document.title === 'Error' ? document.title : ''",
        timeout,
        poll=1.0,
    )


def frame_name(seconds):
    return "%.3f" % seconds


def web_frame(page, seconds):
    return base64.b64decode(page.evaluate(f"tessalineFrameBase64({frame_name(seconds)!r})"))


def native_frames(capture, data, times, folder, height=None):
    """The native capture's frames at times (seconds): {seconds: RGB bytes}."""
    size = ["--height", str(height)] if height else []
    subprocess.run(
        [capture, "--quiet", "--data", data, *size, "--png", folder,
         "--at", ",".join(map(str, times))],
        check=True,
    )
    return {t: frames.read_png_rgb(os.path.join(folder, frame_name(t) + ".png")) for t in times}


class NativeFrames:
    """The native capture's reference frames, made one capture after another
    (each keeps both cores busy by itself) on a thread of their own while the
    browsers play. Each request is a future of native_frames' answer; a
    capture that fails raises from its result."""

    def __init__(self, capture, work):
        self.capture = capture
        self.work = work
        self.pool = concurrent.futures.ThreadPoolExecutor(max_workers=1)

    def frames(self, data, times, name, height=None):
        folder = os.path.join(self.work, name)
        return self.pool.submit(native_frames, self.capture, data, times, folder, height)

    def close(self):
        self.pool.shutdown(cancel_futures=True)


class ShowFrames:
    """The native frames of the show's data at the times of FRAME_TOLERANCES:
    the titles' first one in a short capture of its own, as the light tests
    that come first need it, then all of them."""

    def __init__(self, capturing, data):
        times = sorted({t for t, *_ in FRAME_TOLERANCES})
        self.first = capturing.frames(data, times[:1], "native-first")
        self.all = capturing.frames(data, times, "native")

    def at(self, seconds):
        """The frame at seconds (RGB bytes), once it is captured."""
        first = self.first.result()
        return first[seconds] if seconds in first else self.all.result()[seconds]


# Chromium's note that a synchronous pixel read waited for the GPU: the
# feedback cubes read the picture back every frame by design.
BENIGN = ("GPU stall due to ReadPixels",)

# A browser the tests run in: how to open one page of it (a driver with
# navigate, evaluate, wait_for, click, press_escape, messages, close), its
# FRAME_TOLERANCES rows, and console messages of its own that are harmless.
Engine = collections.namedtuple("Engine", "name open tolerances benign")

ENGINES = {
    "chromium": Engine("chromium", browser.Browser, FRAME_TOLERANCES, BENIGN),
    "firefox": Engine(
        "firefox",
        firefox.Firefox,
        [(t, scene, *FIREFOX_SCENE_TOLERANCES[scene]) for t, scene, *_ in FRAME_TOLERANCES],
        (),
    ),
}


def bad_messages(page, engine, since, until=None):
    """The page's errors and warnings from message number since on (up to
    until)."""
    return [
        m
        for m in page.messages[since:until]
        if m[1] in ("error", "warning") and not any(b in m[2] for b in engine.benign)
    ]


def compare(picture, expected, limits):
    """(within, words): whether picture lies within limits (mean, share) of
    expected, and the measures in words."""
    mean, share = frames.difference(picture, expected)
    return (
        mean <= limits[0] and share <= limits[1],
        f"mean difference {mean:.2f} (at most {limits[0]}), far pixels {100 * share:.2f} % "
        f"(at most {100 * limits[1]:.1f} %)",
    )


def limits_at(engine, seconds):
    """The engine's (mean, share) limits for its frame at seconds."""
    return next((m, s) for t, _, m, s in engine.tolerances if t == seconds)


def play_to(page, url, seconds, what):
    """Opens url (a ?at= address whose last time is seconds) and waits until
    the page has played there; False, with a failed check, if it has not."""
    page.navigate(url)
    title = wait_for_title(page, "frame", SHOW_TIMEOUT)
    if title != "frame " + frame_name(seconds):
        check(False, f"{what}: the page reached {seconds} s (title {title!r})")
        return False
    return True


def test_frames(engine, page, server, natives, work):
    """One run of the virtual clock through the whole show: every frame of
    FRAME_TOLERANCES against the native one (natives: ShowFrames), and the
    console on the way."""
    times = [t for t, *_ in engine.tolerances]
    since = len(page.messages)
    page.navigate(base_url(server) + "?at=" + ",".join(map(str, times)) + ",end")
    started = time.monotonic()
    title = wait_for_title(page, "frame", SHOW_TIMEOUT)
    seconds = time.monotonic() - started
    ended = page.evaluate("'end' in tessalineFrames")
    end = float(title[len("frame ") :]) if title and title.startswith("frame ") else 0.0
    check(
        bool(ended) and end > max(times),
        f"the page plays the whole show to its end on the virtual clock in {seconds:.0f} s "
        f"(title {title!r})",
    )
    for seconds_at, scene, mean_limit, share_limit in engine.tolerances:
        picture = web_frame(page, seconds_at)
        if len(picture) != frames.WIDTH * frames.HEIGHT * 3:
            check(False, f"frame at {seconds_at} s ({scene}) is in the page")
            continue
        frames.write_ppm(os.path.join(work, f"web-{frame_name(seconds_at)}.ppm"), picture)
        within, words = compare(picture, natives.at(seconds_at), (mean_limit, share_limit))
        check(within, f"{scene} at {seconds_at} s: {words}")
    messages = bad_messages(page, engine, since)
    check(not messages, f"no console error or warning through the whole show: {messages[:5]}")


HEIGHT_SECONDS = 3.5


def test_height(engine, page, server, expected):
    """?height=960 draws the show at 1280 x 960, as the native capture's
    --height 960 does (expected: a future of that frame), within the engine's
    tolerance at that moment; ?hd draws at the canvas's lines; a bad height
    is refused with a message."""
    seconds = HEIGHT_SECONDS
    _, scene, mean_limit, share_limit = next(t for t in engine.tolerances if t[0] == seconds)
    name = frame_name(seconds)
    page.navigate(base_url(server) + f"?at={seconds}&height=960")
    title = wait_for_title(page, "frame", SHOW_TIMEOUT)
    size = page.evaluate(
        f"tessalineFrames[{name!r}] ? tessalineFrames[{name!r}].width + ' x ' + "
        f"tessalineFrames[{name!r}].height : 'none'"
    )
    check(size == "1280 x 960", f"?height=960 hands over 1280 x 960 frames: {size} ({title!r})")
    picture = web_frame(page, seconds) if size == "1280 x 960" else b""
    expected = expected.result()[seconds]
    if len(picture) == len(expected):
        within, words = compare(picture, expected, (mean_limit, share_limit))
        check(within, f"{scene} at {seconds} s, 960 lines: {words}")
    # ?hd: the height of the 4:3 area the picture fills on the canvas, in
    # device pixels (the canvas fills the window's page area).
    page.navigate(base_url(server) + "?at=0.5&hd")
    title = wait_for_title(page, "frame", 600)
    found = page.evaluate(
        "(() => { const c = document.getElementById('canvas'); const f = "
        "tessalineFrames['0.500']; return [c.width, c.height, f ? f.width : 0, "
        "f ? f.height : 0].join(' '); })()"
    )
    canvas_width, canvas_height, width, height = (int(v) for v in found.split())
    lines = max(480, min(4320, min(canvas_height, canvas_width * 3 // 4)))
    check(
        (width, height) == (2 * ((4 * lines + 3) // 6), lines),
        f"?hd draws at the {lines} lines of the canvas's {canvas_width} x {canvas_height} "
        f"device pixels: {width} x {height} ({title!r})",
    )
    page.navigate(base_url(server) + "?at=1&height=479")
    title = wait_for_title(page, "frame", 120)
    error = page.evaluate("document.getElementById('error').textContent")
    check(
        title == "Error" and "?height takes lines, 480 to 4320" in error,
        f"?height=479 is refused with a message: {error!r}",
    )


# The rows of the scene table and where each starts in a full run: the
# durations of the rows before it (seconds). A jump puts the music there.
ROW_STARTS = [0.0, 23.0, 47.75, 71.75]


def row_query(seconds):
    """The address part that starts the virtual clock at the row that shows
    seconds, as the presenter's jump starts it ("" for the first row): a load
    for one frame then plays only that row up to it."""
    row = max(r for r, start in enumerate(ROW_STARTS) if start < seconds)
    return f"&row={row}" if row > 0 else ""


def test_row_starts(engine, page, server, natives):
    """Loads that start at a later row (?row=, as a presenter's jump starts
    it) draw that row's frames as a full run does: the object scene's here,
    the level's in the NPOT test; the loads that leave an effect out of a
    later row rely on it."""
    times = [24.0, 30.0]
    query = "?at=" + ",".join(map(str, times)) + row_query(times[0])
    if not play_to(page, base_url(server) + query, times[-1], query):
        return
    for seconds in times:
        within, words = compare(web_frame(page, seconds), natives.at(seconds), limits_at(engine, seconds))
        check(within, f"object scene at {seconds} s from a load that starts at its row: {words}")


def test_omission(engine, page, server, natives, omit, seconds, effect):
    """The effect left out (the page leaves out one a load) spoils its frame
    beyond the tolerance there; the load starts at the frame's row."""
    query = f"?at={seconds}&omit={omit}" + row_query(seconds)
    if not play_to(page, base_url(server) + query, seconds, f"?omit={omit}"):
        return
    mean, share = frames.difference(web_frame(page, seconds), natives.at(seconds))
    limits = limits_at(engine, seconds)
    check(
        mean > limits[0] or share > limits[1],
        f"without {effect} (?omit={omit}) the frame at {seconds} s is caught: "
        f"mean {mean:.2f}, far pixels {100 * share:.2f} %",
    )


def make_npot_copies(site, data, work):
    """Copies of the data and of the site whose level's textures and whose
    logo have sides that are not powers of two; returns their folders."""
    npot_data = os.path.join(work, "data-npot")
    shutil.copytree(data, npot_data)
    for name in (LEVEL, NPOT_LOGO):
        os.remove(os.path.join(npot_data, name))
    npot_level.write_npot_level(os.path.join(data, LEVEL), os.path.join(npot_data, LEVEL))
    npot_level.write_npot_tga(
        os.path.join(data, NPOT_LOGO), os.path.join(npot_data, NPOT_LOGO), *NPOT_LOGO_SIDES
    )
    copy = os.path.join(work, "site-npot")
    shutil.copytree(site, copy, symlinks=True)
    for name in (LEVEL, NPOT_LOGO):
        os.remove(os.path.join(copy, name))
        shutil.copyfile(os.path.join(npot_data, name), os.path.join(copy, name))
    # The listing gives the changed files' sizes (the page counts them).
    listing_path = os.path.join(copy, "files.txt")
    with open(listing_path) as listing:
        lines = listing.read().splitlines()
    os.remove(listing_path)
    with open(listing_path, "w") as listing:
        for line in lines:
            path = line.split(" ", 1)[1]
            size = os.path.getsize(os.path.join(copy, path))
            listing.write(f"{size} {path}\n")
    return npot_data, copy


def test_npot_textures(engine, page, server, native, natives, work):
    """The site whose textures have NPOT sides (served by server): the
    logo's and the level's frames (the level's from a load that starts at its
    row), each against the native capture of the same data (native, a
    future); and one load to the logo's frame without the pictures of NPOT
    textures, which must be caught."""
    pictures = {}
    # The level's frame comes from a load that starts at the level's row.
    for seconds in (NPOT_LOGO_SECONDS, NPOT_SECONDS):
        query = f"?at={seconds}" + row_query(seconds)
        if play_to(page, base_url(server) + query, seconds, f"NPOT textures {query}"):
            pictures[seconds] = web_frame(page, seconds)
            name = f"web-npot-{frame_name(seconds)}.ppm"
            frames.write_ppm(os.path.join(work, name), pictures[seconds])
    query = f"?at={NPOT_LOGO_SECONDS}&omit=npot"
    if play_to(page, base_url(server) + query, NPOT_LOGO_SECONDS, f"NPOT textures {query}"):
        pictures["npot"] = web_frame(page, NPOT_LOGO_SECONDS)
        frames.write_ppm(os.path.join(work, "web-npot-omitted.ppm"), pictures["npot"])
    native = native.result()
    # The fixture moves the native frame of the level beyond the closest
    # engine's limits.
    mean_limit, share_limit = next((m, s) for t, _, m, s in FRAME_TOLERANCES if t == NPOT_SECONDS)
    mean, share = frames.difference(native[NPOT_SECONDS], natives.at(NPOT_SECONDS))
    check(
        mean > mean_limit or share > share_limit,
        f"the level's NPOT textures are in view at {NPOT_SECONDS} s: the native frame moves "
        f"from the show's by mean {mean:.2f}, far pixels {100 * share:.2f} %",
    )
    for seconds, what in ((NPOT_LOGO_SECONDS, "the logo"), (NPOT_SECONDS, "the level")):
        if seconds in pictures:
            within, words = compare(pictures[seconds], native[seconds], limits_at(engine, seconds))
            check(within, f"{what} with NPOT textures at {seconds} s: {words}")
    if "npot" in pictures:
        limits = limits_at(engine, NPOT_LOGO_SECONDS)
        mean, share = frames.difference(pictures["npot"], native[NPOT_LOGO_SECONDS])
        check(
            mean > limits[0] or share > limits[1],
            f"without the NPOT textures' pictures (?omit=npot) the logo's frame at "
            f"{NPOT_LOGO_SECONDS} s is caught: mean {mean:.2f}, far pixels {100 * share:.2f} %",
        )


def test_missing_file(engine, page, site, work):
    """A copy of the site without one texture shows the reader's message."""
    copy = os.path.join(work, "site-without-001H")
    shutil.copytree(site, copy, symlinks=True)
    os.remove(os.path.join(copy, "textures", "001H.tga"))
    server = serve(copy)
    try:
        page.navigate(base_url(server))
        shown = page.wait_for(
            "document.getElementById('error').classList.contains('hidden') ? ''"
            " : document.getElementById('error').textContent",
            120,
        )
        check(
            shown == "Error opening textures/001H.tga",
            f"a missing data file shows its message in the page: {shown!r}",
        )
    finally:
        server.shutdown()


# Kept in the page by a script that runs before the page's own: every text
# the status line shows, in order.
STATUS_LINES = (
    "window.statusLines = [];"
    "new MutationObserver(() => {"
    "  const line = document.getElementById('status');"
    "  if (line) { statusLines.push(line.textContent); }"
    "}).observe(document, {subtree: true, childList: true, characterData: true});"
)


def check_loading_lines(lines, ready, site):
    """The status line counted the megabytes loaded of the program and the
    data (lines: what it showed up to 'click to start', which ready is)."""
    total = os.path.getsize(os.path.join(site, "tessaline.wasm"))
    with open(os.path.join(site, "files.txt")) as listing:
        for line in listing.read().splitlines():
            size, path = line.split(" ", 1)
            if not path.endswith(".mp3"):
                total += int(size)
    whole = "%.1f" % (total / 1e6)
    counts = [line.split() for line in lines if line.startswith("Loading ")]
    shapes = all(
        len(c) == 5 and c[2] == "of" and c[4] == "MB" and c[3] == whole for c in counts
    )
    loaded = [float(c[1]) for c in counts if len(c) == 5]
    check(
        bool(ready) and len(counts) >= 2 and shapes,
        f"the status line shows 'Loading X of {whole} MB' while the page loads: "
        f"{counts[:1]} … {counts[-1:]}",
    )
    check(
        loaded == sorted(loaded) and loaded[-1:] == [float(whole)],
        f"the megabytes loaded only grow, up to the whole: {loaded[:3]} … {loaded[-3:]}",
    )


class HeldMusic:
    """A site server whose music answers only when released: nothing until
    start is set, then its first `first` bytes, the rest once rest is set."""

    def __init__(self, folder, first):
        self.start = threading.Event()
        self.rest = threading.Event()
        gate = self

        class Handler(QuietHandler):
            def do_GET(self):
                if not self.path.endswith(".mp3"):
                    super().do_GET()
                    return
                with open(os.path.join(folder, self.path.lstrip("/")), "rb") as music:
                    data = music.read()
                self.send_response(200)
                self.send_header("Content-Type", "audio/mpeg")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                try:
                    gate.start.wait()
                    self.wfile.write(data[:first])
                    self.wfile.flush()
                    gate.rest.wait()
                    self.wfile.write(data[first:])
                except OSError:
                    pass  # the page has gone

        self.server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Handler, directory=folder)
        )
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.start.set()
        self.rest.set()
        self.server.shutdown()


CLOCK = (
    "(() => { const a = document.getElementById('music');"
    " const last = tessalineSync.last || {show: 0};"
    " return {show: last.show, music: a ? a.currentTime : 0, ready: a ? a.readyState : 0,"
    " lead: tessalineSync.largestLead}; })()"
)


def test_music_clock(page, site):
    """The show's clock waits for music that starts late or stalls."""
    # About four seconds of the soundtrack (256 kbit/s) before it stalls.
    held = HeldMusic(site, 140000)
    try:
        page.navigate(base_url(held.server))
        page.wait_for("document.getElementById('status').textContent === 'click to start'", 120)
        page.click(640, 480)
        page.wait_for("!!document.getElementById('music')", 30)
        time.sleep(1.5)
        before = page.evaluate(CLOCK)
        check(
            before["show"] == 0 and before["music"] == 0,
            f"while the music has not started the show's clock stands at 0: {before}",
        )
        held.start.set()
        page.wait_for(f"{CLOCK}.music > 1.5", 60)
        samples = []
        for _ in range(3):
            samples.append(page.evaluate(CLOCK))
            time.sleep(0.3)
        check(
            all(0 < s["show"] <= s["music"] + FRAME and s["music"] - s["show"] < 1.0 for s in samples),
            f"while the music plays the clock follows it, never a frame ahead: "
            f"{[(round(s['show'], 3), round(s['music'], 3)) for s in samples]}",
        )
        # The music runs out of data: its position stops for good.
        stalled = page.wait_for(
            f"(() => {{ const c = {CLOCK}; return c.music > 3 && c.ready < 3 ? c : null; }})()", 60
        )
        time.sleep(1.0)
        later = page.evaluate(CLOCK)
        check(
            stalled is not None
            and later["music"] == stalled["music"]
            and later["show"] <= later["music"] + FRAME
            and later["show"] >= later["music"] - 0.5,
            f"while the music waits for data the clock waits with it: {stalled} then {later}",
        )
        held.rest.set()
        resumed = page.wait_for(
            f"(() => {{ const c = {CLOCK}; return c.show > {later['music']} + 0.5 ? c : null; }})()", 60
        )
        check(
            resumed is not None and resumed["show"] <= resumed["music"] + FRAME,
            f"with the data there the clock goes on with the music: {resumed}",
        )
        check(
            resumed is not None and resumed["lead"] <= FRAME,
            f"the clock was never a frame ahead of the music at any pass: "
            f"{resumed and resumed['lead'] * 1000:.2f} ms at most",
        )
        page.press_escape()
    finally:
        held.close()


def write_plain_tga(path, width, height, rgb):
    """An uncompressed 24-bit TGA of one colour."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 24, 0)
    with open(path, "wb") as out:
        out.write(header + bytes((rgb[2], rgb[1], rgb[0])) * (width * height))


def data_files(folder):
    """Paths of every file under folder, relative to it, sorted."""
    return sorted(
        os.path.relpath(os.path.join(parent, name), folder)
        for parent, _, names in os.walk(folder)
        for name in names
    )


OWN_SECONDS = 3.5


def make_own_files(data, work):
    """The viewer's own files: a copy of the data folder with the logo painted
    over (work/own/mydata), and a zip of the data, one folder inside it,
    without textures/001H.tga; returns their paths."""
    own = os.path.join(work, "own", "mydata")
    shutil.copytree(data, own)
    logo = os.path.join(own, "textures", "zembrit.tga")
    with open(logo, "rb") as tga:
        width, height = struct.unpack("<HH", tga.read(18)[12:16])
    write_plain_tga(logo, width, height, (40, 200, 90))
    path = os.path.join(work, "tessaline-set.zip")
    with zipfile.ZipFile(path, "w") as archive:
        for name in data_files(data):
            if name == os.path.join("textures", "001H.tga"):
                continue
            # Pictures stored, the rest deflated: both kinds of entry.
            kind = zipfile.ZIP_STORED if name.endswith(".tga") else zipfile.ZIP_DEFLATED
            archive.write(os.path.join(data, name), "tessaline-data/" + name, compress_type=kind)
    return own, path


def test_own_files(page, server, own, zip_path, expected, natives, work):
    """Files the viewer chooses in one ?at= load (each choice starts a fresh
    copy of the program): a zip that lacks a texture shows the reader's
    message; then a folder with the logo painted over plays the chosen
    picture, as the native capture of that folder (expected, a future)
    draws it."""
    seconds = OWN_SECONDS
    loaded = len(page.messages)
    page.navigate(base_url(server) + f"?at={seconds}")
    chose_zip = len(page.messages)
    page.set_input_files("#zip-input", [zip_path])
    shown = page.wait_for(
        "window.tessalineData && !document.getElementById('error').classList.contains('hidden')"
        " ? [tessalineData, document.getElementById('error').textContent] : null",
        120,
    )
    check(
        shown == ["tessaline-set.zip/tessaline-data", "Error opening textures/001H.tga"],
        f"a chosen zip lacking a file shows the program's message: {shown}",
    )
    # The copy on the zip reports the missing file on the console as well;
    # the messages before it and after the folder is chosen are looked at.
    since = len(page.messages)
    page.set_input_files("#folder-input", [own])
    title = page.wait_for(
        "window.tessalineData === 'mydata' && (document.title.startsWith('frame')"
        " || document.title === 'Error') ? document.title : ''",
        SHOW_TIMEOUT,
        poll=1.0,
    )
    chosen = page.evaluate("document.getElementById('chosen').textContent")
    check(
        title == "frame " + frame_name(seconds),
        f"a chosen folder plays to the asked time (title {title!r}, {chosen!r})",
    )
    picture = web_frame(page, seconds)
    expected = expected.result()[seconds]
    if len(picture) != len(expected):
        check(False, "the frame of the chosen folder is in the page")
        return
    frames.write_ppm(os.path.join(work, "web-own.ppm"), picture)
    limits = limits_at(ENGINES["chromium"], seconds)
    mean, share = frames.difference(picture, expected)
    check(
        mean <= limits[0] and share <= limits[1],
        f"the chosen folder's frame at {seconds} s matches the native capture of that folder: "
        f"mean {mean:.2f}, far pixels {100 * share:.2f} %",
    )
    mean, share = frames.difference(picture, natives.at(seconds))
    check(
        mean > limits[0] or share > limits[1],
        f"… and shows the changed logo, not the site's: against the site's frame mean "
        f"{mean:.2f}, far pixels {100 * share:.2f} %",
    )
    chromium = ENGINES["chromium"]
    messages = bad_messages(page, chromium, loaded, chose_zip) + bad_messages(page, chromium, since)
    check(not messages, f"no console error or warning with the chosen folder: {messages[:5]}")


def zip_of(entries):
    """A zip's bytes holding (name, bytes, compression) entries, and its infos."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for name, content, kind in entries:
            archive.writestr(name, content, compress_type=kind)
        infos = {info.filename: info for info in archive.infolist()}
    return bytearray(buffer.getvalue()), infos


def entry_data_offset(raw, info):
    name_length, extra_length = struct.unpack("<HH", raw[info.header_offset + 26 : info.header_offset + 30])
    return info.header_offset + 30 + name_length + extra_length


def central_header(raw, name):
    """Where the central directory's header of the entry name starts."""
    signature = b"PK\x01\x02"
    at = raw.index(signature)
    while raw[at + 46 : at + 46 + len(name)] != name.encode():
        at = raw.index(signature, at + 4)
    return at


def zip_cases():
    """(case, zip bytes, expected files {name: bytes} or an error's words)."""
    picture = bytes(range(256)) * 8
    text = b"the swirl turns over the level\n" * 200
    good = [
        ("set/", b"", zipfile.ZIP_STORED),
        ("set/textures/a.tga", picture, zipfile.ZIP_STORED),
        ("set/music/b.mp3", text, zipfile.ZIP_DEFLATED),
    ]
    raw, infos = zip_of(good)
    cases = [
        (
            "stored and deflated entries; folder entries left out",
            bytes(raw),
            {"set/textures/a.tga": picture, "set/music/b.mp3": text},
        )
    ]
    # A name that would leave the data folder refuses the zip (the zip
    # reader's own tests hold the other names it refuses).
    for name, words in (("../outside.txt", 'the name "../outside.txt" in the zip file has a ".." part'),
                        ("/rooted.txt", 'starts with "/"')):
        leaving, _ = zip_of(good + [(name, b"no", zipfile.ZIP_STORED)])
        cases.append((f"a name leaving the folder ({name})", bytes(leaving), words))
    stored = bytearray(raw)
    stored[entry_data_offset(raw, infos["set/textures/a.tga"]) + 100] ^= 0xFF
    cases.append(("a stored entry with a wrong byte", bytes(stored), "set/textures/a.tga is damaged"))
    deflated = bytearray(raw)
    info = infos["set/music/b.mp3"]
    start = entry_data_offset(raw, info)
    for at in range(start + 2, start + info.compress_size - 2):
        deflated[at] ^= 0x55
    cases.append(("a deflated entry whose stream is broken", bytes(deflated), "set/music/b.mp3 is damaged"))
    cases.append(("a zip cut short", bytes(raw[: len(raw) // 2]), "not a zip file"))
    cases.append(("not a zip at all", b"GIF89a" + bytes(100), "not a zip file"))
    for case, offset, value, words in (
        ("an encrypted entry", 8, 1, "set/textures/a.tga is encrypted"),
        ("another compression method", 10, 12, "compression method 12"),
    ):
        changed = bytearray(raw)
        central = central_header(raw, "set/textures/a.tga")
        struct.pack_into("<H", changed, central + offset, value)
        cases.append((case, bytes(changed), words))
    return cases


READ_ZIP = """(async (text) => {
    const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    try {
        const files = {};
        for (const entry of TessalineZip.list(bytes)) {
            const data = await TessalineZip.read(bytes, entry);
            let binary = "";
            for (const b of data) { binary += String.fromCharCode(b); }
            files[entry.name] = btoa(binary);
        }
        return {files: files};
    } catch (error) {
        return {error: error.message};
    }
})"""

# Paths in a chosen folder (relative to it) and the data folder the page
# plays: "" for the chosen folder, "NAME/" for one inside it, or words of
# the message when there is none to play.
DATA_ROOTS = [
    (["textures/a.tga", "readme.txt"], ""),
    (["music/velt2002.mp3"], ""),
    (["set/textures/a.tga", "set/bsp/b.bsp", "notes/x.txt", "textures"], "set/"),
    (["a/b/textures/x.tga"], "holds none of the show's folders"),
    (["Textures/x.tga", "texturesx/y.tga"], "holds none of the show's folders"),
    (["one/textures/x.tga", "two/skybox/y.tga"], "holds the show's folders (one, two): choose one of them"),
]


def check_zip_reader_and_data_root(page):
    """The page's zip reader and its choice of the data folder, called on
    small cases in a loaded page (they start no copy of the program)."""
    # A function is no value the driver hands back: ask whether both are there.
    page.wait_for("!!(window.TessalineZip && window.tessalineDataRoot)", 60)
    for case, raw, expected in zip_cases():
        result = page.evaluate(f"{READ_ZIP}({json.dumps(base64.b64encode(raw).decode())})")
        if isinstance(expected, dict):
            got = {k: base64.b64decode(v) for k, v in result.get("files", {}).items()}
            check(got == expected, f"zip reader, {case}: {sorted(got)} {result.get('error', '')}")
        else:
            check(expected in result.get("error", ""), f"zip reader, {case}: {result}")
    for paths, expected in DATA_ROOTS:
        result = page.evaluate(
            f"(() => {{ try {{ return tessalineDataRoot({json.dumps(paths)}); }}"
            f" catch (error) {{ return 'error: ' + error.message; }} }})()"
        )
        good = result == expected if not expected or expected.endswith("/") else expected in result
        check(good, f"data folder among {paths}: {result!r}")


def mp3_seconds(path):
    result = subprocess.run(
        ["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path],
        check=True,
        capture_output=True,
        text=True,
    )
    return float(result.stdout.strip())


def test_page_start(engine, page, site, data, natives):
    """One load of the site, before and after the click. In Chromium the
    status line counts the megabytes loaded, and the page's zip reader and
    its choice of the data folder are tried on small cases before the click.
    After the click the audio element holds the soundtrack's whole length
    and plays, and Escape ends the show and the sound. The site is served
    on a server of its own, so that nothing comes from the browser's cache."""
    length = mp3_seconds(os.path.join(data, "music", "velt2002.mp3"))
    server = serve(site)
    try:
        since = len(page.messages)
        watcher = page.run_on_every_document(STATUS_LINES) if engine.name == "chromium" else None
        page.navigate(base_url(server))
        ready = page.wait_for(
            "document.getElementById('status').textContent === 'click to start'", 120
        )
        check(bool(ready), "the page shows 'click to start' and waits for a click")
        if watcher is not None:
            page.stop_running_on_every_document(watcher)
            check_loading_lines(page.evaluate("statusLines") or [], ready, site)
            check_zip_reader_and_data_root(page)
        check_first_sounds(page, natives)
        page.click(640, 480)
        duration = page.wait_for(
            "(() => { const a = document.getElementById('music');"
            " return a && a.readyState >= 1 ? a.duration : 0; })()",
            60,
        )
        check(
            duration is not None and abs(duration - length) < 0.1,
            f"the audio element holds the soundtrack's full length: {duration} s "
            f"(the file: {length:.3f} s)",
        )
        playing = page.wait_for(
            "(() => { const a = document.getElementById('music');"
            " return a && !a.paused && a.currentTime > 0.2; })()",
            30,
        )
        check(bool(playing), "the music plays after the click")
        page.press_escape()
        stopped = page.wait_for("document.getElementById('music').paused", 30)
        check(bool(stopped), "Escape ends the show and its sound")
        # The click allows the page sound from here on.
        url = f"http://127.0.0.1:{natives.tone_server.server_address[1]}/{AT_ONCE}"
        played = page.evaluate(ELEMENT_START_IN_PAGE % json.dumps(url), timeout=120)
        check(
            played is not None and played["first"] == 0 and played["error"] < 1.0,
            f"the audio element plays a file from its decoded sample 0, as decodeAudioData "
            f"decodes it: {played}",
        )
        messages = bad_messages(page, engine, since)
        check(
            not messages,
            f"no console error or warning while loading and playing: {messages[:5]}",
        )
    finally:
        server.shutdown()


# The show's sound in the page: the audio element's position and pause, the
# clock the program last read and the document's address.
SOUND_STATE = (
    "(() => { const a = document.getElementById('music'); const s = tessalineSync.last;"
    " return {music: a ? a.currentTime : -1, paused: a ? a.paused : null,"
    " show: s ? s.show : -1, title: document.title}; })()"
)


def test_presenter(engine, page, server):
    """The start screen's settings (the audio offset, the presenter's keys,
    the loop) show what the address holds and write what is changed back
    into it. With them the presenter's keys pause and resume the music and
    the clock together and jump, the music following; at its end the show
    begins again."""
    page.navigate(base_url(server) + "?audio-offset=1001")
    wait_for_title(page, "Error", 120)
    error = page.evaluate("document.getElementById('error').textContent")
    check(
        "?audio-offset takes milliseconds, -1000 to 1000: 1001" in error,
        f"?audio-offset=1001 is refused with a message: {error!r}",
    )
    offset = 0.2
    page.navigate(base_url(server) + "?presenter&loop&audio-offset=200")
    page.wait_for("document.getElementById('status').textContent === 'click to start'", 120)
    shown = page.evaluate(
        "[document.getElementById('audio-offset').value, document.getElementById('presenter')"
        ".checked, document.getElementById('loop').checked].join(' ')"
    )
    check(shown == "200 true true", f"the settings show the address's values: {shown!r}")
    notice = page.evaluate("document.getElementById('notice').textContent")
    check(
        "Photosensitivity warning" in notice and "at most one flash in any second" in notice,
        f"the start screen warns of flashing light: {notice[:60]!r}…",
    )
    kept = page.evaluate(
        "(() => { const i = document.getElementById('audio-offset'); i.value = '-150';"
        " i.dispatchEvent(new Event('change')); const l = document.getElementById('loop');"
        " l.checked = false; l.dispatchEvent(new Event('change')); const changed = location.search;"
        " i.value = '200'; i.dispatchEvent(new Event('change')); l.checked = true;"
        " l.dispatchEvent(new Event('change')); return changed; })()"
    )
    check(
        kept == "?presenter&audio-offset=-150",
        f"a changed setting is kept in the address: {kept!r}",
    )
    since = len(page.messages)
    page.click(640, 480)
    page.wait_for(f"{SOUND_STATE}.music > 1.0", 60)
    page.press_key(" ")
    time.sleep(0.5)
    paused = page.evaluate(SOUND_STATE)
    time.sleep(1.0)
    still = page.evaluate(SOUND_STATE)
    check(
        paused["paused"] and still["music"] == paused["music"] and still["show"] == paused["show"],
        f"Space pauses the music and the clock together: {paused} then {still}",
    )
    page.press_key(" ")
    resumed = page.wait_for(
        f"(() => {{ const s = {SOUND_STATE}; return !s.paused && s.show > {still['show']} + 0.3"
        " ? s : null; })()",
        30,
    )
    check(
        resumed is not None and resumed["music"] - still["music"] < 2.0,
        f"Space again resumes them from where they stood: {resumed}",
    )
    page.press_key("PageDown")
    jumped = page.wait_for(
        f"(() => {{ const s = {SOUND_STATE}; return s.music >= {ROW_STARTS[1] - offset - 0.05}"
        f" && s.show >= {ROW_STARTS[1] - offset - 0.05} ? s : null; }})()",
        30,
    )
    check(
        jumped is not None and jumped["music"] < ROW_STARTS[1] + 2 and not jumped["paused"],
        f"Page Down goes to the object scene's start, the music {offset} s before it: {jumped}",
    )
    page.press_key("Home")
    home = page.wait_for(f"(() => {{ const s = {SOUND_STATE}; return s.music < 3 ? s : null; }})()", 30)
    check(home is not None and not home["paused"], f"Home goes back to the start: {home}")
    # Right three times: the object scene, the swirl, the level; the show
    # then ends by itself and begins again with the titles.
    for _ in range(3):
        page.press_key("ArrowRight")
        time.sleep(0.5)
    at_level = page.wait_for(
        f"(() => {{ const s = {SOUND_STATE}; return s.music > {ROW_STARTS[3] - 1} ? s : null; }})()", 30
    )
    check(at_level is not None, f"Right three times reaches the level: {at_level}")
    again = page.wait_for(
        f"(() => {{ const s = {SOUND_STATE}; return s.music < 10 && s.show < 10 ? s : null; }})()", 120
    )
    check(
        again is not None and not again["paused"] and again["title"] != "Error",
        f"with the loop the show begins again at its end, music and all: {again}",
    )
    page.press_escape()
    stopped = page.wait_for("document.getElementById('music').paused", 30)
    check(bool(stopped), "Escape ends the looping show")
    messages = bad_messages(page, engine, since)
    check(not messages, f"no console error or warning with the presenter's keys: {messages[:5]}")


# Where each browser's decoder puts the first sound of an MP3, in samples
# at 44,100 Hz: the first sample above FIRST_SOUND of 32767 (as the
# native inspector finds it). The page reads the file as the audio element
# does, through the browser's own demuxer and decoder (decodeAudioData).
FIRST_SOUND = 328
FIRST_SOUND_IN_PAGE = """
(async (names) => {
  const found = {};
  for (const name of names) {
    const bytes = await (await fetch(name)).arrayBuffer();
    const buffer = await new OfflineAudioContext(2, 1, 44100).decodeAudioData(bytes);
    const data = buffer.getChannelData(0);
    found[name] = -1;
    for (let i = 0; i < data.length; i++) {
      if (Math.abs(data[i]) * 32767 > %d) { found[name] = i; break; }
    }
  }
  return found;
})(%s)
"""
# 2 ms: within it the sound is where the picture is.
SOUND_TOLERANCE = 88


# Which sample of the decoded file (decodeAudioData's) an audio element
# plays first from the file's start: the element's output, recorded through
# an AudioWorklet from before it plays, is matched against the decoded
# samples (its first sound lies where the silence before it ends).
ELEMENT_START_IN_PAGE = r"""
(async (url) => {
  const bytes = await (await fetch(url)).arrayBuffer();
  const decoded = (await new OfflineAudioContext(2, 1, 44100).decodeAudioData(bytes)).getChannelData(0);
  const context = new AudioContext({ sampleRate: 44100 });
  const recorder = `registerProcessor("recorder", class extends AudioWorkletProcessor {
    process(inputs) { if (inputs[0][0]) this.port.postMessage(inputs[0][0].slice(0)); return true; } });`;
  await context.audioWorklet.addModule(URL.createObjectURL(new Blob([recorder], { type: "text/javascript" })));
  const audio = new Audio();
  audio.crossOrigin = "anonymous";
  audio.preload = "auto";
  audio.src = url;
  await new Promise((resolve) => audio.addEventListener("canplaythrough", resolve, { once: true }));
  const node = new AudioWorkletNode(context, "recorder");
  const chunks = [];
  node.port.onmessage = (event) => chunks.push(event.data);
  context.createMediaElementSource(audio).connect(node);
  node.connect(context.destination);
  await context.resume();
  await audio.play();
  await new Promise((resolve) => setTimeout(resolve, 1000));
  audio.pause();
  await context.close();
  const recorded = new Float32Array(chunks.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const chunk of chunks) { recorded.set(chunk, at); at += chunk.length; }
  let start = 0;
  while (start < recorded.length && Math.abs(recorded[start]) < 1e-4) start++;
  // The decoded sample the recording's first sound is, within a frame of 0.
  let best = Infinity, first = null;
  for (let shift = 0; shift <= 2400; shift++) {
    let error = 0;
    for (let i = 0; i < 4096 && error < best; i += 2) error += Math.abs(recorded[start + i] - decoded[shift + i]);
    if (error < best) { best = error; first = shift; }
  }
  return { first: first, error: best, recorded: recorded.length };
})(%s)
"""


def check_first_sounds(page, natives):
    """Each browser's decoder puts the first sound of the show's soundtrack
    where the generator wrote it (sample 2,632), and that of ffmpeg's MP3s
    where the native player's decoder does, within 2 ms."""
    names = ["music/velt2002.mp3"] + [
        f"http://127.0.0.1:{natives.tone_server.server_address[1]}/{name}"
        for name in natives.tones
    ]
    found = page.evaluate(FIRST_SOUND_IN_PAGE % (FIRST_SOUND, json.dumps(names)), timeout=120)
    expected = [2632] + [natives.tone_first[name] for name in natives.tones]
    for name, wanted in zip(names, expected):
        got = found.get(name) if found else None
        check(
            got is not None and wanted is not None and abs(got - wanted) <= SOUND_TOLERANCE,
            f"the browser's decoder puts {os.path.basename(name)}'s first sound at sample {got} "
            f"(natively {wanted})",
        )


# One test of one engine: run(page) runs it in a page of that engine.
Job = collections.namedtuple("Job", "engine name run")


def engine_jobs(engine, site, data, server, natives, work):
    """The engine's tests, in the order they are started: the light ones
    first, while the native frames are still being captured, then the
    longest first (the whole show, then those that play to the level, then
    into the object scene)."""
    os.mkdir(work)
    jobs = [
        Job(engine, "missing file", lambda page: test_missing_file(engine, page, site, work)),
        Job(
            engine,
            "loading and audio",
            lambda page: test_page_start(engine, page, site, data, natives),
        ),
        Job(engine, "presenter and loop", lambda page: test_presenter(engine, page, server)),
    ]
    if engine.name == "chromium":
        # The music held back by the test's server, and the page's file
        # chooser, are driven through Chromium's DevTools protocol.
        jobs += [
            Job(engine, "music clock", lambda page: test_music_clock(page, site)),
            Job(
                engine,
                "own files",
                lambda page: test_own_files(
                    page, server, *natives.own_files, natives.own, natives.show, work
                ),
            ),
        ]
    jobs.append(
        Job(engine, "heights", lambda page: test_height(engine, page, server, natives.height))
    )

    def omission(omit, seconds, effect):
        return Job(
            engine,
            f"omit={omit}",
            lambda page: test_omission(engine, page, server, natives.show, omit, seconds, effect),
        )

    # The omissions whose frames are in the titles play a few seconds of the
    # show; the others play into the object scene or to the level.
    by_time = sorted(OMISSIONS, key=lambda row: row[1])
    jobs += [omission(*row) for row in by_time if row[1] < TITLES_END]
    jobs += [
        Job(
            engine,
            "whole show",
            lambda page: test_frames(engine, page, server, natives.show, work),
        ),
        Job(engine, "row starts", lambda page: test_row_starts(engine, page, server, natives.show)),
        Job(
            engine,
            "NPOT textures",
            lambda page: test_npot_textures(
                engine, page, natives.npot_server, natives.npot, natives.show, work
            ),
        ),
    ]
    jobs += [omission(*row) for row in reversed(by_time) if row[1] >= TITLES_END]
    return jobs


def run_jobs(queues):
    """Runs the engines' jobs (queues: engine name to a deque of Jobs) on
    LANES threads. Each thread keeps at most one browser of each engine open
    through the run; it takes the next job of its own engine while there is
    one, then helps with another engine's. Returns the page loads of each
    engine."""
    names = list(queues)
    lock = threading.Lock()
    loads = collections.Counter()
    stopped = threading.Event()  # a job has raised: no more are started

    def next_job(own):
        with lock:
            for name in [own] + names:
                if queues[name] and not stopped.is_set():
                    return queues[name].popleft()
        return None

    def lane(number, own):
        pages = {}
        try:
            while (job := next_job(own)) is not None:
                Running.engine = job.engine.name
                started = time.monotonic()
                if job.engine.name not in pages:
                    pages[job.engine.name] = job.engine.open()
                job.run(pages[job.engine.name])
                say(f"-- {job.name}: {time.monotonic() - started:.0f} s (thread {number})")
        except BaseException:
            stopped.set()
            raise
        finally:
            for name, page in pages.items():
                with lock:
                    loads[name] += page.loads
                page.close()

    with concurrent.futures.ThreadPoolExecutor(max_workers=LANES) as pool:
        lanes = [pool.submit(lane, n + 1, names[n % len(names)]) for n in range(LANES)]
        for one in lanes:
            one.result()
    return loads


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("site")
    parser.add_argument("capture")
    parser.add_argument("data")
    parser.add_argument("--engine", action="append", choices=sorted(ENGINES))
    arguments = parser.parse_args()
    site, capture, data = (
        os.path.abspath(a) for a in (arguments.site, arguments.capture, arguments.data)
    )
    engines = [ENGINES[name] for name in arguments.engine or ("chromium", "firefox")]
    work = tempfile.mkdtemp(prefix="tessaline-web-test-")
    server = serve(site)
    capturing = NativeFrames(capture, work)
    npot_server = None
    tone_server = None
    try:
        # The native frames in the order the engines' tests need them.
        natives = argparse.Namespace()
        natives.height = capturing.frames(data, [HEIGHT_SECONDS], "native-960", height=960)
        if any(engine.name == "chromium" for engine in engines):
            natives.own_files = make_own_files(data, work)
            natives.own = capturing.frames(natives.own_files[0], [OWN_SECONDS], "native-own")
        natives.show = ShowFrames(capturing, data)
        npot_data, npot_site = make_npot_copies(site, data, work)
        natives.npot = capturing.frames(
            npot_data, [NPOT_LOGO_SECONDS, NPOT_SECONDS], "native-npot"
        )
        natives.npot_server = npot_server = serve(npot_site)
        tones = os.path.join(work, "tones")
        os.mkdir(tones)
        natives.tones = write_tone_mp3s(tones)
        inspect = os.path.join(os.path.dirname(capture), "tessaline-inspect")
        natives.tone_first = {
            name: native_first_sound(inspect, os.path.join(tones, name)) for name in natives.tones
        }
        natives.tone_server = tone_server = serve_site.serve(tones, handler=OpenToAllHandler)
        queues = {
            engine.name: collections.deque(
                engine_jobs(engine, site, data, server, natives, os.path.join(work, engine.name))
            )
            for engine in engines
        }
        started = time.monotonic()
        loads = run_jobs(queues)
        for name, count in loads.items():
            print(f"{name}: {count} page loads", flush=True)
        print(f"browsers: {time.monotonic() - started:.0f} s", flush=True)
    finally:
        capturing.close()
        server.shutdown()
        if npot_server:
            npot_server.shutdown()
        if tone_server:
            tone_server.shutdown()
    if Failures:
        print(f"web tests: {len(Failures)} failed; pictures in {work}")
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("web tests: all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
