#pragma once
// Draws what the ads stand-in has on screen, over the game: banners where the ad network placed
// them, a full-screen ad with its close control once the player may close it, and the consent
// form. The ad network's screen is mapped onto the painter with FromAdPixels.
#include <string>
#include <string_view>
#include <vector>

#include "frontend/ad_overlay.h"
#include "frontend/painter.h"
#include "platform/ads_sdk/ad_network.h"

namespace app {

class AdsView {
  public:
    // Draws what the ads stand-in has on screen, over everything: banners, a full-screen ad with its
    // close control (once AdCloseControlVisible), a rewarded ad's remaining time, the consent form.
    void Draw(Painter& painter, const eng::ads::ScreenState& screen);

    // A banner's background.
    static constexpr eng::Color kBannerColor{0.96f, 0.96f, 0.93f, 1};
    // The whole-screen colour of each full-screen format.
    static eng::Color FullScreenColor(eng::ads::AdFormat format);
    // "Interstitial ad", "Rewarded ad" ...
    static std::string_view Title(eng::ads::AdFormat format);
    // "Reward in 3 s" while a rewarded ad plays, "Reward earned" once it paid; empty for the others.
    static std::string RewardCaption(const eng::ads::FullScreenOnScreen& ad);

  private:
    void DrawBanner(Painter& p, const eng::ads::BannerOnScreen& banner, const ScreenRect& r);
    void DrawFullScreen(Painter& p, const eng::ads::FullScreenOnScreen& ad,
                        const eng::ads::ScreenState& screen);
    void DrawConsent(Painter& p);
    // Words of `text` in lines no wider than `width`.
    static std::vector<std::string> Wrap(Painter& p, std::string_view text, float width, int px);
};

}  // namespace app
