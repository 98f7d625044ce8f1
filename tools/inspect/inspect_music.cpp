// tessaline-inspect for .mp3 music: what the player's own decoder (SDL_mixer's
// music decoders, at the output's format) makes of the file, beside what the
// file's info frame declares.
//
// LAME (and encoders that copy its layout) start the stream with one frame
// that holds no sound, the Xing/Info frame, and record in its LAME tag how
// many samples the encoder put in front of the sound (the encoder delay) and
// after it (the padding). A decoder that honours them skips that frame, the
// delay and the decoder's own 529-sample delay, and stops before the
// padding: sample n of what was encoded is heard n samples after the start.
#include "inspectors.h"

#include "platform/audio.h"
#include "platform/data_file.h"
#include "shell/fatal.h"
#include "shell/music.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What the first frame of the stream declares.
struct InfoFrame {
    bool found = false;      // a Xing or Info frame leads the stream
    bool hasFrames = false;  // its frame count is present
    bool hasLameTag = false; // a LAME tag with the delay and padding follows
    int rate = 0;            // the first frame's sample rate, Hz
    int frameSamples = 0;    // samples in each frame: 1152 or 576
    uint32_t frames = 0;     // frames of sound after the info frame
    int encoderDelay = 0;    // samples the encoder put before the sound
    int padding = 0;         // samples the encoder put after it
    char encoder[10] = {};   // the LAME tag's encoder name, "LAME3.100"
};

// The size bytes at bytes as a big-endian number.
uint32_t ReadBig(const uint8_t* bytes, int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// Reads up to size bytes of path from offset; fewer at its end.
std::vector<uint8_t> ReadPart(const char* path, long offset, size_t size) {
    std::vector<uint8_t> bytes(size);
    FILE* file = OpenDataFile(path);
    if (file == nullptr) {
        return {};
    }
    size_t got =
        std::fseek(file, offset, SEEK_SET) == 0 ? std::fread(bytes.data(), 1, size, file) : 0;
    std::fclose(file);
    bytes.resize(got);
    return bytes;
}

// The MPEG audio frame header (4 bytes, big-endian):
//   bits 31-21 sync (all ones); 20-19 version (3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5);
//   18-17 layer (1 = layer III); 16 protection (0: a 2-byte CRC follows);
//   15-12 bitrate index; 11-10 sample rate index; 9 padding; 7-6 channel
//   mode (3 = mono).
// Fills the rate and frame size of info and returns where the Xing/Info
// word would be, counted from the header: after the CRC and the side
// information (MPEG-1: 32 bytes in stereo, 17 in mono; MPEG-2 and 2.5: 17
// and 9). 0 when header is not a layer III frame header.
int ReadFrameHeader(const uint8_t* header, InfoFrame* info) {
    uint32_t word = ReadBig(header, 4);
    int version = static_cast<int>(word >> 19 & 3);
    int rateIndex = static_cast<int>(word >> 10 & 3);
    if ((word >> 21) != 0x7FF || version == 1 || (word >> 17 & 3) != 1 || rateIndex == 3 ||
        (word >> 12 & 15) == 0 || (word >> 12 & 15) == 15) {
        return 0;
    }
    static const int Mpeg1Rates[3] = {44100, 48000, 32000};
    bool mpeg1 = version == 3;
    info->rate = Mpeg1Rates[rateIndex] / (mpeg1 ? 1 : version == 2 ? 2 : 4);
    info->frameSamples = mpeg1 ? 1152 : 576;
    bool mono = (word >> 6 & 3) == 3;
    int sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    int crc = (word >> 16 & 1) == 0 ? 2 : 0;
    return 4 + crc + sideInfo;
}

// Reads the info frame at the start of path's stream, after any ID3v2 tag.
//
// The ID3v2 tag: "ID3", version (2 bytes), flags (1; 0x10: a 10-byte footer
// follows), then the size of what follows the 10-byte header as four 7-bit
// bytes.
//
// From the Xing/Info word (offset 0 below): "Xing" or "Info" (4), flags (4,
// big-endian: 1 frame count, 2 byte count, 4 table of contents, 8 quality),
// then each field its flag names: the frame count (4), the byte count (4),
// the table of contents (100), the quality (4). The LAME tag follows (36
// bytes, offsets from its start): encoder name (0, 9 bytes), tag revision
// and VBR method (9), lowpass (10), ReplayGain (11, 8 bytes), flags and ATH
// (19), bitrate (20), encoder delay and padding (21, 3 bytes: 12 bits
// each, the delay first), misc (24), MP3 gain (25), preset and surround
// (26, 2), music length (28, 4), music CRC (32, 2), the tag's CRC (34, 2).
InfoFrame ReadInfoFrame(const char* path) {
    InfoFrame info;
    long start = 0;
    std::vector<uint8_t> head = ReadPart(path, 0, 10);
    if (head.size() == 10 && std::memcmp(head.data(), "ID3", 3) == 0) {
        start = 10 + static_cast<long>(head[6] << 21 | head[7] << 14 | head[8] << 7 | head[9]);
        start += (head[5] & 0x10) != 0 ? 10 : 0;
    }
    // The first frame starts at the first header found, as decoders find it.
    std::vector<uint8_t> bytes = ReadPart(path, start, 8192);
    for (size_t at = 0; at + 4 <= bytes.size(); ++at) {
        int word = ReadFrameHeader(&bytes[at], &info);
        if (word == 0) {
            continue;
        }
        const uint8_t* frame = &bytes[at];
        size_t left = bytes.size() - at;
        if (left < static_cast<size_t>(word) + 8 || (std::memcmp(frame + word, "Xing", 4) != 0 &&
                                                     std::memcmp(frame + word, "Info", 4) != 0)) {
            return info;
        }
        info.found = true;
        uint32_t flags = ReadBig(frame + word + 4, 4);
        size_t field = static_cast<size_t>(word) + 8;
        if ((flags & 1) != 0 && field + 4 <= left) {
            info.hasFrames = true;
            info.frames = ReadBig(frame + field, 4);
        }
        field += (flags & 1) != 0 ? 4 : 0;
        field += (flags & 2) != 0 ? 4 : 0;
        field += (flags & 4) != 0 ? 100 : 0;
        field += (flags & 8) != 0 ? 4 : 0;
        // A tag is there when its encoder name is (as the decoders take it).
        if (field + 36 <= left && frame[field] != 0) {
            info.hasLameTag = true;
            std::memcpy(info.encoder, frame + field, 9);
            for (int i = 0; i < 9; ++i) {
                if (info.encoder[i] < ' ' || info.encoder[i] > '~') {
                    info.encoder[i] = '?';
                }
            }
            uint32_t delays = ReadBig(frame + field + 21, 3);
            info.encoderDelay = static_cast<int>(delays >> 12);
            info.padding = static_cast<int>(delays & 0xFFF);
        }
        return info;
    }
    return info;
}

} // namespace

