// The page's zip reader (platform/web/zip.js) under node, on zips written
// here byte by byte as zip tools write them (Info-ZIP, Windows, 7-Zip,
// macOS, data descriptors, a program in front, an archive comment): stored
// and deflated entries read back, only the files in the show's five folders
// kept (the rest never read), and the bounds that keep a small zip from
// taking much memory: an entry or a set of entries over the limits is
// refused before anything is inflated, whether checked first or counted as
// read; an entry that inflates past its declared size is given up without
// much more being inflated; and entries that share bytes are refused when
// the zip is listed. Zips whose end record, count of entries or names do
// not hold together are refused with a message naming what is wrong, and
// a zip of 60,000 folders is read or refused within 2 s.
//
// The inflater zip.js is given counts the bytes it hands over, so a case can
// say how many may be inflated. Each group of cases runs in a worker thread
// of its own, stopped when it passes its time limit; the main thread prints
// one line a case (with its time, for the timed ones) and exits 1 when any
// fails. Run: node tests/web/zip_test.mjs
import { readFileSync } from "node:fs";
import { Duplex } from "node:stream";
import vm from "node:vm";
import { isMainThread, parentPort, Worker, workerData } from "node:worker_threads";
import zlib from "node:zlib";

const MiB = 1024 * 1024;

// --- zip.js in a context of its own, with a counting inflater -------------

const inflated = { bytes: 0 };

// Node's DecompressionStream takes "deflate-raw" from 20.12 on; before
// that, the same inflater from node:zlib.
function rawInflater() {
    try {
        return new DecompressionStream("deflate-raw");
    } catch (error) {
        return Duplex.toWeb(zlib.createInflateRaw());
    }
}

class CountingInflater {
    constructor(format) {
        if (format !== "deflate-raw") {
            throw new TypeError("the zip reader asked for " + format);
        }
        const inner = rawInflater();
        this.writable = inner.writable;
        this.readable = inner.readable.pipeThrough(
            new TransformStream({
                transform(chunk, controller) {
                    inflated.bytes += chunk.byteLength;
                    controller.enqueue(chunk);
                },
            })
        );
    }
}

const context = vm.createContext({
    window: {},
    DecompressionStream: CountingInflater,
    ReadableStream,
    TextDecoder,
});
const zipSource = new URL("../../platform/web/zip.js", import.meta.url);
vm.runInContext(readFileSync(zipSource, "utf8"), context, { filename: zipSource.pathname });
const zip = context.window.TessalineZip;

// --- writing zips ----------------------------------------------------------

// node:zlib has crc32 from 20.15 on; before that, the table's way.
const crcTable = new Uint32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) {
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    }
    return c >>> 0;
});

function crc32(bytes) {
    if (zlib.crc32) {
        return zlib.crc32(bytes);
    }
    let crc = 0xffffffff;
    for (let i = 0; i < bytes.length; i++) {
        crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    }
    return (crc ^ 0xffffffff) >>> 0;
}

// Entries as the writer takes them: what the zip says of each file and the
// bytes it holds (packed). A case changes what is said to make a zip lie.
function stored(name, data) {
    return { name, method: 0, packed: data, size: data.length, crc: crc32(data) };
}

// At zip's and zlib's best compression, as a bomb is made.
function deflated(name, data) {
    return { name, method: 8, packed: zlib.deflateRawSync(data, { level: 9 }), size: data.length, crc: crc32(data) };
}

function folder(name) {
    return stored(name, Buffer.alloc(0));
}

// A directory record for name that points at entry index's local header
// and bytes, as a zip made to look larger than it is does.
function sameBytes(name, index) {
    return { name, sameAs: index };
}

function littleEndian(fields) {
    const buffer = Buffer.alloc(fields.reduce((sum, [bytes]) => sum + bytes, 0));
    let at = 0;
    for (const [bytes, value] of fields) {
        if (bytes === 1) {
            buffer.writeUInt8(value, at);
        } else if (bytes === 2) {
            buffer.writeUInt16LE(value, at);
        } else if (bytes === 4) {
            buffer.writeUInt32LE(value, at);
        } else {
            buffer.writeBigUInt64LE(BigInt(value), at);
        }
        at += bytes;
    }
    return buffer;
}

