/*
 * Paints the ad network's current screen state over the window: banners first, then a full-screen
 * ad, then the consent form, so each later layer covers the earlier ones. Nothing is remembered
 * between frames here; captions, the close control and layout are worked out anew from the state
 * passed in. Rectangles reported by the network are scaled to the window, whereas the full-screen
 * and consent layouts are fractions of the window's own size. Small helpers pick text sizes that
 * fit and break long text into lines.
 */
#include "frontend/ads_view.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

using eng::ads::AdFormat;

constexpr eng::Color kInk{0.13f, 0.13f, 0.13f, 1};
constexpr eng::Color kWhite{0.98f, 0.98f, 0.98f, 1};
constexpr eng::Color kBadge{0.98f, 0.74f, 0.16f, 1};

// Moves each channel the given share of its way to 1 and leaves alpha alone: 0.2 with a share of
// 0.75 becomes 0.8.
eng::Color Tint(const eng::Color& c, float towardsWhite) {
    return {c.r + (1 - c.r) * towardsWhite, c.g + (1 - c.g) * towardsWhite, c.b + (1 - c.b) * towardsWhite,
            c.a};
}

// Rounds to whole pixels but never below 6, the same floor at which Fit stops shrinking.
int Px(float v) {
    return std::max(6, static_cast<int>(std::lround(v)));
}

// The largest size up to `px` at which `text` fits in `width`.
int Fit(Painter& p, std::string_view text, float width, int px) {
    // Shrinks one pixel at a time. At 6 the search ends even if the text is still too wide, so
    // very long text can overrun its room.
    while (px > 6 && p.TextWidth(text, px) > width)
        --px;
    return px;
}

void Badge(Painter& p, float x, float y, float h) {
    const ScreenRect r{x, y, h * 1.5f, h};
    p.FillRect(r, kBadge);
    p.DrawText("Ad", r, Px(h * 0.72f), kInk, HAlign::Center, VAlign::Middle);
}

// A simple picture in the middle of each format, so the formats tell apart at a glance.
void Emblem(Painter& p, AdFormat format, Point c, float s, const eng::Color& base) {
    const eng::Color ink = Tint(base, 0.75f);
    switch (format) {
        case AdFormat::Rewarded:
            p.FillCircle(c, s, kBadge);
            p.FillCircle(c, s * 0.72f, Tint(kBadge, 0.35f));
            break;
        case AdFormat::RewardedInterstitial:
            p.FillRect({c.x - s, c.y - s * 0.55f, s * 2, s * 1.4f}, kBadge);
            p.FillRect({c.x - s * 0.14f, c.y - s * 0.55f, s * 0.28f, s * 1.4f}, base);
            p.FillRect({c.x - s * 1.1f, c.y - s * 0.85f, s * 2.2f, s * 0.38f}, Tint(kBadge, 0.3f));
            break;
        case AdFormat::AppOpen:
            p.FillCircle(c, s, ink);
            // The second, offset circle covers part of the first and leaves a crescent.
            p.FillCircle({c.x + s * 0.35f, c.y - s * 0.2f}, s * 0.8f, Tint(base, 0.25f));
            break;
        default:
            // Interstitials land here, as would a banner: a triangle pointing right.
            p.FillPolygon({{c.x - s * 0.6f, c.y - s}, {c.x + s, c.y}, {c.x - s * 0.6f, c.y + s}}, ink);
            break;
    }
}

}  // namespace

eng::Color AdsView::FullScreenColor(AdFormat format) {
    switch (format) {
        case AdFormat::Interstitial:
            return {0.12f, 0.22f, 0.42f, 1};
        case AdFormat::Rewarded:
            return {0.36f, 0.15f, 0.46f, 1};
        case AdFormat::RewardedInterstitial:
            return {0.06f, 0.36f, 0.34f, 1};
        case AdFormat::AppOpen:
            return {0.46f, 0.24f, 0.1f, 1};
        case AdFormat::Banner:
            break;
    }
    return {0.2f, 0.2f, 0.22f, 1};
}

std::string_view AdsView::Title(AdFormat format) {
    switch (format) {
        case AdFormat::Interstitial:
            return "Interstitial ad";
        case AdFormat::Rewarded:
            return "Rewarded ad";
        case AdFormat::RewardedInterstitial:
            return "Rewarded interstitial ad";
        case AdFormat::AppOpen:
            return "App open ad";
        case AdFormat::Banner:
            break;
    }
    return "Ad";
}

