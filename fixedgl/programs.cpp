// Shaders and programs: the texturing programs that stand in for the two
// fixed-function texture units, and the program of the picture pass.
//
// A texturing program is made for each combination of the units' switches
// and way of writing that a draw asks for (ProgramKey), on first use.
// State: none of its own; the shaders, programs and uSize locations live in
// FixedGlState and are written only here (the batch sets currentProgram to
// -1 when it puts the picture pass's program in use).
// What must stay true: the fragment code rounds exactly as the desktop's
// driver does (see "The 5-6-5 picture" in batch.cpp), since frames are
// compared pixel for pixel with the native build's.
#include "fixedgl/programs.h"
#include "fixedgl/fixed_gl_state.h"

#include <cassert>
#include <string>

// The vertex stage only passes clip-space positions on. The fragment stage
// is made for each texturing combination in use, so that it has no branches
// (the software rasterizers browsers fall back on pay for every one): unit 0
// then unit 1, each off, replacing (an RGB or luminance texture keeps the
// fragment's alpha) or modulating. A GL_CLAMP texture's bilinear reads past
// the edge take in a black border, so a read is scaled by the part of its
// footprint inside the picture (uSize: the texture's size in texels).
static const char VertexShader[] = R"(#version 300 es
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec4 aTexCoords;
out vec4 vColour;
out vec4 vTexCoords;
void main() {
    gl_Position = aPosition;
    vColour = aColour;
    vTexCoords = aTexCoords;
}
)";

// What every fragment stage starts with. In Picture565, dividing by 8, 4, 8
// and flooring keeps the top bits; the widened value is top * 8 + top / 4 for
// 5 bits and top * 4 + top / 16 for 6 (the top bits again in the low ones),
// so 0 stays 0 and 31 or 63 becomes 255. In Clamped, a bilinear read covers
// one texel's width round its point, edge ± 0.5 in texels; the part of it
// inside 0…size is min(edge + 0.5, size - edge + 0.5) clamped to 0…1 on each
// axis, and the rest reads the black border.
static const char FragmentHead[] = R"(#version 300 es
precision highp float;
in vec4 vColour;
in vec4 vTexCoords;
uniform sampler2D uTexture0;
uniform sampler2D uTexture1;
uniform vec2 uSize0;
uniform vec2 uSize1;
out vec4 outColour;

// 8-bit channels as the 5-6-5 picture keeps them: the top 5, 6 and 5 bits,
// widened to 8 again by repeating them, as the picture reads back.
vec3 Picture565(vec3 c8) {
    vec3 top = floor(c8 / vec3(8.0, 4.0, 8.0));
    return (top * vec3(8.0, 4.0, 8.0) + floor(top / vec3(4.0, 16.0, 4.0))) / 255.0;
}

vec4 Clamped(vec4 texel, vec2 st, vec2 size) {
    vec2 edge = clamp(st, 0.0, 1.0) * size;
    vec2 inside = clamp(min(edge + 0.5, size - edge + 0.5), 0.0, 1.0);
    return texel * (inside.x * inside.y);
}
)";

static const char FragmentMain[] = R"(
void main() {
    vec4 colour = vColour;
    vec4 texel;
)";

// Texture formats as the program key counts them.
enum : int32_t { FormatRgb = 0, FormatRgba = 1, FormatRgbClamp = 2, FormatRgbaClamp = 3 };
enum : int32_t { ModeOff = 0, ModeReplace = 1, ModeModulate = 2 };

// The picture pass: each pixel's top bits, from the copy on unit 2 (read back
// to its 8-bit value first: c * 255 rounded).
static const char RequantizeShader[] = R"(
uniform sampler2D uPicture;
void main() {
    vec4 c = texelFetch(uPicture, ivec2(gl_FragCoord.xy), 0);
    outColour = vec4(Picture565(floor(c.rgb * 255.0 + 0.5)), 1.0);
}
)";

// The fragment code of one unit.
static std::string UnitCode(int unit, int32_t mode, int32_t format) {
    if (mode == ModeOff) {
        return "";
    }
    const std::string n = std::to_string(unit);
    const std::string st = unit == 0 ? "vTexCoords.xy" : "vTexCoords.zw";
    const bool alpha = format == FormatRgba || format == FormatRgbaClamp;
    const bool clamp = format == FormatRgbClamp || format == FormatRgbaClamp;
    std::string code = "    texel = texture(uTexture" + n + ", " + st + ");\n";
    if (clamp) {
        // Without alpha of its own the texel's alpha stays 1.
        code += std::string("    texel") + (alpha ? "" : ".rgb") + " = Clamped(texel, " + st +
                ", uSize" + n + ")" + (alpha ? "" : ".rgb") + ";\n";
    }
    if (mode == ModeReplace) {
        code += alpha ? "    colour = texel;\n" : "    colour.rgb = texel.rgb;\n";
    } else {
        code += "    colour *= texel;\n";
    }
    return code;
}

// The end of the fragment stage for a way of writing: colour to 8 bits
// (alpha too), the premultiplied product rounded as the driver rounds it:
// c8 * a8 / 255 to the nearest integer, written (c8 * a8 + 127.5) / 255
// floored.
static std::string WriteCode(int32_t write) {
    std::string code = "    vec4 c8 = floor(clamp(colour, 0.0, 1.0) * 255.0 + 0.5);\n";
    if (write == WriteOpaqueTimesAlpha || write == WriteBlendedTimesAlpha) {
        code += "    c8.rgb = floor((c8.rgb * c8.a + 127.5) / 255.0);\n";
    }
    if (write == WriteOpaque || write == WriteOpaqueTimesAlpha) {
        code += "    outColour = vec4(Picture565(c8.rgb), 1.0);\n";
    } else {
        code += "    outColour = c8 / 255.0;\n";
    }
    return code;
}

