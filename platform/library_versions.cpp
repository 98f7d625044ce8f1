// The platform layer's libraries as --version names them; see
// library_versions.h.
#include "platform/library_versions.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstring>

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace {

std::string VersionText(const SDL_version& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
           std::to_string(version.patch);
}

// The MP3 decoder SDL_mixer names ("MPG123", "MINIMP3", "DRMP3"), as a line.
std::string DescribeMp3Decoder(const std::string& tag) {
    if (tag == "MPG123") {
        // libmpg123 tells its release from 1.32 on; SDL_mixer's copy is
        // asked where it is a shared library of the process.
#ifndef _WIN32
        using DistVersion = const char* (*)(unsigned int*, unsigned int*, unsigned int*);
        void* found = dlsym(RTLD_DEFAULT, "mpg123_distversion");
        if (found != nullptr) {
            const char* text = reinterpret_cast<DistVersion>(found)(nullptr, nullptr, nullptr);
            if (text != nullptr && *text != '\0') {
                return std::string("MP3 decoder: mpg123 ") + text;
            }
        }
#endif
        return "MP3 decoder: mpg123 (it does not tell its version)";
    }
    if (tag == "MINIMP3" || tag == "DRMP3") {
        return "MP3 decoder: SDL_mixer's own (" + tag + ")";
    }
    return "MP3 decoder: " + tag;
}

} // namespace

std::vector<std::string> SdlLibraryVersions() {
    std::vector<std::string> lines;
    SDL_version sdl;
    SDL_GetVersion(&sdl);
    lines.push_back("SDL " + VersionText(sdl));
    lines.push_back("SDL_mixer " + VersionText(*Mix_Linked_Version()));

    // The decoders are listed once the output is open: the silent driver
    // opens one without a sound device.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    std::string mp3;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        Mix_Init(MIX_INIT_MP3);
        if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) {
            for (int i = 0; i < Mix_GetNumMusicDecoders(); ++i) {
                const char* name = Mix_GetMusicDecoder(i);
                if (name != nullptr &&
                    (std::strstr(name, "MP3") != nullptr || std::strcmp(name, "MPG123") == 0)) {
                    mp3 = name;
                    break;
                }
            }
            Mix_CloseAudio();
        }
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    lines.push_back(mp3.empty() ? "MP3 decoder: none found" : DescribeMp3Decoder(mp3));
    return lines;
}
