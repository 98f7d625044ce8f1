// Recording frames to a video with the soundtrack, through ffmpeg.
//
// Two kinds, chosen by the file's extension: ".mkv" is an archival copy,
// FFV1 video (lossless RGB, every frame a key frame) in Matroska with the
// soundtrack decoded and stored losslessly as FLAC; anything else is an
// H.264 video (4:2:0, quality set by the CRF) with AAC sound in MP4.
// Pictures stream into one ffmpeg process that encodes them to a video-only
// part file beside the result; finishing adds the music, cut to the
// pictures' exact length, in a second ffmpeg run into a second part file,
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

#include <cstdint>
#include <string>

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
    int32_t fps = 60;
    int32_t scale = 1;
    int32_t crf = DefaultVideoCrf; // H.264 only
    int32_t width = 0;
    int32_t height = 0;
    int32_t writeTimeout = DefaultWriteTimeout; // seconds without a picture taken
    int64_t frames = 0;                         // pictures written so far
    bool broken = false;                        // ffmpeg stopped taking pictures; reason says why
    std::string reason;
};

// Finds ffmpeg as the capture runs it; false with a reason in error.
bool FindVideoEncoder(std::string* error);

// Starts ffmpeg for width x height pictures at fps, enlarged scale times with
// nearest-neighbour pixels, ending in path (its extension picks the kind; crf
// is H.264's quality). False with a reason in error, nothing left behind.
bool StartVideo(VideoEncoder* video, const std::string& path, int32_t fps, int32_t scale,
                int32_t crf, int32_t width, int32_t height, std::string* error);

// Adds one RGB picture (top row first, caller's memory). False once ffmpeg no
// longer takes pictures (it quit, took none for writeTimeout seconds, or an
// interruption came), with the reason in the record.
bool WriteVideoFrame(VideoEncoder* video, const uint8_t* rgb);

// Ends the pictures and adds musicPath from musicStart seconds on, cut (or
// padded with silence) to frames / fps seconds, then gives the video its
// name. False with ffmpeg's reason in error when either run fails or leaves
// no video; the part files are removed either way.
bool FinishVideo(VideoEncoder* video, const std::string& musicPath, double musicStart,
                 std::string* error);

// Stops ffmpeg and removes the part files; the result's name is not touched.
void AbandonVideo(VideoEncoder* video);
