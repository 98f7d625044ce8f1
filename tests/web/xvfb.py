"""A private Xvfb X server on a free display, for the Firefox driver and the
Windows tests under Wine. Xvfb picks the display number itself and writes it
to a pipe (-displayfd), so runs side by side never collide."""

import os
import subprocess


def start_xvfb(width, height):
    """Starts an Xvfb on a free display; returns (process, display name)."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen(
        [
            "Xvfb",
            "-displayfd",
            str(write_end),
            "-screen",
            "0",
            f"{width}x{height}x24",
            "-nolisten",
            "tcp",
        ],
        stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
        pass_fds=(write_end,),
    )
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        process.kill()
        process.wait()
        raise RuntimeError("Xvfb did not start (scripts/setup.sh installs xvfb)")
    return process, ":" + number.decode().strip()
