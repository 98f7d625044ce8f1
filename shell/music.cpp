// The soundtrack: one MP3 file streamed from disk and played once.
#include "shell/music.h"

#include "platform/audio.h"
#include "platform/data_file.h"
#include "shell/fatal.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Bytes after any ID3v2 tag in which two MPEG audio frames must begin.
constexpr size_t Mp3LookAhead = 65536;

// The length in bytes of the MPEG audio frame whose header starts at bytes
// (4 of them); 0 when they are no frame header (free-format frames, which
// name no length, count as none).
size_t Mp3FrameLength(const uint8_t* bytes) {
    static constexpr int Bitrates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // 1, I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // 1, II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // 1, III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // 2, I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // 2, II, III
    };
    static constexpr int Rates[3] = {44100, 48000, 32000};
    if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) {
        return 0;
    }
    const int version = (bytes[1] >> 3) & 3;     // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = 4 - ((bytes[1] >> 1) & 3); // 1, 2 or 3; 4 is reserved
    const int bitrateIndex = bytes[2] >> 4;
    const int rateIndex = (bytes[2] >> 2) & 3;
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
        return 0;
    }
    const bool first = version == 3;
    const int row = first ? layer - 1 : (layer == 1 ? 3 : 4);
    const int64_t bitrate = Bitrates[row][bitrateIndex] * 1000;
    const int64_t rate = Rates[rateIndex] >> (first ? 0 : version == 2 ? 1 : 2);
    const int64_t padding = (bytes[2] >> 1) & 1;
    if (layer == 1) {
        return static_cast<size_t>((12 * bitrate / rate + padding) * 4);
    }
    const int64_t factor = layer == 3 && !first ? 72 : 144;
    return static_cast<size_t>(factor * bitrate / rate + padding);
}

} // namespace

std::string WhyNoMp3Sound(const char* path) {
    FILE* file = OpenDataFile(path);
    if (file == nullptr) {
        return std::string();
    }
    std::vector<uint8_t> bytes(Mp3LookAhead + 10);
    size_t held = std::fread(bytes.data(), 1, 10, file);
    size_t start = 0;
    // An ID3v2 tag: "ID3", version, flags, a 28-bit size in 7-bit bytes, and
    // a 10-byte footer when flag 0x10 says so.
    if (held == 10 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') {
        start = 10 + (static_cast<size_t>(bytes[6] & 0x7F) << 21 |
                      static_cast<size_t>(bytes[7] & 0x7F) << 14 |
                      static_cast<size_t>(bytes[8] & 0x7F) << 7 | (bytes[9] & 0x7F));
        start += (bytes[5] & 0x10) != 0 ? 10 : 0;
        held = SeekDataFile(file, static_cast<int64_t>(start))
                   ? std::fread(bytes.data(), 1, bytes.size(), file)
                   : 0;
    } else {
        held += std::fread(bytes.data() + held, 1, bytes.size() - held, file);
    }
    std::fclose(file);
    if (held == 0 && start == 0) {
        return "is empty";
    }
    // A frame whose successor begins where it ends, or which ends the file.
    const bool whole = held < bytes.size();
    for (size_t at = 0; at + 4 <= held && at < Mp3LookAhead; at++) {
        const size_t length = Mp3FrameLength(bytes.data() + at);
        if (length == 0) {
            continue;
        }
        const size_t next = at + length;
        if ((whole && next == held) || (next + 4 <= held && Mp3FrameLength(bytes.data() + next))) {
            return std::string();
        }
    }
    return "holds no MPEG audio frames";
}

void OpenMusic(const char* path) {
    char versions[128];
    if (!CheckMixerVersion(versions, sizeof versions)) {
        FatalError("Incorrect SDL2_mixer library: %s", versions);
    }
    if (!OpenAudioOutput(44100)) {
        FatalError("Can't initialize digital sound system");
    }
    // Refused before the decoder sees it, which would print its notes on
    // what it skipped.
    if (const std::string why = WhyNoMp3Sound(path); !why.empty()) {
        FatalError("Can't create stream\n\n%s %s", NameDataFile(path).c_str(), why.c_str());
    }
    if (!OpenMusicStream(path)) {
        if (DescribeRefusedDataFile().empty()) {
            FatalError("Can't create stream\n\n%s could not be decoded as MP3 sound",
                       NameDataFile(path).c_str());
        }
        FatalError("Can't create stream");
    }
}

void PlayMusic() {
    if (!PlayMusicStream()) {
        FatalError("Can't play stream");
    }
}

void PauseMusic(bool paused) {
    PauseMusicStream(paused);
}

void SeekMusic(double seconds) {
    // A position the soundtrack does not reach leaves it silent until the
    // next move: the picture goes on.
    SeekMusicStream(seconds);
}

void FreeMusic() {
    CloseAudio();
}
