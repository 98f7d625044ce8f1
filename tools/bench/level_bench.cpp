// The level scene's share of the benchmark.
#include "tools/bench/level_bench.h"

#include "bsp/bsp_check.h"
#include "bsp/bsp_file.h"
#include "bsp/level_stats.h"
#include "bsp/level_pictures.h"
#include "bsp/level_textures.h"
#include "bsp/lightmaps.h"
#include "bsp/surfaces.h"
#include "bsp/visibility.h"
#include "math/camera.h"
#include "scenes/level_scene.h"
#include "shell/demo.h"
#include "shell/display.h"
#include "shell/fatal.h"
#include "shell/sequencer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

// One entry per sampled level frame: the drawing's counters and two extra timed walks.
struct LevelSample {
    LevelStats stats;
    double walkMs;        // the frame's walk with the visible set kept
    double rebuildWalkMs; // the same walk with the set rebuilt
};

// Shared by BeginLevelSampling, SampleLevelFrame and SummarizeLevelFrames; Begin must run before
// each row is measured, or samples from an earlier row are summarized too.
std::vector<LevelSample> Samples;
int32_t RebuildsAtStart;

// Wall time of one call of step in milliseconds, on the steady clock.
template <typename Step> double TimeStep(Step step) {
    Clock::time_point start = Clock::now();
    step();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's order alone; an even count averages the middle two,
// e.g. {1, 4, 2, 3} gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

} // namespace

// Each load step is timed on its own, in this order; the later steps read BspData, which
// LoadBSPFile fills.
void MeasureLevelBuild(const char* path, std::vector<BenchStep>* steps) {
    steps->push_back({"level read file", "read_file", TimeStep([&] {
                          uint8_t* buffer = nullptr;
                          // The bytes are read and freed unused, so this step times only reading
                          // the file.
                          ReadWholeFile(path, &buffer);
                          std::free(buffer);
                      })});
    steps->push_back({"level LoadBSPFile", "load_bsp_file", TimeStep([&] { LoadBSPFile(path); })});
    steps->push_back({"level textures", "textures", TimeStep([] {
                          if (LoadLevelTextures() != 0) {
                              FatalError("error loading textures");
                          }
                      })});
    steps->push_back({"level finer pictures", "finer_pictures",
                      TimeStep([&] { ReplaceLevelTextures(path); })});
    steps->push_back({"level tex coords", "tex_coords", TimeStep(ComputeFaceTexCoords)});
    steps->push_back({"level lightmaps", "lightmaps", TimeStep([] {
                          // Lightmaps are built only when the level has light data; otherwise the
                          // faces' lightmaps are cleared.
                          if (BspData.lightDataSize != 0) {
                              BuildLightmaps();
                          } else {
                              ClearFaceLightmaps();
                          }
                      })});
    // Not timed, and therefore not part of the reported level build steps.
    AllocVisibilityArrays();
}

const char* ShowLevelPath() {
    return "bsp/qorldm1.bsp";
}

// The centre and the half sizes of model 0's bounds.
static void LevelBox(float centre[3], float half[3]) {
    const BspModel& world = BspData.models[0];
    for (int i = 0; i < 3; ++i) {
        centre[i] = (world.mins[i] + world.maxs[i]) / 2.0f;
        half[i] = (world.maxs[i] - world.mins[i]) / 2.0f;
    }
}

