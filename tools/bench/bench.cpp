// Measuring how long the show takes to start and how fast each scene draws.
#include "tools/bench/bench.h"

#include "image/image.h"

#include "platform/gl.h"
#include "platform/interrupt.h"
#include "platform/system.h"
#include "shell/demo.h"
#include "shell/picture_size.h"
#include "shell/music.h"
#include "tools/bench/level_bench.h"

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Indexed by the same row as SceneTable in MeasureScene and the report writers, so its order has
// to be the table's.
const char* const SceneNames[SceneCount] = {"titles", "object", "swirl", "level"};

// The steady clock is not moved by changes to the system time, and the double keeps fractions of a
// millisecond.
double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// An interruption ends the bench between two steps, reporting nothing: a
// measurement cut short is none. The system takes back the display.
void EndIfInterrupted() {
    const int signal = InterruptSignal();
    if (signal != 0) {
        std::fprintf(stderr, "tessaline-bench: interrupted by %s: no report\n",
                     InterruptName(signal));
        InterruptHandled();
        // _Exit runs no destructors and no atexit handlers, so no partial report gets written; the
        // status is 128 plus the signal, so SIGINT (2) gives 130.
        std::_Exit(128 + signal);
    }
}

// A frame's cost: the operation, then glFinish so that the renderer's work is
// done before the clocks are read.
template <typename Draw> FrameCost TimeFrame(Draw draw) {
    // Checked before the clocks are read, so an interruption never lands inside a sample.
    EndIfInterrupted();
    const ProcessUsage before = ReadProcessUsage();
    Clock::time_point start = Clock::now();
    draw();
    // Inside the timed span: without it the clock would stop while the renderer still had queued
    // work, and a frame would look cheaper than it is.
    glFinish();
    FrameCost sample;
    sample.wallMs = MillisecondsSince(start);
    // Read after the wall time is taken, so reading the usage itself is not counted in wallMs.
    const ProcessUsage after = ReadProcessUsage();
    // CPU seconds and minor faults are both cumulative for the process, so only their differences
    // across the frame belong to it.
    sample.cpuMs = (after.cpuSeconds - before.cpuSeconds) * 1000.0;
    sample.minorFaults = after.minorFaults - before.minorFaults;
    return sample;
}

// The samples' wall times, in order.
std::vector<double> WallTimes(const std::vector<FrameCost>& samples) {
    std::vector<double> times;
    for (const FrameCost& sample : samples) {
        times.push_back(sample.wallMs);
    }
    return times;
}

// A clear and a swap with nothing drawn: what presenting alone costs. FinishReport divides each
// scene's median by this floor's median.
void DrawFloorFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Flushed before the swap, the same way the picture floor flushes before it presents.
    glFlush();
    SwapBuffers(DeviceContext);
}

// The same clear, presented one to one at the picture's own size.
void DrawPictureFloorFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
    PresentAtPictureSize();
}

// Warm-up and measured frames of draw: their summary and wall times.
void MeasureFloorFrames(int32_t frames, void (*draw)(), FrameStats* stats,
                        std::vector<double>* frameMs) {
    std::vector<FrameCost> samples;
    // The first BenchWarmupFrames passes are drawn and timed but dropped. With 100 frames asked
    // for, BenchWarmupFrames plus 100 frames are drawn, and only the last 100 are kept.
    for (int32_t i = 0; i < BenchWarmupFrames + frames; ++i) {
        FrameCost sample = TimeFrame(draw);
        if (i >= BenchWarmupFrames) {
            samples.push_back(sample);
        }
    }
    *stats = SummarizeSamples(samples);
    *frameMs = WallTimes(samples);
}

// The floors: frames that clear the picture and present it, into the window
// and one to one at the picture's own size.
void MeasureFloor(int32_t frames, BenchReport* report) {
    MeasureFloorFrames(frames, DrawFloorFrame, &report->floor, &report->floorFrameMs);
    MeasureFloorFrames(frames, DrawPictureFloorFrame, &report->pictureFloor,
                       &report->pictureFloorFrameMs);
}