// Extra fields as tools write them. Info-ZIP: its time stamps ("UT") and
// Unix owner ("ux"), longer in the local header than in the directory.
// 7-Zip: NTFS times, in the directory only.
const stamp = 0x66000000;
const owner = [[2, 0x7875], [2, 11], [1, 1], [1, 4], [4, 1000], [1, 4], [4, 1000]];
const infoZip = {
    madeBy: 0x031e,
    utf8: false,
    localExtra: littleEndian([[2, 0x5455], [2, 9], [1, 3], [4, stamp], [4, stamp], ...owner]),
    centralExtra: littleEndian([[2, 0x5455], [2, 5], [1, 3], [4, stamp], ...owner]),
};
const sevenZip = {
    madeBy: 0x003f,
    utf8: false,
    localExtra: Buffer.alloc(0),
    centralExtra: littleEndian([[2, 0x000a], [2, 32], [4, 0], [2, 1], [2, 24], [8, 1], [8, 2], [8, 3]]),
};

function as(tool, entry) {
    return Object.assign(entry, tool);
}

// The zip's bytes: each entry's local header and bytes, then the central
// directory, then its end record. What an entry says of itself may be
// changed: compressedSize (in place of its bytes' length), utf8 (the name's
// flag), descriptor ("signed" or "bare": sizes and CRC after the bytes, 0
// in the local header, as a writer that streams does), madeBy, localExtra,
// centralExtra, comment. Options say what the zip around them says:
// front (bytes before the zip, a self-extracting program's), fromFile
// (offsets counted from the file's start, as "zip -A" makes them, rather
// than the zip part's), count (the entries it says it has; else as a
// writer with no zip64 record wraps it at 65536), zip64 (a zip64 end record
// and locator, the end record's fields their markers), disk (the end
// record's disk numbers), comment (the archive comment, bytes).
function zipFile(entries, options = {}) {
    const front = options.front ?? Buffer.alloc(0);
    const base = options.fromFile ? front.length : 0;
    const parts = [front];
    const records = [];
    let offset = 0;
    const time = 0x6000; // 12:00:00
    const date = ((2024 - 1980) << 9) | (3 << 5) | 1;
    for (const entry of entries) {
        const said = entry.sameAs === undefined ? entry : { ...entries[entry.sameAs], name: entry.name };
        const name = Buffer.from(said.name, "utf8");
        const compressedSize = said.compressedSize ?? said.packed.length;
        const flags = (said.utf8 === false ? 0 : 0x0800) | (said.descriptor ? 0x0008 : 0);
        const localExtra = said.localExtra ?? Buffer.alloc(0);
        const centralExtra = said.centralExtra ?? localExtra;
        const comment = Buffer.from(said.comment ?? "", "utf8");
        const common = (sizes, extra) => [
            [2, 20],
            [2, flags],
            [2, said.method],
            [2, time],
            [2, date],
            ...sizes,
            [2, name.length],
            [2, extra.length],
        ];
        const sizes = [
            [4, said.crc],
            [4, compressedSize],
            [4, said.size],
        ];
        let localOffset = offset;
        if (entry.sameAs === undefined) {
            entry.localOffset = offset;
            const localSizes = said.descriptor ? [[4, 0], [4, 0], [4, 0]] : sizes;
            const descriptor =
                said.descriptor === undefined
                    ? Buffer.alloc(0)
                    : littleEndian([...(said.descriptor === "signed" ? [[4, 0x08074b50]] : []), ...sizes]);
            const local = Buffer.concat([
                littleEndian([[4, 0x04034b50], ...common(localSizes, localExtra)]),
                name,
                localExtra,
                said.packed,
                descriptor,
            ]);
            parts.push(local);
            offset += local.length;
        } else {
            localOffset = entries[entry.sameAs].localOffset;
        }
        const central = littleEndian([
            [4, 0x02014b50],
            [2, said.madeBy ?? 0x031e],
            ...common(sizes, centralExtra),
            [2, comment.length],
            [2, 0],
            [2, 0],
            [4, said.name.endsWith("/") ? 0x10 : 0],
            [4, localOffset + base],
        ]);
        records.push(Buffer.concat([central, name, centralExtra, comment]));
    }
    const directory = Buffer.concat(records);
    const directoryOffset = offset + base;
    const zip64 = [];
    let count = options.count ?? records.length & 0xffff;
    if (options.zip64) {
        zip64.push(
            littleEndian([
                [4, 0x06064b50],
                [8, 44],
                [2, 45],
                [2, 45],
                [4, 0],
                [4, 0],
                [8, records.length],
                [8, records.length],
                [8, directory.length],
                [8, directoryOffset],
            ]),
            littleEndian([
                [4, 0x07064b50],
                [4, 0],
                [8, directoryOffset + directory.length],
                [4, 1],
            ])
        );
        count = 0xffff;
    }
    const comment = options.comment ?? Buffer.alloc(0);
    const disk = options.disk ?? 0;
    const end = littleEndian([
        [4, 0x06054b50],
        [2, disk],
        [2, disk],
        [2, count],
        [2, count],
        [4, directory.length],
        [4, directoryOffset],
        [2, comment.length],
    ]);
    return new Uint8Array(Buffer.concat([...parts, directory, ...zip64, end, comment]));
}

