// What made a recording, as the recording itself states it: the program
// with its version and source revision, the options that shape the picture
// and the sound, and one SHA-256 digest over the data files the show read.
//
// The data digest is the SHA-256 of the text `sha256sum` prints for those
// files, "<64 hex digits>  <name>\n" a file, named as the show reads them
// (relative to the data folder: "bsp/qorldm1.bsp") and sorted by their
// bytes; so `cd DATA && sha256sum NAMES... | sha256sum` with the names in
// that order prints it again. No state; nothing here names a path of the
// machine, a date or a host, so two runs alike write the same notes.
#pragma once

#include "tools/capture/capture_options.h"

#include <string>
#include <vector>

struct RecordingNotes {
    std::string software;   // "tessaline-capture 1.0.0 (source 0123456789ab)"
    std::string options;    // "--fps 60000/1001 --from 20 --to 30 --height 480 --colour 16"
    std::string dataDigest; // 64 lower-case hex digits
};

// The program, its version and the source revision it was built from.
std::string CaptureSoftware();

// The options of a run that change its picture or sound, in one fixed
// order and form; never a path.
std::string CanonicalCaptureOptions(const CaptureOptions& options);

// The lines `sha256sum` prints for names (read relative to the working
// directory), sorted by name. False with the unreadable file in error.
bool ListDataDigests(std::vector<std::string> names, std::string* listing, std::string* error);

// The data digest over names as the header describes; false with a reason
// in error when a file cannot be read.
bool DigestDataFiles(const std::vector<std::string>& names, std::string* digest,
                     std::string* error);

// One line for a person or a "comment" tag: "tessaline-capture 1.0.0
// (source ...); options: --fps 60 ...; data SHA-256: ...".
std::string DescribeRecording(const RecordingNotes& notes);
