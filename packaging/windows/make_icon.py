"""Makes the player's Windows icon from the show's icon picture.

Usage: make_icon.py ICON_PNG OUT_ICO

ICON_PNG is the 256 x 256 picture the native data generator writes for the
Linux menu entry (tessaline-data --icon). Each smaller size is that picture
shrunk by averaging the area every icon pixel covers (no library needed);
icotool (Debian's icoutils) puts them into OUT_ICO: 16 to 128 as Windows'
classic bitmaps, 256 as the PNG itself. What must stay true: the .ico holds
exactly SIZES, made at build time from the build's own picture, so no
binary file is kept in the tree. Any failure ends with a message and
status 1.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SIZES = [16, 24, 32, 48, 64, 128, 256]


def fail(message):
    print(f"make_icon: {message}", file=sys.stderr)
    sys.exit(1)


def read_png(path):
    """(width, height, channels, rows of bytes) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as png:
        data = png.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{path} is not a PNG")
    position = 8
    header = None
    compressed = b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
    if header is None:
        fail(f"{path} has no header")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        fail(f"{path}: only 8-bit RGB or RGBA without interlacing is read")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(compressed)
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        row = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                nearest = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                              (abs(guess - corner), 2, corner))[2]
                row[i] = (row[i] + nearest) & 255
            elif kind != 0:
                fail(f"{path}: unknown row filter {kind}")
        rows.append(row)
        previous = row
    return width, height, channels, rows


def shrink(width, height, channels, rows, size):
    """The picture at size x size, each pixel the area-weighted mean of the
    source pixels it covers."""
    out = []
    for y in range(size):
        top, bottom = y * height / size, (y + 1) * height / size
        row = bytearray()
        for x in range(size):
            left, right = x * width / size, (x + 1) * width / size
            sums = [0.0] * channels
            area = 0.0
            for sy in range(int(top), min(height, int(-(-bottom // 1)))):
                wy = min(bottom, sy + 1) - max(top, sy)
                for sx in range(int(left), min(width, int(-(-right // 1)))):
                    weight = wy * (min(right, sx + 1) - max(left, sx))
                    pixel = rows[sy][sx * channels:(sx + 1) * channels]
                    for c in range(channels):
                        sums[c] += weight * pixel[c]
                    area += weight
            row += bytes(min(255, int(s / area + 0.5)) for s in sums)
        out.append(row)
    return out


def write_png(path, size, channels, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    colour = 2 if channels == 3 else 6
    with open(path, "wb") as png:
        png.write(b"\x89PNG\r\n\x1a\n")
        png.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, colour, 0, 0, 0)))
        png.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        png.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        fail("usage: make_icon.py ICON_PNG OUT_ICO")
    source, target = sys.argv[1:]
    width, height, channels, rows = read_png(source)
    if (width, height) != (256, 256):
        fail(f"{source} is {width} x {height}, not 256 x 256")
    icotool = shutil.which("icotool")
    if icotool is None:
        fail("icotool is missing (Debian's icoutils; scripts/build_windows.sh installs it)")
    work = tempfile.mkdtemp(prefix="tessaline-icon-")
    try:
        pictures = []
        for size in SIZES[:-1]:
            path = os.path.join(work, f"{size}.png")
            write_png(path, size, channels, shrink(width, height, channels, rows, size))
            pictures.append(path)
        result = subprocess.run([icotool, "-c", "-o", target, *pictures, f"--raw={source}"],
                                capture_output=True, text=True, timeout=60)
        if result.returncode != 0:
            fail(f"icotool failed: {result.stderr.strip()}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
