"""Two builds of a package are the same to the byte, or this says where not.

Usage: same_archives.py FIRST SECOND [FOLDER...]

FIRST and SECOND are two Debian packages (.deb) or two zips (.zip) built
from the same source. Exit status 0 when their bytes are the same and no
member of either names any FOLDER (the folders they were built in). Else
status 1, and each member that differs is named with what differs: its
bytes (the first offset, and the sizes), its time, permissions or owner,
or its being in one only; and each member that holds a FOLDER's name. A
.deb is read as what it is, an ar archive of tar archives (control and
data, compressed with gzip, xz or none), each read member by member.
Nothing is unpacked to disk.
"""

import io
import sys
import tarfile
import zipfile


def ArMembers(data):
    """The members of an ar archive: name -> (header fields, bytes)."""
    if not data.startswith(b"!<arch>\n"):
        raise ValueError("not an ar archive")
    members = {}
    offset = 8
    while offset < len(data):
        header = data[offset : offset + 60]
        name = header[0:16].decode().strip().rstrip("/")
        fields = {
            "time": header[16:28].decode().strip(),
            "owner": header[28:34].decode().strip(),
            "group": header[34:40].decode().strip(),
            "mode": header[40:48].decode().strip(),
        }
        size = int(header[48:58].decode().strip())
        members[name] = (fields, data[offset + 60 : offset + 60 + size])
        offset += 60 + size + (size % 2)
    return members


def TarMembers(data):
    """The members of a tar archive (compressed or not): name -> (fields, bytes)."""
    members = {}
    with tarfile.open(fileobj=io.BytesIO(data), mode="r:*") as archive:
        for entry in archive:
            contents = b""
            if entry.isfile():
                contents = archive.extractfile(entry).read()
            fields = {
                "time": entry.mtime,
                "mode": oct(entry.mode),
                "owner": f"{entry.uid}/{entry.uname}",
                "group": f"{entry.gid}/{entry.gname}",
                "type": entry.type,
                "link": entry.linkname,
            }
            members[entry.name] = (fields, contents)
    return members


def ZipMembers(data):
    """The members of a zip: name -> (fields, bytes)."""
    members = {}
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        for info in archive.infolist():
            fields = {
                "time": info.date_time,
                "attributes": hex(info.external_attr),
                "system": info.create_system,
                "compression": info.compress_type,
                "extra": info.extra.hex(),
            }
            members[info.filename] = (fields, archive.read(info))
    return members


def FirstDifference(a, b):
    """The first offset at which two byte strings differ."""
    for offset, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return offset
    return min(len(a), len(b))


def Compare(where, first, second, nested, out):
    """Prints what differs between two member tables; nested(name) says
    whether a member is itself an archive to compare member by member."""
    for name in sorted(set(first) | set(second)):
        label = f"{where}{name}"
        if name not in second:
            out.append(f"{label}: only in the first")
            continue
        if name not in first:
            out.append(f"{label}: only in the second")
            continue
        (fieldsA, bytesA), (fieldsB, bytesB) = first[name], second[name]
        for field in fieldsA:
            if fieldsA[field] != fieldsB.get(field):
                out.append(f"{label}: {field} {fieldsA[field]} / {fieldsB.get(field)}")
        if bytesA != bytesB:
            if nested(name):
                before = len(out)
                Compare(f"{label}:", TarMembers(bytesA), TarMembers(bytesB), lambda _: False, out)
                if len(out) == before:
                    out.append(f"{label}: the same members, compressed to other bytes")
            else:
                out.append(
                    f"{label}: bytes differ from offset {FirstDifference(bytesA, bytesB)}"
                    f" (sizes {len(bytesA)} / {len(bytesB)})")


def Contents(archive):
    """Every file held in an archive's bytes: name -> bytes (a .deb's tar
    members named after the tar they are in)."""
    if archive.startswith(b"!<arch>\n"):
        contents = {}
        for name, (_, data) in ArMembers(archive).items():
            if ".tar" in name:
                for inner, (_, inner_data) in TarMembers(data).items():
                    contents[f"{name}:{inner}"] = inner_data
            else:
                contents[name] = data
        return contents
    return {name: data for name, (_, data) in ZipMembers(archive).items()}


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    paths = sys.argv[1:3]
    archives = []
    for path in paths:
        with open(path, "rb") as file:
            archives.append(file.read())
    first, second = archives

    out = []
    if first != second:
        if first.startswith(b"!<arch>\n"):
            Compare("", ArMembers(first), ArMembers(second), lambda name: ".tar" in name, out)
        else:
            Compare("", ZipMembers(first), ZipMembers(second), lambda _: False, out)
        if not out:
            out.append("the same members, times and bytes, arranged otherwise")
    # Two copies of the same bytes are looked through once.
    for path, archive in zip(paths, archives if first != second else archives[:1]):
        for name, data in sorted(Contents(archive).items()):
            for folder in sys.argv[3:]:
                if folder.encode() in data:
                    out.append(f"{name} in {path}: names the build's folder {folder}")
    if out:
        print(f"same_archives: {paths[0]} and {paths[1]}:")
        for line in out:
            print(f"  {line}")
        return 1
    print(f"same_archives: the same {len(first)} bytes, naming none of the build's folders")
    return 0


if __name__ == "__main__":
    sys.exit(main())
