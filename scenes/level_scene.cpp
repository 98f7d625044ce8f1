// Level flythrough: the track through the level, the feedback cubes and the
// switch-off.
#include "scenes/level_scene.h"

#include "bsp/bsp_check.h"
#include "bsp/bsp_file.h"
#include "bsp/camera_track.h"
#include "bsp/entities.h"
#include "bsp/frustum.h"
#include "bsp/level_pictures.h"
#include "bsp/level_textures.h"
#include "bsp/lightmaps.h"
#include "bsp/surfaces.h"
#include "bsp/visibility.h"
#include "image/image.h"
#include "image/tga.h"
#include "math/camera.h"
#include "platform/gl.h"
#include "scenes/feedback_cubes.h"
#include "scenes/overlay.h"
#include "scenes/switch_off.h"
#include "shell/demo.h"
#include "shell/picture_size.h"
#include "shell/display.h"
#include "shell/fatal.h"
#include "shell/sequencer.h"

#include <algorithm>
#include <cmath>

Camera* LevelCamera;
Camera* CubeCamera;
// Reset to 2 by LevelSceneLoad and lowered by dt each frame of the spinning segment, so a second
// load replays the fall from 2 to 1.
float CubeTintBoost = 2.0f;

// Feeds both cameras' aspect; for example, a 640 x 480 screen gives about 1.333.
static float ScreenAspect() {
    return static_cast<float>(ScreenWidth) / static_cast<float>(ScreenHeight);
}

// Reads and builds everything from disk and exits through FatalError when LoadLevelTextures
// returns non-zero; the GL uploads wait for LevelSceneStart.
void LevelSceneLoad() {
    LoadBSPFile("bsp/qorldm1.bsp");
    if (LoadLevelTextures() != 0) {
        FatalError("error loading textures");
    }
    ReplaceLevelTextures("bsp/qorldm1.bsp");
    BuildFaceTexCoords();
    AllocVisibilityArrays();

    // Without a player start the camera starts at the origin, facing angle 0.
    float origin[3] = {0.0f, 0.0f, 0.0f};
    float angle = 0.0f;
    FindPlayerStart(origin, &angle);
    LevelCamera = NewCamera();
    // The start's facing is offset by 270 degrees, so a start angle of 90 gives 360.
    SetCameraAngles(LevelCamera, 90.0f, 0.0f, angle + 270.0f);
    SetCameraPosition(LevelCamera, origin[0], origin[1], origin[2]);
    SetCameraTarget(LevelCamera, 0.0f, 0.0f, 0.0f);
    SetCameraFieldOfView(LevelCamera, 90.0f);
    SetCameraAspect(LevelCamera, ScreenAspect());
    SetCameraExtraAngle(LevelCamera, 0.0f);
    LevelCamera->lookAtMode = 0;

    CubeCamera = NewCamera();
    SetCameraAngles(CubeCamera, 0.0f, 0.0f, 0.0f);
    // Fifty units back along z, looking at the origin where the cubes sit; the spinning segment
    // pulls it to -70 each frame, and only a new load brings back -50.
    SetCameraPosition(CubeCamera, 0.0f, 0.0f, -50.0f);
    SetCameraTarget(CubeCamera, 0.0f, 0.0f, 0.0f);
    SetCameraFieldOfView(CubeCamera, 90.0f);
    SetCameraAspect(CubeCamera, ScreenAspect());
    SetCameraExtraAngle(CubeCamera, 0.0f);
    CubeCamera->lookAtMode = 1;

    BuildCameraTrack();
    BackdropImage = LoadTga("textures/cubitos.tga");
    InitFeedbackCubes();
    CubeTintBoost = 2.0f;
    ResetSwitchOff();
}

void LevelSceneStart() {
    for (int image : CubeImages) {
        UploadImage(image);
    }
    UploadLevelTextures();
    // A level without light data has no lightmap pages to upload.
    if (BspData.lightDataSize != 0) {
        UploadLightmaps();
    }
    UploadImage(BackdropImage);
    StartLevelDrawing();
}

