#pragma once
// How the ads stand-in's screen maps onto the window, and when a full-screen ad's close control
// is there for the player. Shared by the drawing and the click routing so both agree.
#include <algorithm>

#include "frontend/painter.h"
#include "platform/ads_sdk/ad_network.h"

namespace app {

// A full-screen ad shows its close control only after this many seconds on screen.
inline constexpr double kAdCloseDelaySeconds = 3.0;

inline bool AdCloseControlVisible(const eng::ads::FullScreenOnScreen& ad) {
    return ad.secondsShown >= kAdCloseDelaySeconds;
}

// The ads screen is stretched over the whole window (the window tells the ad network its size,
// so normally this is one to one).
inline ScreenRect FromAdPixels(const eng::ads::PixelRect& r, const eng::ads::ScreenState& screen, int width,
                               int height) {
    const float sx = static_cast<float>(width) / static_cast<float>(std::max(1, screen.widthPx));
    const float sy = static_cast<float>(height) / static_cast<float>(std::max(1, screen.heightPx));
    return {static_cast<float>(r.x) * sx, static_cast<float>(r.y) * sy, static_cast<float>(r.width) * sx,
            static_cast<float>(r.height) * sy};
}

}  // namespace app
