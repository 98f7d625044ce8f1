// The level file loader: lumps into BspData, byte order, and the load-time
// checks that make the store safe to follow.
#include "bsp/bsp_file.h"

#include "bsp/bsp_check.h"
#include "bsp/byte_order.h"
#include "platform/data_file.h"
#include "shell/fatal.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The one level store: each array is a heap block owned here, freed by ReleaseLevel at the start
// of every load; as a static object it starts with null pointers and zero counts, so the first
// release frees nothing.
BspLevel BspData;

// The file being loaded, open only inside LoadBSPFile (a load that ended in
// FatalError through a hook leaves it for the next load to close).
static std::FILE* FileBeingRead;
// Kept only so CopyLumpData's failure message can name the file.
static const char* PathBeingRead;
// DataFileSize's result; a negative value is not judged by the too-short test, only refused after
// the version check, so every lump bound is compared against a known length.
static int64_t FileLength;
// Converted to host order in place right after it is read; LumpCount and CopyLumpData rely on that
// and on the file still being open, so they work only inside LoadBSPFile.
static BspHeader Header;

// Opens, sizes, allocates length plus one byte, reads everything and closes the file before any
// failure is reported, so no path through a FatalError hook keeps the handle open.
int32_t ReadWholeFile(const char* path, uint8_t** buffer) {
    std::FILE* file = OpenDataFile(path);
    if (file == nullptr) {
        FatalError("Error opening %s: %s", path, std::strerror(errno));
    }
    const int64_t length = DataFileSize(file);
    // Lump offsets are 32-bit, so a longer file cannot be a level. A folder,
    // a FIFO or a device never gets here: OpenDataFile refuses them.
    if (length < 0 || length > MaxBspFileSize) {
        std::fclose(file);
        FatalError("File read failure\n\n%s is larger than a level can be (at most %d bytes)", path,
                   MaxBspFileSize);
    }
    auto* data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length) + 1));
    if (data == nullptr) {
        std::fclose(file);
        FatalError("Out of memory reading %s", path);
    }
    // The spare byte is zeroed before the read, so the buffer always ends in a zero even when it
    // holds text.
    data[length] = 0;
    size_t read = std::fread(data, 1, static_cast<size_t>(length), file);
    std::fclose(file);
    // A short read frees the buffer before the fatal message.
    if (read != static_cast<size_t>(length)) {
        std::free(data);
        FatalError("File read failure\n\n%s could not be read whole", path);
    }
    *buffer = data;
    // The cast keeps the value: length is at most MaxBspFileSize, the int32_t maximum.
    return static_cast<int32_t>(length);
}

// Truncating division: a plane lump of 45 bytes with 20-byte records gives 2, and CopyLumpData
// later refuses the 5 leftover bytes.
int32_t LumpCount(int lump, int32_t elementSize) {
    return Header.lumps[lump].length / elementSize;
}

int32_t CopyLumpData(int lump, void* destination, int32_t elementSize) {
    const BspLump& entry = Header.lumps[lump];
    // Checked only after the caller has allocated the array and stored it in its slot, so a
    // refused lump's block is freed by the next ReleaseLevel.
    if (entry.length % elementSize != 0) {
        FatalError("LoadBSPFile: odd lump size");
    }
    // An empty lump skips both seek and read, so its offset is never used here.
    if (entry.length > 0 && (!SeekDataFile(FileBeingRead, entry.offset) ||
                             std::fread(destination, 1, static_cast<size_t>(entry.length),
                                        FileBeingRead) != static_cast<size_t>(entry.length))) {
        FatalError("File read failure\n\nlump %d of %s could not be read", lump, PathBeingRead);
    }
    // Equals LumpCount's value, since the length is a whole number of elements.
    return entry.length / elementSize;
}

