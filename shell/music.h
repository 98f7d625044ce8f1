// The soundtrack: one MP3 file streamed from disk and played once.
//
// The stream and the output device live in the platform layer; this file
// only maps their failures to the program's messages. Every failure happens
// after loading and before the first frame.
#pragma once

// Opens the default sound output at 44100 Hz and the stream of path.
// Failures end the program through FatalError.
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
