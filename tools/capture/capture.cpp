// Playing the show on a virtual clock and keeping its frames.
//
// State: the counter's readings and the capture in progress are file-static
// because the counter and the fatal-error hook take no user pointer; the
// rest lives in the Capture record that the present hook is given. Frames are
// handed out strictly in order, each exactly once; writing them (PNG files,
// the video encoder's pipe) runs on the frame writer's thread.
#include "tools/capture/capture.h"

#include "platform/data_file.h"
#include "platform/gl.h"
#include "platform/interrupt.h"
#include "platform/system.h"
#include "scenes/level_scene.h"
#include "shell/demo.h"
#include "shell/fatal.h"
#include "shell/frame_rate.h"
#include "shell/picture_options.h"
#include "shell/picture_size.h"
#include "shell/sequencer.h"
#include "tools/capture/flash_count.h"
#include "tools/capture/frame_writer.h"
#include "tools/capture/output_files.h"
#include "tools/capture/picture_reader.h"
#include "tools/capture/recording_notes.h"
#include "tools/capture/video_encoder.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace fs = std::filesystem;

namespace {

// One frame that --at asks for, with the name it is written under.
struct AtFrame {
    int64_t frame;
    std::string name;
};

struct Capture {
    const CaptureOptions* options = nullptr;
    PictureLayout layout{}; // how pictures are read back and written
    int64_t firstFrame = 0; // first frame written
    int64_t endFrame = 0;   // first frame not played (or the largest number)
    std::vector<AtFrame> atFrames;
    std::string pngDir;        // absolute
    std::string videoPath;     // absolute
    bool readPictures = false; // something is written or counted at all
    bool writing = false;      // the writer and the reader have started
    int64_t nextFrame = 0;     // the next frame to hand out
    int64_t written = 0;
    int64_t readPass = -1; // the pass whose picture was read last (-1: none)
    VideoEncoder video;
    bool videoStarted = false;
    bool videoNamed = false; // the whole video has taken its name
    FrameWriter writer;      // started at the first present when anything is written
    PictureReader reader;    // hands the writer its pictures
    FlashCount flashes;      // with --flashes: every frame of the span, by the writer's thread
    bool failed = false;
    std::string error;
    // What made the recording, taken once loading has ended; the data files
    // the digest covers.
    RecordingNotes notes;
    bool notesTaken = false;
    std::vector<std::string> dataFiles;
    double showEnd = 0.0;       // the show's end in show time, in seconds
    int64_t showFrames = 0;     // the frames a whole run plays: those before showEnd
    int64_t expectedFrames = 0; // the frames this run plays
    std::chrono::steady_clock::time_point startedAt;
    std::chrono::steady_clock::time_point lastProgressAt;
    // The progress line's rate is timed from the first frame handed out
    // (loading before it is no frame's cost); -1: none yet.
    int64_t timedFromFrame = -1;
    std::chrono::steady_clock::time_point timedFrom;
    // From the moment the frame before the span was handed out (for a span
    // from frame 0, the clock's start).
    std::chrono::steady_clock::time_point spanStartedAt;
};

// Counter readings so far: one when the clock starts, then one per pass of
// the loop that runs a sequencer step. At N/D frames a second the counter
// runs at N ticks a second and moves D ticks a pass, so pass k reads k D
// ticks: the show at exactly k D / N seconds.
int64_t CaptureTicks;
int64_t CaptureTicksPerSecond;
int64_t CaptureTicksPerPass;
// The capture in progress, for the fatal-error hook.
Capture* ActiveCapture;

void TakeNotesOnce(Capture* capture);

int64_t ReadCaptureCounter() {
    // An interruption ends the show's loop at its next pass.
    if (InterruptSignal() != 0) {
        QuitRequested = 1;
    }
    if (CaptureTicks == 0 && ActiveCapture != nullptr) {
        // The clock starts after loading: a span from frame 0 is timed from
        // here.
        ActiveCapture->spanStartedAt = std::chrono::steady_clock::now();
        // Every scene has loaded: the data the show reads is all read.
        TakeNotesOnce(ActiveCapture);
    }
    return ++CaptureTicks * CaptureTicksPerPass;
}

int64_t ReadCaptureFrequency() {
    return CaptureTicksPerSecond;
}

void Fail(Capture* capture, const std::string& reason) {
    if (!capture->failed) {
        capture->failed = true;
        capture->error = reason;
    }
    QuitRequested = 1;
}

// Notes what makes the recording, once, when the show has loaded (its clock
// starts) or at the first picture if that came first: the data files read so
// far and their digest. Only a run that writes anything takes the digest.
void TakeNotesOnce(Capture* capture) {
    if (capture->notesTaken || !capture->readPictures) {
        return;
    }
    capture->notesTaken = true;
    capture->notes.software = CaptureSoftware();
    capture->notes.options = CanonicalCaptureOptions(*capture->options);
    capture->dataFiles = DataFilesRead();
    std::string reason;
    if (!DigestDataFiles(capture->dataFiles, &capture->notes.dataDigest, &reason)) {
        Fail(capture, reason);
    }
}

std::string FrameNumberName(int64_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "%06lld.png", static_cast<long long>(frame));
    return name;
}