// --- the ways the page reads a zip -----------------------------------------

function asBuffer(bytes) {
    return Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length);
}

// As the page chooses a zip's files: the show's files under the data
// folder, held to the limits. Their sizes, none read.
function chosenFiles(bytes) {
    const { files } = zip.showFiles(zip.list(bytes).map((entry) => ({ path: entry.name, entry })));
    zip.checkSizes(files.map((file) => file.entry));
    return files;
}

async function choose(bytes) {
    return Object.fromEntries(chosenFiles(bytes).map((file) => [file.path, file.entry.size]));
}

// As the page plays a chosen zip: the chosen files, each read.
async function play(bytes) {
    const read = {};
    for (const file of chosenFiles(bytes)) {
        read[file.path] = asBuffer(await zip.read(bytes, file.entry));
    }
    return read;
}

// Every entry read, with nothing chosen first (as the browser test does).
async function readEach(bytes) {
    const read = {};
    for (const entry of zip.list(bytes)) {
        read[entry.name] = asBuffer(await zip.read(bytes, entry));
    }
    return read;
}

// The entries at these places in the directory, read in this order (one
// may come twice, as the page may read a file again); their sizes kept,
// not their bytes.
function readInTurn(order) {
    return async (bytes) => {
        const entries = zip.list(bytes);
        const read = {};
        for (const index of order) {
            read[entries[index].name] = (await zip.read(bytes, entries[index])).length;
        }
        return read;
    };
}

// --- the cases -------------------------------------------------------------

const picture = Buffer.from(Array.from({ length: 2048 }, (_, i) => i & 0xff));
const text = Buffer.from("the swirl turns over the level\n".repeat(200));
const zeros = (length) => Buffer.alloc(length);

function withSaid(entry, said) {
    return Object.assign(entry, said);
}

// Deflated zeros of each length asked for, made once.
const zerosMade = new Map();
function deflatedZeros(name, length) {
    if (!zerosMade.has(length)) {
        zerosMade.set(length, deflated("", zeros(length)));
    }
    return { ...zerosMade.get(length), name };
}

// count entries of the entry limit, in the show's folders in turn, each
// with its own local header and bytes.
function largeSet(count) {
    const folders = ["textures", "skybox", "objects", "bsp", "music"];
    return Array.from({ length: count }, (_, i) => deflatedZeros(folders[i] + "/large", zip.limits.entry));
}

