// Writing the generator's files: every file goes through WriteDataFile so
// that each one gets its folder made and its progress line printed, and is
// written whole or not at all. A file's own name must hold nothing or an
// ordinary file: a link, a folder, a FIFO or a device there is the user's
// and is refused, never written through or replaced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes bytes to dir/name (name uses '/' separators, e.g. "textures/punkt.tga"),
// making the folders on the way, through a part file renamed over the name
// when whole and synced, and prints one progress line to standard output. A
// file that cannot be written (a full disk, a name that is no ordinary
// file) ends the program through FatalError with the reason, leaving no
// part file and the name as it was.
void WriteDataFile(const std::string& dir, const std::string& name,
                   const std::vector<uint8_t>& bytes);

// Creates a new empty file beside path (path + ".<pid>.part"), open for
// writing in *descriptor, and returns its name; empty (errno says why) when
// none can be made.
std::string MakeDataPart(const std::string& path, int* descriptor);

// Renames the whole part over path when path holds nothing or an ordinary
// file, and syncs the folder; otherwise removes the part. Empty, or why it
// failed.
std::string PlaceDataPart(const std::string& part, const std::string& path);