// Starts the frame writer and the picture reader, once: at the first present,
// when the display has taken the picture's size. Their buffers are that
// size, so a size the driver refuses allocates nothing here.
void StartWritingOnce(Capture* capture) {
    if (capture->readPictures && !capture->writing) {
        TakeNotesOnce(capture);
        capture->writer.pngNotes = {{"Software", capture->notes.software},
                                    {"Options", capture->notes.options},
                                    {"Data SHA-256", capture->notes.dataDigest}};
        if (capture->options->flashes) {
            const PictureLayout& layout = capture->layout;
            StartFlashCount(&capture->flashes, layout.drawnWidth / layout.supersample,
                            layout.frameHeight, capture->options->fps, capture->firstFrame);
            capture->writer.flashes = &capture->flashes;
        }
        StartFrameWriter(&capture->writer, capture->layout, &capture->video,
                         capture->options->writeTimeout);
        // Frame 0 precedes every pass: the picture as the context made it.
        StartPictureReader(&capture->reader, capture->layout, &capture->writer);
        capture->writing = true;
    }
}

// Starts the video encoder before its first picture; false after a failure.
bool StartVideoOnce(Capture* capture) {
    if (!capture->videoStarted) {
        std::string reason;
        int32_t crf = capture->options->crf >= 0 ? capture->options->crf : DefaultVideoCrf;
        capture->video.writeTimeout = capture->options->writeTimeout;
        if (!StartVideo(&capture->video, capture->videoPath, capture->options->fps,
                        capture->options->scale, crf, capture->layout.frameWidth,
                        capture->layout.frameHeight, &reason)) {
            Fail(capture, reason);
            return false;
        }
        capture->videoStarted = true;
    }
    return true;
}

// Hands the current picture, frame's, to the writer as PNG file name (empty:
// none) and/or a video frame.
void WriteFrame(Capture* capture, int64_t frame, const std::string& pngName, bool toVideo) {
    StartWritingOnce(capture);
    if (toVideo && !StartVideoOnce(capture)) {
        return;
    }
    std::string pngPath = pngName.empty() ? "" : (fs::path(capture->pngDir) / pngName).string();
    HandOverFrame(&capture->reader, pngPath, FormatFrameTime(frame, capture->options->fps),
                  toVideo);
    ++capture->written;
}

// The show's end in show time, once the scene table is filled, the same at
// every frame rate: the rows' durations up to the level's, then the level
// scene's own length (its switch-off ends the show); with rows of a test's,
// the sum of their durations.
double ShowEndSeconds() {
    for (int32_t row = 0; row < SceneCount; ++row) {
        if (SceneTable[row].frame == LevelSceneFrame) {
            return RowStartTime(row) + LevelSceneSeconds();
        }
    }
    return RowStartTime(SceneCount);
}

