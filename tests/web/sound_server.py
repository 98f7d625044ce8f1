"""A private PulseAudio server whose one output is a null sink: a browser
that plays sound through it (Firefox, which has no output without a sound
server) plays at the sound card's pace, and nothing is heard. Each server
has its own folder and socket, so runs side by side never collide, and it
never touches the user's own sound server."""

import os
import shutil
import subprocess
import tempfile
import time


def start_sound_server():
    """Starts the server; returns (process, folder, address for PULSE_SERVER).
    stop_sound_server ends it."""
    folder = tempfile.mkdtemp(prefix="tessaline-pulse-")
    socket = os.path.join(folder, "socket")
    environment = dict(
        os.environ,
        HOME=folder,
        PULSE_RUNTIME_PATH=os.path.join(folder, "run"),
        PULSE_STATE_PATH=os.path.join(folder, "state"),
    )
    environment.pop("DISPLAY", None)
    process = subprocess.Popen(
        [
            "pulseaudio",
            "-n",
            "--daemonize=no",
            "--exit-idle-time=-1",
            "--use-pid-file=no",
            "--log-target=stderr",
            "--load=module-null-sink sink_name=silent",
            f"--load=module-native-protocol-unix auth-anonymous=1 socket={socket}",
        ],
        stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
        env=environment,
    )
    deadline = time.monotonic() + 30
    while not os.path.exists(socket):
        if process.poll() is not None or time.monotonic() > deadline:
            stop_sound_server(process, folder)
            raise RuntimeError("PulseAudio did not start (scripts/setup_web.sh installs it)")
        time.sleep(0.05)
    return process, folder, "unix:" + socket


def stop_sound_server(process, folder):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    shutil.rmtree(folder, ignore_errors=True)
