// The files the capture makes, and only those: part files created new
// (never opened over something that was there), renamed over their final
// name only when whole, removed when a run does not finish; the probe that
// asks whether a folder takes new files; and the checks that refuse an
// output path before the show plays.
//
// No state. What must stay true: a path these functions remove is one this
// run created (CreateNewFile succeeded on it), so a user's file of any name
// is never truncated or removed, whatever the capture's outcome.
#pragma once

#include <string>

// Creates path as a new empty file; false when anything is already there
// (or it cannot be made). Names travel as text (PathFromText).
bool CreateNewFile(const std::string& path);

// Creates a new empty file beside finalPath, named after it and this
// process (finalPath + ".<pid>.part" + suffix, with a number added when that
// is taken; a name too long for that is shortened first), and returns its
// name; empty when none can be made. With descriptor, the file stays open
// for writing there (the caller closes it), so that it is written as made.
std::string MakePartFile(const std::string& finalPath, const std::string& suffix,
                         int* descriptor = nullptr);

// Makes what was written to the open file lasting (fsync; on Windows
// FlushFileBuffers). False when the system cannot.
bool SyncFile(int file);

// Moves part over finalPath (replacing an ordinary file there, refusing
// anything else) once its bytes are on disk, and syncs the folder after,
// where the system can. False with the reason in error.
bool ReplaceWithPart(const std::string& part, const std::string& finalPath, std::string* error);

// Removes path, which this run made; nothing when it is empty or gone.
void RemoveMadeFile(const std::string& path);

// Whether folder takes new files: tried with a new file of a name no
// other file has, removed again.
bool CanWriteIn(const std::string& folder);

// Why path cannot be an output file, or empty when it can: nothing is
// there yet, or an ordinary file (which a whole result replaces). A folder,
// a device, a FIFO or a socket is refused.
std::string OutputPathProblem(const std::string& path);

// Whether path names one of the show's files in dataDir (empty: the
// working directory), which an output must never replace.
bool IsShowFile(const std::string& path, const std::string& dataDir);
