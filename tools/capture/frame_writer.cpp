// Writing captured frames off the drawing thread.
#include "tools/capture/frame_writer.h"

#include "platform/interrupt.h"
#include "tools/capture/output_files.h"
#include "tools/capture/png_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting thread looks at the interruption flag and the clock.
constexpr auto PollInterval = std::chrono::milliseconds(100);

void (*WriteHook)();

// The drawing thread waits a little longer than the encoder's own time
// limit, so that a stalled encoder is reported as such.
Clock::duration StallLimit(const FrameWriter& writer) {
    return std::chrono::seconds(writer.writeTimeout + 5);
}

// Whether the worker has sat on one job past the stall limit; under the lock.
bool WorkerStalled(const FrameWriter& writer) {
    return writer.working && Clock::now() - writer.progressAt > StallLimit(writer);
}

// Writes a PNG under a part name, through the descriptor that made the
// part, and gives it its own name when whole and on disk. Empty, or the
// reason it failed.
std::string WritePngFrame(const std::string& path, const std::string& showTime,
                          FrameWriter* writer) {
    int descriptor = -1;
    const std::string part = MakePartFile(path, "", &descriptor);
    if (part.empty()) {
        return "can't write " + path + ": " + std::strerror(errno);
    }
    {
        std::lock_guard<std::mutex> guard(writer->lock);
        writer->writingPart = part;
    }
    if (WriteHook != nullptr) {
        WriteHook();
    }
#ifdef _WIN32
    std::FILE* file = _fdopen(descriptor, "wb");
#else
    std::FILE* file = fdopen(descriptor, "wb");
#endif
    if (file == nullptr) {
        const int error = errno;
#ifdef _WIN32
        _close(descriptor);
#else
        close(descriptor);
#endif
        RemoveMadeFile(part);
        return "can't write " + path + ": " + std::strerror(error);
    }
    std::vector<PngText> notes = writer->pngNotes;
    if (!showTime.empty()) {
        notes.push_back({"Show time", showTime});
    }
    errno = 0;
    bool written = WritePngStream(file, writer->frame.data(), writer->layout.frameWidth,
                                  writer->layout.frameHeight, notes);
    int error = errno;
    written = written && SyncFile(descriptor);
    error = error != 0 ? error : errno;
    if (std::fclose(file) != 0 || !written) {
        error = error != 0 ? error : errno;
        RemoveMadeFile(part);
        return "can't write " + path + ": " + std::strerror(error != 0 ? error : EIO);
    }
    std::string reason;
    if (!ReplaceWithPart(part, path, &reason)) {
        RemoveMadeFile(part);
        return "can't write " + path + ": " + reason;
    }
    return std::string();
}

void WriteJobs(FrameWriter* writer) {
    std::unique_lock<std::mutex> guard(writer->lock);
    while (true) {
        writer->changed.wait(guard,
                             [writer] { return writer->stopping || !writer->waiting.empty(); });
        if (writer->waiting.empty()) {
            return; // stopping, and everything is written
        }
        FrameJob job = std::move(writer->waiting.front());
        writer->waiting.pop_front();
        const bool skip =
            writer->failed || writer->videoBroken || writer->dropping || InterruptSignal() != 0;
        writer->working = true;
        writer->progressAt = Clock::now();
        guard.unlock();

        std::string pngFailure;
        bool videoFailed = false;
        if (!skip) {
            FinishPicture(writer->layout, job.picture.data(), writer->frame.data());
        }
        if (!skip && writer->flashes != nullptr) {
            // The picture alone, without the bars of a wide frame.
            const size_t rowBytes = static_cast<size_t>(writer->layout.frameWidth) * 3;
            AddFlashFrame(writer->flashes,
                          writer->frame.data() +
                              static_cast<size_t>(writer->layout.pictureLeft) * 3,
                          rowBytes);
        }
        if (!skip && !job.pngPath.empty()) {
            pngFailure = WritePngFrame(job.pngPath, job.showTime, writer);
        }
        if (!skip && pngFailure.empty() && job.toVideo) {
            videoFailed = !WriteVideoFrame(writer->video, writer->frame.data());
        }

        guard.lock();
        writer->writingPart.clear();
        writer->working = false;
        writer->progressAt = Clock::now();
        if (!skip && !job.pngPath.empty() && pngFailure.empty()) {
            ++writer->pngFiles;
        }
        if (!pngFailure.empty() && !writer->failed) {
            writer->failed = true;
            writer->reason = pngFailure;
        }
        writer->videoBroken = writer->videoBroken || videoFailed;
        writer->free.push_back(std::move(job));
        writer->changed.notify_all();
    }
}

