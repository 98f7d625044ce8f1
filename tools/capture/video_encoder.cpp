// Recording frames to a video with the soundtrack, through ffmpeg.
#include "tools/capture/video_encoder.h"

#include "platform/interrupt.h"
#include "platform/system.h"
#include "tools/capture/output_files.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

// ffmpeg as FindVideoEncoder found it.
static std::string EncoderPath;

// The start of every ffmpeg run's arguments: quiet but for errors, never
// asking anything, and writing over the part file this run made for it.
static std::vector<std::string> EncoderArguments() {
    return {"-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
}

// Bit-exact output: the muxers write no date, no random id and no version of
// ffmpeg, the encoders no version, so the same input gives the same bytes.
static const char* const BitExactArguments[] = {"-fflags",   "+bitexact", "-flags:v",
                                                "+bitexact", "-flags:a",  "+bitexact"};

// A value as ffmetadata keeps it: '=', ';', '#', '\' and line ends escaped
// by a backslash.
static std::string EscapeFfmetadata(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

// Bytes as base64 (RFC 4648, padded), for a data: address.
static std::string EncodeBase64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t at = 0; at < bytes.size(); at += 3) {
        // Three bytes make 24 bits, told as four 6-bit digits; a short last
        // group is padded with '='.
        uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 16;
        if (at + 1 < bytes.size()) {
            group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
        }
        if (at + 2 < bytes.size()) {
            group |= static_cast<uint8_t>(bytes[at + 2]);
        }
        text += digits[(group >> 18) & 63];
        text += digits[(group >> 12) & 63];
        text += at + 1 < bytes.size() ? digits[(group >> 6) & 63] : '=';
        text += at + 2 < bytes.size() ? digits[group & 63] : '=';
    }
    return text;
}

// The first whole millisecond at or after frame's time, ceil(n D 1000 / N):
// inside the frame, since no frame lasts less than a millisecond. n D is at
// most a day of frames' worth of seconds times N, times 1000 still inside
// 64 bits.
static int64_t FrameMillisecond(int64_t frame, FrameRate rate) {
    return (frame * rate.seconds * 1000 + rate.frames - 1) / rate.frames;
}

std::string MakeFfmetadata(const VideoNotes& notes, FrameRate rate, int64_t frames) {
    std::string text = ";FFMETADATA1\n";
    for (const auto& [key, value] : notes.tags) {
        text += EscapeFfmetadata(key) + "=" + EscapeFfmetadata(value) + "\n";
    }
    // Chapters in whole milliseconds, each at the first inside its frame:
    // an MP4's chapter track counts milliseconds, and ffmpeg rounds a time
    // to the nearest of them, which for frame 91 at 30 fps (3.0333 s) is
    // 3.033 s, inside the frame before. Matroska and the MP4's Nero list
    // keep finer units and so take the same times exactly.
    for (size_t i = 0; i < notes.chapters.size(); ++i) {
        const VideoChapter& chapter = notes.chapters[i];
        const int64_t end = i + 1 < notes.chapters.size() ? notes.chapters[i + 1].frame : frames;
        assert(chapter.frame < end && (i > 0 || chapter.frame == 0));
        text += "[CHAPTER]\nTIMEBASE=1/1000\nSTART=" +
                std::to_string(FrameMillisecond(chapter.frame, rate)) +
                "\nEND=" + std::to_string(FrameMillisecond(end, rate)) +
                "\ntitle=" + EscapeFfmetadata(chapter.title) + "\n";
    }
    return text;
}

// The colours a video holds and states, as ffmpeg names them.
struct VideoColours {
    const char* matrix;    // RGB to Y'CbCr ("rgb": none, the samples are RGB)
    const char* primaries; // the red, green and blue the samples mean
    const char* transfer;  // the curve they are coded with
    const char* range;     // "tv": Y' from 16 to 235; "pc": the full 0 to 255
};

// The archival copy keeps the picture's own RGB, which is sRGB. H.264
// takes Y'CbCr: BT.709 for a picture of 720 lines and more, BT.601 below,
// as players assume of HD and SD pictures; its SD tags are SMPTE 170M's
// three (BT.601 as 525-line video states it, what SD players and sites
// expect; the transfer curve is BT.709's, so it changes no value).
// Limited range: what every player takes H.264 to hold.
static VideoColours ChooseVideoColours(bool archival, int32_t lines) {
    if (archival) {
        return {"rgb", "bt709", "iec61966-2-1", "pc"};
    }
    if (lines >= 720) {
        return {"bt709", "bt709", "bt709", "tv"};
    }
    return {"smpte170m", "smpte170m", "smpte170m", "tv"};
}