static float Dot(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Sets eye even when it returns false; false means the box's deepest corner lies beyond the far
// plane, so part of the level would be cut off.
bool OutsideEye(float eye[3]) {
    float centre[3];
    float half[3];
    LevelBox(centre, half);
    // Down onto the level from beyond a corner, at the nearest distance that
    // keeps all eight corners of the box inside the 90-degree view (4:3)
    // looking at its centre. The view's axes are those of a look-at camera
    // with y up.
    const float direction[3] = {-0.48f, -0.6f, 0.64f}; // unit length
    const float forward[3] = {-direction[0], -direction[1], -direction[2]};
    // forward x (0, 1, 0) = (-fz, 0, fx); with forward (0.48, 0.6, -0.64) that is (0.64, 0, 0.48),
    // length 0.8, normalized to (0.8, 0, 0.6).
    float right[3] = {-forward[2], 0.0f, forward[0]}; // forward x (0, 1, 0)
    float length = std::sqrt(Dot(right, right));
    for (float& r : right) {
        r /= length;
    }
    // up = right x forward, already unit length since right and forward are unit length and
    // perpendicular.
    const float up[3] = {right[1] * forward[2] - right[2] * forward[1],
                         right[2] * forward[0] - right[0] * forward[2],
                         right[0] * forward[1] - right[1] * forward[0]};
    const float tanY = 1.0f; // tan 45 degrees
    // tanX scales tanY by the screen's aspect ratio, e.g. 4:3 gives 4/3.
    const float tanX = tanY * static_cast<float>(ScreenWidth) / static_cast<float>(ScreenHeight);
    const float nearPlane = 4.0f;
    const float farPlane = 4096.0f;
    // Starting at twice the near plane keeps even the centre clear of the near plane.
    float distance = 2.0f * nearPlane;
    float deepest = 0.0f; // farthest corner beyond the centre
    for (int corner = 0; corner < 8; ++corner) {
        float offset[3];
        for (int i = 0; i < 3; ++i) {
            offset[i] = (corner >> i & 1) != 0 ? half[i] : -half[i];
        }
        float depth = Dot(offset, forward);
        deepest = std::max(deepest, depth);
        // A corner lies at depth distance + depth from the eye; it fits vertically when |up
        // offset| / (distance + depth) <= tanY, i.e. distance >= |up offset| / tanY - depth, e.g.
        // |up offset| 300 and depth 100 need 200; likewise for right with tanX, and 2 * nearPlane
        // - depth keeps every corner at least twice the near plane away.
        distance =
            std::max({distance, std::fabs(Dot(offset, up)) / tanY - depth,
                      std::fabs(Dot(offset, right)) / tanX - depth, 2.0f * nearPlane - depth});
    }
    // A 2 % margin so the corners sit slightly inside the view's edges rather than on them.
    distance *= 1.02f;
    for (int i = 0; i < 3; ++i) {
        eye[i] = centre[i] + direction[i] * distance;
    }
    return distance + deepest <= farPlane;
}

void StartLevelView(const float eye[3]) {
    float centre[3];
    float half[3];
    LevelBox(centre, half);
    LevelCamera = NewCamera();
    SetCameraPosition(LevelCamera, eye[0], eye[1], eye[2]);
    SetCameraTarget(LevelCamera, centre[0], centre[1], centre[2]);
    SetCameraFieldOfView(LevelCamera, 90.0f);
    SetCameraAspect(LevelCamera,
                    static_cast<float>(ScreenWidth) / static_cast<float>(ScreenHeight));
    LevelCamera->lookAtMode = 1;
    UploadLevelTextures();
    // Lightmaps are uploaded only when the level has light data, as in MeasureLevelBuild.
    if (BspData.lightDataSize != 0) {
        UploadLightmaps();
    }
    StartLevelDrawing();
}

// The time is ignored: the level view's camera is fixed, so every frame draws the same picture.
void DrawLevelViewFrame(float) {
    DrawLevelView();
    SwapBuffers(DeviceContext);
}

void EndLevelView() {
    DisableMultitexture();
    // Clearing LevelCamera makes SampleLevelFrame ignore any later frames.
    FreeCamera(LevelCamera);
    LevelCamera = nullptr;
}

// A row counts as the level scene when its frame function is LevelSceneFrame; row must index
// SceneTable.
bool IsLevelSceneRow(int32_t row) {
    return SceneTable[row].frame == LevelSceneFrame;
}

void BeginLevelSampling() {
    Samples.clear();
    // Reserving keeps push_back from reallocating during the measured frames for up to 4096
    // samples.
    Samples.reserve(4096);
    // The rebuild counter only grows, so the row's count is its last sampled value minus this one.
    RebuildsAtStart = GetLevelStats()->visibleSetRebuilds;
}

void SampleLevelFrame(float t) {
    // From 52 s the scene no longer draws the level (a level file's view
    // is sampled at 0).
    if (t >= 52.0f || LevelCamera == nullptr) {
        return;
    }
    LevelSample sample{};
    sample.stats = *GetLevelStats();
    // The extra walks must not count as the show's work. The first one only
    // brings the level's data back into the caches after the drawing.
    ChainVisibleLevelFaces();
    sample.walkMs = TimeStep(ChainVisibleLevelFaces);
    // Forgetting the view's leaf makes the next walk rebuild the visible set.
    ForgetViewLeaf();
    sample.rebuildWalkMs = TimeStep(ChainVisibleLevelFaces);
    *GetLevelStats() = sample.stats;
    Samples.push_back(sample);
}

void SummarizeLevelFrames(double medianFrameMs, LevelFrameCounts* counts) {
    if (Samples.empty()) {
        return;
    }
    // Pointers to members pair each report range with its counter, so one loop summarizes all five
    // counts.
    struct Field {
        CountRange LevelFrameCounts::*range;
        int32_t LevelStats::*member;
    };
    const Field fields[] = {
        {&LevelFrameCounts::leafsVisible, &LevelStats::leafsVisible},
        {&LevelFrameCounts::facesMarked, &LevelStats::facesMarked},
        {&LevelFrameCounts::facesDrawn, &LevelStats::facesDrawn},
        {&LevelFrameCounts::textureBinds, &LevelStats::textureBinds},
        {&LevelFrameCounts::lightmapBinds, &LevelStats::lightmapBinds},
    };
    for (const Field& field : fields) {
        std::vector<double> values;
        for (const LevelSample& sample : Samples) {
            values.push_back(sample.stats.*field.member);
        }
        // max_element is taken on a non-empty vector, since Samples was checked above.
        counts->*field.range = {Median(values), *std::max_element(values.begin(), values.end())};
    }
    counts->frames = static_cast<int32_t>(Samples.size());
    counts->visibleSetRebuilds = Samples.back().stats.visibleSetRebuilds - RebuildsAtStart;
    std::vector<double> walks;
    std::vector<double> rebuildWalks;
    for (const LevelSample& sample : Samples) {
        walks.push_back(sample.walkMs);
        rebuildWalks.push_back(sample.rebuildWalkMs);
    }
    double walk = Median(walks);
    double rebuildWalk = Median(rebuildWalks);
    counts->ownWorkUs = 1000.0 * walk;
    counts->ownWorkRebuildUs = 1000.0 * rebuildWalk;
    // With a zero median the percentages stay 0 instead of dividing by zero.
    if (medianFrameMs > 0.0) {
        counts->ownWorkPercent = 100.0 * walk / medianFrameMs;
        counts->ownWorkRebuildPercent = 100.0 * rebuildWalk / medianFrameMs;
    }
}