// Ends the process for a worker held in one job past the stall limit: it
// can be neither joined nor left to outlive the record it writes through.
// The PNG part file it holds goes and ffmpeg is stopped (the encoder's own
// writes give up within the write timeout, before the stall limit, so the
// worker is not in them); status 1, or 128 + n after signal n. The lock is
// held.
[[noreturn]] void EndStalledProcess(FrameWriter* writer) {
    RemoveMadeFile(writer->writingPart);
    if (writer->video != nullptr) {
        AbandonVideo(writer->video);
    }
    const int signal = InterruptSignal();
    std::fprintf(stderr, "tessaline-capture: writing frames made no progress for %d s; %s\n",
                 static_cast<int>(writer->writeTimeout),
                 signal != 0 ? "the interrupted run ends with that write unfinished"
                             : "the run ends with that write unfinished");
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(signal != 0 ? 128 + signal : 1);
}

// Lets the worker finish (dropping what waits when drop is set, or once an
// interruption comes) and joins it. A worker held past the stall limit in
// one job ends the process (EndStalledProcess).
void EndWorker(FrameWriter* writer, bool drop) {
    if (!writer->worker.joinable()) {
        return;
    }
    std::unique_lock<std::mutex> guard(writer->lock);
    writer->stopping = true;
    writer->dropping = writer->dropping || drop;
    writer->changed.notify_all();
    while (writer->working || !writer->waiting.empty()) {
        if (InterruptSignal() != 0) {
            writer->dropping = true;
        }
        if (WorkerStalled(*writer)) {
            EndStalledProcess(writer);
        }
        writer->changed.wait_for(guard, PollInterval);
    }
    guard.unlock();
    writer->worker.join();
}

} // namespace

FrameWriter::~FrameWriter() {
    StopFrameWriter(this);
}

void StartFrameWriter(FrameWriter* writer, const PictureLayout& layout, VideoEncoder* video,
                      int32_t writeTimeout) {
    writer->layout = layout;
    writer->frame.assign(FramePictureBytes(layout), 0);
    writer->video = video;
    writer->writeTimeout = writeTimeout;
    writer->stopping = false;
    writer->dropping = false;
    writer->progressAt = Clock::now();
    writer->worker = std::thread(WriteJobs, writer);
}

void QueueFrame(FrameWriter* writer, const uint8_t* picture, const std::string& pngPath,
                const std::string& showTime, bool toVideo) {
    const size_t bytes = DrawnPictureBytes(writer->layout);
    std::unique_lock<std::mutex> guard(writer->lock);
    if (writer->free.empty() && writer->buffers < FrameWriterDepth) {
        writer->free.emplace_back();
        writer->free.back().picture.resize(bytes);
        ++writer->buffers;
    }
    while (writer->free.empty()) {
        if (InterruptSignal() != 0 || writer->dropping) {
            return;
        }
        if (WorkerStalled(*writer)) {
            if (!writer->failed) {
                writer->failed = true;
                writer->reason = "writing frames made no progress for " +
                                 std::to_string(writer->writeTimeout) + " s";
            }
            writer->dropping = true;
            return;
        }
        writer->changed.wait_for(guard, PollInterval);
    }
    FrameJob job = std::move(writer->free.back());
    writer->free.pop_back();
    // The copy runs unlocked: the worker never touches a buffer in neither list.
    guard.unlock();
    std::copy_n(picture, bytes, job.picture.data());
    job.pngPath = pngPath;
    job.showTime = showTime;
    job.toVideo = toVideo;
    guard.lock();
    writer->waiting.push_back(std::move(job));
    writer->changed.notify_all();
}

void WaitForFrameWriter(FrameWriter* writer) {
    std::unique_lock<std::mutex> guard(writer->lock);
    while ((writer->working || !writer->waiting.empty()) && !writer->failed && !writer->dropping &&
           InterruptSignal() == 0) {
        if (WorkerStalled(*writer)) {
            writer->failed = true;
            writer->reason = "writing frames made no progress for " +
                             std::to_string(writer->writeTimeout) + " s";
            writer->dropping = true;
            return;
        }
        writer->changed.wait_for(guard, PollInterval);
    }
}

bool FrameWriterStopped(FrameWriter* writer) {
    std::lock_guard<std::mutex> guard(writer->lock);
    return writer->failed || writer->videoBroken;
}

bool FinishFrameWriter(FrameWriter* writer, std::string* reason) {
    EndWorker(writer, false);
    std::lock_guard<std::mutex> guard(writer->lock);
    if (writer->failed) {
        *reason = writer->reason;
        return false;
    }
    return true;
}

void StopFrameWriter(FrameWriter* writer) {
    EndWorker(writer, true);
}

void SetFrameWriteHook(void (*hook)()) {
    WriteHook = hook;
}