// Each case: what it is, the zip, how it is read, and what comes of it:
// the files it gives ({ path: bytes, or a size when none is read }, or
// fileCount, how many) or words of the error (one string or several, all
// in it); and at most how many bytes may be inflated, or seconds it may
// take.
const bounds = [
    {
        case: "stored and deflated entries, a folder entry and an empty file read back",
        zip: () =>
            zipFile([
                folder("set/"),
                stored("set/textures/a.tga", picture),
                deflated("set/music/b.mp3", text),
                deflated("set/objects/empty.obj", Buffer.alloc(0)),
            ]),
        run: play,
        files: { "textures/a.tga": picture, "music/b.mp3": text, "objects/empty.obj": Buffer.alloc(0) },
        inflatedAtMost: text.length,
    },
    {
        case: "only the show's five folders are kept; the rest is never read (damaged, or a bomb, it would fail)",
        zip: () =>
            zipFile([
                stored("data/textures/a.tga", picture),
                deflated("data/skybox/s.tga", picture),
                deflated("data/objects/o.obj", text),
                stored("data/bsp/l.bsp", text),
                deflated("data/music/m.mp3", text),
                withSaid(deflated("data/readme.txt", text), { crc: 1 }),
                withSaid(deflated("data/tools/big.bin", zeros(4 * MiB)), { size: 10 }),
                stored("data/Textures/x.tga", picture),
                stored("data/texturesx/y.tga", picture),
                stored("objects", picture),
                stored("notes.txt", text),
            ]),
        run: play,
        files: {
            "textures/a.tga": picture,
            "skybox/s.tga": picture,
            "objects/o.obj": text,
            "bsp/l.bsp": text,
            "music/m.mp3": text,
        },
        inflatedAtMost: picture.length + 2 * text.length,
    },
    {
        case: "four entries of the entry limit, the set's limit in all, are taken",
        zip: () => zipFile(largeSet(4)),
        run: choose,
        files: Object.fromEntries(largeSet(4).map((entry) => [entry.name, zip.limits.entry])),
    },
    {
        case: "an entry that says it is one byte over the limit is refused when chosen, before inflating",
        zip: () => zipFile([deflatedZeros("textures/big.tga", zip.limits.entry + 1)]),
        run: play,
        error: "textures/big.tga is too large (more than 64 MiB, the most the page reads of one file)",
        inflatedAtMost: 0,
    },
    {
        case: "… and by the reader itself, before inflating",
        zip: () => zipFile([deflatedZeros("textures/big.tga", zip.limits.entry + 1)]),
        run: readEach,
        error: "textures/big.tga is too large",
        inflatedAtMost: 0,
    },
    {
        case: "five entries of the entry limit are over the set's limit, refused before inflating",
        zip: () => zipFile(largeSet(5)),
        run: play,
        error: "its files come to 320.0 MiB (more than 256 MiB, the most the page reads in all)",
        inflatedAtMost: 0,
    },
    {
        case: "an entry that says 64 KiB and inflates to 16 MiB is given up soon after 64 KiB",
        zip: () => zipFile([withSaid(deflated("music/velt2002.mp3", zeros(16 * MiB)), { size: 64 * 1024 })]),
        run: play,
        error: "music/velt2002.mp3 is damaged (it inflates to more than its size)",
        inflatedAtMost: 64 * 1024 + 256 * 1024,
    },
    {
        case: "an entry that inflates to less than it says",
        zip: () => zipFile([withSaid(deflated("bsp/l.bsp", text), { size: text.length + 1 })]),
        run: play,
        error: "bsp/l.bsp is damaged (its size or checksum does not match)",
    },
    {
        case: "fifty directory records pointing at one deflated stream",
        zip: () =>
            zipFile([
                deflated("textures/t0.tga", zeros(MiB)),
                ...Array.from({ length: 49 }, (_, i) => sameBytes("textures/t" + (i + 1) + ".tga", 0)),
            ]),
        run: play,
        error: "is damaged (it overlaps textures/t",
        inflatedAtMost: 0,
    },
    {
        case: "an entry whose bytes run over the next entry's header",
        zip: () =>
            zipFile([
                withSaid(stored("textures/a.tga", picture), { compressedSize: picture.length + 40 }),
                stored("textures/b.tga", picture),
            ]),
        run: readEach,
        error: "textures/a.tga is damaged (it overlaps textures/b.tga in the zip file)",
    },
    {
        case: "an entry whose bytes run into the directory",
        zip: () =>
            zipFile([
                stored("textures/a.tga", picture),
                withSaid(stored("textures/b.tga", picture), { compressedSize: picture.length + 10 }),
            ]),
        run: readEach,
        error: "textures/b.tga is damaged (it overlaps the zip file's directory)",
    },
    {
        case: "an entry whose bytes run past the end of the file",
        zip: () => zipFile([withSaid(stored("textures/a.tga", picture), { compressedSize: picture.length + 1000 })]),
        run: readEach,
        error: "textures/a.tga is damaged (the zip file is truncated)",
    },
];

