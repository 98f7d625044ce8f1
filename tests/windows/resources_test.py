"""The Windows zip's programs carry their resources, and its licences cover
everything linked into them. Nothing here runs Wine.

Usage: resources_test.py ZIP PROGRAM_BUILD_DIR

Checked, for every .exe in the zip (read back with icoutils' wrestool):

- version information: the product "Tessaline", a file description, the
  project's version (the same in every program) and a copyright line;
- a manifest that asks for per-monitor DPI awareness, the UTF-8 active code
  page, Common Controls 6 and names the supported Windows versions;
- the player alone has an icon, in the sizes 16 to 256 pixels.

And the licences: each program's link map (PROGRAM.map in PROGRAM_BUILD_DIR,
written by the linker) names the archives it took code from; each archive
is one of LIBRARIES (whose licence files must be in the zip's licenses
folder) or one of Windows' import libraries (Windows' own DLLs, no licence
to ship). An archive in neither list fails the test, so a library added to
the link is not shipped without its licence. Every file in licenses/ ends in
.txt.

Exit status 0 when everything holds; each failure is printed.
"""

import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile

PROGRAMS = ["tessaline", "tessaline-capture", "tessaline-bench", "tessaline-inspect"]
ICON_SIZES = {16, 24, 32, 48, 64, 128, 256}

# Archive (as the map names it, without lib and .a) -> the licence files
# that cover it, under licenses/.
LIBRARIES = {
    "SDL2": ["SDL2/LICENSE.txt"],
    "SDL2main": ["SDL2/LICENSE.txt"],
    "SDL2_mixer": ["SDL2_mixer/LICENSE.txt"],
    # SDL_mixer's MP3 decoder (LGPL 2.1: COPYING holds the text).
    "mpg123": ["mpg123/COPYING.txt", "mpg123/AUTHORS.txt", "mpg123/debian-copyright.txt"],
    "jpeg": ["libjpeg-turbo/LICENSE.md.txt", "libjpeg-turbo/README.ijg.txt"],
    "png16": ["libpng/LICENSE.txt"],
    "png": ["libpng/LICENSE.txt"],
    "z": ["zlib/LICENSE.txt"],
    "zlibstatic": ["zlib/LICENSE.txt"],
    "GLU": ["GLU/SGI-FreeB-2.0.txt"],
    # winpthreads, which MinGW-w64 installs under both names.
    "winpthread": ["mingw-w64/winpthreads-COPYING.txt"],
    "pthread": ["mingw-w64/winpthreads-COPYING.txt"],
    "mingw32": ["mingw-w64/COPYING.MinGW-w64-runtime.txt"],
    "mingwex": ["mingw-w64/COPYING.MinGW-w64-runtime.txt"],
    "moldname": ["mingw-w64/COPYING.MinGW-w64-runtime.txt"],
    "msvcrt": ["mingw-w64/COPYING.MinGW-w64-runtime.txt"],
    "gcc": ["gcc/GPL-3.txt", "gcc/debian-copyright.txt"],
    "gcc_eh": ["gcc/GPL-3.txt", "gcc/debian-copyright.txt"],
    "stdc++": ["gcc/GPL-3.txt", "gcc/debian-copyright.txt"],
}
# The program's own code.
OWN = re.compile(r"^tessaline")
# Import libraries of DLLs that come with every Windows.
WINDOWS = {
    "kernel32", "user32", "gdi32", "winmm", "imm32", "ole32", "oleaut32", "version",
    "uuid", "advapi32", "setupapi", "shell32", "opengl32", "dinput8", "dxguid", "dxerr8",
    "comdlg32", "winspool", "cfgmgr32", "hid", "rpcrt4", "ws2_32", "mswsock", "psapi",
    "bcrypt", "ucrt", "ucrtbase", "api-ms-win-core-synch-l1-2-0", "dbghelp", "shlwapi",
    "mincore", "crypt32", "iphlpapi", "userenv", "ntdll",
}

Failures = []


def check(condition, message):
    if not condition:
        Failures.append(message)
        print("FAIL: " + message, flush=True)
    return condition


def wrestool(exe, *arguments):
    return subprocess.run(["wrestool", *arguments, exe], capture_output=True, timeout=60)


def version_strings(block):
    """The StringFileInfo pairs of a VS_VERSIONINFO resource: each String is
    a header (length, value length, type: three 16-bit words), its key in
    UTF-16 ending in 0, padding to 4 bytes, then its value in UTF-16."""
    strings = {}
    start = block.find("StringFileInfo".encode("utf-16-le"))
    if start < 0:
        return strings
    # The keys of interest are found by name; the value follows the padding.
    for key in ["ProductName", "FileDescription", "FileVersion", "ProductVersion",
                "LegalCopyright", "OriginalFilename"]:
        encoded = (key + "\0").encode("utf-16-le")
        at = block.find(encoded, start)
        if at < 0:
            continue
        header = at - 6
        length, value_length, _ = struct.unpack_from("<HHH", block, header)
        value_at = at + len(encoded)
        value_at += (4 - (value_at - header) % 4) % 4
        value = block[value_at:value_at + 2 * value_length].decode("utf-16-le")
        strings[key] = value.rstrip("\0")
        del length
    return strings


