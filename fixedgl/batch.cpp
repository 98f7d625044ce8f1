// The triangle batch, how it reaches the picture, and the pass that brings
// blended pixels back to 5-6-5.
//
// Immediate mode (immediate.cpp) adds clip-space triangles to the batch, so
// a batch can run across matrix changes; any other change of state sends the
// batch first (FlushBatch). One batch is one draw, unless it is blended: then
// it is drawn in runs of polygons that do not overlap, each run followed by
// the picture pass.
//
// The 5-6-5 picture: Mesa's llvmpipe, which draws the desktop's frames, turns
// the fragment's colour and alpha into 8 bits, widens a 5-6-5 pixel to 8 bits
// by repeating its top bits, blends in 8 bits (each product rounded) and
// keeps the top 5, 6 and 5 bits of the sum. Other drivers (SwiftShader in a
// browser) blend in float and round to the nearest 5-6-5 value; where a
// picture feeds back on itself through blending (the object scene's trails)
// the two round to different colours, frame after frame. So the layer's
// picture is RGBA8 and the layer does llvmpipe's arithmetic itself: the
// fragment stage rounds to 8 bits and, where nothing of the picture is
// blended in, keeps the top bits at once; blended batches go to the driver
// premultiplied (the 8-bit product), blended in 8 bits, and a pass over the
// batch's pixels then keeps their top bits. Alpha in the picture stays 1.
//
// State: none of its own. It reads and empties the batch in FixedGlState
// (batch, batchPolygons, batchIsLines), owns the picture copy, the buffers
// and vertex arrays, driverBlendDestination and the scratch runTriangles.
// What must stay true: outside FlushBatch the batch's vertex array and buffer
// are bound, texture unit activeUnit is active, and the driver's viewport,
// blending, depth test and culling are the layer's; the picture pass puts
// all of them back after it draws.
#include "fixedgl/batch.h"
#include "fixedgl/fixed_gl.h"
#include "fixedgl/fixed_gl_state.h"
#include "fixedgl/programs.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

// Run once by InitFixedGl, after the programs.
void InitFixedBatch(int width, int height) {
    FixedGlState& gl = GetFixedGl();
    gl.pictureWidth = width;
    gl.pictureHeight = height;
    emscripten_glGenTextures(1, &gl.pictureCopy);
    emscripten_glActiveTexture(GL_TEXTURE2);
    emscripten_glBindTexture(GL_TEXTURE_2D, gl.pictureCopy);
    emscripten_glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                            nullptr);
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    emscripten_glActiveTexture(GL_TEXTURE0);

    // The batch's vertices and the picture pass's quad, each in a buffer and
    // vertex array of its own.
    const auto stride = static_cast<GLsizei>(sizeof(FixedVertex));
    emscripten_glGenVertexArrays(1, &gl.requantizeVertexArray);
    emscripten_glGenBuffers(1, &gl.requantizeBuffer);
    emscripten_glGenVertexArrays(1, &gl.vertexArray);
    emscripten_glGenBuffers(1, &gl.vertexBuffer);
    const GLuint arrays[2] = {gl.requantizeVertexArray, gl.vertexArray};
    const GLuint buffers[2] = {gl.requantizeBuffer, gl.vertexBuffer};
    for (int i = 0; i < 2; ++i) {
        emscripten_glBindVertexArray(arrays[i]);
        emscripten_glBindBuffer(GL_ARRAY_BUFFER, buffers[i]);
        for (GLuint attribute = 0; attribute < 3; ++attribute) {
            emscripten_glEnableVertexAttribArray(attribute);
            emscripten_glVertexAttribPointer(attribute, 4, GL_FLOAT, GL_FALSE, stride,
                                             reinterpret_cast<const void*>(16 * attribute));
        }
    }
}

