// Opening the show's data files for reading, and only when each is a regular
// file.
//
// A FIFO, a device or a folder standing where a data file belongs would hang
// a reader (opening a FIFO waits for a writer that never comes) or hand it
// bytes without end; such a file is refused at once instead, as a missing
// one is, so the reader reports it with its own message. Nothing here ever
// waits: the type is read from the opened file itself on POSIX systems and
// in the web page, and from the system's file type on Windows, whose names
// are UTF-8 text as PathFromText reads them (platform/system.h). State: the
// last refused file of the calling thread, for the message that follows, the
// last file it opened, and
// the names of every file opened since the list was last cleared (shared by
// all threads), so that a recording can name the data that made it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Opens path for reading in binary mode when it is a regular file; null
// otherwise, with errno telling why: EISDIR for a folder, EINVAL for anything
// else that is not a regular file (a FIFO, a device, a socket), or what
// opening it failed with (ENOENT for a missing file).
FILE* OpenDataFile(const char* path);

// The size in bytes of a file OpenDataFile opened, of any length the system
// holds (64-bit offsets on every system); the file is left at its start. -1
// when it cannot be told.
int64_t DataFileSize(FILE* file);

// Moves a data file to byte offset; false when it cannot.
bool SeekDataFile(FILE* file, int64_t offset);

// True when OpenDataFile would open path; for a library that opens the file
// by its name itself (the music's SDL_mixer). errno as above when false.
bool IsRegularDataFile(const char* path);

// The last file OpenDataFile refused on this thread, told for a person after
// the show's own message: "music/velt2002.mp3 was not found in
// C:\\Users\\ann\\show" (a relative name with the folder it was looked
// for in), "bsp/qorldm1.bsp in /home/ann/show is not a regular file". Empty
// when the last file asked for opened, or none was asked for.
std::string DescribeRefusedDataFile();

// The name of the file OpenDataFile (or IsRegularDataFile) last opened on
// this thread, as it was asked for: the file an allocation that fails is
// told to have been reading. Empty while none has been.
std::string LastDataFileOpened();

// A data file's name for a person, with the folder it was looked for in
// when it is relative: "music/velt2002.mp3 in /home/ann/show".
std::string NameDataFile(const char* path);

// The names of the files OpenDataFile (or IsRegularDataFile) has opened
// since ForgetDataFilesRead, exactly as they were asked for, each once,
// sorted by their bytes.
std::vector<std::string> DataFilesRead();

// Empties the list DataFilesRead returns.
void ForgetDataFilesRead();