namespace {

// For record lumps the maximum counts elements; for the four byte lumps (elementSize 1) it counts
// bytes.
struct LumpRule {
    int lump;
    int32_t elementSize;
    int32_t maximum; // inclusive
    const char* message;
};

// Load order and limits of the lumps.
constexpr LumpRule LumpRules[BspLumpCount] = {
    {LumpModels, sizeof(BspModel), 256, "invalid number of models"},
    {LumpVertexes, sizeof(BspVertex), 65535, "invalid number of vertexes"},
    {LumpPlanes, sizeof(BspPlane), 8192, "invalid number of planes"},
    {LumpLeafs, sizeof(BspLeaf), 32767, "invalid number of leafs"},
    {LumpNodes, sizeof(BspNode), 32767, "invalid number of nodes"},
    {LumpTexInfo, sizeof(BspTexInfo), 4096, "invalid number of texinfos"},
    {LumpClipNodes, sizeof(BspClipNode), 32767, "invalid number of clip nodes"},
    {LumpFaces, sizeof(BspFace), 65535, "invalid number of faces"},
    {LumpMarkSurfaces, sizeof(uint16_t), 65535, "invalid number of mark surfaces"},
    {LumpSurfEdges, sizeof(int32_t), 512000, "invalid number of surf edges"},
    {LumpEdges, sizeof(BspEdge), 256000, "invalid number of edges"},
    {LumpTextures, 1, 2097152, "invalid size of texture data"},
    {LumpVisibility, 1, 1048576, "invalid size of visibility data"},
    {LumpLighting, 1, 1048576, "invalid size of light data"},
    {LumpEntities, 1, 65536, "invalid size of entity data"},
};

// Where each lump's array and count live in BspData.
struct LumpSlot {
    // A pointer to the BspData field itself, so one loop can allocate and free every lump through
    // void*.
    void** array;
    int32_t* count;
};

// Maps a lump index to its BspData field; every index but the models lump has its own case, and
// the assert catches an out-of-range index falling into the default.
LumpSlot SlotOf(int lump) {
    switch (lump) {
    case LumpEntities:
        return {reinterpret_cast<void**>(&BspData.entityData), &BspData.entityDataSize};
    case LumpPlanes:
        return {reinterpret_cast<void**>(&BspData.planes), &BspData.numPlanes};
    case LumpTextures:
        return {reinterpret_cast<void**>(&BspData.textureData), &BspData.textureDataSize};
    case LumpVertexes:
        return {reinterpret_cast<void**>(&BspData.vertexes), &BspData.numVertexes};
    case LumpVisibility:
        return {reinterpret_cast<void**>(&BspData.visData), &BspData.visDataSize};
    case LumpNodes:
        return {reinterpret_cast<void**>(&BspData.nodes), &BspData.numNodes};
    case LumpTexInfo:
        return {reinterpret_cast<void**>(&BspData.texInfo), &BspData.numTexInfo};
    case LumpFaces:
        return {reinterpret_cast<void**>(&BspData.faces), &BspData.numFaces};
    case LumpLighting:
        return {reinterpret_cast<void**>(&BspData.lightData), &BspData.lightDataSize};
    case LumpClipNodes:
        return {reinterpret_cast<void**>(&BspData.clipNodes), &BspData.numClipNodes};
    case LumpLeafs:
        return {reinterpret_cast<void**>(&BspData.leafs), &BspData.numLeafs};
    case LumpMarkSurfaces:
        return {reinterpret_cast<void**>(&BspData.markSurfaces), &BspData.numMarkSurfaces};
    case LumpEdges:
        return {reinterpret_cast<void**>(&BspData.edges), &BspData.numEdges};
    case LumpSurfEdges:
        return {reinterpret_cast<void**>(&BspData.surfEdges), &BspData.numSurfEdges};
    default:
        assert(lump == LumpModels);
        return {reinterpret_cast<void**>(&BspData.models), &BspData.numModels};
    }
}

// Frees every array and zeroes every count, so a later load that fails part way never leaves a
// count that describes a freed array.
void ReleaseLevel() {
    for (int lump = 0; lump < BspLumpCount; ++lump) {
        LumpSlot slot = SlotOf(lump);
        std::free(*slot.array);
        *slot.array = nullptr;
        *slot.count = 0;
    }
}

// Converts the lump table's count and offset words in place; the loop count
// is the converted value when reading a file and the unconverted one when
// writing. Never runs past the lump.
void ConvertMipTexTable(bool toFile) {
    // Under four bytes there is no count word; MipTexCount also reports 0 then.
    if (BspData.textureDataSize < 4) {
        return;
    }
    // The word-wise view is used only for the count and offset table at the start of the block.
    auto* words = reinterpret_cast<int32_t*>(BspData.textureData);
    // The stored, unconverted value, needed when converting toward the file.
    int32_t stored = words[0];
    words[0] = FromLittle32(words[0]);
    // Reading a file, the count is only meaningful after its own conversion; writing, it is still
    // in host order before it, so the two directions take different copies.
    int32_t count = toFile ? stored : words[0];
    // Words after the count word: a 10-byte lump gives 10 / 4 - 1 = 1; clamping the count to 0 ...
    // room keeps the loop inside the lump, and CheckTextures later refuses any count above the
    // same bound.
    int32_t room = BspData.textureDataSize / 4 - 1;
    if (count < 0 || count > room) {
        count = count < 0 ? 0 : room;
    }
    for (int32_t i = 1; i <= count; ++i) {
        words[i] = FromLittle32(words[i]);
    }
}

} // namespace

