// The show's level, stage by stage (see level.h).
#include "tools/data/level/level.h"

#include "bsp/camera_track.h"
#include "bsp/level_pictures.h"
#include "image/tga_write.h"
#include "shell/fatal.h"
#include "tools/data/level/textures.h"
#include "tools/data/level/faces.h"
#include "tools/data/level/file.h"
#include "tools/data/level/grid.h"
#include "tools/data/level/light.h"
#include "tools/data/level/tree.h"
#include "tools/data/level/vis.h"
#include "tools/data/output.h"

#include <bit>
#include <cstdio>

// The camera must keep this far from every wall, floor and ceiling, so that
// the near plane (4 units) never cuts into them whichever way it looks.
static constexpr double RequiredClearance = 32.0;

// Each stage's report is flushed at once, so it shows up while the next, possibly long, stage
// runs, even when stdout is buffered.
static void Progress(const char* stage, const char* details) {
    std::printf("tessaline-data: level %s: %s\n", stage, details);
    std::fflush(stdout);
}

// Samples one loop of the camera track every 0.01 s and returns the smallest distance to solid,
// with the time it occurs. A 60 s loop, for example, gives 6000 samples.
TrackClearance MeasureTrackClearance(const LevelTree& tree) {
    // The track is built before it is evaluated below.
    BuildCameraTrack();
    // Starts far above any real distance, so the first sample always replaces it. If the loop runs
    // no steps, this value is what gets returned.
    TrackClearance worst{1e300, 0};
    // The time is recomputed from an integer step rather than summed, so rounding does not build
    // up over thousands of steps.
    for (int32_t step = 0; step * 0.01 < CameraTrackLoop; ++step) {
        double time = step * 0.01;
        double values[6];
        EvaluateCameraTrack(GetCameraTrack(), values, time);
        double distance = DistanceToSolid(tree, values);
        // Leaf 0 is the solid leaf, since open leafs start at 1 in the counts and boxes below. A
        // sample that lands in it counts as touching solid.
        if (FindTreeLeaf(tree, values) == 0) {
            distance = 0;
        }
        // A strict comparison keeps the earliest time when several samples tie.
        if (distance < worst.distance) {
            worst = {distance, time};
        }
    }
    return worst;
}

// Runs the stages in order, each feeding the later ones: layout and grid, tree, clearance check,
// faces, visibility, light, art and file bytes. It stops with an error before doing faces if the
// camera passes too close to solid.
LevelBuild CompileShowLevel() {
    char details[256];
    LevelLayout layout = MakeLevelLayout();
    LevelGrid grid = BuildLevelGrid(layout);
    std::snprintf(details, sizeof details, "%zu boxes, %zu lights, %d x %d x %d cells",
                  layout.ops.size(), layout.lights.size(), grid.cells[0], grid.cells[1],
                  grid.cells[2]);
    Progress("layout", details);

    LevelTree tree = BuildLevelTree(grid);
    TrackClearance clearance = MeasureTrackClearance(tree);
    // For example, a worst case of 20.0 units at 3.50 s fails because it is under 32.
    if (clearance.distance < RequiredClearance) {
        FatalError("Level: the camera track comes within %.1f units of solid at %.2f s",
                   clearance.distance, clearance.time);
    }
    std::snprintf(details, sizeof details,
                  "%zu nodes, %zu open leafs; the camera keeps %.1f units clear (at %.2f s)",
                  tree.nodes.size(), tree.leafs.size() - 1, clearance.distance, clearance.time);
    Progress("tree", details);

    std::vector<LevelFace> faces = BuildLevelFaces(grid, tree);
    std::snprintf(details, sizeof details, "%zu faces", faces.size());
    Progress("faces", details);

    std::vector<LeafBox> boxes;
    // Starting at 1 skips the solid leaf, so box i describes leaf i + 1.
    for (size_t l = 1; l < tree.leafs.size(); ++l) {
        LeafBox box;
        for (int a = 0; a < 3; ++a) {
            box.mins[a] = tree.leafs[l].mins[a];
            box.maxs[a] = tree.leafs[l].maxs[a];
        }
        boxes.push_back(box);
    }
    LevelVisibility visibility = ComputeLevelVisibility(boxes);
    double seen = 0;
    for (const std::vector<uint8_t>& row : visibility.rows) {
        for (uint8_t byte : row) {
            seen += std::popcount(byte);
        }
    }
    // This is the share of leaf pairs whose visibility bit is set. For example, 2500 bits over 100
    // leafs gives 2500 / 10000, which is 25%. With no leafs it is 0 rather than 0/0.
    double share = boxes.empty() ? 0 : seen / (double(boxes.size()) * boxes.size());
    std::snprintf(details, sizeof details, "%d portals, each leaf sees %.1f%% of the leafs",
                  visibility.portalCount, 100.0 * share);
    Progress("visibility", details);

    LevelLighting lighting = LightLevelFaces(faces, tree, layout);
    std::snprintf(details, sizeof details, "%zu lights, %zu bytes of lightmaps",
                  layout.lights.size(), lighting.data.size());
    Progress("light", details);

    LevelArt art = MakeLevelArt();
    // CompiledLevel holds pointers to this function's locals. It is only used within the call
    // below, while they still exist.
    CompiledLevel level{&layout, &tree, &faces, &visibility, &lighting, &art};
    // The art goes into the result so that WriteLevelFiles can read each slot's size and repaint
    // it.
    LevelBuild build{BuildLevelFileBytes(level), art.palette, art};
    std::snprintf(details, sizeof details, "%zu bytes of level file", build.file.size());
    Progress("write", details);
    return build;
}

void WriteLevelFiles(const std::string& dir, int detail) {
    LevelBuild build = CompileShowLevel();
    WriteDataFile(dir, "bsp/palette.lmp", build.palette);
    WriteDataFile(dir, "bsp/qorldm1.bsp", build.file);
    // At detail 1 only the palette and the level file are written. The level's own textures serve
    // as they are.
    if (detail == 1) {
        return;
    }
    // Each slot is repainted detail times finer with the level's palette. For example, a 64 x 64
    // slot at detail 4 becomes a 256 x 256 picture, placed beside the level under the path
    // LevelPicturePath gives.
    for (int slot = 0; slot < LevelTextureSlotCount; ++slot) {
        const auto textureSlot = static_cast<LevelTextureSlot>(slot);
        std::vector<uint8_t> rgb = PaintLevelTextureRgb(textureSlot, detail, build.palette);
        const int width = static_cast<int>(build.art.width[slot]) * detail;
        const int height = static_cast<int>(build.art.height[slot]) * detail;
        WriteDataFile(dir, LevelPicturePath("bsp/qorldm1.bsp", LevelTextureName(textureSlot)),
                      EncodeTga(width, height, 3, rgb.data(), TgaEncoding::RunLength));
    }
}