// Warm-up and measured frames of draw, each one step of SceneTime after the
// one before; level frames are sampled when level is set. Stops early when
// the scene ends the show itself.
void MeasureFrames(SceneCost* cost, int32_t frames, bool level, void (*draw)(float),
                   int64_t maxPasses = INT64_MAX) {
    // maxPasses is INT64_MAX unless a frame rate was given. In that case it can cut the run below
    // the warm-up plus measured count.
    const int64_t passes = std::min<int64_t>(BenchWarmupFrames + frames, maxPasses);
    SceneTime = 0.0f;
    // Cleared so that a quit left over from an earlier scene does not stop this loop before its
    // first pass.
    QuitRequested = 0;
    std::vector<FrameCost> samples;
    BeginLevelSampling();
    for (int64_t i = 0; i < passes && !QuitRequested; ++i) {
        // Set before drawing, to step times i + 1, so the first frame is one step in and never at
        // time 0.
        SceneTime = cost->sceneTimeStep * static_cast<float>(i + 1);
        // The scene's frame function receives the step as its argument, while SceneTime holds the
        // absolute time.
        FrameCost sample = TimeFrame([&] { draw(cost->sceneTimeStep); });
        if (i >= BenchWarmupFrames) {
            samples.push_back(sample);
            if (level) {
                SampleLevelFrame(cost->sceneTimeStep == 0.0f ? 0.0f : SceneTime);
            }
        }
    }
    // Cleared again so a quit raised by this scene does not carry over into the next measurement.
    QuitRequested = 0;
    // Both the summary and the frame times come from measured samples only; warm-up frames are in
    // neither.
    cost->stats = SummarizeSamples(samples);
    cost->frameMs = WallTimes(samples);
    if (level) {
        // The median wall time is passed so the level's own work can be given as a share of a
        // median frame.
        SummarizeLevelFrames(cost->stats.medianMs, &cost->level);
    }
}

// Frames row from its start, spread evenly over the row's duration, or at
// rate's steps (frames a row's duration holds at most) when one is given.
SceneCost MeasureScene(int32_t row, int32_t frames, bool started, const FrameRate* rate) {
    const SceneEntry& entry = SceneTable[row];
    SceneCost cost;
    cost.row = row;
    cost.name = SceneNames[row];
    cost.duration = entry.duration;
    cost.showStart = RowStartTime(row);
    // The duration is split into warm-up plus frames plus one steps, so every pass stays before
    // the scene's end. At 20 s with 199 passes, the step is 0.1 s and the last pass falls at 19.9
    // s.
    cost.sceneTimeStep = entry.duration / static_cast<float>(BenchWarmupFrames + frames + 1);
    int64_t maxPasses = INT64_MAX;
    if (rate != nullptr) {
        // At 60 frames per second the step is 1 / 60 ≈ 0.0167 s. PassesBelow then bounds the
        // passes by the row's duration at that step.
        const double step = static_cast<double>(rate->seconds) / static_cast<double>(rate->frames);
        cost.sceneTimeStep = static_cast<float>(step);
        maxPasses = PassesBelow(entry.duration, step);
    }
    // MeasureShow has already started the first scene while timing start-up; starting it a second
    // time is skipped.
    if (!started) {
        entry.start();
    }
    MeasureFrames(&cost, frames, IsLevelSceneRow(row), entry.frame, maxPasses);
    // A row's end function is optional; the table holds null where a scene has none.
    if (entry.end != nullptr) {
        entry.end();
    }
    return cost;
}

// The level file from a fixed camera: every frame shows the same picture.
SceneCost MeasureLevelView(const float eye[3], int32_t frames) {
    SceneCost cost;
    // Row -1 marks a measurement that is not one of the show's rows; the JSON writes its row as
    // null.
    cost.row = -1;
    cost.name = "level view";
    StartLevelView(eye);
    // No maxPasses is given here, so every warm-up and measured pass runs unless the view itself
    // requests a quit.
    MeasureFrames(&cost, frames, true, DrawLevelViewFrame);
    EndLevelView();
    return cost;
}

