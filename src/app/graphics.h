#pragma once
// Which graphics preset a session draws with: the command line's (--graphics), else the player's
// saved choice (the Settings panel's), else the machine's own (the light one on a software
// rasteriser).
#include <string>

#include "render/quality.h"

namespace app {

render::Graphics ChooseGraphics(const std::string& commandLine, bool software);
render::Quality ChooseQuality(const std::string& commandLine, bool software);

}  // namespace app
