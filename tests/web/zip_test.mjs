// The page's zip reader (platform/web/zip.js) under node, on zips written
// here byte by byte as zip tools write them: stored and deflated entries
// read back, only the files in the show's five folders kept (the rest never
// read), and the bounds that keep a small zip from taking much memory: an
// entry or a set of entries over the limits is refused before anything is
// inflated, an entry that inflates past its declared size is given up
// without much more being inflated, and entries that share bytes are
// refused when the zip is listed.
//
// The inflater zip.js is given counts the bytes it hands over, so a case can
// say how many may be inflated. Prints one line a case and exits 1 when any
// fails. Run: node tests/web/zip_test.mjs
import { readFileSync } from "node:fs";
import { Duplex } from "node:stream";
import vm from "node:vm";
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
        if (bytes === 2) {
            buffer.writeUInt16LE(value, at);
        } else {
            buffer.writeUInt32LE(value, at);
        }
        at += bytes;
    }
    return buffer;
}

// The zip's bytes: each entry's local header and bytes, then the central
// directory, then its end record. compressedSize, when an entry has it,
// is said in place of its bytes' length.
function zipFile(entries) {
    const parts = [];
    const records = [];
    let offset = 0;
    const time = 0x6000; // 12:00:00
    const date = ((2024 - 1980) << 9) | (3 << 5) | 1;
    for (const entry of entries) {
        const said = entry.sameAs === undefined ? entry : { ...entries[entry.sameAs], name: entry.name };
        const name = Buffer.from(said.name, "utf8");
        const compressedSize = said.compressedSize ?? said.packed.length;
        const common = [
            [2, 20],
            [2, 0x0800],
            [2, said.method],
            [2, time],
            [2, date],
            [4, said.crc],
            [4, compressedSize],
            [4, said.size],
            [2, name.length],
            [2, 0],
        ];
        let localOffset = offset;
        if (entry.sameAs === undefined) {
            entry.localOffset = offset;
            const local = Buffer.concat([littleEndian([[4, 0x04034b50], ...common]), name, said.packed]);
            parts.push(local);
            offset += local.length;
        } else {
            localOffset = entries[entry.sameAs].localOffset;
        }
        const central = littleEndian([
            [4, 0x02014b50],
            [2, 0x031e],
            ...common,
            [2, 0],
            [2, 0],
            [2, 0],
            [4, 0],
            [4, localOffset],
        ]);
        records.push(Buffer.concat([central, name]));
    }
    const directory = Buffer.concat(records);
    const end = littleEndian([
        [4, 0x06054b50],
        [2, 0],
        [2, 0],
        [2, records.length],
        [2, records.length],
        [4, directory.length],
        [4, offset],
        [2, 0],
    ]);
    return new Uint8Array(Buffer.concat([...parts, directory, end]));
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

// (case, the zip, how it is read, the files it gives { path: bytes, or a
// size when none is read } or words of the error, and at most how many
// bytes may be inflated).
const cases = [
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
                stored("data/textures", picture),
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

// got and expected: { path: bytes or a size }.
function sameFiles(got, expected) {
    const names = Object.keys(expected).sort();
    const same = (a, b) => (Buffer.isBuffer(b) ? a.equals(b) : a === b);
    return (
        JSON.stringify(Object.keys(got).sort()) === JSON.stringify(names) &&
        names.every((name) => same(got[name], expected[name]))
    );
}

async function runCase(test) {
    const bytes = test.zip();
    inflated.bytes = 0;
    let got;
    let error = null;
    try {
        got = await test.run(bytes);
    } catch (thrown) {
        error = thrown.message;
    }
    const problems = [];
    if (test.error !== undefined) {
        if (error === null || !error.includes(test.error)) {
            const gotError = error === null ? "none" : "«" + error + "»";
            problems.push("expected the error «" + test.error + "», got " + gotError);
        }
    } else if (error !== null) {
        problems.push("error «" + error + "»");
    } else if (!sameFiles(got, test.files)) {
        const sizes = Object.entries(got).map(([path, data]) => [path, data.length ?? data]);
        problems.push("read " + JSON.stringify(Object.fromEntries(sizes)));
    }
    if (test.inflatedAtMost !== undefined && inflated.bytes > test.inflatedAtMost) {
        problems.push(inflated.bytes + " bytes inflated, more than " + test.inflatedAtMost);
    }
    return problems;
}

let failed = 0;
for (const test of cases) {
    const problems = await runCase(test);
    if (problems.length === 0) {
        console.log("ok    " + test.case);
    } else {
        failed++;
        console.log("FAIL  " + test.case + ": " + problems.join("; "));
    }
}
console.log("zip_test: " + (cases.length - failed) + " of " + cases.length + " cases passed");
process.exit(failed === 0 ? 0 : 1);