// Three comma-separated numbers.
void AppendFormat(std::string* text, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Output longer than 511 bytes is cut at the buffer, as vsnprintf writes at most its size
// including the terminating 0.
void AppendFormat(std::string* text, const char* format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    *text += line;
}

void AppendStatsJson(std::string* text, const FrameStats& stats) {
    AppendFormat(text,
                 "\"frames\": %d, \"median_ms\": %.4f, \"p99_ms\": %.4f, \"mean_ms\": %.4f, "
                 "\"median_fps\": %.2f, \"low_fps\": %.2f, \"mean_fps\": %.2f, "
                 "\"p50_ms\": %.4f, \"p95_ms\": %.4f, \"cpu_ms\": %.4f, \"minor_faults\": %.1f",
                 stats.frames, stats.medianMs, stats.p99Ms, stats.meanMs, stats.medianFps,
                 stats.lowFps, stats.meanFps, stats.p50Ms, stats.p95Ms, stats.cpuMs,
                 stats.minorFaults);
}

// The three ratios are not part of FrameStats and are passed in. The column widths line up with
// the header that FormatBenchTable writes.
void AppendStatsRow(std::string* text, const char* name, const FrameStats& stats, double vsFloor,
                    double p99VsFloor, double cpuVsPictureFloor) {
    AppendFormat(text,
                 "  %-10s %7d %10.3f %10.3f %10.1f %10.1f %10.1f %8.2f %8.2f %9.3f %9.3f %9.3f "
                 "%9.1f %9.2f\n",
                 name, stats.frames, stats.medianMs, stats.p99Ms, stats.medianFps, stats.lowFps,
                 stats.meanFps, vsFloor, p99VsFloor, stats.p50Ms, stats.p95Ms, stats.cpuMs,
                 stats.minorFaults, cpuVsPictureFloor);
}

// Every row against the floor, the peak memory, and back to the folder the
// bench started in.
void FinishReport(const fs::path& home, BenchReport* report) {
    double floor = report->floor.medianMs;
    const double pictureFloorCpu = report->pictureFloor.cpuMs;
    for (SceneCost& scene : report->scenes) {
        // A zero floor gives ratios of 0 instead of a division by zero. With a 4 ms median against
        // a 0.5 ms floor, vsFloor is 8.
        scene.vsFloor = floor > 0.0 ? scene.stats.medianMs / floor : 0.0;
        scene.p99VsFloor = floor > 0.0 ? scene.stats.p99Ms / floor : 0.0;
        scene.cpuVsPictureFloor = pictureFloorCpu > 0.0 ? scene.stats.cpuMs / pictureFloorCpu : 0.0;
    }
    std::error_code ignored;
    // A failure here is ignored; the report is finished either way.
    fs::current_path(home, ignored);
    // Both callers call this after ShutdownDisplay, so the peak covers the whole run.
    report->peakRssKb = ReadPeakMemoryKb();
    report->textureBytes = UploadedTextureBytes();
}

} // namespace

// There is no bounds check: row must be from 0 to SceneCount - 1.
const char* BenchSceneName(int32_t row) {
    return SceneNames[row];
}

// Taken by value so that sorting leaves the caller's order alone. An empty list returns with only
// frames set, at 0.
FrameStats SummarizeFrames(std::vector<double> costsMs) {
    FrameStats stats;
    stats.frames = static_cast<int32_t>(costsMs.size());
    if (costsMs.empty()) {
        return stats;
    }
    std::sort(costsMs.begin(), costsMs.end());
    size_t count = costsMs.size();
    // With an even count, the median is the mean of the two middle costs: [1, 2, 3, 10] gives 2.5.
    stats.medianMs =
        count % 2 == 1 ? costsMs[count / 2] : (costsMs[count / 2 - 1] + costsMs[count / 2]) / 2.0;
    // Nearest rank: the smallest cost that at least that share of frames
    // stay within.
    auto percentile = [&](double share) {
        // For 100 costs, a share of 0.99 gives rank 99, index 98. For 10 costs, 0.95 gives
        // ceil(9.5) = 10, the largest cost.
        size_t rank = static_cast<size_t>(std::ceil(share * static_cast<double>(count)));
        return costsMs[std::max<size_t>(rank, 1) - 1];
    };
    stats.p50Ms = percentile(0.50);
    stats.p95Ms = percentile(0.95);
    stats.p99Ms = percentile(0.99);
    double sum = 0.0;
    for (double cost : costsMs) {
        sum += cost;
    }
    stats.meanMs = sum / static_cast<double>(count);
    // A frame below the clock's resolution would divide by zero.
    auto fps = [](double ms) { return ms > 0.0 ? 1000.0 / ms : 0.0; };
    stats.medianFps = fps(stats.medianMs);
    // The "1% low" rate comes from the p99 cost, the slowest frames after the worst 1%.
    stats.lowFps = fps(stats.p99Ms);
    stats.meanFps = fps(stats.meanMs);
    return stats;
}

