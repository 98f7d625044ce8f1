// A small reader for .zip files, so that the page can play a zip of the
// show's files chosen by the viewer: the central directory, then each
// entry's bytes, stored or deflated (inflated by the browser's own
// DecompressionStream), checked against the entry's size and CRC-32; and
// the rule for which of the viewer's files (from a zip or a folder) the
// show is given: those in its five folders under the data folder.
//
// A zip's sizes are only what it says, so the reader is bounded by them:
// no zip file over TotalLimit is taken, no two entries may share bytes (one
// stream listed fifty times), an entry is inflated a piece at a time and
// given up as soon as it passes its declared size, and no entry over
// EntryLimit nor set of entries over TotalLimit is read at all, whether the
// set is checked before (checkSizes) or counted as it is read (read).
// Reading an entry holds its declared size and no more than one piece of
// input inflates to (see inflate).
//
// A zip's names become paths in the program's file system, so a zip is
// refused when one is not a plain path ("", NUL, "." or ".." parts, empty
// parts as in "a//b" or "/a"), when two entries share a name, or when a
// name is both a file and a folder ("music" and "music/x.mp3"). Folder
// entries (names ending in "/", as every common tool writes them) are
// checked as names and otherwise skipped. A backslash is read as "/": some
// Windows tools write them as separators, and no Windows name holds one.
// Data in front of the zip (a self-extracting program, whose zip part's
// offsets count from the start of that part) is read past: offsets are
// moved by the distance between where the directory lies and where the end
// record says it does. Zip64 files (those with a zip64 end record),
// encrypted entries, other compression methods and zips split into parts
// are refused. All of this, and the data folder's rule, takes one pass over
// the entries, or a sort of them (the zip's own check of its places and
// names), never a pass per folder.
//
// State: the CRC table and the name decoders, made once, and for each zip's
// bytes (held weakly) the entries read from it and their sizes' total.
// Every problem with the file is an Error whose message names it ("not a
// zip file", "… is damaged").
// window.TessalineZip: list(bytes), read(bytes, entry), checkSizes(entries),
// checkZipSize(size), dataRoot(paths), showFiles(files) and limits.
"use strict";