void StartLevelDrawing() {
    LoadMultitexture();
    EnableMultitexture();
    glViewport(0, 0, PicturePixelWidth(), PicturePixelHeight());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(LevelCamera->fieldOfView, LevelCamera->aspect, 4.0, 4096.0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
}

// The visibility steps run in order, and the chains are emptied before the tree walk so that each
// frame starts from empty chains.
void ChainVisibleLevelFaces() {
    const float view[3] = {LevelCamera->position.x, LevelCamera->position.y,
                           LevelCamera->position.z};
    SetViewPosition(view);
    UpdateVisibleLeaves();
    MarkVisibleFaces(BspRoot());
    ClearTextureChains();
    WalkBspTree(BspRoot());
}

void DrawLevel(float dt) {
    UpdateCameraTrack(dt, LevelCamera);
    DrawLevelView();
}

void DrawLevelView() {
    BeginLevelFrame();
    EnableMultitexture();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The camera is applied before UpdateFrustum and the visibility pass, so culling uses this
    // frame's camera.
    ApplyCamera(LevelCamera);
    UpdateFrustum();
    ChainVisibleLevelFaces();
    DrawTextureChains();
    glFlush();
    DisableMultitexture();
}

// The level into a w x h corner of the picture, then the cubes' view set up.
// Reads act on the bound picture.
static void CaptureLevel(int w, int h, float dt) {
    // The level fills only a corner of the picture, sized by ScalePixels; the full viewport is
    // restored afterwards so the cubes cover the whole picture.
    glViewport(0, 0, ScalePixels(w, PixelMeasure::CubeView),
               ScalePixels(h, PixelMeasure::CubeView));
    DrawLevel(dt);
    glViewport(0, 0, PicturePixelWidth(), PicturePixelHeight());
    glEnable(GL_TEXTURE_2D);
    ApplyCamera(CubeCamera);
}

// The alpha is the seconds past the segment's fade start: at 34.5 s it is 0.5, and from 35 s to 36
// s the picture is fully white.
static void FadeToWhite(float alpha) {
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    DrawScreenOverlay();
}

// With a zero switch-off length this would be 52.
double LevelSceneSeconds() {
    return LevelSwitchOffStart + SwitchOffSeconds();
}

// Segments by SceneTime: flight until 36 s, two cubes until 42 s, four cubes until 48 s, four
// spinning cubes until 52 s, then the switch-off; each segment fades white over its last two
// seconds.
void LevelSceneFrame(float dt) {
    const float t = SceneTime;
    if (t < LevelCubesStart) {
        glViewport(0, 0, PicturePixelWidth(), PicturePixelHeight());
        DrawLevel(dt);
        if (t > 34.0f) {
            FadeToWhite(t - 34.0f);
        }
    } else if (t < 42.0f) {
        CaptureLevel(256, 128, dt);
        // The 256 x 128 corner is read as two blocks at x offsets 0 and 128.
        ReadCubeImage(0, 0, 0);
        ReadCubeImage(1, 128, 0);
        // The clear comes after the reads, which need the level's pixels still in the picture.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawScrollingBackdrop();
        DrawFeedbackCube(0, false);
        DrawFeedbackCube(1, false);
        if (t > 40.0f) {
            FadeToWhite(t - 40.0f);
        }
    } else if (t < 48.0f) {
        CaptureLevel(256, 128, dt);
        ReadCubeBlocks();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawScrollingBackdrop();
        for (int i = 2; i < FeedbackCubeCount; ++i) {
            DrawFeedbackCube(i, false);
        }
        if (t > 46.0f) {
            FadeToWhite(t - 46.0f);
        }
    } else if (t < LevelSwitchOffStart) {
        CubeCamera->position.z = -70.0f;
        // Rewritten every frame: the four cubes sit at the corners of a 40-unit square around the
        // origin.
        FeedbackCubes[2].position = {20, -20, 0};
        FeedbackCubes[3].position = {-20, -20, 0};
        FeedbackCubes[4].position = {20, 20, 0};
        FeedbackCubes[5].position = {-20, 20, 0};
        CaptureLevel(128, 128, dt);
        ReadCubeBlocks();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // These turn the backdrop and cubes after CubeCamera is applied, at 40 degrees per second
        // about y and 70 about x.
        glRotatef(t * 40.0f, 0, 1, 0);
        glRotatef(t * 70.0f, 1, 0, 0);
        DrawScrollingBackdrop();
        for (int i = 2; i < FeedbackCubeCount; ++i) {
            DrawFeedbackCube(i, true);
        }
        // The new colours show from the next frame on.
        for (int k = 2; k < FeedbackCubeCount; ++k) {
            // While the boost is 2 every channel is at least 1, so the cubes start white; with a
            // boost of 1.5 and a sine of -0.8 a channel is 0.7.
            FeedbackCubes[k].fillColour = {std::min(1.0f, CubeTintBoost + std::sin(k + 0.9f * t)),
                                           std::min(1.0f, CubeTintBoost + std::cos(k + 0.7f * t)),
                                           std::min(1.0f, CubeTintBoost + std::sin(k + 1.3f * t))};
        }
        // One step can dip below 1: a boost of 1.01 with a dt of 0.02 gives 0.99, which the next
        // frame pins to 1.
        if (CubeTintBoost > 1.0f) {
            CubeTintBoost -= dt;
        } else {
            CubeTintBoost = 1.0f;
        }
        if (t > 50.0f) {
            FadeToWhite(t - 50.0f);
        }
    } else {
        DrawSwitchOff(dt);
    }
    glFlush();
    // Every segment ends with this single swap.
    SwapBuffers(DeviceContext);
}

void LevelSceneEnd() {
    FreeImage(BackdropImage);
    FreeCamera(LevelCamera);
    LevelCamera = nullptr;
    FreeCamera(CubeCamera);
    CubeCamera = nullptr;
    DeleteLightmapTextures();
    DisableMultitexture();
}
