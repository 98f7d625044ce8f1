// Immediate mode: glBegin and glEnd, vertices, the current colour and
// texture coordinates, and the polygons they make in the batch.
//
// Vertices are transformed to clip space when they are given, so a batch can
// run across matrix changes. Filled polygons become fans of triangles. In
// line mode each polygon's edges become quads one line width across (the
// wide-line rule: x-major lines grow vertically, y-major ones horizontally),
// culled on the processor as the polygon would be.
//
// State: none of its own. It writes the current colour and texture
// coordinates, the open primitive and its vertices, and appends to the batch
// (batch, batchPolygons, batchIsLines), all in FixedGlState.
// What must stay true: a batch holds either filled triangles or expanded
// lines, never both (glEnd sends it first when the polygon mode changed), and
// batchPolygons holds where each polygon's triangles start, in order, since
// blended batches are split by polygon.
#include "fixedgl/fixed_gl_state.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <vector>

// Adds a vertex of the open primitive, in clip space: the modelview-projection
// matrix times (x, y, z, 1), where row r of a column-major matrix reads
// m[r], m[4 + r], m[8 + r] and m[12 + r].
static void AddVertex(float x, float y, float z) {
    FixedGlState& gl = GetFixedGl();
    assert(gl.primitive != 0);
    const float* m = GetModelViewProjection().m;
    FixedVertex v;
    for (int row = 0; row < 4; ++row) {
        v.position[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
    }
    std::memcpy(v.colour, gl.colour, sizeof v.colour);
    std::memcpy(v.texCoords, gl.texCoords, sizeof v.texCoords);
    gl.open.push_back(v);
}

// Twice the signed area of the polygon in normalized device coordinates;
// positive when it winds counter-clockwise (front-facing). Zero when a corner
// lies behind the eye and the facing cannot be told this way. The sum runs
// over the edges a → b: a.x * b.y - b.x * a.y (the shoelace formula), with
// x and y divided by w.
static float FacingArea(const FixedVertex* const* corners, size_t count) {
    float area = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        const float* a = corners[i]->position;
        const float* b = corners[(i + 1) % count]->position;
        if (a[3] <= 0.0f || b[3] <= 0.0f) {
            return 0.0f;
        }
        area += (a[0] / a[3]) * (b[1] / b[3]) - (b[0] / b[3]) * (a[1] / a[3]);
    }
    return area;
}

// Whether glCullFace's mode drops the polygon, told from its facing.
static bool IsCulled(const FixedVertex* const* corners, size_t count) {
    const FixedGlState& gl = GetFixedGl();
    if (!gl.cullFace) {
        return false;
    }
    if (gl.cullFaceMode == GL_FRONT_AND_BACK) {
        return true;
    }
    const float area = FacingArea(corners, count);
    if (area == 0.0f) {
        return false;
    }
    const bool front = area > 0.0f;
    return gl.cullFaceMode == GL_FRONT ? front : !front;
}

// The vertex a fraction f of the way from a to b: a + (b - a) * f for every
// attribute.
static FixedVertex Mix(const FixedVertex& a, const FixedVertex& b, float f) {
    FixedVertex v;
    for (int i = 0; i < 4; ++i) {
        v.position[i] = a.position[i] + (b.position[i] - a.position[i]) * f;
        v.colour[i] = a.colour[i] + (b.colour[i] - a.colour[i]) * f;
        v.texCoords[i] = a.texCoords[i] + (b.texCoords[i] - a.texCoords[i]) * f;
    }
    return v;
}

// One edge as a quad lineWidth pixels across, cut at the near plane first.
// In clip space the near plane is z = -w, so d = z + w is a corner's distance
// in front of it; an edge crossing it is cut where d is 0, da / (da - db) of
// the way from a to b.
static void AddWideLine(FixedVertex a, FixedVertex b) {
    FixedGlState& gl = GetFixedGl();
    const float da = a.position[2] + a.position[3];
    const float db = b.position[2] + b.position[3];
    if (da < 0.0f && db < 0.0f) {
        return;
    }
    if (da < 0.0f) {
        a = Mix(a, b, da / (da - db));
    } else if (db < 0.0f) {
        b = Mix(b, a, db / (db - da));
    }
    const float width = static_cast<float>(gl.viewport[2]);
    const float height = static_cast<float>(gl.viewport[3]);
    const float dx = (b.position[0] / b.position[3] - a.position[0] / a.position[3]) * width;
    const float dy = (b.position[1] / b.position[3] - a.position[1] / a.position[3]) * height;
    // dx and dy are the edge's run in pixels times 2 (normalized device
    // units span 2 across the viewport); only which is larger matters.
    // Half the width in normalized device units, along the minor axis:
    // lineWidth / 2 pixels times 2 / size, that is lineWidth / size. The
    // offset is scaled by w below so that it survives the divide by w.
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    if (std::fabs(dx) >= std::fabs(dy)) {
        offsetY = gl.lineWidth / height;
    } else {
        offsetX = gl.lineWidth / width;
    }
    FixedVertex corners[4] = {a, b, b, a};
    const float signs[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        corners[i].position[0] += signs[i] * offsetX * corners[i].position[3];
        corners[i].position[1] += signs[i] * offsetY * corners[i].position[3];
    }
    // The quad a-b-b'-a' as two triangles.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i : order) {
        gl.batch.push_back(corners[i]);
    }
}