// Wall-time statistics come from SummarizeFrames; CPU time and faults are averaged per sample. An
// empty list leaves both at their defaults.
FrameStats SummarizeSamples(const std::vector<FrameCost>& samples) {
    FrameStats stats = SummarizeFrames(WallTimes(samples));
    if (samples.empty()) {
        return stats;
    }
    for (const FrameCost& sample : samples) {
        stats.cpuMs += sample.cpuMs;
        stats.minorFaults += static_cast<double>(sample.minorFaults);
    }
    stats.cpuMs /= static_cast<double>(samples.size());
    stats.minorFaults /= static_cast<double>(samples.size());
    return stats;
}

// The level file's build and frames in place of the show's scenes; the
// display is open.
void MeasureLevelFile(const BenchOptions& options, const std::string& path, BenchReport* report) {
    report->levelFile = path;
    // The build's steps go into startup.levelBuild, which both the table and the JSON list even
    // when no show ran.
    MeasureLevelBuild(path.c_str(), &report->startup.levelBuild);
    if (options.eyeGiven) {
        std::copy(options.eye, options.eye + 3, report->eye);
    } else if (!OutsideEye(report->eye)) {
        std::fprintf(stderr, "tessaline-bench: the level is too large to be seen whole: the far "
                             "plane cuts it\n");
    }
    // The floors are measured after the build and before the view, as the show measures them after
    // start-up.
    MeasureFloor(options.frames, report);
    report->scenes.push_back(MeasureLevelView(report->eye, options.frames));
}

bool MeasureShow(const BenchOptions& options, Clock::time_point processStart, BenchReport* report) {
    std::error_code error;
    // Read before any change of folder: FinishReport goes back here, and the level path is
    // resolved against it.
    const fs::path home = fs::current_path(error);
    if (error) {
        std::fprintf(stderr, "tessaline-bench: can't read the working directory (%s)\n",
                     error.message().c_str());
        return false;
    }
    // Named from where the bench started, read from inside the data folder.
    std::string levelPath =
        options.levelFile.empty() ? "" : (home / options.levelFile).lexically_normal().string();
    if (!options.dataDir.empty()) {
        fs::current_path(PathFromText(options.dataDir), error);
        if (error) {
            std::fprintf(stderr, "tessaline-bench: can't open the data folder %s\n",
                         options.dataDir.c_str());
            return false;
        }
    }
    report->frames = options.frames;
    StartupCost& startup = report->startup;

    // Start-up, step by step as the show runs it.
    ApplyPictureOptions(options.picture);
    Clock::time_point start = Clock::now();
    OpenDisplay(true);
    report->pictureWidth = PicturePixelWidth();
    report->pictureHeight = PicturePixelHeight();
    int windowWidth = 0;
    int windowHeight = 0;
    // If the present target's size can't be read, the window size fields keep whatever values the
    // report had.
    if (ReadPresentTargetSize(&windowWidth, &windowHeight)) {
        report->windowWidth = windowWidth;
        report->windowHeight = windowHeight;
    }
    startup.displayMs = MillisecondsSince(start);
    // A level file replaces the show: it has no scene loads, no music and no first frame. It still
    // shuts down and finishes the report the same way.
    if (!levelPath.empty()) {
        MeasureLevelFile(options, levelPath, report);
        ShutdownDisplay();
        PlatformQuit();
        FinishReport(home, report);
        return true;
    }
    ScenePosition = 0;
    SceneTime = 0.0f;
    // Position and time are reset before the table is filled and loaded, so the loads see the
    // show's start.
    FillSceneTable();
    for (int32_t row = 0; row < SceneCount; ++row) {
        EndIfInterrupted();
        start = Clock::now();
        // Each row's load is timed on its own, into that row's entry in loadMs.
        SceneTable[row].load();
        startup.loadMs[row] = MillisecondsSince(start);
        if (IsLevelSceneRow(row)) {
            // Only the level row measures a build, from the show's own level path.
            MeasureLevelBuild(ShowLevelPath(), &startup.levelBuild);
        }
    }
    start = Clock::now();
    // Only the first scene is started here, as the show starts it. MeasureScene is later told it
    // is already running.
    SceneTable[0].start();
    startup.startMs = MillisecondsSince(start);
    start = Clock::now();
    // Opening and starting playback are timed together as musicMs.
    OpenMusic("music/velt2002.mp3");
    PlayMusic();
    startup.musicMs = MillisecondsSince(start);
    QuitRequested = 0;
    // The show's first frame comes one pass of a 60 Hz loop after the start.
    const float firstFrameTime = options.fpsGiven
                                     ? static_cast<float>(static_cast<double>(options.fps.seconds) /
                                                          static_cast<double>(options.fps.frames))
                                     : 1.0f / 60.0f;
    SceneTime = firstFrameTime;
    // Timed through TimeFrame, so glFinish is included, and only the wall time is kept. Without
    // fps the frame is at 1/60 ≈ 0.0167 s; at 30 frames per 1 s it is at 0.0333 s.
    startup.firstFrameMs = TimeFrame([&] { SceneTable[0].frame(firstFrameTime); }).wallMs;
    // Measured from processStart, the caller's clock, so it covers everything before this function
    // as well.
    startup.totalMs = MillisecondsSince(processStart);
    // Total CPU for the process so far, across all threads, and not a difference.
    startup.cpuMs = ReadProcessUsage().cpuSeconds * 1000.0;

    MeasureFloor(options.frames, report);
    bool firstStarted = true;
    for (int32_t row = 0; row < SceneCount; ++row) {
        // A negative options.scene measures every row; otherwise only that row is measured.
        if (options.scene >= 0 && row != options.scene) {
            if (row == 0) {
                // The first scene ends before another one starts, as in the
                // show.
                if (SceneTable[0].end != nullptr) {
                    SceneTable[0].end();
                }
                firstStarted = false;
            }
            continue;
        }
        // Row 0 passes started as true, because start-up already started it; every other row is
        // started inside MeasureScene.
        report->scenes.push_back(MeasureScene(row, options.frames, row == 0 && firstStarted,
                                              options.fpsGiven ? &options.fps : nullptr));
    }

    // Shut down in the reverse order of start-up: display, music, then the platform. The report is
    // finished last.
    ShutdownDisplay();
    FreeMusic();
    PlatformQuit();
    FinishReport(home, report);
    return true;
}

