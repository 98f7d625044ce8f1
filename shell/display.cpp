// The display mode, the OpenGL context and the ARB multitexture entry points.
#include "shell/display.h"

#include "platform/gl.h"
#include "platform/window.h"
#include "shell/demo.h"
#include "shell/fatal.h"
#include "shell/picture_size.h"

// The four pointers stay null until LoadMultitexture fills them, and DisableMultitexture tests
// ActiveTextureARB to tell whether that has happened.
MultiTexCoord2fFunction MultiTexCoord2fARB;
MultiTexCoord2fvFunction MultiTexCoord2fvARB;
ActiveTextureFunction ActiveTextureARB;
ActiveTextureFunction ClientActiveTextureARB;

// The desktop's size is read only to learn that it can be read; width and height are then dropped
// and the mode is left unchanged.
void SetDisplayMode() {
    int width = 0;
    int height = 0;
    if (!GetDesktopSize(&width, &height)) {
        FatalError("Resolution change failed");
    }
}

bool CreateRenderContext() {
    const int width = PicturePixelWidth();
    const int height = PicturePixelHeight();
    const int colourBits = PictureColourBits();
    switch (CreatePlatformContext(DeviceContext, width, height, colourBits)) {
    case ContextResult::Ok:
        return true;
    // FatalError never returns, so this case cannot fall into NoContext. The message asks for a
    // 24-bit depth buffer with 32-bit colour and a 16-bit one otherwise.
    case ContextResult::NoPicture:
        FatalError("Mode %dx%d %d bits + %d-Zbuffer not found", width, height, colourBits,
                   colourBits == 32 ? 24 : 16);
    case ContextResult::NoContext:
        break;
    }
    return false;
}

void LoadMultitexture() {
    // The loader returns a pointer for any name, so the driver is asked first.
    if (!HasGlExtension("GL_ARB_multitexture")) {
        FatalError("no multitexture extension");
    }
    // This point is reached only when the driver lists the extension. A null from any of the four
    // fetches is still fatal below.
    MultiTexCoord2fARB =
        reinterpret_cast<MultiTexCoord2fFunction>(GetGlProcAddress("glMultiTexCoord2fARB"));
    MultiTexCoord2fvARB =
        reinterpret_cast<MultiTexCoord2fvFunction>(GetGlProcAddress("glMultiTexCoord2fvARB"));
    ActiveTextureARB =
        reinterpret_cast<ActiveTextureFunction>(GetGlProcAddress("glActiveTextureARB"));
    ClientActiveTextureARB =
        reinterpret_cast<ActiveTextureFunction>(GetGlProcAddress("glClientActiveTextureARB"));
    if (MultiTexCoord2fARB == nullptr || MultiTexCoord2fvARB == nullptr ||
        ActiveTextureARB == nullptr || ClientActiveTextureARB == nullptr) {
        FatalError("no multitexture extension");
    }
}

// Selects unit for both the server-side state and the client-side arrays, then switches 2D
// texturing on it. The unit stays active after return, so the order of calls decides which unit is
// left current.
static void SetUnitTexturing(GLenum unit, bool on) {
    ActiveTextureARB(unit);
    ClientActiveTextureARB(unit);
    if (on) {
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

void EnableMultitexture() {
    SetUnitTexturing(GL_TEXTURE0_ARB, true);
    SetUnitTexturing(GL_TEXTURE1_ARB, true);
}

void DisableMultitexture() {
    // Before LoadMultitexture no unit was ever switched on.
    if (ActiveTextureARB == nullptr) {
        return;
    }
    // Unit 1 goes first so that unit 0 is the one left active, the reverse of EnableMultitexture.
    SetUnitTexturing(GL_TEXTURE1_ARB, false);
    SetUnitTexturing(GL_TEXTURE0_ARB, false);
}
