// The scene table, the clock and the sequencer.
#include "shell/sequencer.h"

#include "image/image.h"
#include "math/random.h"
#include "platform/window.h"
#include "scenes/level_scene.h"
#include "scenes/object_scene.h"
#include "scenes/swirl_scene.h"
#include "scenes/titles.h"
#include "shell/demo.h"
#include "shell/fatal.h"

#include <cassert>

SceneEntry SceneTable[SceneCount];
int32_t ScenePosition;
float SceneTime;

// Set by StartClock; every later frame time is a tick count divided by it.
static int64_t CounterFrequency;
// The previous reading; each MeasureFrameTime replaces it, so every frame time is measured from
// the one before.
static int64_t LastCounterValue;
static CounterFunction ReadCounter = ReadPlatformCounter;
static CounterFunction ReadCounterFrequency = ReadPlatformCounterFrequency;

// Advanced before it is returned, so the first reading after UseVirtualClock gives ticksPerRead,
// not 0.
static int64_t VirtualTicks;
static int64_t VirtualTicksPerSecond;
static int64_t VirtualTicksPerRead;

// The random generator's state before each row's load in SetupScenes: the
// draws a row's load makes again are the same as at its first load.
static uint32_t RandomStateBeforeLoad[SceneCount];

// Set by tests that play the loop with rows of their own.
static SceneOperation SceneTableFiller;

static int64_t ReadVirtualCounter() {
    VirtualTicks += VirtualTicksPerRead;
    return VirtualTicks;
}

static int64_t ReadVirtualFrequency() {
    return VirtualTicksPerSecond;
}

void SetCounterSource(CounterFunction read, CounterFunction frequency) {
    // Each argument is checked on its own, so either the counter or the frequency can be restored
    // to the platform's while the other stays replaced.
    ReadCounter = read != nullptr ? read : ReadPlatformCounter;
    ReadCounterFrequency = frequency != nullptr ? frequency : ReadPlatformCounterFrequency;
}

void UseVirtualClock(int64_t ticksPerSecond, int64_t ticksPerRead) {
    assert(ticksPerSecond > 0 && ticksPerRead > 0);
    // Starting again from zero makes each run with the virtual clock read the same tick values.
    VirtualTicks = 0;
    VirtualTicksPerSecond = ticksPerSecond;
    VirtualTicksPerRead = ticksPerRead;
    SetCounterSource(ReadVirtualCounter, ReadVirtualFrequency);
}

void SetSceneTableFiller(SceneOperation fill) {
    SceneTableFiller = fill;
}

void FillSceneTable() {
    // A filler replaces all four rows; none of the show's rows are written after it.
    if (SceneTableFiller != nullptr) {
        SceneTableFiller();
        return;
    }
    // The durations add up to 171.75 seconds for a full run, so RowStartTime(3) gives 23 + 24.75 +
    // 24 = 71.75.
    SceneTable[0] = {TitlesLoad, TitlesStart, TitlesFrame, TitlesEnd, 23.0f};
    SceneTable[1] = {ObjectSceneLoad, ObjectSceneStart, ObjectSceneFrame, ObjectSceneEnd, 24.75f};
    SceneTable[2] = {SwirlSceneLoad, SwirlSceneStart, SwirlSceneFrame, SwirlSceneEnd, 24.0f};
    SceneTable[3] = {LevelSceneLoad, LevelSceneStart, LevelSceneFrame, LevelSceneEnd, 100.0f};
}

void SetupScenes() {
    FillSceneTable();
    // The rows before ScenePosition are not loaded here. Each of them records the state as it
    // stands, the same value for all of them, and RestartScenesFrom restores that value before
    // loading from such a row.
    for (int32_t row = 0; row < ScenePosition; ++row) {
        RandomStateBeforeLoad[row] = ReadRandomState();
    }
    for (int32_t row = ScenePosition; row < SceneCount; ++row) {
        // The state is read before each load, so restoring it later replays exactly the draws that
        // this load makes.
        RandomStateBeforeLoad[row] = ReadRandomState();
        SceneTable[row].load();
    }
    // Only the current row starts; SceneTime is left as it is.
    SceneTable[ScenePosition].start();
}

double RowStartTime(int32_t row) {
    // row may equal SceneCount, which gives the length of the whole show.
    assert(row >= 0 && row <= SceneCount);
    double time = 0.0;
    for (int32_t earlier = 0; earlier < row; ++earlier) {
        time += SceneTable[earlier].duration;
    }
    return time;
}