def check_resources(show):
    versions = set()
    for program in PROGRAMS:
        exe = os.path.join(show, program + ".exe")
        listing = wrestool(exe, "-l").stdout.decode("latin-1")
        # Version information: type 16.
        block = wrestool(exe, "-x", "-R", "-t", "16").stdout
        strings = version_strings(block)
        print(f"{program}.exe: {strings}", flush=True)
        check(strings.get("ProductName") == "Tessaline", f"{program}.exe: no product name")
        check(bool(strings.get("FileDescription")), f"{program}.exe: no file description")
        check(strings.get("OriginalFilename") == program + ".exe",
              f"{program}.exe: its original file name is {strings.get('OriginalFilename')}")
        check(strings.get("LegalCopyright", "").startswith("Copyright"),
              f"{program}.exe: no copyright line")
        version = strings.get("FileVersion", "")
        check(re.fullmatch(r"\d+\.\d+\.\d+", version) is not None,
              f"{program}.exe: the version is {version!r}")
        versions.add(version)
        # The manifest: type 24.
        manifest = wrestool(exe, "-x", "-R", "-t", "24").stdout.decode("utf-8", "replace")
        for needed in ["PerMonitorV2", "true/pm", "<activeCodePage", ">UTF-8<",
                       "Microsoft.Windows.Common-Controls",
                       "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"]:
            check(needed in manifest, f"{program}.exe: the manifest lacks {needed}")
        # Icons: group type 14.
        has_icon = "--type=14" in listing
        if program == "tessaline":
            if check(has_icon, "tessaline.exe has no icon"):
                with tempfile.TemporaryDirectory() as folder:
                    ico = os.path.join(folder, "icon.ico")
                    with open(ico, "wb") as out:
                        out.write(wrestool(exe, "-x", "-t", "14").stdout)
                    sizes = {
                        int(width)
                        for width in re.findall(r"--width=(\d+)",
                                                subprocess.run(["icotool", "-l", ico],
                                                               capture_output=True, text=True,
                                                               timeout=60).stdout)
                    }
                    check(sizes == ICON_SIZES, f"tessaline.exe's icon has the sizes {sorted(sizes)}")
        else:
            check(not has_icon, f"{program}.exe has an icon of its own")
    check(len(versions) == 1, f"the programs' versions differ: {versions}")


def linked_archives(map_path):
    """The archives a link map names as the sources of loaded members."""
    archives = set()
    with open(map_path, encoding="latin-1") as lines:
        for line in lines:
            for path in re.findall(r"([^\s()]+\.a)\(", line):
                archives.add(os.path.basename(path))
    return archives


def check_licences(show, build):
    licences = os.path.join(show, "licenses")
    shipped = set()
    for folder, _, files in os.walk(licences):
        for name in files:
            relative = os.path.relpath(os.path.join(folder, name), licences).replace(os.sep, "/")
            shipped.add(relative)
            check(name.endswith(".txt"), f"licenses/{relative} does not end in .txt")
    check("tessaline.txt" in shipped, "licenses/tessaline.txt is missing")
    covered = set()
    for program in PROGRAMS:
        map_path = os.path.join(build, program + ".map")
        if not check(os.path.exists(map_path), f"no link map {map_path}"):
            continue
        for archive in sorted(linked_archives(map_path)):
            name = re.sub(r"^lib", "", re.sub(r"(\.dll)?\.a$", "", archive))
            if OWN.match(name) or name in WINDOWS:
                continue
            if not check(name in LIBRARIES,
                         f"{program}.exe links {archive}, whose licence this test does not know"):
                continue
            covered.add(name)
            for needed in LIBRARIES[name]:
                check(needed in shipped, f"{program}.exe links {archive}: licenses/{needed} is missing")
    print(f"libraries linked, each with its licence: {', '.join(sorted(covered))}", flush=True)
    check(covered & {"winpthread", "pthread"}, "winpthreads was not seen in the link maps")


def main():
    zip_path, build = sys.argv[1:3]
    with tempfile.TemporaryDirectory(prefix="tessaline-resources-") as scratch:
        with zipfile.ZipFile(zip_path) as archive:
            archive.extractall(scratch)
        show = os.path.join(scratch, "tessaline-windows-x64")
        check_resources(show)
        check_licences(show, build)
    if Failures:
        print(f"{len(Failures)} resource and licence checks failed", flush=True)
        return 1
    print("resource and licence checks passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