std::string FormatBenchTable(const BenchReport& report) {
    std::string text;
    const StartupCost& startup = report.startup;
    // An empty levelFile means the show was measured. Then scene loads, start, music and
    // first-frame times are listed.
    bool show = report.levelFile.empty();
    if (!show) {
        AppendFormat(&text,
                     "level file: %s\neye: %.1f, %.1f, %.1f (looking at the level's centre)\n\n",
                     report.levelFile.c_str(), report.eye[0], report.eye[1], report.eye[2]);
    }
    AppendFormat(&text, "start-up                      ms\n");
    AppendFormat(&text, "  display               %8.2f\n", startup.displayMs);
    for (int32_t row = 0; show && row < SceneCount; ++row) {
        AppendFormat(&text, "  load %-16s %8.2f\n", SceneNames[row], startup.loadMs[row]);
    }
    // Build steps print in both modes, indented beneath the loads.
    for (const BenchStep& step : startup.levelBuild) {
        AppendFormat(&text, "    %-20s %8.2f\n", step.name.c_str(), step.ms);
    }
    if (show) {
        AppendFormat(&text, "  start %-15s %8.2f\n", SceneNames[0], startup.startMs);
        AppendFormat(&text, "  music                 %8.2f\n", startup.musicMs);
        AppendFormat(&text, "  first frame           %8.2f\n", startup.firstFrameMs);
        AppendFormat(&text, "  total                 %8.2f  (program start to first frame)\n",
                     startup.totalMs);
        AppendFormat(&text, "  total cpu             %8.2f  (all threads, to the first frame)\n",
                     startup.cpuMs);
    }
    AppendFormat(&text, "\npicture %d x %d, presented into a window of %d x %d\n",
                 report.pictureWidth, report.pictureHeight, report.windowWidth,
                 report.windowHeight);
    AppendFormat(&text,
                 "\nframes (%d measured after %d warm-up)\n"
                 "  %-10s %7s %10s %10s %10s %10s %10s %8s %8s %9s %9s %9s %9s %9s\n",
                 report.frames, BenchWarmupFrames, "", "frames", "median ms", "p99 ms",
                 "median fps", "1% low fps", "mean fps", "x floor", "p99 x fl", "p50 ms", "p95 ms",
                 "cpu ms", "faults", "cpu x pic");
    const double floorMedian = report.floor.medianMs;
    const double pictureFloorCpu = report.pictureFloor.cpuMs;
    auto cpuVsPicture = [&](const FrameStats& stats) {
        return pictureFloorCpu > 0.0 ? stats.cpuMs / pictureFloorCpu : 0.0;
    };
    // The floor against itself is 1 by definition; its p99 is still divided by its own median.
    AppendStatsRow(&text, "floor", report.floor, 1.0,
                   floorMedian > 0.0 ? report.floor.p99Ms / floorMedian : 0.0,
                   cpuVsPicture(report.floor));
    AppendStatsRow(&text, "pic floor", report.pictureFloor,
                   floorMedian > 0.0 ? report.pictureFloor.medianMs / floorMedian : 0.0,
                   floorMedian > 0.0 ? report.pictureFloor.p99Ms / floorMedian : 0.0,
                   cpuVsPicture(report.pictureFloor));
    for (const SceneCost& scene : report.scenes) {
        AppendStatsRow(&text, scene.name.c_str(), scene.stats, scene.vsFloor, scene.p99VsFloor,
                       scene.cpuVsPictureFloor);
        const LevelFrameCounts& level = scene.level;
        // Only measurements that sampled level frames get the extra lines.
        if (level.frames == 0) {
            continue;
        }
        const std::pair<const char*, CountRange> ranges[] = {
            {"leafs visible", level.leafsVisible},
            {"faces marked", level.facesMarked},
            {"faces drawn", level.facesDrawn},
            {"texture binds", level.textureBinds},
            {"lightmap binds", level.lightmapBinds}};
        for (const auto& [name, range] : ranges) {
            AppendFormat(&text, "    %-15s per frame: median %.1f, max %.0f\n", name, range.median,
                         range.max);
        }
        AppendFormat(&text, "    visible set rebuilds: %d in %d level frames\n",
                     level.visibleSetRebuilds, level.frames);
        AppendFormat(&text,
                     "    own work (leaf, marking, walk, chains), median: %.1f us = %.2f %% of "
                     "the median frame;\n      with the visible set rebuilt: %.1f us = %.2f %%\n",
                     level.ownWorkUs, level.ownWorkPercent, level.ownWorkRebuildUs,
                     level.ownWorkRebuildPercent);
    }
    // peakRssKb is in kilobytes: divided by 1024 to give megabytes. textureBytes is divided by
    // 1024 squared.
    AppendFormat(&text, "\npeak resident memory: %.1f MB\n",
                 static_cast<double>(report.peakRssKb) / 1024.0);
    AppendFormat(&text, "pictures' textures: %.1f MB\n",
                 static_cast<double>(report.textureBytes) / (1024.0 * 1024.0));
    return text;
}

