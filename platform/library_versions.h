// The versions of the libraries under the platform layer, as a program's
// --version names them. No state.
#pragma once

#include <string>
#include <vector>

// SDL and SDL_mixer as they report themselves at run time, and the decoder
// SDL_mixer plays MP3 through (its version too where the decoder tells it):
// one line each, "SDL 2.26.5". SDL_mixer lists its decoders only with its
// sound output open, so one is opened for that on SDL's silent driver and
// closed again; a program asks this only for --version, before anything
// else of SDL runs.
std::vector<std::string> SdlLibraryVersions();
