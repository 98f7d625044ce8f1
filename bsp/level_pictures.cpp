// Finer pictures for a level's textures (see level_pictures.h).
#include "bsp/level_pictures.h"

#include "bsp/level_textures.h"
#include "image/image.h"
#include "image/tga.h"

#include <cstdio>
#include <cstring>
#include <utility>

std::string LevelPicturePath(const std::string& levelPath, const std::string& textureName) {
    if (textureName.empty() || textureName[0] == '.' || textureName.back() == ' ') {
        return "";
    }
    std::string fileName;
    for (char c : textureName) {
        const auto byte = static_cast<unsigned char>(c);
        // Characters some system's file names cannot hold.
        if (byte < 32 || byte == 127 || std::strchr("/\\:<>\"|?", c) != nullptr) {
            return "";
        }
        fileName += c == '*' ? '#' : c;
    }
    std::string folder = levelPath;
    const size_t slash = folder.find_last_of("/\\");
    const size_t dot = folder.rfind('.');
    // The extension is cut only when its dot follows the last separator: "bsp/qorldm1.bsp" gives
    // folder "bsp/qorldm1", but "maps/a.b/level" keeps its whole path, giving
    // "maps/a.b/level/wall1.tga".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        folder.erase(dot);
    }
    return folder + "/" + fileName + ".tga";
}

std::string CheckLevelPictureSize(int pictureWidth, int pictureHeight, int textureWidth,
                                  int textureHeight) {
    // The texture's sides are checked against 1 first, so the remainders never divide by zero. 128
    // x 64 against 64 x 64 passes; 96 x 64 leaves 96 % 64 = 32 and returns the reason.
    if (textureWidth < 1 || textureHeight < 1 || pictureWidth < textureWidth ||
        pictureHeight < textureHeight || pictureWidth % textureWidth != 0 ||
        pictureHeight % textureHeight != 0) {
        return std::to_string(pictureWidth) + " x " + std::to_string(pictureHeight) +
               " is not a whole multiple of the level texture's " + std::to_string(textureWidth) +
               " x " + std::to_string(textureHeight);
    }
    return "";
}

int ReplaceLevelTextures(const std::string& levelPath) {
    int replaced = 0;
    for (const LevelTexture& texture : LevelTextures) {
        // A slot with image -1 has no Image to replace.
        if (texture.image == -1) {
            continue;
        }
        Image* own = GetImage(texture.image);
        const std::string path = LevelPicturePath(levelPath, own->fileName);
        if (path.empty()) {
            continue;
        }
        Image picture{};
        std::string why;
        if (!ReadTgaImage(path.c_str(), &picture, &why)) {
            // A failed read that gives no reason is passed over without a message.
            if (!why.empty()) {
                std::fprintf(stderr, "%s: %s; the level's own texture %s is drawn\n", path.c_str(),
                             why.c_str(), own->fileName.c_str());
            }
            continue;
        }
        why = CheckLevelPictureSize(picture.width, picture.height, own->width, own->height);
        if (!why.empty()) {
            std::fprintf(stderr, "%s: %s; the level's own texture %s is drawn\n", path.c_str(),
                         why.c_str(), own->fileName.c_str());
            continue;
        }
        // Only the size, pixels and formats change; the Image keeps its fileName, and the
        // picture's pixels are moved out of the local copy.
        own->width = picture.width;
        own->height = picture.height;
        own->pixels = std::move(picture.pixels);
        own->internalFormat = picture.internalFormat;
        own->pixelFormat = picture.pixelFormat;
        ++replaced;
    }
    return replaced;
}