// The show's two files, as a tool writes them under prefix.
function showSet(prefix, tool = {}, said = {}) {
    return [
        as(tool, { ...stored(prefix + "textures/a.tga", picture), ...said }),
        as(tool, { ...deflated(prefix + "music/m.mp3", text), ...said }),
    ];
}
const showRead = { "textures/a.tga": picture, "music/m.mp3": text };

// A program in front of a self-extracting zip.
const program = Buffer.concat([Buffer.from("MZ"), Buffer.alloc(5000, 0x90)]);

// The end record's signature, and a whole end record that ends the file
// (its comment empty) but whose directory is not one, as a comment may
// hold them.
const endSignature = Buffer.from([0x50, 0x4b, 0x05, 0x06]);
const fakeEnd = littleEndian([[4, 0x06054b50], [2, 0], [2, 0], [2, 1], [2, 1], [4, 46], [4, 0], [2, 0]]);

// The zip with its end record's directory offset said to be at.
function withDirectoryOffset(bytes, at) {
    const changed = Buffer.from(bytes);
    changed.writeUInt32LE(at, changed.length - 22 + 16);
    return new Uint8Array(changed);
}

// A name refused, in a zip of the show's files: the error names it.
function refusedName(what, name, words) {
    return {
        case: what,
        zip: () => zipFile([...showSet("data/"), name.endsWith("/") ? folder(name) : stored(name, text)]),
        run: choose,
        error: words,
    };
}

