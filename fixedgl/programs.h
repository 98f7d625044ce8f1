// The layer's shaders and programs: one program per texturing combination in
// use, standing in for the two fixed-function texture units, and the program
// of the pass that brings blended pixels back to 5-6-5 (see batch.cpp).
//
// State: the vertex shader, the programs, their uSize locations and the one in
// use live in FixedGlState (vertexShader, programs, sizeLocations,
// currentProgram, requantizeProgram). Programs are made on first use and kept
// for the life of the context.
// What must stay true: currentProgram is the key of the program WebGL has in
// use, or -1 when another program (the picture pass) was put in use since.
#pragma once

#include <cstdint>

// How the fragment reaches the picture: written in 5-6-5 (blending off, or
// nothing of the picture blended in), as is or times its alpha (GL_SRC_ALPHA);
// or blended by the driver in 8 bits, as is or times its alpha.
enum : int32_t {
    WriteOpaque = 0,
    WriteOpaqueTimesAlpha = 1,
    WriteBlended = 2,
    WriteBlendedTimesAlpha = 3
};
constexpr int32_t WriteCount = 4;

// Compiles the vertex shader, the plainest texturing program and the picture
// pass's program on the current context and leaves the plainest in use; false
// when a shader does not build.
bool MakeFixedPrograms();

// Puts in use the program for the texture units' switches and a way of
// writing (one of the Write… values), made first if need be, and gives it the
// sizes in texels of the GL_CLAMP textures it reads.
void UseTexturingProgram(int32_t write);