std::string AdsView::RewardCaption(const eng::ads::FullScreenOnScreen& ad) {
    if (!ad.rewarded) return {};
    // A reward already given wins over the countdown, even if watch time is left.
    if (ad.rewardGiven) return "Reward earned";
    // Whole seconds still to watch, counting a started second as a whole one.
    const double left = std::max(0.0, std::ceil(ad.watchSeconds - ad.secondsShown - 1e-9));
    // With 5 s to watch and 1.2 s shown, 3.8 rounds up to 4. The tiny subtraction keeps rounding
    // noise just above a whole number from adding a second, and the lower bound holds 0 once the
    // time is over.
    return "Reward in " + std::to_string(static_cast<int>(left)) + " s";
}

void AdsView::Draw(Painter& painter, const eng::ads::ScreenState& screen) {
    const int w = painter.width(), h = painter.height();
    for (const auto& banner : screen.banners)
        DrawBanner(painter, banner, FromAdPixels(banner.area, screen, w, h));
    if (screen.fullScreen) DrawFullScreen(painter, *screen.fullScreen, screen);
    if (screen.consentFormShowing) DrawConsent(painter);
}

void AdsView::DrawBanner(Painter& p, const eng::ads::BannerOnScreen& banner, const ScreenRect& r) {
    // An area without width or height has nothing to draw.
    if (r.w <= 0 || r.h <= 0) return;
    p.FillRect(r, kBannerColor);
    p.OutlineRect(r, {0.72f, 0.72f, 0.7f, 1}, 1);
    // Tall formats (medium rectangles) keep a badge and label sized like a banner's.
    const float side = std::min(r.h, r.w * 0.2f);
    // A 320 by 50 banner has a side of 50, giving a pad of 3 and a badge 18 high; a 300 by 250 one
    // has a side of 60.
    const float pad = std::max(2.0f, side * 0.06f);
    const float badge = std::max(8.0f, side * 0.36f);
    Badge(p, r.x + pad, r.y + pad, badge);
    const std::string label = eng::ads::IsTestUnitId(banner.unitId) ? "Test banner" : banner.unitId;
    // The label is centred on the whole banner, so the badge's width and its pads are kept free on
    // both sides: 320 wide with a badge of 18 and a pad of 3 leaves 254.
    const float room = r.w - 2 * (badge * 1.5f + 2 * pad);
    p.DrawText(label, r, Fit(p, label, room, Px(side * 0.32f)), kInk, HAlign::Center, VAlign::Middle);
    // Empty text means the banner does not fold. "top" puts an upward arrow in the lower right
    // corner; any other text puts a downward one in the upper right.
    if (!banner.collapsible.empty()) {
        // The collapse arrow points the way the banner folds away.
        const float s = badge * 0.5f;
        const float cx = r.Right() - pad - s;
        if (banner.collapsible == "top") {
            const float cy = r.Bottom() - pad - s;
            p.FillPolygon({{cx - s, cy + s * 0.5f}, {cx + s, cy + s * 0.5f}, {cx, cy - s * 0.5f}}, kInk);
        } else {
            const float cy = r.y + pad + s;
            p.FillPolygon({{cx - s, cy - s * 0.5f}, {cx + s, cy - s * 0.5f}, {cx, cy + s * 0.5f}}, kInk);
        }
    }
}

