"""MP3s as other encoders write them, for the tests of where each system's
decoder puts a file's first sound: ffmpeg's LAME encoder with its own info
frame and without one; and the native player's answer for a file, through
tessaline-inspect.
"""

import os
import subprocess

# A sound from its very first sample, as ffmpeg's LAME encoder writes it
# (with its info frame): an audio element that plays it from the start
# plays its sample 0 first.
AT_ONCE = "sound-at-once.mp3"


def write_tone_mp3s(folder):
    """MP3s as ffmpeg's LAME encoder writes them (at a constant rate with
    its "Info" frame, which declares its encoder delay and padding; without
    one; and at a variable rate with a "Xing" frame): a tone after 3,000
    samples of silence. Returns their names. Also writes AT_ONCE."""
    names = []
    tone = "if(gte(n,3000),0.5*sin(2*PI*440*t),0)"
    at_once = "0.5*cos(2*PI*440*t)+0.3*sin(2*PI*97*t)"
    constant = ["-b:a", "128k"]
    for name, sound, extra in (
        ("tone-info.mp3", tone, constant),
        ("tone-bare.mp3", tone, constant + ["-write_xing", "0"]),
        ("tone-vbr.mp3", tone, ["-q:a", "4"]),
        (AT_ONCE, at_once, constant),
    ):
        subprocess.run(
            ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
             f"aevalsrc='{sound}':s=44100:d=1.5",
             "-ac", "2", "-c:a", "libmp3lame", *extra,
             os.path.join(folder, name)],
            check=True, timeout=60,
        )
        if name != AT_ONCE:
            names.append(name)
    return names


def native_first_sound(inspect, path):
    """The native player's decoder's first sound in path (tessaline-inspect)."""
    result = subprocess.run([inspect, path], capture_output=True, text=True, timeout=60)
    marker = "first sound: sample "
    at = result.stdout.find(marker)
    return int(result.stdout[at + len(marker):].split()[0]) if at >= 0 else None
