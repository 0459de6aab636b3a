// What the ads stand-in puts over the game: banners exactly where the network placed them,
// full-screen ads that hide the game with a close control only after the delay, and the consent
// form. Drawn offscreen at half the ad screen's size.
#include "frontend/ads_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/ads_sdk/ad_network.h"
#include "platform/ads_sdk/mobile_ads.h"
#include "platform/engine/engine.h"
#include "support/temp_dir.h"

namespace {

using app::ScreenRect;
using eng::Color;
using eng::ads::AdFormat;

constexpr Color kGame{0.9f, 0.1f, 0.8f, 1};  // a colour no ad uses

// Largest difference in one channel, so a shift in a single colour is not averaged away; alpha is
// ignored. White against kGame gives 0.9, from green.
float Diff(const Color& a, const Color& b) {
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

// The tests share one ad network through AdNetwork::Get(), so the fixture resets it before and
// after each test to keep one test's ads from reaching the next.
class AdsView : public ::testing::Test {
  protected:
    AdsView() {
        Net().Reset();
        Net().Configure(dir_.path());
        eng::ads::MobileAds::SetRaiseAdEventsOnMainThread(true);
    }
    // This body runs before the members are destroyed, so the network is reset while dir_ still
    // exists.
    ~AdsView() override { Net().Reset(); }
    // The painter is made here and not in the constructor because ASSERT macros return from the
    // enclosing function, which a constructor does not allow.
    void SetUp() override {
        std::string error;
        painter_ = app::Painter::Offscreen(1200, 540, error);
        ASSERT_TRUE(painter_) << error;
    }

    static eng::ads::AdNetwork& Net() { return eng::ads::AdNetwork::Get(); }
    // Moves time in 1/60 s frames, stepping the engine after each tick so that it sees the new
    // time. The 1e-9 slack keeps rounding in the sum from adding an extra frame: 0.1 s is 6
    // frames, not 7.
    void Advance(double seconds) {
        const double end = clock_.Now() + seconds - 1e-9;
        while (clock_.Now() < end) {
            clock_.Advance(1.0 / 60);
            engine_.Step();
        }
    }
    // Fills the picture with kGame first, so a pixel that reads another colour afterwards was
    // painted by the ads.
    void DrawAds(const eng::ads::ScreenState& screen) {
        painter_->Clear(kGame);
        view_.Draw(*painter_, screen);
        painter_->EndFrame();
    }
    Color At(float x, float y) { return painter_->ReadPixel(static_cast<int>(x), static_cast<int>(y)); }
    // Ad rectangles are in screen pixels, while probes need painter pixels. On the 2400 x 1080
    // screen the close button {2260, 20, 120, 120} lands at {1130, 10, 60, 60}.
    ScreenRect OnPainter(const eng::ads::PixelRect& r, const eng::ads::ScreenState& s) {
        return app::FromAdPixels(r, s, painter_->width(), painter_->height());
    }
    // A full-screen ad as the network reports it for a 2400 x 1080 screen.
    static eng::ads::ScreenState FullScreen(AdFormat format, double shown, bool given = false) {
        eng::ads::ScreenState s;
        s.widthPx = 2400;
        s.heightPx = 1080;
        eng::ads::FullScreenOnScreen f;
        f.format = format;
        f.unitId = std::string(eng::ads::TestUnitId(format));
        f.area = {0, 0, 2400, 1080};
        f.closeButton = {2260, 20, 120, 120};
        f.secondsShown = shown;
        f.watchSeconds = 5;
        f.rewarded = format == AdFormat::Rewarded || format == AdFormat::RewardedInterstitial;
        f.rewardGiven = given;
        s.fullScreen = f;
        return s;
    }

    testing_support::TempDir dir_;
    eng::ManualClock clock_;
    eng::Engine engine_{clock_};
    std::unique_ptr<app::Painter> painter_;
    app::AdsView view_;
};

TEST_F(AdsView, ABottomBannerFillsExactlyItsArea) {
    eng::ads::BannerView banner(eng::ads::kTestBannerUnitId, eng::ads::AdSize::Banner(),
                                eng::ads::AdPosition::Bottom);
    banner.LoadAd(eng::ads::AdRequest{});
    Advance(1);
    const auto screen = Net().Screen();
    ASSERT_EQ(screen.banners.size(), 1u);
    const ScreenRect r = OnPainter(screen.banners[0].area, screen);
    DrawAds(screen);

    // Inside, at its lower corners, the banner's own colour ...
    EXPECT_LT(Diff(At(r.x + 4, r.Bottom() - 4), app::AdsView::kBannerColor), 0.02f);
    EXPECT_LT(Diff(At(r.Right() - 5, r.Bottom() - 4), app::AdsView::kBannerColor), 0.02f);
    EXPECT_LT(Diff(At(r.x + r.w * 0.5f, r.Bottom() - 3), app::AdsView::kBannerColor), 0.02f);
    // This probe and the next test the top edge in the right half, since the badge takes up the
    // top left corner.
    EXPECT_LT(Diff(At(r.x + r.w * 0.75f, r.y + 2), app::AdsView::kBannerColor), 0.02f);
    EXPECT_LT(Diff(At(r.Right() - 3, r.y + 2), app::AdsView::kBannerColor), 0.02f);
    // ... and right outside its edges the game.
    EXPECT_LT(Diff(At(r.x - 2, r.y + r.h * 0.5f), kGame), 0.02f);
    EXPECT_LT(Diff(At(r.Right() + 1, r.y + r.h * 0.5f), kGame), 0.02f);
    EXPECT_LT(Diff(At(r.x + r.w * 0.5f, r.y - 2), kGame), 0.02f);
    // The "Ad" badge sits in its top left corner.
    EXPECT_GT(
        Diff(painter_->MeanColor({r.x + 3, r.y + 3, r.h * 0.3f, r.h * 0.3f}), app::AdsView::kBannerColor),
        0.15f);

    banner.Destroy();
    DrawAds(Net().Screen());
    EXPECT_LT(Diff(At(r.x + 4, r.Bottom() - 4), kGame), 0.02f) << "a destroyed banner leaves nothing behind";
}

TEST_F(AdsView, FullScreenAdsHideTheGameAndShowTheCloseControlOnlyAfterTheDelay) {
    const AdFormat formats[] = {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial,
                                AdFormat::AppOpen};
    const double justBefore = app::kAdCloseDelaySeconds - 0.05;
    std::vector<Color> means;
    for (const AdFormat format : formats) {
        SCOPED_TRACE(std::string(eng::ads::FormatName(format)));
        const auto before = FullScreen(format, justBefore);
        const ScreenRect close = OnPainter(before.fullScreen->closeButton, before);
        const Color background = app::AdsView::FullScreenColor(format);
        DrawAds(before);
        // Samples the centres of a 16 x 9 grid, 75 x 60 pixels a cell, starting at (37.5, 30).
        // ASSERT stops at the first leak instead of reporting up to 144.
        for (int gy = 0; gy < 9; ++gy)
            for (int gx = 0; gx < 16; ++gx) {
                const float x = (static_cast<float>(gx) + 0.5f) * static_cast<float>(painter_->width()) / 16;
                const float y = (static_cast<float>(gy) + 0.5f) * static_cast<float>(painter_->height()) / 9;
                ASSERT_GT(Diff(At(x, y), kGame), 0.2f) << "the game shows through at " << x << ", " << y;
            }
        EXPECT_LT(Diff(painter_->MeanColor(close), background), 0.02f) << "no close control yet";
        means.push_back(painter_->MeanColor({0, 0, 1200, 540}));
        // Where a rewarded ad counts down to its reward.
        const Color captionArea = painter_->MeanColor({560, 540 * 0.77f, 80, 20});
        // One comparison covers both ways: a rewarded format must have something drawn in this
        // strip, and the others must leave it close to plain background.
        EXPECT_EQ(Diff(captionArea, background) > 0.1f, before.fullScreen->rewarded)
            << captionArea.ToString();

        // The shown time equals the delay exactly, so the limit itself must already count as
        // reached; 0.05 s less, above, must not.
        DrawAds(FullScreen(format, app::kAdCloseDelaySeconds));
        EXPECT_GT(Diff(painter_->MeanColor(close), background), 0.3f) << "the close control is there";
    }
    for (size_t i = 0; i < means.size(); ++i)
        for (size_t j = i + 1; j < means.size(); ++j)
            EXPECT_GT(Diff(means[i], means[j]), 0.05f) << "formats " << i << " and " << j << " look alike";
}

TEST_F(AdsView, ARealInterstitialGetsItsCloseControlAfterTheDelayAndLeavesWhenClosed) {
    Net().settings().headlessViewer = false;  // the player closes it
    std::unique_ptr<eng::ads::InterstitialAd> ad;
    // The callback captures ad by reference and moves the loaded ad into it, so ad must outlive
    // the load; the ASSERT after Advance proves it arrived.
    eng::ads::InterstitialAd::Load(
        eng::ads::kTestInterstitialUnitId, eng::ads::AdRequest{},
        [&](std::unique_ptr<eng::ads::InterstitialAd> loaded, auto) { ad = std::move(loaded); });
    Advance(1);
    ASSERT_TRUE(ad);
    ad->Show();
    Advance(1);
    // This is a copy of the network's state, so it has to be fetched again after time passes to
    // show the ad's new age.
    auto screen = Net().Screen();
    ASSERT_TRUE(screen.fullScreen);
    const ScreenRect close = OnPainter(screen.fullScreen->closeButton, screen);
    const Color background = app::AdsView::FullScreenColor(AdFormat::Interstitial);
    DrawAds(screen);
    // The ad has been up for about a second, so this holds as long as the close delay is longer
    // than that.
    EXPECT_LT(Diff(painter_->MeanColor(close), background), 0.02f);

    Advance(app::kAdCloseDelaySeconds);
    screen = Net().Screen();
    ASSERT_TRUE(screen.fullScreen);
    DrawAds(screen);
    EXPECT_GT(Diff(painter_->MeanColor(close), background), 0.3f);

    ASSERT_TRUE(Net().PressClose());
    Advance(0.1);
    DrawAds(Net().Screen());
    EXPECT_LT(Diff(painter_->MeanColor({0, 0, 1200, 540}), kGame), 0.01f);
}

TEST_F(AdsView, TheRewardCaptionCountsDownInWholeSeconds) {
    struct Row {
        AdFormat format;
        double shown;
        bool given;
        const char* caption;
    };
    // The time left is rounded up: 5 - 2.2 = 2.8 gives 3, and 0.01 still gives 1. Past the end it
    // stops at 0, and "Reward earned" depends on the given flag, not on the time: 7 s without it
    // still reads 0 s.
    const Row rows[] = {
        {AdFormat::Rewarded, 0, false, "Reward in 5 s"},
        {AdFormat::Rewarded, 2.2, false, "Reward in 3 s"},
        {AdFormat::RewardedInterstitial, 4.99, false, "Reward in 1 s"},
        {AdFormat::Rewarded, 7, false, "Reward in 0 s"},
        {AdFormat::Rewarded, 5, true, "Reward earned"},
        {AdFormat::Interstitial, 2, false, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(app::AdsView::RewardCaption(*FullScreen(row.format, row.shown, row.given).fullScreen),
                  row.caption)
            << row.shown;
}

TEST_F(AdsView, TheConsentFormIsACentredDialogOverADimmedScreen) {
    eng::ads::ScreenState s;
    s.widthPx = 2400;
    s.heightPx = 1080;
    s.consentFormShowing = true;
    DrawAds(s);
    const Color centre = painter_->MeanColor({560, 340, 80, 10});
    const Color corner = At(20, 20);
    // The three channels sum to at most 3, so above 2.7 means nearly white.
    EXPECT_GT(centre.r + centre.g + centre.b, 2.7f) << centre.ToString();
    EXPECT_GT(Diff(corner, kGame), 0.2f) << "the game behind is dimmed";
    // Red must drop, so the change checked above is a darkening and not just another tint.
    EXPECT_LT(corner.r, kGame.r);
    s.consentFormShowing = false;
    DrawAds(s);
    EXPECT_LT(Diff(painter_->MeanColor({0, 0, 1200, 540}), kGame), 0.01f);
}

}  // namespace
