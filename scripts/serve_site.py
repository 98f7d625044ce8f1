"""Serves the show's web site from a folder on 127.0.0.1, as any web server
would: its files, with byte ranges (Range: bytes=A-B), which browsers need
to move the music's position (the presenter's keys and the loop seek in the
soundtrack).

Only ordinary files whose real path lies inside the folder are served (a
link out of it is not followed), a folder by its index.html alone (no
listings); each answer streams from the file in chunks, and HEAD reads
nothing. A request the server cannot make sense of (a NUL byte in the path)
gets 400, a range past the file 416.

Usage: serve_site.py FOLDER [PORT]   (port 8000 unless given)

Tests import SiteHandler and serve() from here.
"""

import functools
import http.server
import os
import re
import sys
import threading
import urllib.parse

# Bytes read from the file at a time.
CHUNK = 64 * 1024

# Longest range number taken as written (larger ones lie past any file).
RANGE_DIGITS = 18


class FilePart:
    """Reads count bytes of file from where it stands, at most CHUNK a call;
    closing it closes the file."""

    def __init__(self, file, count):
        self.file = file
        self.left = count

    def read(self, size=-1):
        size = CHUNK if size is None or size < 0 else min(size, CHUNK)
        data = self.file.read(min(size, self.left)) if self.left > 0 else b""
        self.left -= len(data)
        return data

    def close(self):
        self.file.close()


def range_number(digits):
    """The number digits write; one past any file's size when too long."""
    return int(digits) if len(digits) <= RANGE_DIGITS else 10**RANGE_DIGITS


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    """A file server of the folder with single byte ranges. A range it
    cannot meet gets 416; a Range header it does not understand gets the
    whole file."""

    def end_headers(self):
        self.send_header("Accept-Ranges", "bytes")
        super().end_headers()

    def site_file(self):
        """The real path of the file the request names, or None after an
        error answer."""
        asked = urllib.parse.unquote(self.path.split("?", 1)[0].split("#", 1)[0])
        if "\0" in asked:
            self.send_error(400, "Bad path")
            return None
        root = os.path.realpath(self.directory)
        path = os.path.realpath(self.translate_path(self.path))
        if path != root and not path.startswith(root.rstrip(os.sep) + os.sep):
            self.send_error(404, "File not found")
            return None
        if os.path.isdir(path):
            if not asked.endswith("/"):
                # As any server: the folder's own address ends with a slash.
                parts = urllib.parse.urlsplit(self.path)
                self.send_response(301)
                self.send_header(
                    "Location", urllib.parse.urlunsplit(parts._replace(path=parts.path + "/"))
                )
                self.send_header("Content-Length", "0")
                self.end_headers()
                return None
            path = os.path.realpath(os.path.join(path, "index.html"))
            if not path.startswith(root.rstrip(os.sep) + os.sep):
                self.send_error(404, "File not found")
                return None
        if not os.path.isfile(path):
            self.send_error(404, "File not found")
            return None
        return path

    def send_head(self):
        path = self.site_file()
        if path is None:
            return None
        try:
            source = open(path, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        size = os.fstat(source.fileno()).st_size
        first, last = 0, size - 1
        asked = re.fullmatch(r"bytes=(\d*)-(\d*)", self.headers.get("Range", "").strip())
        ranged = bool(asked) and (asked[1] != "" or asked[2] != "")
        if ranged:
            if asked[1] == "":
                # The last N bytes.
                first = max(0, size - range_number(asked[2]))
            else:
                first = range_number(asked[1])
                if asked[2] != "":
                    last = min(range_number(asked[2]), size - 1)
            if first >= size or first > last:
                source.close()
                self.send_response(416)
                self.send_header("Content-Range", f"bytes */{size}")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return None
            source.seek(first)
        self.send_response(206 if ranged else 200)
        self.send_header("Content-Type", self.guess_type(path))
        if ranged:
            self.send_header("Content-Range", f"bytes {first}-{last}/{size}")
        self.send_header("Content-Length", str(last - first + 1))
        modified = int(os.fstat(source.fileno()).st_mtime)
        self.send_header("Last-Modified", self.date_time_string(modified))
        self.end_headers()
        return FilePart(source, last - first + 1)


class QuietSiteHandler(SiteHandler):
    def log_message(self, *arguments):
        pass


def make_server(folder, port, handler):
    """A server of folder on port (0: a free one) of 127.0.0.1, not yet
    serving."""
    return http.server.ThreadingHTTPServer(
        ("127.0.0.1", port), functools.partial(handler, directory=folder)
    )


def serve(folder, port=0, handler=QuietSiteHandler):
    """Serves folder on port (0: a free one) of 127.0.0.1 on a thread of its
    own; returns the server (server_address[1] is the port)."""
    server = make_server(folder, port, handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    if len(sys.argv) not in (2, 3):
        print("usage: serve_site.py FOLDER [PORT]", file=sys.stderr)
        return 1
    folder = sys.argv[1]
    text = sys.argv[2] if len(sys.argv) == 3 else "8000"
    if not re.fullmatch(r"[0-9]{1,5}", text) or int(text) > 65535:
        print(f"serve_site.py: {text!r} is no port (0 to 65535)", file=sys.stderr)
        return 1
    if not os.path.isdir(folder):
        print(f"serve_site.py: {folder} is no folder", file=sys.stderr)
        return 1
    try:
        server = make_server(folder, int(text), SiteHandler)
    except OSError as error:
        print(
            f"serve_site.py: can't serve on 127.0.0.1 port {text}: {error.strerror}",
            file=sys.stderr,
        )
        return 1
    print(f"serving {folder} on http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        return 128 + 2  # ended by SIGINT
    return 0


if __name__ == "__main__":
    sys.exit(main())
