// Writing captured frames off the drawing thread.
//
// One worker thread takes the pictures in the order they were handed over,
// each as the driver read it back, turns each into its frame
// (picture_layout.h) and writes it as a PNG file, into the video encoder, or
// both, and adds it to the flash count when there is one. A PNG is written
// under a part name made new beside its own and takes its name only when
// whole, so a frame's name never holds a cut picture. The drawing thread
// copies a picture into one of a few buffers (waiting while all are in use)
// and goes on drawing; so at most FrameWriterDepth pictures are held at
// once.
//
// The writer owns its thread and buffers, and its owner ends the thread
// whatever way it leaves (the record's destructor stops and joins it); the
// video encoder and the flash count stay the caller's, and only the worker
// touches them while the writer runs. After the first failure, or once an
// interruption is caught, the worker drops every later picture. No wait
// here lasts past the write timeout without a picture written. No thread
// outlives the record: a worker held in one write past that limit (a write
// the system never returns from) cannot be joined, so the process ends
// there, its part files removed and ffmpeg stopped, with status 1 (128 + n
// after signal n).
#pragma once

#include "tools/capture/flash_count.h"
#include "tools/capture/picture_layout.h"
#include "tools/capture/png_file.h"
#include "tools/capture/video_encoder.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

constexpr int FrameWriterDepth = 4;

struct FrameJob {
    std::vector<uint8_t> picture; // as read back (the layout's pixels)
    std::string pngPath;          // empty: no PNG file
    std::string showTime;         // the frame's show time, noted in its PNG
    bool toVideo = false;
};

struct FrameWriter {
    PictureLayout layout;
    std::vector<uint8_t> frame;    // the worker's: the frame being written
    VideoEncoder* video = nullptr; // the caller's; used by the worker alone
    FlashCount* flashes = nullptr; // the caller's; every frame's picture, by the worker alone
    std::vector<PngText> pngNotes; // every PNG's notes but its show time; set before the first job
    int32_t writeTimeout = DefaultWriteTimeout; // seconds a job may take
    std::thread worker;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<FrameJob> waiting;                     // handed over, not yet written
    std::vector<FrameJob> free;                       // buffers to reuse
    int32_t buffers = 0;                              // buffers made so far
    bool stopping = false;                            // no more jobs will come
    bool dropping = false;                            // jobs still waiting are not written
    bool working = false;                             // the worker is writing a job
    bool failed = false;                              // a write failed; reason says why
    bool videoBroken = false;                         // the encoder stopped taking pictures
    int64_t pngFiles = 0;                             // PNG files written whole
    std::string writingPart;                          // the part file of the PNG being written
    std::chrono::steady_clock::time_point progressAt; // the last job begun or ended
    std::string reason;

    FrameWriter() = default;
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;
    ~FrameWriter();
};

// Starts the worker for pictures laid out as layout says; video may be null
// when no video is written. writeTimeout is in seconds.
void StartFrameWriter(FrameWriter* writer, const PictureLayout& layout, VideoEncoder* video,
                      int32_t writeTimeout);

// Queues one picture as read back (caller's memory, copied) to be written as a PNG at
// pngPath (empty: none; its "Show time" note showTime, none when empty)
// and/or into the video. Waits while every buffer is
// in use; gives the picture up (failing the writer) when no job ends within
// the write timeout, and once an interruption is caught.
void QueueFrame(FrameWriter* writer, const uint8_t* picture, const std::string& pngPath,
                const std::string& showTime, bool toVideo);

// Waits until every picture queued so far is written (or dropped): returns
// at once after a failure or an interruption, and fails the writer when
// the worker makes no progress for the write timeout.
void WaitForFrameWriter(FrameWriter* writer);

// True once a write has failed or the video encoder stopped taking pictures;
// the drawing thread polls it to stop early.
bool FrameWriterStopped(FrameWriter* writer);

// Writes what is queued (drops it once an interruption is caught), ends the
// worker and returns false with the reason when a PNG could not be written
// or the writing made no progress for the write timeout. Safe to call when
// the writer never started or has already finished.
bool FinishFrameWriter(FrameWriter* writer, std::string* reason);

// Drops what is queued and ends the worker without writing more.
void StopFrameWriter(FrameWriter* writer);

// Test hook: the worker calls hook (nullptr: none) with each PNG's part file
// made, before the picture goes into it.
void SetFrameWriteHook(void (*hook)());