bool InspectMusic(const char* path, InspectedPicture*) {
    char versions[128];
    if (!CheckMixerVersion(versions, sizeof versions)) {
        FatalError("Incorrect SDL2_mixer library: %s", versions);
    }
    if (!OpenAudioForDecoding(44100)) {
        FatalError("Can't initialize digital sound system");
    }
    if (const std::string why = WhyNoMp3Sound(path); !why.empty()) {
        CloseAudio();
        FatalError("Can't create stream\n\n%s %s", NameDataFile(path).c_str(), why.c_str());
    }
    DecodedMusic music;
    if (!DecodeMusicFile(path, &music)) {
        CloseAudio();
        FatalError("Can't create stream");
    }
    CloseAudio();

    InfoFrame info = ReadInfoFrame(path);
    std::printf("  decoded as the player plays it (SDL_mixer's music decoders): %d Hz, %d "
                "channel(s), 16-bit\n",
                music.rate, music.channels);
    // Samples are counted at the file's rate (the decoder resamples to the
    // output's when they differ).
    int rate = info.rate != 0 ? info.rate : music.rate;
    double scale = static_cast<double>(rate) / music.rate;
    int64_t frames = static_cast<int64_t>(music.samples.size()) / music.channels;
    int64_t length = std::llround(static_cast<double>(frames) * scale);
    std::printf("  length: %lld samples at %d Hz, %.3f s\n", static_cast<long long>(length), rate,
                static_cast<double>(length) / rate);

    if (!info.found) {
        std::printf("  info frame: none (no encoder delay or padding declared: the decoder keeps "
                    "both delays)\n");
    } else if (!info.hasLameTag || !info.hasFrames) {
        std::printf("  info frame: Xing/Info, without %s (no encoder delay or padding declared)\n",
                    info.hasFrames ? "a LAME tag" : "a frame count");
    } else {
        int64_t declared = static_cast<int64_t>(info.frames) * info.frameSamples -
                           info.encoderDelay - info.padding;
        std::printf("  info frame: %s, %u frames of %d samples, encoder delay %d, padding %d "
                    "(%lld samples declared)\n",
                    info.encoder, info.frames, info.frameSamples, info.encoderDelay, info.padding,
                    static_cast<long long>(declared));
        // A decoder that ignores the frame gives at least one frame more.
        bool honoured = std::llabs(length - declared) < info.frameSamples / 8;
        std::printf("  decoder honours them: %s (%lld samples decoded)\n", honoured ? "yes" : "no",
                    static_cast<long long>(length));
    }

    int64_t first = FindFirstSound(music, FirstSoundThreshold);
    if (first < 0) {
        std::printf("  first sound: none above %d of 32767\n", FirstSoundThreshold);
    } else {
        int64_t sample = std::llround(static_cast<double>(first) * scale);
        std::printf(
            "  first sound: sample %lld (%.1f ms), the first above %d of 32767 (-40 dBFS)\n",
            static_cast<long long>(sample), 1000.0 * static_cast<double>(sample) / rate,
            FirstSoundThreshold);
    }
    return true;
}