// Order: release the old level, open, read and convert the header, check version and size, then
// load each lump in LumpRules order, close, convert byte order and finally check indices on
// host-order data.
void LoadBSPFile(const char* path) {
    ReleaseLevel();
    // A load that ended in FatalError through a hook left its file open; it is closed here.
    if (FileBeingRead != nullptr) {
        std::fclose(FileBeingRead);
    }
    // Only the header is read before it says this is a level; then only the
    // lumps, each bounded by its rule, never the whole file.
    FileBeingRead = OpenDataFile(path);
    if (FileBeingRead == nullptr) {
        FatalError("Error opening %s: %s", path, std::strerror(errno));
    }
    PathBeingRead = path;
    FileLength = DataFileSize(FileBeingRead);
    // A file whose size is known can be refused as too short before any read.
    if (FileLength >= 0 && FileLength < BspHeaderSize) {
        FatalError("%s is too short to be a level", path);
    }
    // A short read fails here even when the size is unknown.
    if (std::fread(&Header, 1, sizeof Header, FileBeingRead) != sizeof Header) {
        FatalError("File read failure\n\n%s could not be read", path);
    }
    Header.version = FromLittle32(Header.version);
    for (BspLump& lump : Header.lumps) {
        lump.offset = FromLittle32(lump.offset);
        lump.length = FromLittle32(lump.length);
    }
    // Only the header has been read when the version is judged.
    if (Header.version != BspVersion) {
        FatalError("%s is not version %i", path, BspVersion);
    }
    // Refuses an unknown (negative) size and any length a 32-bit lump end could not reach.
    if (FileLength < 0 || FileLength > MaxBspFileSize) {
        FatalError("File read failure\n\n%s is larger than a level can be (at most %d bytes)", path,
                   MaxBspFileSize);
    }

    for (const LumpRule& rule : LumpRules) {
        // Compared before allocation, so a huge length never reaches calloc: vertexes 786432 bytes
        // / 12 = 65536, above 65535, is refused.
        int32_t count = LumpCount(rule.lump, rule.elementSize);
        if (count > rule.maximum) {
            FatalError("%s", rule.message);
        }
        // A damaged table could point anywhere: the lump must lie in the file.
        const BspLump& entry = Header.lumps[rule.lump];
        // The sum is widened to 64 bits since offset and length may each be near the int32_t
        // maximum.
        if (entry.offset < 0 || entry.length < 0 ||
            static_cast<int64_t>(entry.offset) + entry.length > FileLength) {
            FatalError("LoadBSPFile: lump %d lies outside %s: the file is cut short or damaged",
                       rule.lump, path);
        }
        // One spare byte everywhere; the entity text relies on it being zero.
        size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(rule.elementSize);
        // calloc zeroes the block, so the spare byte past the lump is always zero, which gives the
        // entity text its end.
        auto* array = static_cast<uint8_t*>(std::calloc(bytes + 1, 1));
        if (array == nullptr) {
            FatalError("Out of memory reading %s", path);
        }
        // The array is stored before CopyLumpData can fail, so ReleaseLevel of the next load frees
        // it.
        LumpSlot slot = SlotOf(rule.lump);
        *slot.array = array;
        *slot.count = CopyLumpData(rule.lump, array, rule.elementSize);
    }
    // After this the header helpers no longer apply; the file state is reset for the next load.
    std::fclose(FileBeingRead);
    FileBeingRead = nullptr;
    PathBeingRead = nullptr;
    FileLength = 0;

    // false: the texture table's count is taken after its own conversion.
    ConvertBspByteOrder(false);
    CheckBspData(path);
}