// How the batch reaches the picture under the blending in force; gives the
// driver the matching colour factors (the source is always taken as is,
// premultiplied by the fragment stage where GL_SRC_ALPHA asks for it).
static int32_t PrepareWrite() {
    FixedGlState& gl = GetFixedGl();
    if (!gl.blend || gl.omitBlend) {
        return WriteOpaque;
    }
    const bool timesAlpha = gl.blendSource == GL_SRC_ALPHA;
    assert(timesAlpha || gl.blendSource == GL_ONE);
    const GLenum destination = gl.blendDestination;
    assert(destination == GL_ZERO || destination == GL_ONE ||
           destination == GL_ONE_MINUS_SRC_ALPHA);
    if (destination != gl.driverBlendDestination) {
        emscripten_glBlendFuncSeparate(GL_ONE, destination, GL_ZERO, GL_ONE);
        gl.driverBlendDestination = destination;
    }
    if (destination == GL_ZERO) {
        return timesAlpha ? WriteOpaqueTimesAlpha : WriteOpaque;
    }
    return timesAlpha ? WriteBlendedTimesAlpha : WriteBlended;
}

// The pixels of the batch's vertices [first, end) in the picture, a pixel
// wider each way: x, y, width and height; the whole picture when a vertex
// lies behind the eye.
static void BatchArea(size_t first, size_t end, GLint area[4]) {
    const FixedGlState& gl = GetFixedGl();
    float low[2] = {1.0f, 1.0f};
    float high[2] = {-1.0f, -1.0f};
    for (size_t i = first; i < end; ++i) {
        const FixedVertex& v = gl.batch[i];
        if (v.position[3] <= 0.0f) {
            low[0] = low[1] = -1.0f;
            high[0] = high[1] = 1.0f;
            break;
        }
        for (int axis = 0; axis < 2; ++axis) {
            const float ndc = v.position[axis] / v.position[3];
            low[axis] = std::min(low[axis], ndc);
            high[axis] = std::max(high[axis], ndc);
        }
    }
    // A normalized device coordinate n (-1…1) lands at
    // origin + (n + 1) / 2 * extent pixels; the range is widened to whole
    // pixels and one more each way, and kept inside the picture.
    const int32_t size[2] = {gl.pictureWidth, gl.pictureHeight};
    for (int axis = 0; axis < 2; ++axis) {
        const float origin = static_cast<float>(gl.viewport[axis]);
        const float extent = static_cast<float>(gl.viewport[2 + axis]);
        const float first = origin + (std::max(low[axis], -1.0f) + 1.0f) * 0.5f * extent;
        const float last = origin + (std::min(high[axis], 1.0f) + 1.0f) * 0.5f * extent;
        const int32_t from = std::max(static_cast<int32_t>(std::floor(first)) - 1, 0);
        const int32_t to = std::min(static_cast<int32_t>(std::ceil(last)) + 1, size[axis]);
        area[axis] = from;
        area[2 + axis] = std::max(to - from, 0);
    }
}

// Brings the pixels that the batch's vertices [first, end) touched back to
// 5-6-5: copies them to unit 2 and draws them again through the requantizing
// program, with no blending, depth test or culling; then puts the layer's
// state back (the texturing program is chosen again by the next draw).
static void RequantizeBatchArea(size_t first, size_t end) {
    FixedGlState& gl = GetFixedGl();
    GLint area[4];
    BatchArea(first, end, area);
    if (area[2] == 0 || area[3] == 0) {
        return;
    }
    emscripten_glActiveTexture(GL_TEXTURE2);
    emscripten_glCopyTexSubImage2D(GL_TEXTURE_2D, 0, area[0], area[1], area[0], area[1], area[2],
                                   area[3]);
    emscripten_glActiveTexture(GL_TEXTURE0 + gl.activeUnit);
    emscripten_glUseProgram(gl.requantizeProgram);
    gl.currentProgram = -1;
    emscripten_glViewport(0, 0, gl.pictureWidth, gl.pictureHeight);
    emscripten_glDisable(GL_BLEND);
    if (gl.depthTest) {
        emscripten_glDisable(GL_DEPTH_TEST);
    }
    if (gl.cullFace) {
        emscripten_glDisable(GL_CULL_FACE);
    }
    // The area's corners in normalized device coordinates over the whole
    // picture: 2 * pixel / size - 1.
    const float x0 = 2.0f * static_cast<float>(area[0]) / static_cast<float>(gl.pictureWidth) - 1;
    const float y0 = 2.0f * static_cast<float>(area[1]) / static_cast<float>(gl.pictureHeight) - 1;
    const float x1 =
        2.0f * static_cast<float>(area[0] + area[2]) / static_cast<float>(gl.pictureWidth) - 1;
    const float y1 =
        2.0f * static_cast<float>(area[1] + area[3]) / static_cast<float>(gl.pictureHeight) - 1;
    const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
    FixedVertex quad[6] = {};
    for (int i = 0; i < 6; ++i) {
        quad[i].position[0] = corners[i][0];
        quad[i].position[1] = corners[i][1];
        quad[i].position[3] = 1.0f;
    }
    emscripten_glBindVertexArray(gl.requantizeVertexArray);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, gl.requantizeBuffer);
    emscripten_glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof quad), quad,
                            GL_STREAM_DRAW);
    emscripten_glDrawArrays(GL_TRIANGLES, 0, 6);
    emscripten_glBindVertexArray(gl.vertexArray);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, gl.vertexBuffer);
    emscripten_glEnable(GL_BLEND);
    if (gl.depthTest) {
        emscripten_glEnable(GL_DEPTH_TEST);
    }
    if (gl.cullFace) {
        emscripten_glEnable(GL_CULL_FACE);
    }
    emscripten_glViewport(gl.viewport[0], gl.viewport[1], gl.viewport[2], gl.viewport[3]);
}