// The show's chapters over all its frames: where each row of the scene table
// first shows (a row's first pass follows the pass that changed scene; the
// first row's chapter starts with frame 0), and inside the level's row where
// its cubes and its switch-off begin, by the scene's own clock.
std::vector<VideoChapter> ShowChapters(FrameRate rate) {
    static const char* const titles[SceneCount] = {"Opening titles", "Mirrored object",
                                                   "Light swirl", "Level flythrough"};
    const double frameTime = static_cast<double>(rate.seconds) / static_cast<double>(rate.frames);
    std::vector<VideoChapter> chapters;
    for (int32_t row = 0; row < SceneCount; ++row) {
        const int64_t first = PassesBeforeRow(row, frameTime) + 1;
        chapters.push_back({row == 0 ? 0 : first, titles[row]});
        if (SceneTable[row].frame == LevelSceneFrame) {
            // The row's k-th pass (from 1) is frame first + k - 1 and shows
            // the cubes once its clock reaches LevelCubesStart: k is one more
            // than the passes below it.
            chapters.push_back({first + PassesBelow(LevelCubesStart, frameTime), "Feedback cubes"});
            chapters.push_back({first + PassesBelow(LevelSwitchOffStart, frameTime), "Switch-off"});
            break;
        }
    }
    return chapters;
}

// The chapters of frames firstFrame to firstFrame + frames - 1, counted from
// the first: it begins with the scene that shows at firstFrame.
std::vector<VideoChapter> SpanChapters(const std::vector<VideoChapter>& show, int64_t firstFrame,
                                       int64_t frames) {
    std::vector<VideoChapter> span;
    for (const VideoChapter& chapter : show) {
        const int64_t frame = std::max<int64_t>(0, chapter.frame - firstFrame);
        if (frame >= frames) {
            break;
        }
        if (!span.empty() && span.back().frame == frame) {
            span.back().title = chapter.title; // the earlier one shows no frame here
        } else {
            span.push_back({frame, chapter.title});
        }
    }
    return span;
}

// The frames to play: up to --to, or to the show's end.
int64_t ExpectedFrames(const Capture& capture) {
    return std::min(capture.endFrame, capture.showFrames);
}

// Frames timed before the progress line estimates a rate and a time left.
constexpr int64_t ProgressTimedFrames = 10;

void ShowProgress(Capture* capture, bool last) {
    auto now = std::chrono::steady_clock::now();
    if (!last && now - capture->lastProgressAt < std::chrono::milliseconds(500)) {
        return;
    }
    capture->lastProgressAt = now;
    const int64_t total = std::max(capture->expectedFrames, capture->nextFrame);
    const int64_t timed =
        capture->timedFromFrame < 0 ? 0 : capture->nextFrame - capture->timedFromFrame;
    const double seconds = std::chrono::duration<double>(now - capture->timedFrom).count();
    char estimate[64] = "-- frames/s, --:-- left";
    if (timed >= ProgressTimedFrames && seconds > 0.0) {
        const double rate = static_cast<double>(timed) / seconds;
        const int64_t left = std::lround(static_cast<double>(total - capture->nextFrame) / rate);
        std::snprintf(estimate, sizeof estimate, "%.1f frames/s, %lld:%02lld left", rate,
                      static_cast<long long>(left / 60), static_cast<long long>(left % 60));
    }
    std::fprintf(stderr, "\rcapture: frame %lld of %lld, %s   ",
                 static_cast<long long>(capture->nextFrame), static_cast<long long>(total),
                 estimate);
    if (last) {
        std::fputc('\n', stderr);
    }
}

// Whether any frame from first to end - 1 is written: in the asked span, or
// one that --at asks for.
bool IsAnyFrameWritten(const Capture& capture, int64_t first, int64_t end) {
    if (!capture.readPictures) {
        return false;
    }
    if (!capture.options->at.empty()) {
        return std::any_of(
            capture.atFrames.begin(), capture.atFrames.end(),
            [first, end](const AtFrame& at) { return at.frame >= first && at.frame < end; });
    }
    return std::max(first, capture.firstFrame) < std::min(end, capture.endFrame);
}

