"""Writes the Windows zip from its staged folder, the same bytes from the
same files whenever and wherever it runs.

Usage: make_zip.py ZIP FOLDER EPOCH

The zip holds FOLDER under its own name: a folder entry for every folder
and every file, in the order of their names' bytes; every member's time
EPOCH (seconds since 1970, in UTC: a zip's times have no zone, and none
before 1980); the same attributes for every file (0644) and every folder
(0755, and the MS-DOS folder flag), whatever the disk says; no extra
fields (owners, access times); deflated at level 9. Written to ZIP.partial
and renamed into place, so nothing half-made is left under ZIP's name.
"""

import os
import sys
import time
import zipfile

FILE_ATTRIBUTES = (0o100644 << 16)
FOLDER_ATTRIBUTES = (0o040755 << 16) | 0x10


def Members(folder):
    """Every folder and file beneath folder's parent, as zip names, sorted."""
    parent = os.path.dirname(os.path.abspath(folder))
    names = []
    for here, folders, files in os.walk(folder):
        relative = os.path.relpath(here, parent).replace(os.sep, "/")
        names.append((relative + "/", None))
        for name in files:
            path = os.path.join(here, name)
            if os.path.islink(path) or not os.path.isfile(path):
                raise SystemExit(f"make_zip: {path} is not a plain file")
            names.append((relative + "/" + name, path))
    names.sort(key=lambda member: member[0].encode())
    return names


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    zip_path, folder, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
    date_time = time.gmtime(max(epoch, 315532800))[:6]  # 1980-01-01, the earliest
    partial = zip_path + ".partial"
    try:
        with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
            for name, path in Members(folder):
                info = zipfile.ZipInfo(name, date_time)
                info.create_system = 3  # Unix: the attributes' high half is a mode
                if path is None:
                    info.external_attr = FOLDER_ATTRIBUTES
                    archive.writestr(info, b"", zipfile.ZIP_STORED)
                else:
                    info.external_attr = FILE_ATTRIBUTES
                    info.compress_type = zipfile.ZIP_DEFLATED
                    with open(path, "rb") as file:
                        archive.writestr(info, file.read(), zipfile.ZIP_DEFLATED, 9)
        os.replace(partial, zip_path)
    finally:
        if os.path.exists(partial):
            os.remove(partial)
    return 0


if __name__ == "__main__":
    sys.exit(main())