// Adds a polygon to the batch: its outline as wide lines in line mode, or a
// fan of triangles from the first corner.
static void AddPolygon(const FixedVertex* const* corners, size_t count, bool lines) {
    FixedGlState& gl = GetFixedGl();
    if (lines) {
        if (gl.omitLines || IsCulled(corners, count)) {
            return;
        }
        gl.batchPolygons.push_back(static_cast<uint32_t>(gl.batch.size()));
        for (size_t i = 0; i < count; ++i) {
            AddWideLine(*corners[i], *corners[(i + 1) % count]);
        }
        return;
    }
    gl.batchPolygons.push_back(static_cast<uint32_t>(gl.batch.size()));
    for (size_t i = 1; i + 1 < count; ++i) {
        gl.batch.push_back(*corners[0]);
        gl.batch.push_back(*corners[i]);
        gl.batch.push_back(*corners[i + 1]);
    }
}

extern "C" {

// Opens a primitive: triangles, quads, a polygon, a strip or a fan.
void glBegin(GLenum mode) {
    FixedGlState& gl = GetFixedGl();
    assert(gl.primitive == 0);
    assert(mode == GL_TRIANGLES || mode == GL_QUADS || mode == GL_POLYGON ||
           mode == GL_QUAD_STRIP || mode == GL_TRIANGLE_FAN || mode == GL_TRIANGLE_STRIP);
    gl.primitive = mode;
    gl.open.clear();
}

// Closes the primitive and adds its polygons to the batch.
void glEnd() {
    FixedGlState& gl = GetFixedGl();
    assert(gl.primitive != 0);
    const bool lines = gl.polygonMode == GL_LINE;
    if (!gl.batch.empty() && gl.batchIsLines != lines) {
        FlushBatch();
    }
    gl.batchIsLines = lines;
    const std::vector<FixedVertex>& v = gl.open;
    const size_t n = v.size();
    const FixedVertex* corners[4];
    switch (gl.primitive) {
    case GL_TRIANGLES:
    case GL_QUADS: {
        const size_t size = gl.primitive == GL_TRIANGLES ? 3 : 4;
        for (size_t first = 0; first + size <= n; first += size) {
            for (size_t i = 0; i < size; ++i) {
                corners[i] = &v[first + i];
            }
            AddPolygon(corners, size, lines);
        }
        break;
    }
    case GL_QUAD_STRIP:
        for (size_t first = 0; first + 4 <= n; first += 2) {
            corners[0] = &v[first];
            corners[1] = &v[first + 1];
            // Round the quad's outline: the strip's pairs face each other.
            corners[2] = &v[first + 3];
            corners[3] = &v[first + 2];
            AddPolygon(corners, 4, lines);
        }
        break;
    case GL_TRIANGLE_STRIP:
        for (size_t first = 0; first + 3 <= n; ++first) {
            // Every second triangle swaps its first two corners, so that all
            // wind the same way.
            const bool odd = (first & 1) != 0;
            corners[0] = &v[first + (odd ? 1 : 0)];
            corners[1] = &v[first + (odd ? 0 : 1)];
            corners[2] = &v[first + 2];
            AddPolygon(corners, 3, lines);
        }
        break;
    default: { // GL_POLYGON and GL_TRIANGLE_FAN: one fan
        if (n >= 3) {
            std::vector<const FixedVertex*> all(n);
            for (size_t i = 0; i < n; ++i) {
                all[i] = &v[i];
            }
            AddPolygon(all.data(), n, lines);
        }
        break;
    }
    }
    gl.primitive = 0;
}

// A vertex in object coordinates, z 0.
void glVertex2f(GLfloat x, GLfloat y) {
    AddVertex(x, y, 0.0f);
}

// A vertex in object coordinates.
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    AddVertex(x, y, z);
}

// A vertex from three floats the caller keeps.
void glVertex3fv(const GLfloat* v) {
    AddVertex(v[0], v[1], v[2]);
}

// The current colour, each channel 0…1.
void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    // Colours are clamped as the fixed-function vertex stage clamps them.
    float* colour = GetFixedGl().colour;
    colour[0] = std::clamp(red, 0.0f, 1.0f);
    colour[1] = std::clamp(green, 0.0f, 1.0f);
    colour[2] = std::clamp(blue, 0.0f, 1.0f);
    colour[3] = std::clamp(alpha, 0.0f, 1.0f);
}

// The current colour from four floats the caller keeps.
void glColor4fv(const GLfloat* v) {
    glColor4f(v[0], v[1], v[2], v[3]);
}

// The current colour, opaque.
void glColor3f(GLfloat red, GLfloat green, GLfloat blue) {
    glColor4f(red, green, blue, 1.0f);
}

// Unit 0's current texture coordinates, 0…1 across the picture.
void glTexCoord2f(GLfloat s, GLfloat t) {
    GetFixedGl().texCoords[0] = s;
    GetFixedGl().texCoords[1] = t;
}

// Unit 0's texture coordinates from two floats the caller keeps.
void glTexCoord2fv(const GLfloat* v) {
    glTexCoord2f(v[0], v[1]);
}

} // extern "C"
