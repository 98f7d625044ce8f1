// Sound output and one streamed music file, over SDL2_mixer.
//
// Owns the mixer's output device and the one music stream; both are
// file-static. The stream decodes on SDL's audio thread; nothing here is
// shared with it beyond what SDL_mixer guards itself. A music file can also
// be decoded whole, through the same decoder the stream plays with.
#pragma once

#include <cstdint>
#include <vector>

// Checks that the SDL2_mixer found at run time is the series this program was
// built against (same major version, no older minor). On a mismatch writes
// both versions into text (size bytes) and returns false.
bool CheckMixerVersion(char* text, int size);

// Opens the default output device at rate Hz, 16-bit stereo; false on failure.
bool OpenAudioOutput(int rate);

// Opens the mixer at rate Hz, 16-bit stereo, for decoding only: on SDL's
// silent output, so that a machine without a sound device decodes too. The
// decoders are the ones OpenAudioOutput's stream plays with.
bool OpenAudioForDecoding(int rate);

// Opens path as a music stream, replacing any earlier one; false when the file
// cannot be opened or decoded, or is not a regular file (a FIFO, a device, a
// folder).
bool OpenMusicStream(const char* path);

// Starts the stream from its beginning, played once; false on failure.
bool PlayMusicStream();

// Pauses the stream where it is, or resumes it from the same sample.
// Nothing without a stream.
void PauseMusicStream(bool paused);

// Plays the stream from seconds into it (from its beginning when seconds is 0),
// whether it was playing, paused (it stays paused) or had ended; false on failure.
bool SeekMusicStream(double seconds);

// What the stream is doing, for tests and messages.
struct MusicStreamState {
    bool playing;    // started and not ended or stopped (paused counts)
    bool paused;     // held by PauseMusicStream
    double position; // seconds into the stream; -1 when the decoder cannot tell
};

// The stream's state now; all false and -1 without a stream.
MusicStreamState ReadMusicStreamState();

// Stops and frees the stream, then closes the output; safe to call twice.
void CloseAudio();

// A music file as the open output plays it: interleaved 16-bit samples at
// the output's rate and channel count.
struct DecodedMusic {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
};

// Decodes the whole of path with SDL_mixer's music decoders (the stream's
// own) into music, converted to the open output's format; needs
// OpenAudioOutput or OpenAudioForDecoding first. False when the file cannot
// be opened or decoded, or is not a regular file.
bool DecodeMusicFile(const char* path, DecodedMusic* music);

// The level that counts as sound: 1/100 of full scale (-40 dBFS), 328 of
// 32767. A note's attack passes it; the faint sound an MP3 spreads before a
// note does not.
constexpr int FirstSoundThreshold = 328;

// The first sample frame of music in which a channel's magnitude exceeds
// threshold; -1 when none does.
int64_t FindFirstSound(const DecodedMusic& music, int threshold);