// Whether path holds at least one byte.
static bool HasBytes(const std::string& path) {
    std::error_code error;
    const uintmax_t size = fs::file_size(PathFromText(path), error);
    return !error && size > 0;
}

// ffmpeg's reason: its last message, passing over the closing summary that
// follows the message that matters; "no message" when it said nothing.
static std::string EncoderReason(const ChildProcess& encoder) {
    const std::vector<std::string> lines = ChildMessageLines(encoder);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (*line != "Conversion failed!") {
            return *line;
        }
    }
    return "no message";
}

// The line where ffmpeg says it could not write output, or empty. ffmpeg
// can exit with status 0 after such a line (a full disk met while closing
// the file), leaving a cut video: its status alone is not to be trusted.
static std::string WriteFailure(const ChildProcess& encoder, const std::string& output) {
    for (const std::string& line : ChildMessageLines(encoder)) {
        if (line.find(output) != std::string::npos ||
            line.rfind("av_interleaved_write_frame", 0) == 0 ||
            line.rfind("Could not write header", 0) == 0) {
            return line;
        }
    }
    return std::string();
}

// ": " and ffmpeg's reason, or nothing when it said nothing.
static std::string WithReason(const ChildProcess& encoder) {
    const std::string reason = EncoderReason(encoder);
    return reason == "no message" ? std::string() : ": " + reason;
}

bool IsArchivalVideoPath(const std::string& path) {
    std::string extension = PathFromText(path).extension().string();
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
#ifdef _WIN32
    // Where FindProgram looks, in its order.
    std::error_code failure;
    const std::string self = RunningProgramPath();
    const std::string own = self.empty() ? "" : TextFromPath(PathFromText(self).parent_path());
    const std::string here = TextFromPath(fs::current_path(failure));
    *error = "--video needs ffmpeg.exe, and there is none beside this program (in " + own +
             "), in the working directory (" + here + ") or on the PATH";
#else
    *error = "--video needs ffmpeg, and there is none on the PATH";
#endif
    return false;
}

bool StartVideo(VideoEncoder* video, const std::string& path, FrameRate rate, int32_t scale,
                int32_t crf, int32_t width, int32_t height, std::string* error) {
    video->path = path;
    video->archival = IsArchivalVideoPath(path);
    video->crf = crf;
    video->rate = rate;
    video->scale = scale;
    video->width = width;
    video->height = height;
    video->frames = 0;
    video->broken = false;
    video->reason.clear();
    const std::string extension = video->archival ? ".mkv" : ".mp4";
    video->picturesPath = MakePartFile(path, extension);
    if (video->picturesPath.empty()) {
        *error = "can't make a file beside " + path;
        return false;
    }

    // FFV1 keeps the RGB bytes exactly (bgr0 only reorders them), every
    // frame a key frame with checksummed slices. For H.264, yuv420p keeps
    // the video playable everywhere; "ultrafast" costs about half of
    // "veryfast" (3.5 against 7.5 ms of processor a frame here), which
    // matters while the software renderer keeps both cores busy, for files
    // about three times larger at the same quality. A key frame at least
    // every 2 seconds lets a player or a streaming site start anywhere
    // soon: floor(2 N / D) frames at most between two.
    const int64_t keyFrameSpacing = std::max<int64_t>(1, 2 * rate.frames / rate.seconds);
    std::vector<std::string> codec =
        video->archival
            ? std::vector<std::string>{"-c:v",     "ffv1",    "-level", "3",         "-g",
                                       "1",        "-slices", "4",      "-slicecrc", "1",
                                       "-pix_fmt", "bgr0",    "-f",     "matroska"}
            : std::vector<std::string>{
                  "-c:v",     "libx264",           "-preset", "ultrafast",
                  "-crf",     std::to_string(crf), "-g",      std::to_string(keyFrameSpacing),
                  "-pix_fmt", "yuv420p",           "-f",      "mp4"};
    codec.insert(codec.end() - 2, std::begin(BitExactArguments), std::end(BitExactArguments));
    // 4:2:0 needs even sides: an odd height (or width) gets one black row
    // (or column) at the bottom (right) in the H.264 video; FFV1 keeps the
    // frame as it is. Enlarging and padding stay in RGB; then one
    // conversion to the tagged Y'CbCr, its chroma filtered (swscale's
    // bicubic) rather than picked from one pixel of four.
    const int32_t lines = video->archival ? height * scale : (height * scale + 1) / 2 * 2;
    const VideoColours colours = ChooseVideoColours(video->archival, lines);
    const std::string filter =
        "scale=iw*" + std::to_string(scale) + ":ih*" + std::to_string(scale) + ":flags=neighbor" +
        (video->archival ? std::string()
                         : std::string(",format=rgb24,pad=ceil(iw/2)*2:ceil(ih/2)*2,"
                                       "scale=out_color_matrix=") +
                               colours.matrix + ":out_range=" + colours.range + ",format=yuv420p");
    // The tags say what the samples hold: in H.264's own header and the
    // MP4's colr box, or Matroska's Colour element.
    const std::vector<std::string> tags = {"-colorspace",     colours.matrix, "-color_primaries",
                                           colours.primaries, "-color_trc",   colours.transfer,
                                           "-color_range",    colours.range};
    codec.insert(codec.end() - 2, tags.begin(), tags.end());
    std::vector<std::string> arguments = EncoderArguments();
    for (const std::string& word :
         {std::string("-f"), std::string("rawvideo"), std::string("-pix_fmt"), std::string("rgb24"),
          std::string("-s"), std::to_string(width) + "x" + std::to_string(height),
          std::string("-framerate"), FormatFrameRate(rate), std::string("-i"), std::string("-"),
          std::string("-vf"), filter}) {
        arguments.push_back(word);
    }
    arguments.insert(arguments.end(), codec.begin(), codec.end());
    arguments.push_back(video->picturesPath);
    std::string reason;
    if (!StartChildProcess(&video->encoder, EncoderPath, arguments, &reason)) {
        *error = "can't start ffmpeg (" + EncoderPath + "): " + reason;
        RemoveMadeFile(video->picturesPath);
        video->picturesPath.clear();
        return false;
    }
    return true;
}

