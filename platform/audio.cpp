// Sound output and one streamed music file, over SDL2_mixer.
#include "platform/audio.h"

#include "platform/data_file.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstring>

static bool AudioOpen;
static Mix_Music* Music;

bool CheckMixerVersion(char* text, int size) {
    SDL_version built;
    SDL_MIXER_VERSION(&built);
    const SDL_version* linked = Mix_Linked_Version();
    if (linked->major == built.major && linked->minor >= built.minor) {
        return true;
    }
    std::snprintf(text, static_cast<size_t>(size), "built for %d.%d.%d, found %d.%d.%d",
                  built.major, built.minor, built.patch, linked->major, linked->minor,
                  linked->patch);
    return false;
}

bool OpenAudioOutput(int rate) {
    if (AudioOpen) {
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(rate, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    AudioOpen = true;
    return true;
}

bool OpenAudioForDecoding(int rate) {
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    return OpenAudioOutput(rate);
}

static void FreeStream() {
    if (Music != nullptr) {
        Mix_HaltMusic();
        Mix_FreeMusic(Music);
        Music = nullptr;
    }
}

bool OpenMusicStream(const char* path) {
    FreeStream();
    // SDL_mixer opens the file by its name, and would wait forever on a FIFO.
    if (!IsRegularDataFile(path)) {
        return false;
    }
    Music = Mix_LoadMUS(path);
    return Music != nullptr;
}

bool PlayMusicStream() {
    return Music != nullptr && Mix_PlayMusic(Music, 0) == 0;
}

bool DecodeMusicFile(const char* path, DecodedMusic* music) {
    int rate = 0;
    int channels = 0;
    uint16_t format = 0;
    if (!AudioOpen || Mix_QuerySpec(&rate, &format, &channels) == 0 || format != AUDIO_S16SYS ||
        !IsRegularDataFile(path)) {
        return false;
    }
    // An MP3 chunk is decoded by the music interface that streams it, at the
    // output's format.
    Mix_Chunk* chunk = Mix_LoadWAV(path);
    if (chunk == nullptr) {
        return false;
    }
    music->rate = rate;
    music->channels = channels;
    music->samples.resize(chunk->alen / sizeof(int16_t));
    std::memcpy(music->samples.data(), chunk->abuf, music->samples.size() * sizeof(int16_t));
    Mix_FreeChunk(chunk);
    return true;
}

int64_t FindFirstSound(const DecodedMusic& music, int threshold) {
    for (size_t i = 0; i < music.samples.size(); ++i) {
        int sample = music.samples[i];
        if (sample > threshold || sample < -threshold) {
            return static_cast<int64_t>(i / static_cast<size_t>(music.channels));
        }
    }
    return -1;
}

void PauseMusicStream(bool paused) {
    if (Music == nullptr) {
        return;
    }
    if (paused) {
        Mix_PauseMusic();
    } else {
        Mix_ResumeMusic();
    }
}

// How exact a seek is: SDL_mixer 2.6 seeks an MP3 to the sample with
// mpg123 (its frame index, then decoding up to the sample), which decodes
// the music on Linux and on Windows alike.
// What is heard moves on the next block the output asks for, so the jump
// reaches the speakers up to one device buffer (2048 samples, 46 ms) after
// the call, as any start of the music does.
bool SeekMusicStream(double seconds) {
    if (Music == nullptr) {
        return false;
    }
    const bool paused = Mix_PausedMusic() != 0;
    // Once the stream has played to its end (or never started) it must be
    // started again before it can be moved.
    if (Mix_PlayingMusic() == 0) {
        if (Mix_PlayMusic(Music, 0) != 0) {
            return false;
        }
        if (paused) {
            Mix_PauseMusic();
        }
    }
    if (seconds <= 0.0) {
        Mix_RewindMusic();
        return true;
    }
    if (Mix_SetMusicPosition(seconds) != 0) {
        Mix_HaltMusic();
        return false;
    }
    return true;
}

MusicStreamState ReadMusicStreamState() {
    if (Music == nullptr) {
        return {false, false, -1.0};
    }
    return {Mix_PlayingMusic() != 0, Mix_PausedMusic() != 0, Mix_GetMusicPosition(Music)};
}

void CloseAudio() {
    FreeStream();
    if (AudioOpen) {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        AudioOpen = false;
    }
}