// Converts in place only fields of the counted elements; the byte lumps and the byte arrays styles
// and ambientLevel need no conversion, and of the texture lump only the count and offset table is
// converted.
void ConvertBspByteOrder(bool toFile) {
    for (int32_t i = 0; i < BspData.numModels; ++i) {
        BspModel& model = BspData.models[i];
        for (int j = 0; j < 3; ++j) {
            model.mins[j] = FromLittleFloat(model.mins[j]);
            model.maxs[j] = FromLittleFloat(model.maxs[j]);
            model.origin[j] = FromLittleFloat(model.origin[j]);
        }
        for (int32_t& head : model.headNode) {
            head = FromLittle32(head);
        }
        model.visLeafs = FromLittle32(model.visLeafs);
        model.firstFace = FromLittle32(model.firstFace);
        model.numFaces = FromLittle32(model.numFaces);
    }
    for (int32_t i = 0; i < BspData.numVertexes; ++i) {
        for (float& value : BspData.vertexes[i].position) {
            value = FromLittleFloat(value);
        }
    }
    for (int32_t i = 0; i < BspData.numPlanes; ++i) {
        BspPlane& plane = BspData.planes[i];
        for (float& value : plane.normal) {
            value = FromLittleFloat(value);
        }
        plane.dist = FromLittleFloat(plane.dist);
        plane.type = FromLittle32(plane.type);
    }
    for (int32_t i = 0; i < BspData.numTexInfo; ++i) {
        BspTexInfo& info = BspData.texInfo[i];
        for (int j = 0; j < 4; ++j) {
            info.s[j] = FromLittleFloat(info.s[j]);
            info.t[j] = FromLittleFloat(info.t[j]);
        }
        info.mipTex = FromLittle32(info.mipTex);
        info.flags = FromLittle32(info.flags);
    }
    for (int32_t i = 0; i < BspData.numFaces; ++i) {
        BspFace& face = BspData.faces[i];
        face.texInfo = FromLittle16(face.texInfo);
        face.planeNum = FromLittle16(face.planeNum);
        face.side = FromLittle16(face.side);
        face.lightOffset = FromLittle32(face.lightOffset);
        face.firstSurfEdge = FromLittle32(face.firstSurfEdge);
        face.numEdges = FromLittle16(face.numEdges);
    }
    for (int32_t i = 0; i < BspData.numNodes; ++i) {
        BspNode& node = BspData.nodes[i];
        node.planeNum = FromLittle32(node.planeNum);
        for (int j = 0; j < 3; ++j) {
            node.mins[j] = FromLittle16(node.mins[j]);
            node.maxs[j] = FromLittle16(node.maxs[j]);
        }
        node.children[0] = FromLittle16(node.children[0]);
        node.children[1] = FromLittle16(node.children[1]);
        // Unsigned 16-bit fields pass through the signed conversion by casts that keep their bits.
        node.firstFace = static_cast<uint16_t>(FromLittle16(static_cast<int16_t>(node.firstFace)));
        node.numFaces = static_cast<uint16_t>(FromLittle16(static_cast<int16_t>(node.numFaces)));
    }
    for (int32_t i = 0; i < BspData.numLeafs; ++i) {
        BspLeaf& leaf = BspData.leafs[i];
        leaf.contents = FromLittle32(leaf.contents);
        for (int j = 0; j < 3; ++j) {
            leaf.mins[j] = FromLittle16(leaf.mins[j]);
            leaf.maxs[j] = FromLittle16(leaf.maxs[j]);
        }
        leaf.firstMarkSurface =
            static_cast<uint16_t>(FromLittle16(static_cast<int16_t>(leaf.firstMarkSurface)));
        leaf.numMarkSurfaces =
            static_cast<uint16_t>(FromLittle16(static_cast<int16_t>(leaf.numMarkSurfaces)));
        leaf.visOffset = FromLittle32(leaf.visOffset);
    }
    for (int32_t i = 0; i < BspData.numClipNodes; ++i) {
        BspClipNode& node = BspData.clipNodes[i];
        node.planeNum = FromLittle32(node.planeNum);
        node.children[0] = FromLittle16(node.children[0]);
        node.children[1] = FromLittle16(node.children[1]);
    }
    // Texture headers are left in file order; ReadMipTex converts its own copy.
    ConvertMipTexTable(toFile);
    for (int32_t i = 0; i < BspData.numMarkSurfaces; ++i) {
        BspData.markSurfaces[i] =
            static_cast<uint16_t>(FromLittle16(static_cast<int16_t>(BspData.markSurfaces[i])));
    }
    for (int32_t i = 0; i < BspData.numSurfEdges; ++i) {
        BspData.surfEdges[i] = FromLittle32(BspData.surfEdges[i]);
    }
    for (int32_t i = 0; i < BspData.numEdges; ++i) {
        for (uint16_t& v : BspData.edges[i].v) {
            v = static_cast<uint16_t>(FromLittle16(static_cast<int16_t>(v)));
        }
    }
}