void AdsView::DrawFullScreen(Painter& p, const eng::ads::FullScreenOnScreen& ad,
                             const eng::ads::ScreenState& screen) {
    const float w = static_cast<float>(p.width()), h = static_cast<float>(p.height());
    const eng::Color base = FullScreenColor(ad.format);
    // The whole window, whatever area the network reports: nothing of the game shows through.
    p.FillRect({0, 0, w, h}, base);
    Badge(p, h * 0.03f, h * 0.03f, h * 0.05f);

    const std::string_view title = Title(ad.format);
    p.DrawText(title, {0, h * 0.08f, w, h * 0.12f}, Fit(p, title, w * 0.7f, Px(h * 0.075f)), kWhite,
               HAlign::Center, VAlign::Middle);

    // The panel ends at 70% of the height, which leaves the caption, starting at 76%, clear below
    // it.
    const ScreenRect creative{w * 0.2f, h * 0.26f, w * 0.6f, h * 0.44f};
    p.FillRect(creative, Tint(base, 0.18f));
    p.OutlineRect(creative, Tint(base, 0.45f), std::max(1.0f, h * 0.004f));
    // The emblem reaches from 20% to 64% of the panel's height, above the unit label that begins
    // at 75%.
    Emblem(p, ad.format, {creative.x + creative.w * 0.5f, creative.y + creative.h * 0.42f},
           creative.h * 0.22f, base);
    const std::string unit = eng::ads::IsTestUnitId(ad.unitId) ? "Test ad" : ad.unitId;
    p.DrawText(unit, {creative.x, creative.y + creative.h * 0.75f, creative.w, creative.h * 0.2f},
               Fit(p, unit, creative.w * 0.9f, Px(h * 0.035f)), Tint(base, 0.8f), HAlign::Center,
               VAlign::Middle);

    // Ads without a reward return an empty caption and get no pill.
    if (const std::string caption = RewardCaption(ad); !caption.empty()) {
        const int px = Px(h * 0.05f);
        // The pill grows with its text, leaving 3% of the window height on either side.
        const float tw = p.TextWidth(caption, px) + h * 0.06f;
        const ScreenRect pill{(w - tw) * 0.5f, h * 0.76f, tw, p.LineHeight(px) * 1.3f};
        p.FillRect(pill, ad.rewardGiven ? kBadge : kWhite);
        p.DrawText(caption, pill, px, kInk, HAlign::Center, VAlign::Middle);
    }

    // The button's rectangle is in ad-screen pixels, so it is scaled like the banners: on an ad
    // screen 640 wide in a window 1280 wide, its x and width double.
    if (AdCloseControlVisible(ad)) {
        const ScreenRect r = FromAdPixels(ad.closeButton, screen, p.width(), p.height());
        // Light on every format's dark background, so the player finds it at once.
        p.FillRect(r, kWhite);
        p.OutlineRect(r, kInk, std::max(1.0f, r.w * 0.04f));
        const float in = r.w * 0.28f, t = std::max(2.0f, r.w * 0.1f);
        p.Line({r.x + in, r.y + in}, {r.Right() - in, r.Bottom() - in}, kInk, t);
        p.Line({r.Right() - in, r.y + in}, {r.x + in, r.Bottom() - in}, kInk, t);
    }
}

void AdsView::DrawConsent(Painter& p) {
    const float w = static_cast<float>(p.width()), h = static_cast<float>(p.height());
    // This layer is see-through, so whatever was drawn before stays dimly visible around the box.
    p.FillRect({0, 0, w, h}, {0, 0, 0, 0.55f});
    const ScreenRect box{w * 0.22f, h * 0.3f, w * 0.56f, h * 0.4f};
    p.FillRect(box, kWhite);
    p.OutlineRect(box, {0.55f, 0.58f, 0.62f, 1}, std::max(1.0f, h * 0.004f));
    const int titlePx = Px(h * 0.06f);
    p.DrawText("Consent", {box.x, box.y + box.h * 0.06f, box.w, p.LineHeight(titlePx)}, titlePx, kInk,
               HAlign::Center, VAlign::Top);
    const int px = Px(h * 0.034f);
    float y = box.y + box.h * 0.36f;
    for (const std::string& line :
         Wrap(p,
              "This game and its ad partners ask to use your data to show ads that suit you. "
              "Your choice is kept and can be changed later.",
              box.w * 0.86f, px)) {
        p.DrawText(line, {box.x, y, box.w, p.LineHeight(px)}, px, {0.25f, 0.25f, 0.27f, 1}, HAlign::Center);
        y += p.LineHeight(px);
    }
}

// Fills lines greedily, word by word, measuring each candidate line at the given text size.
std::vector<std::string> AdsView::Wrap(Painter& p, std::string_view text, float width, int px) {
    std::vector<std::string> lines;
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        // After the last word find reports no position, and the minimum turns that into the end of
        // the text.
        const size_t end = std::min(text.find(' ', i), text.size());
        const std::string word(text.substr(i, end - i));
        const std::string tried = line.empty() ? word : line + " " + word;
        // A line is closed only when it already holds something, so a single word wider than the
        // room gets a line of its own, uncut, and no empty line is pushed.
        if (!line.empty() && p.TextWidth(tried, px) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = tried;
        }
        // Steps past the space; after the last word this lies beyond the end and stops the loop.
        i = end + 1;
    }
    // The loop stores a line only when the next word overflows it, so the last one is added here.
    // Empty text yields no lines.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace app
