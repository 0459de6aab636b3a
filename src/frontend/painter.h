#pragma once
// The front-end draws its interface on the renderer's painter (OpenGL ES 3, in the window and
// headless alike); these names keep the interface code in the app's own terms.
#include "render/painter.h"

namespace app {

using render::HAlign;
using render::Painter;
using render::ParseAlignment;
using render::Point;
using render::ScreenRect;
using render::VAlign;

}  // namespace app
