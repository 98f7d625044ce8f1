// Client-side vertex arrays: positions and unit 0's texture coordinates in
// the caller's memory, drawn by glDrawElements.
//
// The elements are sent through immediate mode (glBegin, glTexCoord2f,
// glVertex3f, glEnd) in index order, so a mesh drawn from arrays makes the
// very triangles, and the same pixels, as the same mesh given vertex by
// vertex. Only float positions of 2 to 4 components (w taken as 1) and float
// texture coordinates of 1 to 4 (the first two used) are taken.
//
// State: none of its own. It writes the two array records of FixedGlState
// (clientVertices, clientTexCoords) and, through immediate mode, the current
// texture coordinates (left at the last element's, as glBegin / glEnd leaves
// them).
#include "fixedgl/fixed_gl_state.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

// The array record that a client-state name chooses, or nullptr for an array
// the layer does not keep (colours, normals: never enabled by the show).
static FixedClientArray* ChooseArray(GLenum array) {
    FixedGlState& gl = GetFixedGl();
    if (array == GL_VERTEX_ARRAY) {
        return &gl.clientVertices;
    }
    if (array == GL_TEXTURE_COORD_ARRAY) {
        return &gl.clientTexCoords;
    }
    return nullptr;
}

// Points record at the caller's floats: size components an element, stride
// bytes apart (0: packed).
static void SetArray(FixedClientArray* record, GLint size, GLenum type, GLsizei stride,
                     const void* pointer) {
    assert(type == GL_FLOAT);
    (void)type;
    record->size = size;
    record->stride = stride != 0 ? stride : static_cast<GLsizei>(size * sizeof(float));
    record->pointer = static_cast<const uint8_t*>(pointer);
}

// The floats of element index in record.
static const float* Element(const FixedClientArray& record, uint32_t index) {
    return reinterpret_cast<const float*>(record.pointer +
                                          static_cast<size_t>(index) * record.stride);
}

// Index i of an index list of the given type.
static uint32_t ReadIndex(GLenum type, const void* indices, GLsizei i) {
    switch (type) {
    case GL_UNSIGNED_BYTE:
        return static_cast<const uint8_t*>(indices)[i];
    case GL_UNSIGNED_SHORT:
        return static_cast<const uint16_t*>(indices)[i];
    default:
        assert(type == GL_UNSIGNED_INT);
        return static_cast<const uint32_t*>(indices)[i];
    }
}

extern "C" {

// Turns an array on: glDrawElements reads it.
void glEnableClientState(GLenum array) {
    if (FixedClientArray* record = ChooseArray(array)) {
        record->enabled = true;
    }
}

// Turns an array off: the current value stands for it again.
void glDisableClientState(GLenum array) {
    if (FixedClientArray* record = ChooseArray(array)) {
        record->enabled = false;
    }
}

// Positions: size (2 to 4) floats an element, stride bytes apart.
void glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    assert(size >= 2 && size <= 4);
    SetArray(&GetFixedGl().clientVertices, size, type, stride, pointer);
}

// Unit 0's texture coordinates: size (1 to 4) floats an element, stride
// bytes apart.
void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    assert(size >= 1 && size <= 4);
    SetArray(&GetFixedGl().clientTexCoords, size, type, stride, pointer);
}

// Draws count elements, the indices read from the caller's list, as the
// primitive mode (any that glBegin takes); nothing without the vertex array.
void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    const FixedGlState& gl = GetFixedGl();
    if (!gl.clientVertices.enabled || count <= 0) {
        return;
    }
    const bool texCoords = gl.clientTexCoords.enabled && !gl.omitTexCoordArray;
    glBegin(mode);
    for (GLsizei i = 0; i < count; ++i) {
        const uint32_t index = ReadIndex(type, indices, i);
        if (texCoords) {
            const float* st = Element(gl.clientTexCoords, index);
            glTexCoord2f(st[0], gl.clientTexCoords.size >= 2 ? st[1] : 0.0f);
        }
        const float* v = Element(gl.clientVertices, index);
        glVertex3f(v[0], v[1], gl.clientVertices.size >= 3 ? v[2] : 0.0f);
    }
    glEnd();
}

} // extern "C"