// Zips as common tools write them, read; zips whose end record, count or
// names do not hold together, refused; and the limits on the zip file and
// on what is read of it.
const shapes = [
    {
        case: "as Info-ZIP's zip -r writes: folder entries, longer extra fields in local headers, a comment",
        zip: () =>
            zipFile(
                [
                    as(infoZip, folder("data/")),
                    as(infoZip, folder("data/textures/")),
                    as(infoZip, folder("data/music/")),
                    ...showSet("data/", infoZip),
                ],
                { comment: Buffer.from("the show's files, 2024") }
            ),
        run: play,
        files: showRead,
    },
    {
        case: "as Windows Explorer writes: made on FAT, folder entries, no UTF-8 flag",
        zip: () => zipFile([folder("data/"), ...showSet("data/", { madeBy: 0x0014, utf8: false })]),
        run: play,
        files: showRead,
    },
    {
        case: "as PowerShell 5's Compress-Archive writes: backslashes between folders",
        zip: () => zipFile(showSet("data\\")),
        run: play,
        files: showRead,
    },
    {
        case: "as 7-Zip writes: NTFS times in the directory only, folder entries",
        zip: () => zipFile([as(sevenZip, folder("data/")), ...showSet("data/", sevenZip)]),
        run: play,
        files: showRead,
    },
    {
        case: "as macOS's Archive Utility writes: data descriptors with their signature, __MACOSX/ and its ._ files",
        zip: () =>
            zipFile([
                folder("mydata/"),
                ...showSet("mydata/", { descriptor: "signed", utf8: false }),
                folder("__MACOSX/"),
                folder("__MACOSX/mydata/"),
                folder("__MACOSX/mydata/textures/"),
                { ...deflated("__MACOSX/mydata/textures/._a.tga", text), descriptor: "signed" },
            ]),
        run: play,
        files: showRead,
    },
    {
        case: "as a writer that streams may write: data descriptors without their signature",
        zip: () => zipFile(showSet("", {}, { descriptor: "bare" })),
        run: play,
        files: showRead,
    },
    {
        case: "a self-extracting zip: a program in front, the offsets counted from the zip part",
        zip: () => zipFile(showSet("data/"), { front: program }),
        run: play,
        files: showRead,
    },
    {
        case: "… and counted from the file's start (as zip -A makes them)",
        zip: () => zipFile(showSet("data/"), { front: program, fromFile: true }),
        run: play,
        files: showRead,
    },
    {
        case: "an archive comment holding the end record's signature and a whole end record of its own",
        zip: () =>
            zipFile(showSet("data/"), {
                comment: Buffer.concat([Buffer.from("made by "), endSignature, Buffer.from(" and "), fakeEnd]),
            }),
        run: play,
        files: showRead,
    },
    {
        case: "a UTF-8 name with its flag",
        zip: () => zipFile([stored("textures/tête.tga", picture)]),
        run: play,
        files: { "textures/tête.tga": picture },
    },
    {
        case: "an empty zip, only its end record",
        zip: () => zipFile([]),
        run: choose,
        error: "it holds none of the show's folders",
    },
    {
        case: "no zip at all",
        zip: () => new Uint8Array(Buffer.from("not a zip, only text\n".repeat(20))),
        run: choose,
        error: "not a zip file",
    },
    {
        case: "an end record whose directory would lie after it",
        zip: () => withDirectoryOffset(zipFile(showSet("data/")), 1 << 20),
        run: choose,
        error: "not a zip file",
    },
    {
        case: "an end record that counts more entries than the directory holds",
        zip: () => zipFile(showSet("data/"), { count: 3 }),
        run: choose,
        error: "the zip file's count of entries (3) does not agree with its directory",
    },
    {
        case: "… and fewer",
        zip: () => zipFile(showSet("data/"), { count: 1 }),
        run: choose,
        error: "the zip file's count of entries (1) does not agree with its directory",
    },
    {
        case: "a zip64 file (a zip64 end record, the count its marker, as Python and Go write 65,535 entries)",
        zip: () => zipFile(showSet("data/"), { zip64: true }),
        run: choose,
        error: "a zip64 file, which this page does not read",
    },
    {
        case: "an entry whose sizes are zip64 markers",
        zip: () =>
            zipFile([withSaid(stored("textures/a.tga", picture), { size: 0xffffffff, compressedSize: 0xffffffff })]),
        run: choose,
        error: "a zip64 file, which this page does not read",
    },
    {
        case: "the last part of a zip split into parts",
        zip: () => zipFile(showSet("data/"), { disk: 1 }),
        run: choose,
        error: "a zip file split into parts, which this page does not read",
    },
    refusedName("a name holding a NUL character", "data/textures/b\0.tga", [
        '"data/textures/b\\u0000.tga"',
        "holds a NUL character",
    ]),
    refusedName('a name with a ".." part', "data/../music/m2.mp3", ['"data/../music/m2.mp3"', 'has a ".." part']),
    refusedName('a ".." part outside the show\'s folders', "notes/../../x", ['"notes/../../x"', 'has a ".." part']),
    refusedName('a name with a "." part', "./textures/b.tga", ['"./textures/b.tga"', 'has a "." part']),
    refusedName("a name with an empty part", "data/textures//b.tga", ['"data/textures//b.tga"', "has an empty part"]),
    refusedName('a name starting with "/"', "/etc/textures/b.tga", ['"/etc/textures/b.tga"', 'starts with "/"']),
    refusedName("an empty name", "", ['""', "is empty"]),
    refusedName('a folder entry with a ".." part', "data/../", ['"data/../"', 'has a ".." part']),
    refusedName('a ".." part between backslashes', "data\\..\\..\\b.tga", ['"data/../../b.tga"', 'has a ".." part']),
    {
        case: "a file in the zip twice",
        zip: () => zipFile([...showSet("data/"), stored("data/textures/a.tga", text)]),
        run: choose,
        error: '"data/textures/a.tga" is in the zip file twice',
    },
    {
        case: "a folder entry in the zip twice",
        zip: () => zipFile([folder("data/"), ...showSet("data/"), folder("data/")]),
        run: choose,
        error: '"data/" is in the zip file twice',
    },
    {
        case: "a name both a file and a folder, with names sorting between them",
        zip: () =>
            zipFile([
                stored("music", text),
                stored("music.mp3", text),
                stored("music-x/y.mp3", text),
                stored("music/m.mp3", text),
            ]),
        run: choose,
        error: '"music" is both a file and a folder in the zip file',
    },
    {
        case: "a file and a folder entry of the same name",
        zip: () => zipFile([...showSet("data/"), folder("data/notes/"), stored("data/notes", text)]),
        run: choose,
        error: '"data/notes" is both a file and a folder in the zip file',
    },
    {
        case: "four entries of the entry limit read, the first again (counted once), a fifth refused before inflating",
        zip: () => zipFile(largeSet(5)),
        run: readInTurn([0, 1, 2, 3, 0, 4]),
        error: "music/large is not read: the files read from the zip file would come to 320.0 MiB (more than 256 MiB",
        inflatedAtMost: 5 * zip.limits.entry,
    },
    {
        case: "a zip file of the set's limit is taken",
        zip: () => null,
        run: async () => (zip.checkZipSize(zip.limits.total), {}),
        files: {},
    },
    {
        case: "a zip file one byte over the set's limit is refused (the page asks before reading it)",
        zip: () => null,
        run: async () => zip.checkZipSize(zip.limits.total + 1),
        error: "the zip file is too large (256.1 MiB, more than 256 MiB, the most the page reads in all)",
    },
];