// Whether frame is written.
bool IsFrameWritten(const Capture& capture, int64_t frame) {
    return IsAnyFrameWritten(capture, frame, frame + 1);
}

// Hands out the next frame with the current picture: written when it lies in
// the asked span (or is one --at asks for), skipped otherwise.
void EmitFrame(Capture* capture) {
    if (capture->timedFromFrame < 0) {
        capture->timedFromFrame = capture->nextFrame;
        capture->timedFrom = std::chrono::steady_clock::now();
    }
    int64_t frame = capture->nextFrame++;
    const CaptureOptions& options = *capture->options;
    if (!options.at.empty()) {
        for (const AtFrame& at : capture->atFrames) {
            if (at.frame == frame) {
                // Written whole under its name before the show goes on, so
                // that a later interruption or failure leaves it there.
                WriteFrame(capture, frame, at.name, false);
                FlushPictureReader(&capture->reader);
                WaitForFrameWriter(&capture->writer);
            }
        }
    } else if (frame >= capture->firstFrame && frame < capture->endFrame && capture->readPictures) {
        WriteFrame(capture, frame, capture->pngDir.empty() ? "" : FrameNumberName(frame),
                   !capture->videoPath.empty());
    }
    if (capture->readPictures && FrameWriterStopped(&capture->writer)) {
        // A PNG that could not be written fails the capture here; an encoder
        // that quit is reported when the video is finished.
        std::string reason;
        {
            std::lock_guard<std::mutex> guard(capture->writer.lock);
            reason = capture->writer.reason;
        }
        if (!reason.empty()) {
            Fail(capture, reason);
        }
        QuitRequested = 1;
    }
    if (frame + 1 == capture->firstFrame) {
        capture->spanStartedAt = std::chrono::steady_clock::now();
    }
    if (options.progress) {
        ShowProgress(capture, false);
    }
}

// Called for every presented frame, in the pass that drew it. The picture
// stands for its pass's frame and, when the next pass changes scene and
// draws nothing, for that frame too; the show's last picture (drawn with
// QuitRequested set) stands for every frame up to the show's end. It is
// read back only when one of those is written, so that frames before a
// span cost no read.
void PresentFrame(void* user) {
    Capture* capture = static_cast<Capture*>(user);
    StartWritingOnce(capture);
    if (InterruptSignal() != 0) {
        QuitRequested = 1;
        return;
    }
    int64_t pass = CaptureTicks - 1;
    if (pass < capture->nextFrame) {
        // A second present in the same pass: the newest picture counts for
        // the passes that follow.
        if (IsFrameWritten(*capture, pass + 1)) {
            ReadPictureBack(&capture->reader);
            capture->readPass = pass;
        }
        return;
    }
    // Passes that drew nothing (scene changes) repeat the picture before.
    while (capture->nextFrame < pass && capture->nextFrame < capture->endFrame) {
        assert(!IsFrameWritten(*capture, capture->nextFrame) ||
               capture->readPass == capture->nextFrame - 1);
        EmitFrame(capture);
    }
    const int64_t shownUntil =
        QuitRequested != 0 ? std::max(pass + 2, capture->showFrames) : pass + 2;
    if (IsAnyFrameWritten(*capture, pass, shownUntil)) {
        ReadPictureBack(&capture->reader);
        capture->readPass = pass;
    }
    if (capture->nextFrame < capture->endFrame) {
        EmitFrame(capture);
    }
    if (capture->nextFrame >= capture->endFrame) {
        QuitRequested = 1;
    }
}

// The context is about to go: the pictures still in its buffers are handed
// to the writer.
void EndOfContext(void* user) {
    Capture* capture = static_cast<Capture*>(user);
    if (capture->writing) {
        FinishPictureReader(&capture->reader);
    }
}

