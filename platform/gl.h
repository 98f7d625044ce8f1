// The OpenGL and GLU headers, as the program's sources include them (the
// fixedgl layer and the tests aside).
//
// Windows' <GL/gl.h> needs <windows.h> first and stops at OpenGL 1.1;
// <GL/glext.h> declares every later name and constant, which the program
// fetches from the driver when it needs them (Linux's gl.h includes it
// already). <windows.h> comes lean and without the min and max macros, and
// its near and far macros (empty words left from 16-bit pointers) are undone
// here, so that sources may use those names. No state.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef near
#undef far
#endif

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