(function () {
    const EndSignature = 0x06054b50;
    const Zip64LocatorSignature = 0x07064b50;
    const CentralSignature = 0x02014b50;
    const LocalSignature = 0x04034b50;
    const EndSize = 22;
    const Zip64LocatorSize = 20;
    const CentralSize = 46;
    const LocalSize = 30;
    const Stored = 0;
    const Deflated = 8;
    const MiB = 1024 * 1024;
    // The largest file the show reads is the soundtrack, 3.9 MiB (the level
    // is 0.5 MiB), and all 30 come to 7.8 MiB. An entry may be 16 times the
    // soundtrack and the set 32 times the show's files, room for a viewer's
    // own files far larger than these; and since the program's file system
    // holds every file in the tab's memory, 256 MiB in all keeps a zip that
    // lies about its sizes well under what a browser tab can spare.
    const EntryLimit = 64 * MiB;
    const TotalLimit = 256 * MiB;
    // Compressed bytes go to the inflater this many at a time (see inflate).
    const InflatePiece = 4096;
    const ShowFolders = ["textures", "skybox", "objects", "bsp", "music"];
    const IsShowFolder = new Set(ShowFolders);
    // How many folder names an error lists before saying how many more.
    const NamesShown = 3;

    let crcTable = null;
    let nameDecoders = null;
    // For each zip's bytes (by their ArrayBuffer): { total, places }, the
    // declared sizes of the entries read from it so far and their places.
    const reading = new WeakMap();

    function crc32(bytes) {
        if (crcTable === null) {
            crcTable = new Uint32Array(256);
            for (let n = 0; n < 256; n++) {
                let c = n;
                for (let k = 0; k < 8; k++) {
                    c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
                }
                crcTable[n] = c >>> 0;
            }
        }
        let crc = 0xffffffff;
        for (let i = 0; i < bytes.length; i++) {
            crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
        }
        return (crc ^ 0xffffffff) >>> 0;
    }

    function megabytes(size) {
        return (size / MiB).toFixed(1) + " MiB";
    }

    // An Error unless a zip file of size bytes is one the page takes: no
    // larger than all the files it reads may come to.
    function checkZipSize(size) {
        if (size > TotalLimit) {
            // Rounded up, so that a file just over the limit is not shown as at it.
            const shown = (Math.ceil((size / MiB) * 10) / 10).toFixed(1) + " MiB";
            throw new Error(
                "the zip file is too large (" + shown + ", more than " + TotalLimit / MiB +
                    " MiB, the most the page reads in all)"
            );
        }
    }

    // The end record at `at` when its fields hold together, else null. It is
    // the file's last record, followed only by its comment (up to 65535
    // bytes, of any content: it may hold the signature, even a whole end
    // record), so the comment must reach exactly the end of the file; the
    // central directory ends where the record begins and must start with a
    // directory record. Where the directory says it lies may be less than
    // where it does: the difference (shift) is data in front of the zip.
    // A zip64 file has a zip64 locator just before the record; its own
    // fields are then markers (0xffff, 0xffffffff) for the zip64 record's.
    function endAt(view, at) {
        if (at + EndSize + view.getUint16(at + 20, true) !== view.byteLength) {
            return null;
        }
        if (at >= Zip64LocatorSize && view.getUint32(at - Zip64LocatorSize, true) === Zip64LocatorSignature) {
            return { at, zip64: true };
        }
        const directorySize = view.getUint32(at + 12, true);
        const directoryOffset = view.getUint32(at + 16, true);
        const start = at - directorySize;
        if (start < 0 || directoryOffset > start) {
            return null;
        }
        if (directorySize > 0 && (directorySize < 4 || view.getUint32(start, true) !== CentralSignature)) {
            return null;
        }
        return {
            at,
            zip64: false,
            disk: view.getUint16(at + 4, true),
            directoryDisk: view.getUint16(at + 6, true),
            countOnDisk: view.getUint16(at + 8, true),
            count: view.getUint16(at + 10, true),
            start,
            shift: start - directoryOffset,
        };
    }

    // The end of central directory record: the last one in the file whose
    // fields hold together (see endAt), searching back from the end.
    function findEnd(view) {
        const last = view.byteLength - EndSize;
        const first = Math.max(0, last - 0xffff);
        for (let at = last; at >= first; at--) {
            if (view.getUint32(at, true) === EndSignature) {
                const end = endAt(view, at);
                if (end !== null) {
                    return end;
                }
            }
        }
        throw new Error("not a zip file");
    }

    function decodeName(bytes, utf8) {
        if (nameDecoders === null) {
            nameDecoders = { utf8: new TextDecoder("utf-8"), latin1: new TextDecoder("latin1") };
        }
        return (utf8 ? nameDecoders.utf8 : nameDecoders.latin1).decode(bytes);
    }

    // What is wrong with path (a name without a folder entry's final "/")
    // as a path inside the data folder, or null when nothing is.
    function pathProblem(path) {
        if (path === "") {
            return "is empty";
        }
        if (path.includes("\0")) {
            return "holds a NUL character";
        }
        if (path.startsWith("/")) {
            return 'starts with "/"';
        }
        for (const part of path.split("/")) {
            if (part === "") {
                return "has an empty part";
            }
            if (part === "." || part === "..") {
                return 'has a "' + part + '" part';
            }
        }
        return null;
    }

    function quoted(name) {
        return JSON.stringify(name);
    }

    // Names (paths without a folder entry's "/", each { path, folder }) that
    // the program's file system could not hold side by side: two the same,
    // or a file's path that is also a folder's (of a folder entry, or above
    // another name). With "/" read as the lowest character, the names under
    // a path sort directly after it, so a neighbour shows either.
    function checkNames(names) {
        const key = (name) => name.path.replaceAll("/", "\0");
        const sorted = names.map((name) => ({ name, key: key(name) }));
        sorted.sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
        for (let i = 0; i + 1 < sorted.length; i++) {
            const { name, key: here } = sorted[i];
            const next = sorted[i + 1];
            if (next.key === here && next.name.folder === name.folder) {
                throw new Error(quoted(name.path + (name.folder ? "/" : "")) + " is in the zip file twice");
            }
            if (next.key === here || (!name.folder && next.key.startsWith(here + "\0"))) {
                throw new Error(quoted(name.path) + " is both a file and a folder in the zip file");
            }
        }
    }

    // The entries of the zip in bytes (a Uint8Array), in directory order:
    // { name, method, size, compressedSize, crc, localOffset, dataOffset }.
    // Folder entries are checked and left out.
    function listEntries(bytes) {
        checkZipSize(bytes.length);
        const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
        if (bytes.length < EndSize) {
            throw new Error("not a zip file");
        }
        const end = findEnd(view);
        if (end.zip64) {
            throw new Error("a zip64 file, which this page does not read");
        }
        if (end.disk !== 0 || end.directoryDisk !== 0) {
            throw new Error("a zip file split into parts, which this page does not read");
        }
        // A count of 0xffff is only a zip64 marker when the zip64 record is
        // there (see endAt); here it is 65535 entries. A writer that counts
        // past 65535 without a zip64 record wraps the count, which the
        // directory then outlasts.
        const count = end.count;
        const disagree = () =>
            new Error("the zip file's count of entries (" + count + ") does not agree with its directory");
        if (end.countOnDisk !== count) {
            throw disagree();
        }
        const entries = [];
        const names = [];
        let at = end.start;
        for (let i = 0; i < count; i++) {
            if (at === end.at) {
                throw disagree();
            }
            if (at + CentralSize > end.at || view.getUint32(at, true) !== CentralSignature) {
                throw new Error("the zip file's directory is damaged");
            }
            const flags = view.getUint16(at + 8, true);
            const method = view.getUint16(at + 10, true);
            const crc = view.getUint32(at + 16, true);
            const compressedSize = view.getUint32(at + 20, true);
            const size = view.getUint32(at + 24, true);
            const nameLength = view.getUint16(at + 28, true);
            const extraLength = view.getUint16(at + 30, true);
            const commentLength = view.getUint16(at + 32, true);
            const storedOffset = view.getUint32(at + 42, true);
            const nameEnd = at + CentralSize + nameLength;
            at = nameEnd + extraLength + commentLength;
            if (at > end.at) {
                throw new Error("the zip file's directory is damaged");
            }
            const name = decodeName(bytes.subarray(nameEnd - nameLength, nameEnd), (flags & 0x800) !== 0).replace(
                /\\/g,
                "/"
            );
            const folder = name.endsWith("/");
            const path = folder ? name.slice(0, -1) : name;
            const problem = pathProblem(path);
            if (problem !== null) {
                throw new Error("the name " + quoted(name) + " in the zip file " + problem);
            }
            names.push({ path, folder });
            if (folder) {
                continue;
            }
            if (size === 0xffffffff || compressedSize === 0xffffffff || storedOffset === 0xffffffff) {
                throw new Error("a zip64 file, which this page does not read");
            }
            if (flags & 1) {
                throw new Error(name + " is encrypted");
            }
            if (method !== Stored && method !== Deflated) {
                throw new Error(name + " uses compression method " + method + " (only stored and deflated are read)");
            }
            const localOffset = storedOffset + end.shift;
            if (localOffset + LocalSize > end.start || view.getUint32(localOffset, true) !== LocalSignature) {
                throw new Error(name + " is damaged (no local header)");
            }
            // The local header's name and extra field need not be the
            // directory's (tools write a longer extra field here); its sizes
            // may be 0 when a data descriptor follows the bytes, so only the
            // directory's are used.
            const dataOffset =
                localOffset +
                LocalSize +
                view.getUint16(localOffset + 26, true) +
                view.getUint16(localOffset + 28, true);
            if (dataOffset + compressedSize > bytes.length) {
                throw new Error(name + " is damaged (the zip file is truncated)");
            }
            entries.push({ name, method, size, compressedSize, crc, localOffset, dataOffset });
        }
        if (at !== end.at) {
            throw disagree();
        }
        checkNames(names);
        checkPlaces(entries, end.start);
        return entries;
    }

    // Each entry's local header and bytes lie before the directory, apart
    // from every other entry's: a zip tool writes them one after another.
    // Entries that share bytes are how a small file claims many large ones.
    function checkPlaces(entries, directoryOffset) {
        const placed = [...entries].sort((a, b) => a.localOffset - b.localOffset);
        for (let i = 0; i < placed.length; i++) {
            const entry = placed[i];
            const next = placed[i + 1];
            const end = entry.dataOffset + entry.compressedSize;
            if (next && end > next.localOffset) {
                throw new Error(entry.name + " is damaged (it overlaps " + next.name + " in the zip file)");
            }
            if (end > directoryOffset) {
                throw new Error(entry.name + " is damaged (it overlaps the zip file's directory)");
            }
        }
    }

    function checkEntrySize(entry) {
        if (entry.size > EntryLimit) {
            const limit = EntryLimit / MiB + " MiB, the most the page reads of one file";
            throw new Error(entry.name + " is too large (more than " + limit + ")");
        }
    }

    // An Error unless the entries (all to be read) are within the limits.
    function checkSizes(entries) {
        let total = 0;
        for (const entry of entries) {
            checkEntrySize(entry);
            total += entry.size;
        }
        if (total > TotalLimit) {
            throw new Error(
                "its files come to " + megabytes(total) + " (more than " + TotalLimit / MiB +
                    " MiB, the most the page reads in all)"
            );
        }
    }

    // Adds entry's declared size to what has been read of the zip in bytes,
    // or gives an Error when that would pass TotalLimit. An entry read again
    // (the same place in the same bytes) is counted once.
    function countRead(bytes, entry) {
        let read = reading.get(bytes.buffer);
        if (read === undefined) {
            read = { total: 0, places: new Set() };
            reading.set(bytes.buffer, read);
        }
        if (read.places.has(entry.localOffset)) {
            return;
        }
        const total = read.total + entry.size;
        if (total > TotalLimit) {
            throw new Error(
                entry.name + " is not read: the files read from the zip file would come to " + megabytes(total) +
                    " (more than " + TotalLimit / MiB + " MiB, the most the page reads in all)"
            );
        }
        read.total = total;
        read.places.add(entry.localOffset);
    }

    // The compressed bytes as a stream that hands out one piece at a time,
    // and only when asked for it.
    function pieces(data) {
        let at = 0;
        return new ReadableStream(
            {
                pull(controller) {
                    if (at >= data.length) {
                        controller.close();
                        return;
                    }
                    controller.enqueue(data.subarray(at, at + InflatePiece));
                    at += InflatePiece;
                },
            },
            { highWaterMark: 0 }
        );
    }

    // The deflated entry's bytes, inflated into an array of its declared
    // size; given up (the stream cancelled) as soon as they would pass it.
    // The pipe gives the inflater its next piece only once the reader has
    // taken what the last one made, so besides the array no more waits than
    // one piece can inflate to (deflate's ratio is at most 1032 to 1: 4 MiB).
    async function inflate(data, entry) {
        const out = new Uint8Array(entry.size);
        let length = 0;
        const reader = pieces(data).pipeThrough(new DecompressionStream("deflate-raw")).getReader();
        let tooLong = false;
        try {
            for (;;) {
                const { done, value } = await reader.read();
                if (done) {
                    break;
                }
                if (value.length > out.length - length) {
                    tooLong = true;
                    break;
                }
                out.set(value, length);
                length += value.length;
            }
        } catch (error) {
            throw new Error(entry.name + " is damaged (it does not inflate)");
        }
        if (tooLong) {
            await reader.cancel().catch(() => {});
            throw new Error(entry.name + " is damaged (it inflates to more than its size)");
        }
        return out.subarray(0, length);
    }

    // The entry's bytes (a Uint8Array); an Error when they are damaged or
    // too large.
    async function readEntry(bytes, entry) {
        checkEntrySize(entry);
        countRead(bytes, entry);
        const data = bytes.subarray(entry.dataOffset, entry.dataOffset + entry.compressedSize);
        const out = entry.method === Deflated ? await inflate(data, entry) : data;
        if (out.length !== entry.size || crc32(out) !== entry.crc) {
            throw new Error(entry.name + " is damaged (its size or checksum does not match)");
        }
        return out;
    }

    // The show's folder that path lies in under root ("" or "NAME/"), or
    // null when it lies in none.
    function showFolderOf(path, root) {
        if (!path.startsWith(root)) {
            return null;
        }
        const slash = path.indexOf("/", root.length);
        const folder = slash < 0 ? null : path.substring(root.length, slash);
        return IsShowFolder.has(folder) ? folder : null;
    }

    // Where the data folder lies among paths (relative to the chosen folder):
    // "" when the chosen folder holds files in any of the show's folders,
    // else "NAME/" for the one folder inside it that does. An Error when
    // none does or more than one does. One look at each path.
    function findDataRoot(paths) {
        const holders = new Set();
        for (const path of paths) {
            if (showFolderOf(path, "") !== null) {
                return "";
            }
            const slash = path.indexOf("/");
            if (slash > 0 && showFolderOf(path.substring(slash + 1), "") !== null) {
                holders.add(path.substring(0, slash + 1));
            }
        }
        if (holders.size === 1) {
            return [...holders][0];
        }
        if (holders.size === 0) {
            throw new Error(
                "it holds none of the show's folders (" + ShowFolders.join(", ") + "), nor does a folder inside it"
            );
        }
        const sorted = [...holders].sort().map((holder) => holder.slice(0, -1));
        const shown = sorted.slice(0, NamesShown).join(", ");
        const more = sorted.length > NamesShown ? " and " + (sorted.length - NamesShown) + " more" : "";
        throw new Error(
            "more than one folder inside it holds the show's folders (" + shown + more + "): choose one of them"
        );
    }

    // The show's files among files ({ path, … }, paths relative to the
    // chosen folder): { root, files } with root the data folder and files
    // only those in the show's folders under it, each a copy whose path is
    // relative to root. The rest (notes, other programs' files) is never
    // read. An Error as findDataRoot's.
    function showFiles(files) {
        const root = findDataRoot(files.map((file) => file.path));
        return {
            root: root,
            files: files
                .filter((file) => showFolderOf(file.path, root) !== null)
                .map((file) => Object.assign({}, file, { path: file.path.substring(root.length) })),
        };
    }

    window.TessalineZip = {
        list: listEntries,
        read: readEntry,
        checkSizes: checkSizes,
        checkZipSize: checkZipSize,
        dataRoot: findDataRoot,
        showFiles: showFiles,
        limits: { entry: EntryLimit, total: TotalLimit },
    };
})();