static GLuint CompileShader(GLenum type, const char* text) {
    GLuint shader = emscripten_glCreateShader(type);
    emscripten_glShaderSource(shader, 1, &text, nullptr);
    emscripten_glCompileShader(shader);
    GLint compiled = 0;
    emscripten_glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    return compiled ? shader : 0;
}

// Key of a combination: unit 0's mode and format, then unit 1's, then the
// way of writing. A unit counts as mode * 4 + format (3 modes x 4 formats,
// 12 values), so the key is (unit0 * 12 + unit1) * WriteCount + write, below
// FixedProgramCount.
static int32_t ProgramKey(const int32_t modes[2], const int32_t formats[2], int32_t write) {
    return ((modes[0] * 4 + formats[0]) * 12 + modes[1] * 4 + formats[1]) * WriteCount + write;
}

static GLuint LinkProgram(const std::string& fragmentText) {
    FixedGlState& gl = GetFixedGl();
    GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, fragmentText.c_str());
    assert(fragment != 0);
    GLuint program = emscripten_glCreateProgram();
    emscripten_glAttachShader(program, gl.vertexShader);
    emscripten_glAttachShader(program, fragment);
    emscripten_glLinkProgram(program);
    GLint linked = 0;
    emscripten_glGetProgramiv(program, GL_LINK_STATUS, &linked);
    assert(linked);
    return linked ? program : 0;
}

// Makes the program for a key, reading the key back as ProgramKey wrote it,
// and leaves it in use.
static GLuint MakeProgram(int32_t key) {
    FixedGlState& gl = GetFixedGl();
    const int32_t write = key % WriteCount;
    const int32_t units = key / WriteCount;
    const int32_t modes[2] = {units / 12 / 4, units % 12 / 4};
    const int32_t formats[2] = {units / 12 % 4, units % 12 % 4};
    const std::string text = std::string(FragmentHead) + FragmentMain +
                             UnitCode(0, modes[0], formats[0]) + UnitCode(1, modes[1], formats[1]) +
                             WriteCode(write) + "}\n";
    GLuint program = LinkProgram(text);
    emscripten_glUseProgram(program);
    emscripten_glUniform1i(emscripten_glGetUniformLocation(program, "uTexture0"), 0);
    emscripten_glUniform1i(emscripten_glGetUniformLocation(program, "uTexture1"), 1);
    gl.sizeLocations[key][0] = emscripten_glGetUniformLocation(program, "uSize0");
    gl.sizeLocations[key][1] = emscripten_glGetUniformLocation(program, "uSize1");
    gl.programs[key] = program;
    return program;
}

// Run once by InitFixedGl.
bool MakeFixedPrograms() {
    FixedGlState& gl = GetFixedGl();
    gl.vertexShader = CompileShader(GL_VERTEX_SHADER, VertexShader);
    if (gl.vertexShader == 0) {
        return false;
    }
    for (GLuint& program : gl.programs) {
        program = 0;
    }
    // The plainest combination proves that the shaders build here.
    if (MakeProgram(0) == 0) {
        return false;
    }
    gl.currentProgram = 0;
    gl.requantizeProgram = LinkProgram(std::string(FragmentHead) + RequantizeShader);
    if (gl.requantizeProgram == 0) {
        return false;
    }
    emscripten_glUseProgram(gl.requantizeProgram);
    emscripten_glUniform1i(emscripten_glGetUniformLocation(gl.requantizeProgram, "uPicture"), 2);
    emscripten_glUseProgram(gl.programs[0]);
    return true;
}

// A unit's part of the program key: mode off when it draws nothing (off, or
// no picture bound); its texture's size goes to the clamp reads.
static void UnitSwitches(const FixedTextureUnit& unit, int32_t* mode, int32_t* format,
                         const FixedTexture** texture) {
    const FixedGlState& gl = GetFixedGl();
    *mode = ModeOff;
    *format = FormatRgb;
    *texture = nullptr;
    if (!unit.enabled || unit.texture == 0) {
        return;
    }
    if (&unit == &gl.units[1] && gl.omitUnit1) {
        return;
    }
    const FixedTexture& bound = GetFixedTexture(unit.texture);
    if (bound.width == 0) {
        return;
    }
    *mode = unit.envMode == GL_REPLACE ? ModeReplace : ModeModulate;
    const bool alpha = bound.hasAlpha || gl.omitFragmentAlpha;
    const bool clamp = bound.clamp && !gl.omitClamp;
    // The Format… values: bit 0 for alpha, bit 1 for GL_CLAMP.
    *format = (alpha ? 1 : 0) | (clamp ? 2 : 0);
    *texture = &bound;
}

void UseTexturingProgram(int32_t write) {
    FixedGlState& gl = GetFixedGl();
    int32_t modes[FixedUnitCount];
    int32_t formats[FixedUnitCount];
    const FixedTexture* textures[FixedUnitCount];
    for (int unit = 0; unit < FixedUnitCount; ++unit) {
        UnitSwitches(gl.units[unit], &modes[unit], &formats[unit], &textures[unit]);
    }
    const int32_t key = ProgramKey(modes, formats, write);
    if (gl.programs[key] == 0) {
        MakeProgram(key);
        gl.currentProgram = -1;
    }
    if (key != gl.currentProgram) {
        emscripten_glUseProgram(gl.programs[key]);
        gl.currentProgram = key;
    }
    for (int unit = 0; unit < FixedUnitCount; ++unit) {
        if (textures[unit] != nullptr && textures[unit]->clamp) {
            emscripten_glUniform2f(gl.sizeLocations[key][unit],
                                   static_cast<float>(textures[unit]->width),
                                   static_cast<float>(textures[unit]->height));
        }
    }
}
