// A small reader for .zip files, so that the page can play a zip of the
// show's files chosen by the viewer: the central directory, then each
// entry's bytes, stored or deflated (inflated by the browser's own
// DecompressionStream), checked against the entry's size and CRC-32; and
// the rule for which of the viewer's files (from a zip or a folder) the
// show is given: those in its five folders under the data folder.
//
// A zip's sizes are only what it says, so the reader is bounded by them:
// no two entries may share bytes (one stream listed fifty times), an entry
// is inflated a piece at a time and given up as soon as it passes its
// declared size, and no entry over EntryLimit nor set of entries over
// TotalLimit is read at all. Reading an entry holds its declared size and
// no more than one piece of input inflates to (see inflate).
//
// No state beyond the CRC table, made once. Every problem with the file is
// an Error whose message names it ("not a zip file", "… is damaged"); zip64
// archives, encrypted entries and other compression methods are refused.
// window.TessalineZip: list(bytes), read(bytes, entry), checkSizes(entries),
// dataRoot(paths), showFiles(files) and limits.
"use strict";

(function () {
    const EndSignature = 0x06054b50;
    const CentralSignature = 0x02014b50;
    const LocalSignature = 0x04034b50;
    const EndSize = 22;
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

    let crcTable = null;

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

    // The end of central directory record: the last one in the file (its
    // comment may be up to 65535 bytes long).
    function findEnd(view) {
        const last = view.byteLength - EndSize;
        const first = Math.max(0, last - 0xffff);
        for (let at = last; at >= first; at--) {
            if (view.getUint32(at, true) === EndSignature) {
                return at;
            }
        }
        throw new Error("not a zip file");
    }

    function decodeName(bytes, utf8) {
        return new TextDecoder(utf8 ? "utf-8" : "latin1").decode(bytes);
    }

    // The entries of the zip in bytes (a Uint8Array), in directory order:
    // { name, method, size, compressedSize, crc, dataOffset }. Folders and
    // names that would leave the folder ("..", "/…") are left out.
    function listEntries(bytes) {
        const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
        if (bytes.length < EndSize) {
            throw new Error("not a zip file");
        }
        const end = findEnd(view);
        const count = view.getUint16(end + 10, true);
        const directorySize = view.getUint32(end + 12, true);
        const directoryOffset = view.getUint32(end + 16, true);
        if (count === 0xffff || directoryOffset === 0xffffffff) {
            throw new Error("a zip64 file, which this page does not read");
        }
        if (directoryOffset + directorySize > end) {
            throw new Error("the zip file is truncated or damaged");
        }
        const entries = [];
        let at = directoryOffset;
        for (let i = 0; i < count; i++) {
            if (at + CentralSize > end || view.getUint32(at, true) !== CentralSignature) {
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
            const localOffset = view.getUint32(at + 42, true);
            const name = decodeName(
                bytes.subarray(at + CentralSize, at + CentralSize + nameLength),
                (flags & 0x800) !== 0
            ).replace(/\\/g, "/");
            at += CentralSize + nameLength + extraLength + commentLength;
            if (name.endsWith("/")) {
                continue;
            }
            const parts = name.split("/");
            if (name.startsWith("/") || parts.includes("..")) {
                continue;
            }
            if (size === 0xffffffff || compressedSize === 0xffffffff || localOffset === 0xffffffff) {
                throw new Error("a zip64 file, which this page does not read");
            }
            if (flags & 1) {
                throw new Error(name + " is encrypted");
            }
            if (method !== Stored && method !== Deflated) {
                throw new Error(name + " uses compression method " + method + " (only stored and deflated are read)");
            }
            if (localOffset + LocalSize > end || view.getUint32(localOffset, true) !== LocalSignature) {
                throw new Error(name + " is damaged (no local header)");
            }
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
        checkPlaces(entries, directoryOffset);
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
                "its files come to " + (total / MiB).toFixed(1) + " MiB (more than " + TotalLimit / MiB +
                    " MiB, the most the page reads in all)"
            );
        }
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
        const data = bytes.subarray(entry.dataOffset, entry.dataOffset + entry.compressedSize);
        const out = entry.method === Deflated ? await inflate(data, entry) : data;
        if (out.length !== entry.size || crc32(out) !== entry.crc) {
            throw new Error(entry.name + " is damaged (its size or checksum does not match)");
        }
        return out;
    }

    // Where the data folder lies among paths (relative to the chosen folder):
    // "" when the chosen folder holds files in any of the show's folders,
    // else "NAME/" for the one folder inside it that does. An Error when
    // none does or more than one does.
    function findDataRoot(paths) {
        const holdsShowFolder = (prefix) =>
            paths.some((path) => ShowFolders.some((folder) => path.startsWith(prefix + folder + "/")));
        if (holdsShowFolder("")) {
            return "";
        }
        const folders = new Set();
        for (const path of paths) {
            const slash = path.indexOf("/");
            if (slash > 0) {
                folders.add(path.substring(0, slash + 1));
            }
        }
        const holders = [...folders].filter(holdsShowFolder).sort();
        if (holders.length === 1) {
            return holders[0];
        }
        if (holders.length === 0) {
            throw new Error(
                "it holds none of the show's folders (" + ShowFolders.join(", ") + "), nor does a folder inside it"
            );
        }
        throw new Error(
            "more than one folder inside it holds the show's folders (" +
                holders.map((holder) => holder.slice(0, -1)).join(", ") +
                "): choose one of them"
        );
    }

    // The show's files among files ({ path, … }, paths relative to the
    // chosen folder): { root, files } with root the data folder and files
    // only those in the show's folders under it, each a copy whose path is
    // relative to root. The rest (notes, other programs' files) is never
    // read. An Error as findDataRoot's.
    function showFiles(files) {
        const root = findDataRoot(files.map((file) => file.path));
        const inShowFolder = (path) => ShowFolders.some((folder) => path.startsWith(root + folder + "/"));
        return {
            root: root,
            files: files
                .filter((file) => inShowFolder(file.path))
                .map((file) => Object.assign({}, file, { path: file.path.substring(root.length) })),
        };
    }

    window.TessalineZip = {
        list: listEntries,
        read: readEntry,
        checkSizes: checkSizes,
        dataRoot: findDataRoot,
        showFiles: showFiles,
        limits: { entry: EntryLimit, total: TotalLimit },
    };
})();
