// Finer pictures for a level's textures, read from beside the level file.
//
// A level keeps its textures inside the file, as 8-bit pictures of a fixed
// size. A true-colour TGA named after a texture, in a folder named after the
// level beside it ("bsp/qorldm1/wall1.tga" for the texture "wall1" of
// "bsp/qorldm1.bsp"), is drawn in place of that texture: its sides must be
// whole multiples of the texture's (a picture K times larger covers the same
// surface K times finer, since texture coordinates stay divided by the
// level texture's own size). A '*' in a texture's name (liquids) is '#' in
// the file's name, as no Windows file name can hold a '*'; a name that no
// file name can hold on every system is never looked for. A picture that is
// absent leaves the level's own texture; one that cannot be read, or does not
// fit, is reported on standard error by name and the level's own texture is
// kept. Owns nothing: it fills the level textures' Images in place.
#pragma once

#include <string>

// The picture that may stand for the texture textureName (the name as the
// level stores it, without its padding) of the level at levelPath:
// "bsp/qorldm1/wall1.tga". Empty when the name cannot be a file's name.
std::string LevelPicturePath(const std::string& levelPath, const std::string& textureName);

// Why a picture of pictureWidth x pictureHeight cannot stand for a texture
// of textureWidth x textureHeight; empty when it can (each side a whole
// multiple, at least once, of the texture's).
std::string CheckLevelPictureSize(int pictureWidth, int pictureHeight, int textureWidth,
                                  int textureHeight);

// Puts the finer picture of every present level texture that has one in
// place of the texture's own pixels, before UploadLevelTextures; reports
// what it cannot use. Returns how many textures it replaced.
int ReplaceLevelTextures(const std::string& levelPath);