// Zips of many folders or files, each made here in a few hundred
// milliseconds: count names made by name(i), one stored file each.
function manyFiles(count, name, data = Buffer.alloc(0)) {
    return Array.from({ length: count }, (_, i) => stored(name(i), data));
}

const numbered = (i) => String(i).padStart(6, "0");
const folders = ["textures", "skybox", "objects", "bsp", "music"];

// The cases whose time is printed; the 60,000 folders' is bounded (they
// took 23 s at 20,000 and 210 s at 60,000 when each folder was a pass
// over the paths).
const timed = [
    {
        case: "60,000 top-level folders, none holding the show's folders, refused",
        zip: () => zipFile(manyFiles(60000, (i) => "f" + numbered(i) + "/readme.txt")),
        run: choose,
        error: "it holds none of the show's folders",
        within: 2,
    },
    {
        case: "60,000 top-level folders, each holding textures/, refused, three of them named",
        zip: () => zipFile(manyFiles(60000, (i) => "f" + numbered(i) + "/textures/a.tga")),
        run: choose,
        error: "more than one folder inside it holds the show's folders (f000000, f000001, f000002 and 59997 more)",
        within: 2,
    },
    {
        case: "60,000 top-level folders, the last the data folder, read",
        zip: () =>
            zipFile([...manyFiles(59999, (i) => "f" + numbered(i) + "/readme.txt"), ...showSet("f059999/")]),
        run: play,
        files: showRead,
        within: 2,
    },
    {
        case: "65,535 files in the show's folders and no zip64 record (the count is a count, not a marker), chosen",
        zip: () => zipFile(manyFiles(65535, (i) => "data/" + folders[i % 5] + "/" + numbered(i) + ".tga")),
        run: choose,
        fileCount: 65535,
    },
    {
        case: "100,000 entries and no zip64 record, the count wrapped to 34,464, refused",
        zip: () => zipFile(manyFiles(100000, (i) => "data/textures/" + numbered(i) + ".tga")),
        run: choose,
        error: "the zip file's count of entries (34464) does not agree with its directory",
    },
];

