// The picture and mesh makers, one per group of files; each writes its files
// under dir through WriteDataFile, each picture drawn detail (1, 2 or 4) times
// finer on each side than its default size.
#pragma once

#include "tools/data/art/canvas.h"

#include <string>

// "textures/001H.tga" ... "textures/001a.tga": the flying name's letters.
void WriteLetterPictures(const std::string& dir, int detail);
// "textures/zembrit.tga", "textures/morvasktop.tga", "textures/morvaskbottom.tga",
// "textures/punkt.tga": the logo, the two banners and the flash band.
void WriteTitlePictures(const std::string& dir, int detail);
// "textures/mess.pcx", "textures/spheresky.jpg", "textures/mosaico.tga": the
// object's environment map and the two sphere pictures.
void WriteObjectMaterials(const std::string& dir, int detail);
// "objects/cat.3dg".
void WriteCatObject(const std::string& dir);
// "skybox/space1ft.tga" ... "skybox/space1dn.tga".
void WriteSpaceSkybox(const std::string& dir, int detail);
// "textures/luz.pcx" (light sprite) and "textures/cubitos.tga" (backdrop tile).
void WriteSpriteAndBackdrop(const std::string& dir, int detail);
// The program's icon, size x size: the titles' logo, halved and centred on
// black.
Canvas PaintIcon(int size);