// A failure of the show: end the writer, stop ffmpeg and remove its files,
// then let the show's own report and exit follow.
void AbandonOnFatalError(const char*) {
    if (ActiveCapture == nullptr) {
        return;
    }
    AbandonPictureReader(&ActiveCapture->reader);
    StopFrameWriter(&ActiveCapture->writer);
    if (ActiveCapture->videoStarted) {
        AbandonVideo(&ActiveCapture->video);
    }
}

// The span's frames and how long they took, drawing and writing: from the
// frame before the span to the last byte out. The capture benchmark reads
// this line.
void ShowSpanTime(const Capture& capture) {
    int64_t frames =
        std::max<int64_t>(0, std::min(capture.nextFrame, capture.endFrame) - capture.firstFrame);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - capture.spanStartedAt)
            .count();
    std::fprintf(stderr, "capture: span of %lld frames in %.3f s, %.2f ms a frame\n",
                 static_cast<long long>(frames), seconds,
                 frames > 0 ? seconds * 1000.0 / static_cast<double>(frames) : 0.0);
}

std::string FormatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// Refuses, before anything plays, what the run could only find out later:
// a time past the show's end. False with a message.
bool CheckTimes(Capture* capture, const CaptureOptions& options) {
    const std::string end = FormatSeconds(capture->showEnd) + " s";
    std::string problem;
    for (const AtFrame& at : capture->atFrames) {
        if (problem.empty() && at.frame >= capture->showFrames) {
            problem = "no frame at " + at.name.substr(0, at.name.size() - 4) +
                      " s: the show ends at " + end;
        }
    }
    if (problem.empty() && options.at.empty() && capture->firstFrame >= capture->showFrames) {
        problem = "--from " + FormatSeconds(options.from) + " s lies past the show's end at " + end;
    }
    if (problem.empty() && options.at.empty() &&
        capture->endFrame != std::numeric_limits<int64_t>::max() &&
        capture->endFrame > capture->showFrames) {
        problem = "--to " + FormatSeconds(options.to) + " s lies past the show's end at " + end +
                  " (leave --to out to write to the end)";
    }
    if (!problem.empty()) {
        std::fprintf(stderr, "tessaline-capture: %s\n", problem.c_str());
        return false;
    }
    return true;
}

// Refuses, before the show plays, a frame's name in the PNG folder that
// holds something other than an ordinary file (a FIFO, a device, a socket,
// a folder): it is the user's, never replaced. False with a message.
bool CheckFrameNames(const Capture& capture) {
    std::error_code error;
    for (fs::directory_iterator it(PathFromText(capture.pngDir), error);
         !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = TextFromPath(it->path().filename());
        bool ours = false;
        if (!capture.options->at.empty()) {
            ours = std::any_of(capture.atFrames.begin(), capture.atFrames.end(),
                               [&name](const AtFrame& at) { return at.name == name; });
        } else if (name.size() >= 10 && name.size() <= 22 &&
                   name.compare(name.size() - 4, 4, ".png") == 0 &&
                   name.find_first_not_of("0123456789") == name.size() - 4) {
            const int64_t frame = std::stoll(name.substr(0, name.size() - 4));
            ours = FrameNumberName(frame) == name && frame >= capture.firstFrame &&
                   frame < capture.endFrame;
        }
        if (!ours) {
            continue;
        }
        const std::string path = TextFromPath(it->path());
        if (const std::string problem = OutputPathProblem(path); !problem.empty()) {
            std::fprintf(stderr, "tessaline-capture: can't write %s: %s\n", path.c_str(),
                         problem.c_str());
            return false;
        }
    }
    return true;
}