void StartNextRow() {
    // The last row is left to RunFrame, which sets QuitRequested instead of starting a row past
    // the table.
    assert(ScenePosition >= 0 && ScenePosition + 1 < SceneCount);
    if (SceneTable[ScenePosition].end != nullptr) {
        SceneTable[ScenePosition].end();
    }
    ++ScenePosition;
    SceneTime = 0.0f;
    SceneTable[ScenePosition].start();
}

void RestartScenesFrom(int32_t row) {
    assert(row >= 0 && row < SceneCount);
    // The rows before the current one have had their end; the current one and
    // those after it (loaded, never started) let go of theirs here. What the
    // ends keep (some pictures, every texture) goes with the table.
    for (int32_t held = ScenePosition; held < SceneCount; ++held) {
        if (SceneTable[held].end != nullptr) {
            SceneTable[held].end();
        }
    }
    // Textures go after the ends have run and before the loads below make them again.
    DeleteUploadedTextures();
    ClearTextureTable();
    // The random state is restored before any load, so the rows loaded below see the same draws as
    // at their first load.
    SetRandomState(RandomStateBeforeLoad[row]);
    ScenePosition = row;
    SceneTime = 0.0f;
    for (int32_t later = row; later < SceneCount; ++later) {
        SceneTable[later].load();
    }
    SceneTable[row].start();
}

void StartClock() {
    // The frequency is checked before the first reading, so a counter without a frequency stops
    // the program before any frame time is divided by zero or a negative number.
    CounterFrequency = ReadCounterFrequency();
    if (CounterFrequency <= 0) {
        FatalError("No high-resolution counter");
    }
    LastCounterValue = ReadCounter();
}

float MeasureFrameTime() {
    int64_t now = ReadCounter();
    int64_t ticks = now - LastCounterValue;
    LastCounterValue = now;
    double frameTime = static_cast<double>(ticks) / static_cast<double>(CounterFrequency);
    // SceneTime is advanced through AdvanceSceneTime, the same rounding that PassesBelow repeats,
    // so the computed pass counts match the real loop.
    SceneTime = AdvanceSceneTime(SceneTime, frameTime);
    return static_cast<float>(frameTime);
}

float AdvanceSceneTime(float sceneTime, double frameTime) {
    return static_cast<float>(sceneTime + frameTime);
}

int64_t PassesBelow(float until, double frameTime) {
    assert(frameTime > 0.0);
    int64_t passes = 0;
    // The first pass already sees one frame time on the clock. For example, with until 1.0 and
    // frameTime 0.25, the clock reads 0.25, 0.5 and 0.75, so 3 passes are counted, and at 1.0 the
    // loop stops.
    float time = AdvanceSceneTime(0.0f, frameTime);
    while (time < until) {
        ++passes;
        float next = AdvanceSceneTime(time, frameTime);
        if (next <= time) {
            break; // too small a step to move the clock: it would never get there
        }
        time = next;
    }
    return passes;
}

int64_t PassesBeforeRow(int32_t row, double frameTime) {
    assert(row >= 0 && row < SceneCount);
    int64_t passes = 0;
    for (int32_t earlier = 0; earlier < row; ++earlier) {
        // The + 1 is the pass that reaches the duration, ends the row and starts the next one. For
        // example, a 23-second row at 0.5 s gives 45 framing passes (0.5 to 22.5) plus 1, which is
        // 46.
        passes += PassesBelow(SceneTable[earlier].duration, frameTime) + 1;
    }
    return passes;
}

void RunFrame() {
    assert(ScenePosition >= 0 && ScenePosition < SceneCount);
    // Time is measured before the check, so a pass whose time carries SceneTime to the duration
    // draws nothing.
    float dt = MeasureFrameTime();
    const SceneEntry& row = SceneTable[ScenePosition];
    if (SceneTime < row.duration) {
        row.frame(dt);
        return;
    }
    if (row.end != nullptr) {
        row.end();
    }
    ++ScenePosition;
    if (ScenePosition < SceneCount) {
        // Any time past the duration is dropped, and the new row's clock starts from 0.
        SceneTime = 0.0f;
        SceneTable[ScenePosition].start();
    } else {
        // ScenePosition is now SceneCount, and a further RunFrame would fail the assertion above.
        QuitRequested = 1;
    }
}
