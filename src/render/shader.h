#pragma once
// Compiling and linking GLSL ES programs.
#include <string>

namespace render {

// The linked program, or 0 with `error` holding the compiler's log.
unsigned LinkProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

}  // namespace render