// Checks the video's path: a new or ordinary file, not one of the show's,
// in a folder that takes new files. False with a message.
bool CheckVideoPath(Capture* capture, const CaptureOptions& options) {
    std::error_code error;
    capture->videoPath = TextFromPath(fs::absolute(PathFromText(options.videoPath), error));
    const std::string kind = OutputPathProblem(capture->videoPath);
    if (error || !kind.empty()) {
        std::fprintf(stderr, "tessaline-capture: can't write the video %s: %s\n",
                     options.videoPath.c_str(), error ? error.message().c_str() : kind.c_str());
        return false;
    }
    if (IsShowFile(capture->videoPath, options.dataDir)) {
        std::fprintf(stderr,
                     "tessaline-capture: can't write the video %s: it is one of the "
                     "show's own files\n",
                     options.videoPath.c_str());
        return false;
    }
    const fs::path folder = PathFromText(capture->videoPath).parent_path();
    if (!fs::is_directory(folder, error) || !CanWriteIn(TextFromPath(folder))) {
        std::fprintf(stderr, "tessaline-capture: can't write the video %s\n",
                     options.videoPath.c_str());
        return false;
    }
    return true;
}

// Fills everything RunDemo's passes need; false with a message when a time
// lies past the show's end, an output cannot be written or the video
// encoder is missing, before anything plays.
bool PrepareCapture(Capture* capture, const CaptureOptions& options) {
    capture->options = &options;
    PictureLayout& layout = capture->layout;
#ifdef TESSALINE_FIXEDGL
    layout.pixels = PixelLayout::Rgba8;
#else
    // 5-6-5 words are the picture's own bits: the read is a plain copy.
    layout.pixels = PictureColourBits() == 16 ? PixelLayout::Rgb565 : PixelLayout::Rgba8;
#endif
    layout.supersample = options.picture.supersample;
    layout.drawnWidth = PicturePixelWidth();
    layout.drawnHeight = PicturePixelHeight();
    layout.frameHeight = layout.drawnHeight / layout.supersample;
    const int32_t pictureWidth = layout.drawnWidth / layout.supersample;
    assert(pictureWidth * layout.supersample == layout.drawnWidth);
    // 16:9 of the height, to the nearest even number (3840 for 2160 lines).
    layout.frameWidth = options.wideFrame ? 2 * ((16 * layout.frameHeight + 9) / 18) : pictureWidth;
    layout.pictureLeft = (layout.frameWidth - pictureWidth) / 2;
    capture->firstFrame = FrameAtOrAfter(options.from, options.fps);
    capture->endFrame = options.to >= 0.0 ? FrameAtOrAfter(options.to, options.fps)
                                          : std::numeric_limits<int64_t>::max();
    if (!options.at.empty()) {
        capture->endFrame = 0;
        for (double seconds : options.at) {
            std::string name = AtFrameName(seconds);
            const int64_t frame = FrameAtOrAfter(seconds, options.fps);
            bool seen = false;
            for (const AtFrame& at : capture->atFrames) {
                if (at.name == name && at.frame != frame) {
                    // Two frames, one file: refused rather than one lost.
                    std::fprintf(stderr,
                                 "tessaline-capture: --at asks for frames %lld and %lld, both "
                                 "named %s: give times at least a millisecond apart\n",
                                 static_cast<long long>(at.frame), static_cast<long long>(frame),
                                 name.c_str());
                    return false;
                }
                seen = seen || at.name == name;
            }
            if (!seen) {
                capture->atFrames.push_back({FrameAtOrAfter(seconds, options.fps), name});
                capture->endFrame = std::max(capture->endFrame, capture->atFrames.back().frame + 1);
            }
        }
    }
    // The show's length is known from its table before anything loads.
    FillSceneTable();
    capture->showEnd = ShowEndSeconds();
    capture->showFrames = FrameAtOrAfter(capture->showEnd, options.fps);
    capture->expectedFrames = ExpectedFrames(*capture);
    capture->readPictures =
        !options.pngDir.empty() || !options.videoPath.empty() || options.flashes;
    capture->startedAt = capture->lastProgressAt = std::chrono::steady_clock::now();
    if (!CheckTimes(capture, options)) {
        return false;
    }
    // The show ends there at every rate: the capture stops the loop at the
    // first frame past it.
    capture->endFrame = std::min(capture->endFrame, capture->showFrames);

    std::error_code error;
    if (!options.pngDir.empty()) {
        capture->pngDir = TextFromPath(fs::absolute(PathFromText(options.pngDir), error));
        if (!error) {
            fs::create_directories(PathFromText(capture->pngDir), error);
        }
        if (error || !fs::is_directory(PathFromText(capture->pngDir), error) ||
            !CanWriteIn(capture->pngDir)) {
            std::fprintf(stderr, "tessaline-capture: can't write in the folder %s\n",
                         options.pngDir.c_str());
            return false;
        }
        if (!CheckFrameNames(*capture)) {
            return false;
        }
    }
    if (!options.videoPath.empty()) {
        std::string reason;
        if (!FindVideoEncoder(&reason)) {
            std::fprintf(stderr, "tessaline-capture: %s\n", reason.c_str());
            return false;
        }
        if (!CheckVideoPath(capture, options)) {
            return false;
        }
    }
    return true;
}

