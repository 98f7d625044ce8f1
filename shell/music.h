// The soundtrack: one MP3 file streamed from disk and played once.
//
// The stream and the output device live in the platform layer; this file
// only maps their failures to the program's messages. Every failure happens
// after loading and before the first frame.
#pragma once

#include <string>

// Why the file at path holds no sound a decoder could play, for a person:
// "is empty", "holds no MPEG audio frames" (none in its first 64 KiB after
// any ID3v2 tag, two in a row or one that ends the file); empty when it
// does, or cannot be opened (DescribeRefusedDataFile tells why).
std::string WhyNoMp3Sound(const char* path);

// Opens the default sound output at 44100 Hz and the stream of path.
// Failures end the program through FatalError: "Can't create stream", then
// after a blank line the file, its folder and why.
void OpenMusic(const char* path);

// Starts the stream from its beginning; failure is fatal.
void PlayMusic();

// Pauses the music at the sample it plays, or resumes it from there.
void PauseMusic(bool paused);

// Moves the music to seconds into the soundtrack (0 or more), starting it
// again when it had ended; a paused music stays paused. Past the
// soundtrack's end it stays silent.
void SeekMusic(double seconds);

// Stops the stream and releases it and the sound output.
void FreeMusic();
