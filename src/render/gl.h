#pragma once
// The one place the OpenGL ES 3 headers come in.
#define GL_GLES_PROTOTYPES 1
#include <GLES3/gl3.h>