// A JSON string literal.
static std::string JsonString(const std::string& value) {
    std::string text = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            AppendFormat(&text, "\\u%04x", c);
        } else {
            text += c;
        }
    }
    return text + "\"";
}

static void AppendLevelJson(std::string* text, const LevelFrameCounts& level) {
    AppendFormat(text, "\"level\": {\"frames\": %d, ", level.frames);
    const std::pair<const char*, CountRange> ranges[] = {{"leafs_visible", level.leafsVisible},
                                                         {"faces_marked", level.facesMarked},
                                                         {"faces_drawn", level.facesDrawn},
                                                         {"texture_binds", level.textureBinds},
                                                         {"lightmap_binds", level.lightmapBinds}};
    // Each range ends with ", " because the scalar fields always follow it before the closing
    // brace.
    for (const auto& [name, range] : ranges) {
        AppendFormat(text, "\"%s\": {\"median\": %.1f, \"max\": %.0f}, ", name, range.median,
                     range.max);
    }
    AppendFormat(text,
                 "\"visible_set_rebuilds\": %d, \"own_work_us\": %.2f, \"own_work_percent\": "
                 "%.3f, \"own_work_rebuild_us\": %.2f, \"own_work_rebuild_percent\": %.3f}",
                 level.visibleSetRebuilds, level.ownWorkUs, level.ownWorkPercent,
                 level.ownWorkRebuildUs, level.ownWorkRebuildPercent);
}