bool WriteVideoFrame(VideoEncoder* video, const uint8_t* rgb) {
    if (video->broken) {
        return false;
    }
    const size_t bytes = static_cast<size_t>(video->width) * video->height * 3;
    switch (WriteToChild(&video->encoder, rgb, bytes, video->writeTimeout)) {
    case ChildWrite::Done:
        ++video->frames;
        return true;
    case ChildWrite::Quit:
        video->reason = "stopped taking pictures";
        break;
    case ChildWrite::Stalled:
        video->reason = "took no picture for " + std::to_string(video->writeTimeout) + " s";
        break;
    case ChildWrite::Interrupted:
        video->reason = "was interrupted";
        break;
    }
    video->broken = true;
    return false;
}

bool FinishVideo(VideoEncoder* video, const std::string& musicPath, int64_t firstFrame,
                 int64_t lastSample, const VideoNotes& notes, std::string* error) {
    const bool stalled = video->broken && video->reason.rfind("took no", 0) == 0;
    if (stalled) {
        StopChild(&video->encoder);
    }
    // Once its input is closed ffmpeg finishes the video: it may take as
    // long as it keeps writing, and no longer than the write timeout
    // without a byte written or a message.
    CommandEnd end = stalled
                         ? CommandEnd{}
                         : WaitForChild(&video->encoder, video->writeTimeout, video->picturesPath);
    bool good = false;
    if (video->encoder.stalled) {
        *error = "the video encoder (ffmpeg) wrote nothing for " +
                 std::to_string(video->writeTimeout) +
                 " s while finishing the video after its last picture; it was stopped";
    } else if (video->broken || !CommandSucceeded(end)) {
        *error = "the video encoder (ffmpeg) " +
                 (video->broken && (CommandSucceeded(end) || stalled) ? video->reason
                                                                      : DescribeCommandEnd(end)) +
                 ": " + EncoderReason(video->encoder);
    } else if (video->frames == 0) {
        *error = "no frame to put in the video";
    } else if (std::string failure = WriteFailure(video->encoder, video->picturesPath);
               !failure.empty()) {
        *error = "the video encoder (ffmpeg) could not write the video: " + failure;
    } else if (!HasBytes(video->picturesPath)) {
        *error = "the video encoder (ffmpeg) reported success but wrote no video" +
                 WithReason(video->encoder);
    } else {
        // The samples that the pictures' span holds, counted from the
        // show's start at 44,100 Hz: from the first frame's sample to the
        // sample of the frame after the last, both rounded up alike, so
        // spans that meet share no sample and lose none; the show's end
        // cuts the last frame's sound short. apad makes a short
        // soundtrack reach the end; atrim cuts exactly there.
        const int64_t startSample = FrameSample(firstFrame, video->rate);
        const int64_t endSample =
            std::min(FrameSample(firstFrame + video->frames, video->rate), lastSample);
        const std::string sound = "aresample=" + std::to_string(SoundSampleRate) +
                                  ",apad,atrim=start_sample=" + std::to_string(startSample) +
                                  ":end_sample=" + std::to_string(endSample) +
                                  ",asetpts=PTS-STARTPTS";
        // Tags and chapters come in as a third input, an ffmetadata text
        // given in the address itself: no file to make or remove.
        const std::string metadata =
            "data:text/plain;base64," +
            EncodeBase64(MakeFfmetadata(notes, video->rate, video->frames));
        const std::string extension = video->archival ? ".mkv" : ".mp4";
        video->soundPath = MakePartFile(video->path, extension);
        std::vector<std::string> arguments = EncoderArguments();
        for (const std::string& word : {std::string("-i"),
                                        video->picturesPath,
                                        std::string("-i"),
                                        musicPath,
                                        std::string("-f"),
                                        std::string("ffmetadata"),
                                        std::string("-i"),
                                        metadata,
                                        std::string("-map"),
                                        std::string("0:v:0"),
                                        std::string("-map"),
                                        std::string("1:a:0"),
                                        std::string("-map_metadata"),
                                        std::string("2"),
                                        std::string("-map_chapters"),
                                        std::string("2"),
                                        std::string("-c:v"),
                                        std::string("copy"),
                                        std::string("-af"),
                                        sound}) {
            arguments.push_back(word);
        }
        // Both tracks are default ones, what a player plays when nothing
        // is chosen (Matroska's FlagDefault, the MP4's enabled tracks).
        for (const char* word : {"-disposition:v:0", "default", "-disposition:a:0", "default"}) {
            arguments.push_back(word);
        }
        arguments.insert(arguments.end(), std::begin(BitExactArguments),
                         std::end(BitExactArguments));
        // The archival copy keeps the decoded samples exactly (FLAC); the
        // H.264 one streams (its index at the front).
        const std::vector<std::string> soundCodec =
            video->archival ? std::vector<std::string>{"-c:a", "flac", "-f", "matroska"}
                            : std::vector<std::string>{"-c:a",      "aac",        "-b:a", "192k",
                                                       "-movflags", "+faststart", "-f",   "mp4"};
        arguments.insert(arguments.end(), soundCodec.begin(), soundCodec.end());
        arguments.push_back(video->soundPath);
        std::string reason;
        if (video->soundPath.empty()) {
            *error = "can't make a file beside " + video->path;
        } else if (!StartChildProcess(&video->encoder, EncoderPath, arguments, &reason)) {
            *error = "can't start ffmpeg (" + EncoderPath + "): " + reason;
        } else if (end = WaitForChild(&video->encoder, video->writeTimeout, video->soundPath);
                   video->encoder.stalled) {
            *error = "adding the soundtrack (ffmpeg) wrote nothing for " +
                     std::to_string(video->writeTimeout) + " s; it was stopped";
        } else if (!CommandSucceeded(end)) {
            *error = "adding the soundtrack (ffmpeg) " + DescribeCommandEnd(end) + ": " +
                     EncoderReason(video->encoder);
        } else if (std::string failure = WriteFailure(video->encoder, video->soundPath);
                   !failure.empty()) {
            *error = "adding the soundtrack (ffmpeg) could not write the video: " + failure;
        } else if (!HasBytes(video->soundPath)) {
            *error = "adding the soundtrack (ffmpeg) reported success but wrote no video" +
                     WithReason(video->encoder);
        } else if (InterruptSignal() != 0) {
            // A signal that came as ffmpeg ended: the video is not named.
            *error = "adding the soundtrack (ffmpeg) was interrupted";
        } else if (!ReplaceWithPart(video->soundPath, video->path, &reason)) {
            *error = "can't give the video its name " + video->path + ": " + reason;
        } else {
            video->soundPath.clear(); // it is the result now
            good = true;
        }
    }
    AbandonVideo(video);
    return good;
}

void AbandonVideo(VideoEncoder* video) {
    StopChild(&video->encoder);
    RemoveMadeFile(video->picturesPath);
    RemoveMadeFile(video->soundPath);
    video->picturesPath.clear();
    video->soundPath.clear();
}