// The batch's triangle at corners in window pixels from the viewport's
// corner: (n + 1) / 2 * the viewport's size for a normalized device
// coordinate n; behind when a corner has w <= 0.
static WindowTriangle ToWindow(const FixedVertex* corners) {
    const FixedGlState& gl = GetFixedGl();
    WindowTriangle t{};
    for (int i = 0; i < 3; ++i) {
        const float w = corners[i].position[3];
        if (w <= 0.0f) {
            t.behind = true;
            return t;
        }
        t.x[i] = (corners[i].position[0] / w + 1.0f) * 0.5f * static_cast<float>(gl.viewport[2]);
        t.y[i] = (corners[i].position[1] / w + 1.0f) * 0.5f * static_cast<float>(gl.viewport[3]);
    }
    return t;
}

// Whether b's projection on the normal of a's edge from corner i lies
// wholly on the far side of it, touching allowed. (nx, ny) is the edge
// turned a quarter; each triangle projects onto it as the range of
// nx * x + ny * y over its corners, and the slack (1e-4 of the normal's
// length in the 1-norm) lets triangles that only touch count as apart.
static bool Separates(const WindowTriangle& a, int i, const WindowTriangle& b) {
    const int j = (i + 1) % 3;
    const float nx = a.y[j] - a.y[i];
    const float ny = a.x[i] - a.x[j];
    float aLow = 0.0f;
    float aHigh = 0.0f;
    float bLow = 0.0f;
    float bHigh = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float pa = nx * a.x[k] + ny * a.y[k];
        const float pb = nx * b.x[k] + ny * b.y[k];
        aLow = k == 0 ? pa : std::min(aLow, pa);
        aHigh = k == 0 ? pa : std::max(aHigh, pa);
        bLow = k == 0 ? pb : std::min(bLow, pb);
        bHigh = k == 0 ? pb : std::max(bHigh, pb);
    }
    const float slack = 1e-4f * (std::fabs(nx) + std::fabs(ny));
    return aHigh <= bLow + slack || bHigh <= aLow + slack;
}

// Whether a triangle takes part in the overlap tests: one that culling
// drops or that has no area fills no pixel. One with a corner behind the eye
// is left out too: such triangles belong to shapes round the eye (the sky
// spheres), which cover each pixel once.
static bool Counts(const WindowTriangle& t) {
    const FixedGlState& gl = GetFixedGl();
    if (t.behind) {
        return false;
    }
    // Twice the signed area (the cross product of two edges): positive when
    // the corners wind counter-clockwise in the window, front-facing.
    const float area =
        (t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.x[2] - t.x[0]) * (t.y[1] - t.y[0]);
    if (area == 0.0f) {
        return false;
    }
    if (!gl.cullFace || gl.batchIsLines) {
        return true;
    }
    if (gl.cullFaceMode == GL_FRONT_AND_BACK) {
        return false;
    }
    const bool front = area > 0.0f;
    return gl.cullFaceMode == GL_FRONT ? !front : front;
}

