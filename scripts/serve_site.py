"""Serves the show's web site from a folder on 127.0.0.1, as any web server
would: Python's own file server, plus byte ranges (Range: bytes=A-B), which
browsers need to move the music's position (the presenter's keys and the
loop seek in the soundtrack).

Usage: serve_site.py FOLDER [PORT]   (port 8000 unless given)

Tests import SiteHandler and serve() from here.
"""

import functools
import http.server
import io
import os
import re
import sys
import threading


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    """Python's file server with single byte ranges. A range it cannot meet
    gets 416; a Range header it does not understand gets the whole file."""

    def end_headers(self):
        self.send_header("Accept-Ranges", "bytes")
        super().end_headers()

    def send_head(self):
        asked = re.fullmatch(r"bytes=(\d*)-(\d*)", self.headers.get("Range", "").strip())
        path = self.translate_path(self.path)
        if not asked or (asked[1] == "" and asked[2] == "") or not os.path.isfile(path):
            return super().send_head()
        try:
            source = open(path, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        with source:
            size = os.fstat(source.fileno()).st_size
            if asked[1] == "":
                # The last N bytes.
                first, last = max(0, size - int(asked[2])), size - 1
            else:
                first = int(asked[1])
                last = min(int(asked[2]), size - 1) if asked[2] else size - 1
            if first >= size or first > last:
                self.send_response(416)
                self.send_header("Content-Range", f"bytes */{size}")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return None
            # Only the bytes asked for are read.
            source.seek(first)
            data = source.read(last - first + 1)
        self.send_response(206)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Range", f"bytes {first}-{last}/{size}")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        return io.BytesIO(data)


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
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 8000
    server = make_server(sys.argv[1], port, SiteHandler)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        return 128 + 2  # ended by SIGINT
    return 0


if __name__ == "__main__":
    sys.exit(main())