// Groups of cases, each run in a worker thread of its own and stopped
// after seconds.
const groups = [
    { cases: bounds, seconds: 120 },
    { cases: shapes, seconds: 120 },
    ...timed.map((test) => ({ cases: [test], seconds: 60 })),
];

// got and expected: { path: bytes or a size }.
function sameFiles(got, expected) {
    const names = Object.keys(expected).sort();
    const same = (a, b) => (Buffer.isBuffer(b) ? a.equals(b) : a === b);
    return (
        JSON.stringify(Object.keys(got).sort()) === JSON.stringify(names) &&
        names.every((name) => same(got[name], expected[name]))
    );
}

// The case's problems (none when it passed) and the seconds its run took.
async function runCase(test) {
    const bytes = test.zip();
    inflated.bytes = 0;
    let got;
    let error = null;
    const started = performance.now();
    try {
        got = await test.run(bytes);
    } catch (thrown) {
        error = thrown.message;
    }
    const seconds = (performance.now() - started) / 1000;
    const problems = [];
    if (test.error !== undefined) {
        const words = [test.error].flat();
        if (error === null || !words.every((word) => error.includes(word))) {
            const gotError = error === null ? "none" : "«" + error + "»";
            problems.push("expected the error «" + words.join(" … ") + "», got " + gotError);
        }
    } else if (error !== null) {
        problems.push("error «" + error + "»");
    } else if (test.fileCount !== undefined) {
        if (Object.keys(got).length !== test.fileCount) {
            problems.push(Object.keys(got).length + " files, not " + test.fileCount);
        }
    } else if (!sameFiles(got, test.files)) {
        const sizes = Object.entries(got).map(([path, data]) => [path, data.length ?? data]);
        problems.push("read " + JSON.stringify(Object.fromEntries(sizes)));
    }
    if (test.inflatedAtMost !== undefined && inflated.bytes > test.inflatedAtMost) {
        problems.push(inflated.bytes + " bytes inflated, more than " + test.inflatedAtMost);
    }
    if (test.within !== undefined && seconds > test.within) {
        problems.push("took " + seconds.toFixed(2) + " s, more than " + test.within + " s");
    }
    return { problems, seconds };
}

// In a worker: the group's cases in turn, each result posted.
async function runGroup(group) {
    for (const test of groups[group].cases) {
        parentPort.postMessage(await runCase(test));
    }
}

// The group's results, one a case; a case the worker did not report (it
// died or passed its time) has that as its problem.
function runWorker(group) {
    const { cases, seconds } = groups[group];
    return new Promise((resolve) => {
        const results = [];
        const worker = new Worker(new URL(import.meta.url), { workerData: { group } });
        let ending = null;
        const timer = setTimeout(() => {
            ending = "stopped after " + seconds + " s";
            worker.terminate();
        }, seconds * 1000);
        worker.on("message", (result) => results.push(result));
        worker.on("error", (error) => {
            ending = "the worker died: " + error.message;
        });
        worker.on("exit", (code) => {
            clearTimeout(timer);
            const missing = ending ?? "the worker ended (" + code + ") before reporting it";
            resolve(cases.map((test, i) => results[i] ?? { problems: [missing], seconds: null }));
        });
    });
}

if (isMainThread) {
    let failed = 0;
    let count = 0;
    for (let group = 0; group < groups.length; group++) {
        const results = await runWorker(group);
        groups[group].cases.forEach((test, i) => {
            const { problems, seconds } = results[i];
            const time = timed.includes(test) && seconds !== null ? " (" + seconds.toFixed(2) + " s)" : "";
            count++;
            if (problems.length === 0) {
                console.log("ok    " + test.case + time);
            } else {
                failed++;
                console.log("FAIL  " + test.case + time + ": " + problems.join("; "));
            }
        });
    }
    console.log("zip_test: " + (count - failed) + " of " + count + " cases passed");
    process.exit(failed === 0 ? 0 : 1);
} else {
    await runGroup(workerData.group);
}
