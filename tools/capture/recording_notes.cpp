// What made a recording; see recording_notes.h.
#include "tools/capture/recording_notes.h"

#include "platform/system.h"
#include "shell/sha256.h"
#include "tools/capture/video_encoder.h"

#include "source_revision.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

// Seconds in the fewest digits that keep a microsecond: "20", "22.5".
static std::string FormatOptionSeconds(double seconds) {
    char text[32];
    // "%.6f" keeps six decimals, so anything finer than a microsecond is rounded away before
    // trimming.
    std::snprintf(text, sizeof text, "%.6f", seconds);
    std::string result = text;
    // Trailing zeros go, then a bare point: 22.5 prints "22.500000" and becomes "22.5"; 20 prints
    // "20.000000", becomes "20." and then "20".
    result.erase(result.find_last_not_of('0') + 1);
    if (result.back() == '.') {
        result.pop_back();
    }
    return result;
}

// The digest of the file at path, in hexadecimal; empty when it cannot be
// read whole.
static std::string HashFile(const std::string& path) {
    std::ifstream file(PathFromText(path), std::ios::binary);
    if (!file) {
        return std::string();
    }
    Sha256 hash;
    StartSha256(&hash);
    std::vector<char> buffer(1 << 16);
    // Each pass hashes what the read got, even a short last block, since gcount counts it; the
    // loop ends when a read falls short.
    while (file) {
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        AddSha256(&hash, buffer.data(), static_cast<size_t>(file.gcount()));
    }
    // Ending at end-of-file means every byte was hashed; a read that failed otherwise leaves eof
    // unset and gives no digest.
    if (!file.eof()) {
        return std::string();
    }
    return FinishSha256(&hash);
}

std::string CaptureSoftware() {
    return std::string("tessaline-capture ") + TESSALINE_PROJECT_VERSION + " (source " +
           TESSALINE_SOURCE_REVISION + ")";
}

std::string CanonicalCaptureOptions(const CaptureOptions& options) {
    std::string text = "--fps " + FormatFrameRate(options.fps);
    // --from appears only when positive and --to only when not negative, so those cases add no
    // words.
    if (options.from > 0.0) {
        text += " --from " + FormatOptionSeconds(options.from);
    }
    if (options.to >= 0.0) {
        text += " --to " + FormatOptionSeconds(options.to);
    }
    text += " --height " + std::to_string(options.picture.height) + " --colour " +
            std::to_string(options.picture.colourBits);
    if (options.picture.supersample != 1) {
        text += " --supersample " + std::to_string(options.picture.supersample);
    }
    if (options.wideFrame) {
        text += " --frame 16:9";
    }
    if (!options.videoPath.empty()) {
        if (options.scale != 1) {
            text += " --scale " + std::to_string(options.scale);
        }
        // The crf is written only for H.264 paths, and a negative crf is written as
        // DefaultVideoCrf, so leaving it unset and asking for 18 give the same text.
        if (!IsArchivalVideoPath(options.videoPath)) {
            text += " --crf " + std::to_string(options.crf >= 0 ? options.crf : DefaultVideoCrf);
        }
    }
    return text;
}

bool ListDataDigests(std::vector<std::string> names, std::string* listing, std::string* error) {
    // Sorting a copy makes the listing the same whatever order the names came in.
    std::sort(names.begin(), names.end());
    listing->clear();
    for (const std::string& name : names) {
        const std::string digest = HashFile(name);
        // A real digest is never empty, so empty marks an unreadable file; listing keeps the lines
        // made before it.
        if (digest.empty()) {
            *error = "can't read the data file " + name + " again to take its digest";
            return false;
        }
        *listing += digest + "  " + name + "\n";
    }
    return true;
}

bool DigestDataFiles(const std::vector<std::string>& names, std::string* digest,
                     std::string* error) {
    std::string listing;
    if (!ListDataDigests(names, &listing, error)) {
        return false;
    }
    *digest = HashText(listing);
    return true;
}

std::string DescribeRecording(const RecordingNotes& notes) {
    return notes.software + "; options: " + notes.options + "; data SHA-256: " + notes.dataDigest;
}