// Ends a run that an interruption stopped: the frame writer and ffmpeg
// stop, every part file goes, and one line says what is left. Returns the
// process status, 128 + the signal's number.
int EndInterruptedCapture(Capture* capture) {
    const int signal = InterruptSignal();
    if (capture->writing) {
        AbandonPictureReader(&capture->reader);
    }
    StopFrameWriter(&capture->writer);
    if (capture->videoStarted) {
        AbandonVideo(&capture->video);
    }
    if (capture->options->progress) {
        std::fputc('\n', stderr);
    }
    std::string left = "nothing written";
    if (capture->videoNamed) {
        left = "the video " + capture->videoPath + " was already whole";
    } else if (!capture->pngDir.empty() && capture->writer.pngFiles > 0) {
        left = std::to_string(capture->writer.pngFiles) + " whole frame" +
               (capture->writer.pngFiles == 1 ? "" : "s") + " written to " + capture->pngDir +
               (capture->videoPath.empty() ? "" : ", no video");
    }
    std::fprintf(stderr, "tessaline-capture: interrupted by %s at frame %lld of %lld: %s\n",
                 InterruptName(signal), static_cast<long long>(capture->nextFrame),
                 static_cast<long long>(capture->expectedFrames), left.c_str());
    InterruptHandled();
    return 128 + signal;
}

} // namespace

std::string AtFrameName(double seconds) {
    return FormatSeconds(seconds) + ".png";
}

