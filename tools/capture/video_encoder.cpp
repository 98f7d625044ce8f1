// Recording frames to a video with the soundtrack, through ffmpeg.
#include "tools/capture/video_encoder.h"

#include "platform/system.h"

#include <cctype>
#include <filesystem>
#include <fstream>

// The last non-empty line ffmpeg wrote, or a note that it wrote nothing.
static std::string LastLogLine(const std::string& logPath) {
    std::ifstream log(logPath);
    std::string line;
    std::string last;
    while (std::getline(log, line)) {
        if (line.find_first_not_of(" \t\r") != std::string::npos) {
            last = line;
        }
    }
    return last.empty() ? "no message" : last;
}

// ffmpeg as FindVideoEncoder found it, run by its whole path; by name until
// then.
static std::string EncoderPath;

// The start of an ffmpeg command line.
static std::string EncoderCommand() {
    return (EncoderPath.empty() ? std::string("ffmpeg") : QuoteArgument(EncoderPath)) +
           " -hide_banner -nostdin -loglevel error -y ";
}

bool IsArchivalVideoPath(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension == ".mkv";
}

bool FindVideoEncoder(std::string* error) {
    EncoderPath = FindProgram("ffmpeg");
    if (!EncoderPath.empty()) {
        return true;
    }
    *error = "--video needs ffmpeg, and there is none on the PATH";
    return false;
}

std::string VideoPartPath(const std::string& path) {
    return path + (IsArchivalVideoPath(path) ? ".part.mkv" : ".part.mp4");
}

bool StartVideo(VideoEncoder* video, const std::string& path, int32_t fps, int32_t scale,
                int32_t crf, int32_t width, int32_t height, std::string* error) {
    // ffmpeg's messages go beside the video, so that recording needs no
    // temporary folder.
    video->partPath = VideoPartPath(path);
    video->logPath = video->partPath + ".log";
    video->path = path;
    video->archival = IsArchivalVideoPath(path);
    video->crf = crf;
    video->fps = fps;
    video->scale = scale;
    video->width = width;
    video->height = height;
    video->frames = 0;
    video->broken = false;

    // FFV1 keeps the RGB bytes exactly (bgr0 only reorders them), every
    // frame a key frame with checksummed slices. For H.264, yuv420p keeps
    // the video playable everywhere; "ultrafast" costs
    // about half of "veryfast" (3.5 against 7.5 ms of processor a frame
    // here), which matters while the software renderer keeps both cores
    // busy, for files about three times larger at the same quality.
    std::string codec = video->archival
                            ? "-c:v ffv1 -level 3 -g 1 -slices 4 -slicecrc 1 -pix_fmt bgr0 "
                              "-f matroska "
                            : "-c:v libx264 -preset ultrafast -crf " + std::to_string(crf) +
                                  " -pix_fmt yuv420p -f mp4 ";
    // 4:2:0 needs even sides: an odd height (or width) gets one black row
    // (or column) at the bottom (right) in the H.264 video; FFV1 keeps the
    // frame as it is.
    std::string filter = "scale=iw*" + std::to_string(scale) + ":ih*" + std::to_string(scale) +
                         ":flags=neighbor" +
                         (video->archival ? "" : ",pad=ceil(iw/2)*2:ceil(ih/2)*2");
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::string command = EncoderCommand() + "-f rawvideo -pix_fmt rgb24 -s " + size +
                          " -framerate " + std::to_string(fps) + " -i - -vf " +
                          QuoteArgument(filter) + " " + codec + QuoteArgument(video->partPath) +
                          " 2>" + QuoteArgument(video->logPath);
    video->pipe = OpenWritePipe(command);
    if (video->pipe == nullptr) {
        *error = "can't start ffmpeg";
        std::error_code ignored;
        std::filesystem::remove(video->logPath, ignored);
        return false;
    }
    return true;
}

bool WriteVideoFrame(VideoEncoder* video, const uint8_t* rgb) {
    if (video->broken || video->pipe == nullptr) {
        return false;
    }
    size_t bytes = static_cast<size_t>(video->width) * video->height * 3;
    if (std::fwrite(rgb, 1, bytes, video->pipe) != bytes) {
        video->broken = true;
        return false;
    }
    ++video->frames;
    return true;
}

bool FinishVideo(VideoEncoder* video, const std::string& musicPath, double musicStart,
                 std::string* error) {
    CommandEnd end = ClosePipe(video->pipe);
    video->pipe = nullptr;
    bool good = CommandSucceeded(end) && !video->broken;
    if (!good) {
        *error = "the video encoder (ffmpeg) " +
                 (CommandSucceeded(end) ? std::string("stopped taking pictures")
                                        : DescribeCommandEnd(end)) +
                 ": " + LastLogLine(video->logPath);
    } else if (video->frames == 0) {
        *error = "no frame to put in the video";
        good = false;
    } else {
        // Exact seconds of the pictures; apad makes a short soundtrack reach
        // them, -t cuts a long one.
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.6f",
                      static_cast<double>(video->frames) / video->fps);
        char start[32];
        std::snprintf(start, sizeof start, "%.6f", musicStart);
        // The archival copy keeps the decoded samples exactly (FLAC).
        std::string sound = video->archival
                                ? " -c:a flac -t " + std::string(seconds) + " -f matroska "
                                : " -c:a aac -b:a 192k -t " + std::string(seconds) +
                                      " -movflags +faststart -f mp4 ";
        std::string command = EncoderCommand() + "-i " + QuoteArgument(video->partPath) + " -ss " +
                              start + " -i " + QuoteArgument(musicPath) +
                              " -map 0:v:0 -map 1:a:0 -c:v copy -af apad" + sound +
                              QuoteArgument(video->path) + " 2>" + QuoteArgument(video->logPath);
        end = RunCommandLine(command);
        good = CommandSucceeded(end);
        if (!good) {
            *error = "adding the soundtrack (ffmpeg) " + DescribeCommandEnd(end) + ": " +
                     LastLogLine(video->logPath);
            // Whatever the failed run left is no video.
            std::error_code ignored;
            std::filesystem::remove(video->path, ignored);
        }
    }
    std::error_code ignored;
    std::filesystem::remove(video->partPath, ignored);
    std::filesystem::remove(video->logPath, ignored);
    return good;
}

void AbandonVideo(VideoEncoder* video) {
    if (video->pipe != nullptr) {
        ClosePipe(video->pipe);
        video->pipe = nullptr;
    }
    std::error_code ignored;
    std::filesystem::remove(video->partPath, ignored);
    std::filesystem::remove(video->logPath, ignored);
}
