#pragma once
// Where the pictures are drawn. Headless runs, tests and scripted sessions draw with a context of
// their own that needs no display at all (EGL's surfaceless platform, Mesa's software rasteriser
// where there is no GPU); the window makes its context through SDL. Both are OpenGL ES 3.
#include <string>

namespace render {

// Makes the process's headless context current, creating it the first time. False with `error`
// saying why when there is no EGL or no GLES 3 here; the answer is kept, so it is asked once.
bool UseHeadlessContext(std::string& error);
// Makes UseHeadlessContext answer as a machine without OpenGL ES would (tests of the fallback).
void PretendNoHeadlessContext(bool pretend);

// Counts of what the last frames sent to the GPU; the frame's owner resets them.
struct DrawStats {
    int drawCalls = 0;
    long long triangles = 0;
};
DrawStats& Stats();

}  // namespace render
