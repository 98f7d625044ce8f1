// State switches: the layer's state record and its start, the test hook,
// and the gl… calls that switch state (capabilities, blending factors, depth,
// culling, clearing, the viewport, polygon mode and line width, flushing).
//
// Every switch sends the batch first, since the batch is drawn under the
// state in force when it is sent. Some switches are only remembered, for the
// batch to apply (texturing per unit, blending factors, polygon mode, line
// width); the others also pass to WebGL.
// State: the one FixedGlState record of the layer, file-static here and
// reached everywhere through GetFixedGl.
// What must stay true: cullFace, depthTest, cullFaceMode and viewport mirror
// what WebGL was told (blend too, unless the "blend" omission holds WebGL's
// off), since the picture pass turns them off and back on from this record.
#include "fixedgl/batch.h"
#include "fixedgl/fixed_gl.h"
#include "fixedgl/fixed_gl_state.h"
#include "fixedgl/programs.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <string>

static FixedGlState State;

// The record itself; callers keep the reference, never a copy.
FixedGlState& GetFixedGl() {
    return State;
}

// Sets the omit… switches from a name the caller keeps (fixed_gl.h).
bool SetFixedGlOmission(const char* what) {
    const std::string name = what;
    State.omitLines = name == "lines";
    State.omitBlend = name == "blend";
    State.omitUnit1 = name == "unit1";
    State.omitClamp = name == "clamp";
    State.omitFragmentAlpha = name == "alpha";
    State.omitNonPowerOfTwo = name == "npot";
    State.flipSphere = name == "sphereflip";
    State.omitTexCoordArray = name == "texcoordarray";
    return State.omitLines || State.omitBlend || State.omitUnit1 || State.omitClamp ||
           State.omitFragmentAlpha || State.omitNonPowerOfTwo || State.flipSphere ||
           State.omitTexCoordArray;
}

// The programs, the batch's buffers and every switch's first value, for a
// width x height picture in pixels (fixed_gl.h).
bool InitFixedGl(int width, int height) {
    FixedGlState& gl = State;
    if (!MakeFixedPrograms()) {
        return false;
    }
    InitFixedBatch(width, height);

    ResetFixedMatrices(&gl);
    const float white[4] = {1, 1, 1, 1};
    std::memcpy(gl.colour, white, sizeof gl.colour);
    std::memset(gl.texCoords, 0, sizeof gl.texCoords);
    gl.primitive = 0;
    gl.batch.reserve(1 << 14);
    gl.batchIsLines = false;
    for (FixedTextureUnit& unit : gl.units) {
        unit = {false, 0, GL_MODULATE};
    }
    gl.activeUnit = 0;
    gl.polygonMode = GL_FILL;
    gl.lineWidth = 1.0f;
    gl.blend = false;
    gl.blendSource = GL_ONE;
    gl.blendDestination = GL_ZERO;
    gl.driverBlendDestination = GL_ZERO;
    // The picture's alpha is never blended: it stays 1, as 5-6-5 reads.
    emscripten_glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ZERO, GL_ONE);
    gl.cullFace = false;
    gl.depthTest = false;
    gl.cullFaceMode = GL_BACK;
    gl.unpackAlignment = 4;
    gl.packAlignment = 4;
    glViewport(0, 0, width, height);
    return true;
}