// Whether two triangles share pixels: their insides overlap (triangles that
// only share an edge never fill a pixel twice).
static bool Overlap(const WindowTriangle& a, const WindowTriangle& b) {
    for (int i = 0; i < 3; ++i) {
        if (Separates(a, i, b) || Separates(b, i, a)) {
            return false;
        }
    }
    return true;
}

// Draws the batch's vertices [first, end) with the program for write.
static void DrawBatchPart(int32_t write, size_t first, size_t end) {
    FixedGlState& gl = GetFixedGl();
    UseTexturingProgram(write);
    // Expanded lines have no facing of their own: their polygons were culled
    // already.
    const bool uncull = gl.batchIsLines && gl.cullFace;
    if (uncull) {
        emscripten_glDisable(GL_CULL_FACE);
    }
    emscripten_glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first),
                            static_cast<GLsizei>(end - first));
    if (uncull) {
        emscripten_glEnable(GL_CULL_FACE);
    }
}

// Blended batches of more polygons (meshes, drawn with a depth test) are
// brought back to 5-6-5 as one run: finding their overlaps would cost more
// than the few pixels where they differ.
constexpr size_t MaxSplitPolygons = 128;

// A blended batch: the desktop's driver keeps each polygon's pixels in 5-6-5
// before the next polygon blends over them, so the batch is drawn in runs of
// polygons that do not overlap one another, each run brought back to 5-6-5.
static void DrawBlendedBatch(int32_t write) {
    FixedGlState& gl = GetFixedGl();
    const std::vector<uint32_t>& starts = gl.batchPolygons;
    if (starts.size() > MaxSplitPolygons) {
        DrawBatchPart(write, 0, gl.batch.size());
        RequantizeBatchArea(0, gl.batch.size());
        return;
    }
    // Each polygon's triangles are set against the run's (earlier polygons',
    // not its own); at the first overlap the run so far is drawn and brought
    // back, and the polygon starts the next run. The step past the last
    // polygon (p == starts.size()) closes the last run.
    std::vector<WindowTriangle>& run = gl.runTriangles;
    size_t runStart = 0;
    run.clear();
    for (size_t p = 0; p <= starts.size(); ++p) {
        const size_t first = p < starts.size() ? starts[p] : gl.batch.size();
        const size_t end = p + 1 < starts.size() ? starts[p + 1] : gl.batch.size();
        bool overlaps = p == starts.size();
        const size_t runEnd = run.size();
        for (size_t v = first; v + 3 <= end && !overlaps; v += 3) {
            const WindowTriangle t = ToWindow(&gl.batch[v]);
            if (!Counts(t)) {
                continue;
            }
            for (size_t i = 0; i < runEnd && !overlaps; ++i) {
                overlaps = Overlap(t, run[i]);
            }
            run.push_back(t);
        }
        if (overlaps && first > runStart) {
            DrawBatchPart(write, runStart, first);
            RequantizeBatchArea(runStart, first);
            runStart = first;
            run.clear();
            for (size_t v = first; v + 3 <= end; v += 3) {
                const WindowTriangle t = ToWindow(&gl.batch[v]);
                if (Counts(t)) {
                    run.push_back(t);
                }
            }
        }
    }
}

// Empties the batch into one draw, or into runs when it is blended.
void FlushBatch() {
    FixedGlState& gl = GetFixedGl();
    if (gl.batch.empty()) {
        return;
    }
    const int32_t write = PrepareWrite();
    emscripten_glBufferData(GL_ARRAY_BUFFER,
                            static_cast<GLsizeiptr>(gl.batch.size() * sizeof(FixedVertex)),
                            gl.batch.data(), GL_STREAM_DRAW);
    if (write == WriteBlended || write == WriteBlendedTimesAlpha) {
        DrawBlendedBatch(write);
    } else {
        DrawBatchPart(write, 0, gl.batch.size());
    }
    gl.batch.clear();
    gl.batchPolygons.clear();
}

// The batch by its public name (fixed_gl.h).
void FlushFixedGl() {
    FlushBatch();
}
