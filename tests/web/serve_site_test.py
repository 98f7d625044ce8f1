"""The site's server (scripts/serve_site.py) under hostile requests: it
serves only the files inside its folder (no link out of it, no listing),
streams ranges without holding them, answers a bad request with a status
and keeps serving; a bad port or folder ends it with a message and status 1.

Standard library only; the server runs as the README gives it, on an
OS-chosen port of 127.0.0.1, and is stopped by its process id at the end.
"""

import http.client
import os
import re
import select
import signal
import socket
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "..", "scripts", "serve_site.py")
TIMEOUT = 30  # seconds for any request or program run

# A sparse file's size: far more than the server may hold at once.
LARGE = 256 * 1024 * 1024
# The server's peak memory may not grow by a large file's worth.
MEMORY_LIMIT_KB = 96 * 1024

Failures = []


def check(condition, message):
    if not condition:
        Failures.append(message)


def request(port, method, path, headers=None):
    """(status, headers, body length, body's first 64 KiB); the body is read
    in chunks and not kept."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=TIMEOUT)
    try:
        connection.request(method, path, headers=headers or {})
        response = connection.getresponse()
        first = b""
        length = 0
        while True:
            chunk = response.read(1024 * 1024)
            if not chunk:
                break
            if len(first) < 65536:
                first += chunk[: 65536 - len(first)]
            length += len(chunk)
        return response.status, dict(response.getheaders()), length, first
    finally:
        connection.close()


def peak_memory_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def make_site(top):
    """The served folder, and beside it a folder of secrets that links in
    the site point to."""
    site = os.path.join(top, "site")
    outside = os.path.join(top, "outside")
    os.makedirs(os.path.join(site, "pictures"))
    os.makedirs(outside)
    with open(os.path.join(site, "index.html"), "wb") as file:
        file.write(b"<p>Tessaline</p>")
    with open(os.path.join(site, "small.bin"), "wb") as file:
        file.write(bytes(range(256)) * 4)
    with open(os.path.join(site, "large.bin"), "wb") as file:
        file.truncate(LARGE)
    with open(os.path.join(site, "pictures", "a.png"), "wb") as file:
        file.write(b"png")
    with open(os.path.join(outside, "secret.txt"), "wb") as file:
        file.write(b"secret")
    os.symlink(os.path.join(outside, "secret.txt"), os.path.join(site, "secret.txt"))
    os.symlink(outside, os.path.join(site, "outside"))
    os.symlink(os.path.join(site, "index.html"), os.path.join(site, "start.html"))
    return site


def run_requests(port, pid):
    small = bytes(range(256)) * 4
    many = "9" * 5000
    cases = [
        # (what, method, path, Range, status, body length, first bytes or None)
        ("the page", "GET", "/", None, 200, 16, b"<p>Tessaline</p>"),
        ("a link inside the folder", "GET", "/start.html", None, 200, 16, b"<p>Tessaline</p>"),
        ("a range", "GET", "/small.bin", "bytes=10-19", 206, 10, small[10:20]),
        ("the last bytes", "GET", "/small.bin", "bytes=-5", 206, 5, small[-5:]),
        ("a range past the end", "GET", "/small.bin", "bytes=1024-", 416, 0, b""),
        ("a first byte of 5,000 digits", "GET", "/small.bin", f"bytes={many}-", 416, 0, b""),
        ("a last byte of 5,000 digits", "GET", "/small.bin", f"bytes=0-{many}", 206, 1024, small),
        ("the last 5,000-digit bytes", "GET", "/small.bin", f"bytes=-{many}", 206, 1024, small),
        ("a link to a file outside", "GET", "/secret.txt", None, 404, None, None),
        ("a link to a folder outside", "GET", "/outside/secret.txt", None, 404, None, None),
        ("a folder without a page", "GET", "/pictures/", None, 404, None, None),
        ("a NUL byte", "GET", "/index%00.html", None, 400, None, None),
        ("a NUL byte in a folder", "GET", "/pictures%00/", None, 400, None, None),
        ("no such file", "GET", "/none.html", None, 404, None, None),
        ("HEAD of a whole range", "HEAD", "/large.bin", "bytes=0-", 206, 0, b""),
        ("HEAD of the file", "HEAD", "/large.bin", None, 200, 0, b""),
        ("a large range", "GET", "/large.bin", "bytes=0-", 206, LARGE, bytes(64)),
        ("the large file", "GET", "/large.bin", None, 200, LARGE, bytes(64)),
    ]
    for what, method, path, asked, status, length, first in cases:
        try:
            got = request(port, method, path, {"Range": asked} if asked else {})
        except (OSError, http.client.HTTPException) as error:
            check(False, f"{what}: no answer ({error!r})")
            continue
        check(got[0] == status, f"{what}: status {got[0]}, not {status}")
        if length is not None:
            check(got[2] == length, f"{what}: {got[2]} bytes, not {length}")
        if first:
            check(got[3][: len(first)] == first, f"{what}: other bytes")
        if method == "HEAD":
            check(got[1].get("Content-Length") == str(LARGE), f"{what}: {got[1]}")
        check(b"secret" not in got[3], f"{what}: a file outside the folder was served")
    check(
        peak_memory_kb(pid) < MEMORY_LIMIT_KB,
        f"the server held {peak_memory_kb(pid)} KiB at its peak: the large file was read whole",
    )


def run_bad_starts(top, site):
    taken = socket.socket()
    taken.bind(("127.0.0.1", 0))
    taken.listen()
    cases = [
        ("a port in use", [site, str(taken.getsockname()[1])], "can't serve on 127.0.0.1 port"),
        ("a port too large", [site, "99999"], "is no port"),
        ("a port that is no number", [site, "http"], "is no port"),
        ("a missing folder", [os.path.join(top, "none")], "is no folder"),
        ("a file for a folder", [os.path.join(site, "index.html")], "is no folder"),
    ]
    for what, arguments, message in cases:
        try:
            command = [sys.executable, SERVER] + arguments
            run = subprocess.run(command, capture_output=True, text=True, timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            check(False, f"{what}: still running after {TIMEOUT} s")
            continue
        check(run.returncode == 1, f"{what}: status {run.returncode}")
        check(message in run.stderr and "Traceback" not in run.stderr, f"{what}: {run.stderr!r}")
    taken.close()


def main():
    with tempfile.TemporaryDirectory() as top:
        site = make_site(top)
        run_bad_starts(top, site)
        server = subprocess.Popen(
            [sys.executable, SERVER, site, "0"],
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            text=True,
        )
        try:
            # Its first line names the port it took.
            ready = select.select([server.stdout], [], [], TIMEOUT)[0]
            line = server.stdout.readline() if ready else ""
            found = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
            check(found is not None, f"no address in {line!r}")
            if found:
                run_requests(int(found[1]), server.pid)
            check(server.poll() is None, "the server ended")
        finally:
            os.kill(server.pid, signal.SIGTERM)
            _, errors = server.communicate(timeout=TIMEOUT)
        check("Traceback" not in errors, f"the server failed on a request:\n{errors}")
    for failure in Failures:
        print(failure, file=sys.stderr)
    print(f"{len(Failures)} failures", file=sys.stderr)
    return 1 if Failures else 0


if __name__ == "__main__":
    sys.exit(main())