extern "C" {

// Turns a capability on; texturing only for the layer's active unit.
void glEnable(GLenum capability) {
    FlushBatch();
    FixedGlState& gl = State;
    switch (capability) {
    case GL_TEXTURE_2D:
        gl.units[gl.activeUnit].enabled = true;
        return;
    case GL_BLEND:
        gl.blend = true;
        if (gl.omitBlend) {
            return;
        }
        break;
    case GL_CULL_FACE:
        gl.cullFace = true;
        break;
    case GL_DEPTH_TEST:
        gl.depthTest = true;
        break;
    default:
        break;
    }
    emscripten_glEnable(capability);
}

// Turns a capability off; texturing only for the layer's active unit.
void glDisable(GLenum capability) {
    FlushBatch();
    FixedGlState& gl = State;
    switch (capability) {
    case GL_TEXTURE_2D:
        gl.units[gl.activeUnit].enabled = false;
        return;
    case GL_BLEND:
        gl.blend = false;
        break;
    case GL_CULL_FACE:
        gl.cullFace = false;
        break;
    case GL_DEPTH_TEST:
        gl.depthTest = false;
        break;
    default:
        break;
    }
    emscripten_glDisable(capability);
}

// Whether a capability is on: the layer's record for the four it keeps,
// WebGL's answer for the rest.
GLboolean glIsEnabled(GLenum capability) {
    const FixedGlState& gl = State;
    switch (capability) {
    case GL_TEXTURE_2D:
        return gl.units[gl.activeUnit].enabled ? GL_TRUE : GL_FALSE;
    case GL_BLEND:
        return gl.blend ? GL_TRUE : GL_FALSE;
    case GL_CULL_FACE:
        return gl.cullFace ? GL_TRUE : GL_FALSE;
    case GL_DEPTH_TEST:
        return gl.depthTest ? GL_TRUE : GL_FALSE;
    default:
        return emscripten_glIsEnabled(capability);
    }
}

// The factors reach the driver when a batch is drawn (PrepareWrite).
void glBlendFunc(GLenum source, GLenum destination) {
    FlushBatch();
    State.blendSource = source;
    State.blendDestination = destination;
}

// The depth comparison, passed on.
void glDepthFunc(GLenum function) {
    FlushBatch();
    emscripten_glDepthFunc(function);
}

// Whether depth is written, passed on.
void glDepthMask(GLboolean flag) {
    FlushBatch();
    emscripten_glDepthMask(flag);
}

// Which faces culling drops: kept for the line mode's own culling and
// passed on.
void glCullFace(GLenum mode) {
    FlushBatch();
    State.cullFaceMode = mode;
    emscripten_glCullFace(mode);
}

// Clears the buffers mask names, passed on.
void glClear(GLbitfield mask) {
    FlushBatch();
    emscripten_glClear(mask);
}

// The clear colour as the 5-6-5 picture keeps it (alpha 1, as it reads): each
// channel to 8 bits (c * 255 rounded), its top 5 or 6 bits kept
// (c8 >> (8 - bits)) and widened to 8 again by repeating them
// (top << (8 - bits) | top >> (2 * bits - 8)), as Picture565 does in the
// fragment stage.
void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    FlushBatch();
    (void)alpha;
    const float channels[3] = {red, green, blue};
    const int bits[3] = {5, 6, 5};
    float kept[3];
    for (int i = 0; i < 3; ++i) {
        const auto c8 = static_cast<int>(std::lround(std::clamp(channels[i], 0.0f, 1.0f) * 255));
        const int top = c8 >> (8 - bits[i]);
        kept[i] = static_cast<float>((top << (8 - bits[i])) | (top >> (2 * bits[i] - 8))) / 255;
    }
    emscripten_glClearColor(kept[0], kept[1], kept[2], 1.0f);
}

// The viewport in pixels from the picture's lower left corner; kept for the
// wide lines and the picture pass, and passed on.
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    FlushBatch();
    FixedGlState& gl = State;
    gl.viewport[0] = x;
    gl.viewport[1] = y;
    gl.viewport[2] = width;
    gl.viewport[3] = height;
    emscripten_glViewport(x, y, width, height);
}

// Colours never change inside a primitive in the show, so flat and smooth
// shading draw alike.
void glShadeModel(GLenum) {}

// GL_FILL or GL_LINE, for both faces at once; applies from the next glEnd.
void glPolygonMode(GLenum face, GLenum mode) {
    assert(face == GL_FRONT_AND_BACK);
    (void)face;
    State.polygonMode = mode;
}

// The outlines' width in pixels, at least 1.
void glLineWidth(GLfloat width) {
    FlushBatch();
    State.lineWidth = std::max(width, 1.0f);
}

// Sends the batch and asks WebGL to get on with it.
void glFlush() {
    FlushBatch();
    emscripten_glFlush();
}

// As glFlush: WebGL's reads wait for the drawing anyway.
void glFinish() {
    glFlush();
}

} // extern "C"