int RunCapture(const CaptureOptions& options) {
    ApplyPictureOptions(options.picture);
    Capture capture;
    std::error_code error;
    // Output paths are named from here, and a run in this process comes back.
    const fs::path home = fs::current_path(error);
    if (error) {
        std::fprintf(stderr, "tessaline-capture: can't read the working directory (%s)\n",
                     error.message().c_str());
        ApplyPictureOptions(PictureOptions{});
        return 1;
    }
    if (!PrepareCapture(&capture, options)) {
        ApplyPictureOptions(PictureOptions{});
        return 1;
    }
    if (!options.dataDir.empty()) {
        fs::current_path(PathFromText(options.dataDir), error);
        if (error) {
            std::fprintf(stderr, "tessaline-capture: can't open the data folder %s\n",
                         options.dataDir.c_str());
            ApplyPictureOptions(PictureOptions{});
            return 1;
        }
    }
    const std::string musicPath = TextFromPath(fs::current_path(error) / "music/velt2002.mp3");
    if (!capture.readPictures) {
        std::fputs("tessaline-capture: writing nothing: give --png DIR or --video FILE to keep "
                   "the frames, or --flashes to count their flashes\n",
                   stderr);
    }

    // The show starts from its first row, as a fresh process would.
    ScenePosition = 0;
    SceneTime = 0.0f;
    CaptureTicks = 0;
    CaptureTicksPerSecond = options.fps.frames;
    CaptureTicksPerPass = options.fps.seconds;
    // The files read from here on are the show's: the digest names them.
    ForgetDataFilesRead();
    ActiveCapture = &capture;
    SetCounterSource(ReadCaptureCounter, ReadCaptureFrequency);
    SetPresentHook(PresentFrame, &capture);
    SetContextEndHook(EndOfContext, &capture);
    SetFatalErrorHook(AbandonOnFatalError);
    RunDemo(true);
    SetFatalErrorHook(nullptr);
    SetContextEndHook(nullptr, nullptr);
    SetPresentHook(nullptr, nullptr);
    SetCounterSource(nullptr, nullptr);
    ActiveCapture = nullptr;
    fs::current_path(home, error);
    // Later runs in this process start from the show's own picture.
    ApplyPictureOptions(PictureOptions{});
    QuitRequested = 0;
    if (InterruptSignal() != 0) {
        return EndInterruptedCapture(&capture);
    }

    // The show's last passes may have drawn nothing, and its last picture
    // may come before its end: the frames up to the end still belong to the
    // span, and show that picture.
    while (!capture.failed && !(capture.readPictures && FrameWriterStopped(&capture.writer)) &&
           capture.nextFrame < capture.endFrame) {
        EmitFrame(&capture);
    }
    if (options.progress) {
        ShowProgress(&capture, true);
    }
    if (capture.notesTaken && DataFilesRead() != capture.dataFiles) {
        // The digest was taken when the show had loaded; a file read later
        // would be missing from it.
        Fail(&capture, "the show read a data file after its first frame, which the "
                       "recording's data digest does not cover");
    }
    if (capture.reader.failed) {
        Fail(&capture, "can't read a picture back from the driver");
    }
    std::string reason;
    if (!FinishFrameWriter(&capture.writer, &reason)) {
        Fail(&capture, reason);
    }
    if (InterruptSignal() != 0) {
        return EndInterruptedCapture(&capture);
    }
    if (capture.videoStarted) {
        if (capture.failed) {
            AbandonVideo(&capture.video);
        } else {
            VideoNotes notes;
            notes.tags = {{"title", "Tessaline"},
                          {"comment", DescribeRecording(capture.notes)},
                          {"software", capture.notes.software},
                          {"options", capture.notes.options},
                          // Matroska keeps times in milliseconds: the exact
                          // rate is told here too.
                          {"frame_rate", FormatFrameRate(options.fps)},
                          {"data_sha256", capture.notes.dataDigest}};
            notes.chapters =
                SpanChapters(ShowChapters(options.fps), capture.firstFrame, capture.video.frames);
            const auto lastSample = static_cast<int64_t>(
                std::ceil(capture.showEnd * static_cast<double>(SoundSampleRate)));
            if (!FinishVideo(&capture.video, musicPath, capture.firstFrame, lastSample, notes,
                             &reason)) {
                if (InterruptSignal() != 0) {
                    return EndInterruptedCapture(&capture);
                }
                Fail(&capture, reason);
            } else {
                capture.videoNamed = true;
            }
        }
    }
    if (options.progress && !capture.failed) {
        ShowSpanTime(capture);
    }
    double showEnd = FrameSeconds(capture.nextFrame, options.fps);
    for (const AtFrame& at : capture.atFrames) {
        if (at.frame >= capture.nextFrame) {
            Fail(&capture, "no frame at " + at.name.substr(0, at.name.size() - 4) +
                               " s: the show ended at " + FormatSeconds(showEnd) + " s");
        }
    }
    if (capture.readPictures && capture.written == 0) {
        Fail(&capture, "no frame written: the show ended at " + FormatSeconds(showEnd) + " s");
    }
    if (capture.failed) {
        std::fprintf(stderr, "tessaline-capture: %s\n", capture.error.c_str());
        return 1;
    }
    if (InterruptSignal() != 0) {
        // A signal after the last check still ends the run as interrupted.
        return EndInterruptedCapture(&capture);
    }
    if (options.flashes) {
        std::fputs(FormatFlashTable(ReadFlashSeconds(capture.flashes)).c_str(), stdout);
        std::fflush(stdout);
    }
    return 0;
}
