// Recording frames to a video with the soundtrack, through ffmpeg.
//
// Two kinds, chosen by the file's extension: ".mkv" is an archival copy,
// FFV1 version 3 video (lossless RGB as drawn, every frame a key frame, a
// checksum in every slice) in Matroska with the soundtrack decoded and stored
// losslessly as FLAC; anything else is an H.264 video (4:2:0, quality set by
// the CRF, a key frame at least every 2 seconds) with AAC sound in MP4, its
// index at the front so that it plays while it downloads. Both state the
// frame rate exactly as N/D and the colours they hold (sRGB; H.264 BT.709
// from 720 lines, BT.601 below, limited range), carry the show's chapters
// and the notes of what made them (tags), have both tracks default, and are
// written bit-exact: no date, no random id, so two runs alike give the same
// bytes.
// Pictures stream into one ffmpeg process that encodes them to a video-only
// part file beside the result; finishing adds the music, cut to the
// pictures' exact length in samples, in a second ffmpeg run into a second
// part file,
// which then takes the result's name. So the result's name holds a whole
// video or whatever it held before, never a piece of one. H.264 takes even
// sides only: a frame of odd height gets one black row at the bottom there.
//
// The record owns ffmpeg and both part files (made new by this run, see
// output_files.h) until FinishVideo or AbandonVideo, which remove them.
// ffmpeg is run by its path, without a shell; its messages are kept in
// memory and the last of them ends a failure's reason.
#pragma once

#include "platform/process.h"
#include "shell/frame_rate.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// H.264's constant rate factor when none is asked for: 0 is lossless, 51
// the coarsest; 18 looks like the picture it came from.
constexpr int32_t DefaultVideoCrf = 18;

// How long ffmpeg may take no picture before the capture gives up on it.
constexpr int32_t DefaultWriteTimeout = 60;

// True for a path that asks for the archival kind (".mkv", any case).
bool IsArchivalVideoPath(const std::string& path);

struct VideoEncoder {
    ChildProcess encoder;     // ffmpeg while it runs
    std::string path;         // the finished video
    std::string picturesPath; // part file: pictures only, while encoding
    std::string soundPath;    // part file: pictures and sound, until renamed
    bool archival = false;    // FFV1 and FLAC in Matroska
    FrameRate rate;
    int32_t scale = 1;
    int32_t crf = DefaultVideoCrf; // H.264 only
    int32_t width = 0;
    int32_t height = 0;
    int32_t writeTimeout = DefaultWriteTimeout; // seconds without a picture taken or a byte written
    int64_t frames = 0;                         // pictures written so far
    bool broken = false;                        // ffmpeg stopped taking pictures; reason says why
    std::string reason;
};

// A chapter: its first frame, counted from the video's first, and its title.
struct VideoChapter {
    int64_t frame;
    std::string title;
};

// What the finished video carries besides pictures and sound: container
// tags ("title", "comment", ...) and chapters in order of their frames, the
// first at frame 0. Each chapter lasts until the next, the last one until
// the video's end.
struct VideoNotes {
    std::vector<std::pair<std::string, std::string>> tags;
    std::vector<VideoChapter> chapters;
};

// The notes as an ffmetadata text (";FFMETADATA1" ...), chapters timed in
// whole milliseconds (TIMEBASE=1/1000), each starting at the first inside
// its first frame (frames of rate), the last ending at the first at or after
// the end of frame frames - 1.
std::string MakeFfmetadata(const VideoNotes& notes, FrameRate rate, int64_t frames);

// Finds ffmpeg as the capture runs it; false with a reason in error.
bool FindVideoEncoder(std::string* error);

// Starts ffmpeg for width x height pictures at rate, enlarged scale times with
// nearest-neighbour pixels, ending in path (its extension picks the kind; crf
// is H.264's quality). False with a reason in error, nothing left behind.
bool StartVideo(VideoEncoder* video, const std::string& path, FrameRate rate, int32_t scale,
                int32_t crf, int32_t width, int32_t height, std::string* error);

// Adds one RGB picture (top row first, caller's memory). False once ffmpeg no
// longer takes pictures (it quit, took none for writeTimeout seconds, or an
// interruption came), with the reason in the record.
bool WriteVideoFrame(VideoEncoder* video, const uint8_t* rgb);

// Ends the pictures and adds musicPath's samples (at 44,100 Hz) from the one
// of the show's frame firstFrame to the one of frame firstFrame + frames
// (FrameSample; padded with silence past the music's end) or to sample
// lastSample when that comes first (the show's end), and notes, then
// gives the video its name. False with ffmpeg's reason in error when either
// run fails, leaves no video or writes nothing for writeTimeout seconds (it
// is then stopped), or when an interruption has come before the video is
// named; the part files are removed either way.
bool FinishVideo(VideoEncoder* video, const std::string& musicPath, int64_t firstFrame,
                 int64_t lastSample, const VideoNotes& notes, std::string* error);

// Stops ffmpeg and removes the part files; the result's name is not touched.
void AbandonVideo(VideoEncoder* video);