std::string FormatBenchJson(const BenchReport& report) {
    std::string text;
    const StartupCost& startup = report.startup;
    bool show = report.levelFile.empty();
    AppendFormat(&text, "{\n  \"frames\": %d,\n  \"warmup_frames\": %d,\n", report.frames,
                 BenchWarmupFrames);
    AppendFormat(&text, "  \"picture_width\": %d,\n  \"picture_height\": %d,\n",
                 report.pictureWidth, report.pictureHeight);
    AppendFormat(&text, "  \"window_width\": %d,\n  \"window_height\": %d,\n", report.windowWidth,
                 report.windowHeight);
    // In show mode both keys are written as null, so each report has the same keys.
    if (show) {
        text += "  \"level_file\": null,\n  \"eye\": null,\n";
    } else {
        AppendFormat(&text, "  \"level_file\": %s,\n  \"eye\": [%.3f, %.3f, %.3f],\n",
                     JsonString(report.levelFile).c_str(), report.eye[0], report.eye[1],
                     report.eye[2]);
    }
    // The startup object is built in pieces; load_ms appears only for the show.
    AppendFormat(&text, "  \"startup\": {\"display_ms\": %.4f", startup.displayMs);
    if (show) {
        text += ", \"load_ms\": {";
        for (int32_t row = 0; row < SceneCount; ++row) {
            // A comma goes before every entry except the first, so the JSON has no trailing comma.
            AppendFormat(&text, "%s\"%s\": %.4f", row > 0 ? ", " : "", SceneNames[row],
                         startup.loadMs[row]);
        }
        text += "}";
    }
    text += ", \"level_build_ms\": {";
    for (size_t i = 0; i < startup.levelBuild.size(); ++i) {
        // The JSON uses each step's key, while the table prints its name.
        AppendFormat(&text, "%s\"%s\": %.4f", i > 0 ? ", " : "", startup.levelBuild[i].key.c_str(),
                     startup.levelBuild[i].ms);
    }
    text += "}";
    if (show) {
        AppendFormat(&text,
                     ", \"start_ms\": %.4f, \"music_ms\": %.4f, \"first_frame_ms\": %.4f, "
                     "\"total_ms\": %.4f, \"cpu_ms\": %.4f",
                     startup.startMs, startup.musicMs, startup.firstFrameMs, startup.totalMs,
                     startup.cpuMs);
    }
    text += "},\n  \"floor\": {";
    AppendStatsJson(&text, report.floor);
    text += "},\n  \"picture_floor\": {";
    AppendStatsJson(&text, report.pictureFloor);
    text += "},\n  \"scenes\": [";
    for (size_t i = 0; i < report.scenes.size(); ++i) {
        const SceneCost& scene = report.scenes[i];
        // Scenes after the first begin with a comma, and each one sits on its own line.
        AppendFormat(&text, "%s\n    {", i > 0 ? "," : "");
        if (scene.row >= 0) {
            AppendFormat(&text, "\"row\": %d, ", scene.row);
        } else {
            text += "\"row\": null, ";
        }
        AppendFormat(&text, "\"name\": %s, \"scene_time_step\": %.6f, \"scene_duration\": %.3f, ",
                     JsonString(scene.name).c_str(), scene.sceneTimeStep,
                     static_cast<double>(scene.duration));
        AppendStatsJson(&text, scene.stats);
        AppendFormat(&text,
                     ", \"vs_floor\": %.4f, \"p99_vs_floor\": %.4f, \"cpu_vs_picture_floor\": "
                     "%.4f, ",
                     scene.vsFloor, scene.p99VsFloor, scene.cpuVsPictureFloor);
        // Scenes without level samples get "level": null in place of an object.
        if (scene.level.frames > 0) {
            AppendLevelJson(&text, scene.level);
        } else {
            text += "\"level\": null";
        }
        text += "}";
    }
    // Cast to long long so that %lld matches the arguments.
    AppendFormat(&text, "\n  ],\n  \"peak_rss_kb\": %lld,\n  \"texture_bytes\": %lld\n}\n",
                 static_cast<long long>(report.peakRssKb),
                 static_cast<long long>(report.textureBytes));
    return text;
}