// Returns the count as stored, possibly negative or too large, until CheckTextures has judged it;
// memcpy reads it without relying on the word's alignment.
int32_t MipTexCount() {
    if (BspData.textureDataSize < 4) {
        return 0;
    }
    int32_t count;
    std::memcpy(&count, BspData.textureData, 4);
    return count;
}

// Slot i's offset word sits at byte 4 + 4 * i, after the count word.
int32_t MipTexOffset(int32_t slot) {
    assert(slot >= 0 && slot < MipTexCount());
    int32_t offset;
    std::memcpy(&offset, BspData.textureData + 4 + 4 * slot, 4);
    return offset;
}

// Requires a present slot whose 40-byte header lies inside the lump, which CheckTextures tests
// before its first call; only the returned copy is converted, the lump stays unchanged.
BspMipTex ReadMipTex(int32_t slot) {
    int32_t offset = MipTexOffset(slot);
    assert(offset >= 0);
    BspMipTex header;
    std::memcpy(&header, BspData.textureData + offset, sizeof header);
    // The texture headers stay in file order in the store.
    header.width = static_cast<uint32_t>(FromLittle32(static_cast<int32_t>(header.width)));
    header.height = static_cast<uint32_t>(FromLittle32(static_cast<int32_t>(header.height)));
    for (uint32_t& mip : header.offsets) {
        mip = static_cast<uint32_t>(FromLittle32(static_cast<int32_t>(mip)));
    }
    return header;
}
