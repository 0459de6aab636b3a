// The interface as the player sees it: panels cover their rectangle, buttons that cannot be pressed
// look it, and the fuel gauge shows how much is left. Drawn offscreen over the shipped game scene.
#include "frontend/ui_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/ui/text_metrics.h"
#include "support/game_fixture.h"

namespace {

using app::LaidOutWidget;
using app::ScreenRect;
using eng::Color;

constexpr Color kWorld{0.18f, 0.42f, 0.22f, 1};  // what the world view would have drawn

float Diff(const Color& a, const Color& b) {
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}
float Luma(const Color& c) {
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}
float Saturation(const Color& c) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}
bool FontInstalled() {
    for (const auto& path : eng::DejaVuSansPaths())
        if (std::filesystem::exists(path)) return true;
    return false;
}

class UiView : public testing_support::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        std::string error;
        painter_ = app::Painter::Offscreen(960, 540, error);
        ASSERT_TRUE(painter_) << error;
    }
    void DrawUi() {
        painter_->Clear(kWorld);
        view_.Draw(*painter_, engine());
        painter_->EndFrame();
    }
    std::vector<LaidOutWidget> Layout() {
        return app::UiLayout(painter_->width(), painter_->height()).Collect(engine());
    }
    ScreenRect RectOf(const eng::GameObject& go) {
        return ScreenRectOf(go, painter_->width(), painter_->height());
    }
    static bool Under(const eng::GameObject& go, const eng::GameObject& ancestor) {
        for (const eng::Transform* t = go.transform().parent(); t; t = t->parent())
            if (&t->gameObject() == &ancestor) return true;
        return false;
    }
    // The brightest and the darkest pixel of an area (read back at once: a read per pixel is slow).
    Color Brightest(const ScreenRect& r) { return Extreme(r, true); }
    // Where label glyphs are.
    Color Darkest(const ScreenRect& r) { return Extreme(r, false); }
    Color Extreme(const ScreenRect& r, bool brightest) {
        const int x0 = std::max(0, static_cast<int>(r.x)), y0 = std::max(0, static_cast<int>(r.y));
        const int x1 = std::min(painter_->width(), static_cast<int>(r.Right()));
        const int y1 = std::min(painter_->height(), static_cast<int>(r.Bottom()));
        Color best = brightest ? Color(0, 0, 0, 1) : Color::white();
        std::vector<uint8_t> rgba;
        if (x1 <= x0 || y1 <= y0 || !painter_->ReadRgba(x0, y0, x1 - x0, y1 - y0, rgba)) return best;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
            const Color c(rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, 1);
            if (brightest ? Luma(c) > Luma(best) : Luma(c) < Luma(best)) best = c;
        }
        return best;
    }

    std::unique_ptr<app::Painter> painter_;
    app::UiView view_;
};

TEST_F(UiView, TheCompletionPanelCoversItsRectangleAndItsButtonsStandOut) {
    EnterLevel(1);
    eng::GameObject& panel = Find("HUD/Complete_Panel");
    panel.SetActive(true);
    DrawUi();

    const ScreenRect pr = RectOf(panel);
    ASSERT_GT(pr.w, 100);
    // The bounds of what is on the panel; between them and the panel's edges only the panel shows.
    ScreenRect kids{pr.Right(), pr.Bottom(), 0, 0};
    float kidsRight = pr.x, kidsBottom = pr.y;
    for (const LaidOutWidget& w : Layout()) {
        if (!Under(*w.object, panel)) continue;
        kids.x = std::min(kids.x, w.rect.x);
        kids.y = std::min(kids.y, w.rect.y);
        kidsRight = std::max(kidsRight, w.rect.Right());
        kidsBottom = std::max(kidsBottom, w.rect.Bottom());
    }
    const float inset = std::max(6.0f, pr.w * 0.02f), band = 8;  // past the panel's border
    const ScreenRect margins[] = {
        {pr.x + inset, kids.y, kids.x - pr.x - 2 * inset, kidsBottom - kids.y},                  // left
        {kidsRight + inset, kids.y, pr.Right() - kidsRight - 2 * inset, kidsBottom - kids.y},    // right
        {kids.x, pr.y + inset, kidsRight - kids.x, kids.y - pr.y - 2 * inset},                   // top
        {kids.x, kidsBottom + inset, kidsRight - kids.x, pr.Bottom() - kidsBottom - 2 * inset},  // bottom
    };
    // Along the middle of each side, away from the HUD's own widgets.
    const ScreenRect outside[] = {
        {pr.x - band - 2, pr.y + pr.h * 0.2f, band, pr.h * 0.6f},
        {pr.Right() + 2, pr.y + pr.h * 0.2f, band, pr.h * 0.6f},
        {pr.x + pr.w * 0.2f, pr.y - band - 2, pr.w * 0.6f, band},
        {pr.x + pr.w * 0.2f, pr.Bottom() + 2, pr.w * 0.6f, band},
    };

    const Color panelColour = app::UiView::ImageColor(*panel.GetComponent<eng::Image>());
    ASSERT_GT(Diff(panelColour, kWorld), 0.3f);
    for (int side = 0; side < 4; ++side) {
        SCOPED_TRACE(side);
        ASSERT_GT(std::min(margins[side].w, margins[side].h), 4) << "no free margin to look at";
        EXPECT_LT(Diff(painter_->MeanColor(margins[side]), panelColour), 0.02f);
        // Right outside it the world still shows: the panel is drawn where the layout says, no larger.
        EXPECT_LT(Diff(painter_->MeanColor(outside[side]), kWorld), 0.02f);
    }

    const ScreenRect next = RectOf(Find("HUD/Complete_Panel/Next"));
    EXPECT_GT(Diff(painter_->MeanColor(next), panelColour), 0.08f) << "the Next button blends into the panel";
    if (FontInstalled()) {
        // The title is in the panel in its own dark colour.
        const auto& title = *Find("HUD/Complete_Panel/Title").GetComponent<eng::Text>();
        EXPECT_LT(Diff(Darkest(RectOf(title.gameObject())), title.color), 0.1f);
    }
}

TEST_F(UiView, AButtonThatCannotBePressedIsGreyedWithADimmerLabel) {
    EnterLevel(1);
    Find("HUD/Complete_Panel").SetActive(true);
    eng::GameObject& next = Find("HUD/Complete_Panel/Next");
    auto& button = *next.GetComponent<eng::Button>();
    const ScreenRect r = RectOf(next);
    const ScreenRect face{r.x + r.w * 0.06f, r.y + r.h * 0.3f, r.w * 0.1f, r.h * 0.3f};  // left of the label
    const ScreenRect label = RectOf(Find("HUD/Complete_Panel/Next/Label"));
    const ScreenRect glyphs{label.x + label.w * 0.25f, label.y + label.h * 0.25f, label.w * 0.5f,
                            label.h * 0.5f};

    struct Look {
        Color face, whole, ink;
    };
    auto drawn = [&](bool interactable) {
        button.interactable = interactable;
        DrawUi();
        return Look{painter_->MeanColor(face), painter_->MeanColor(r), Darkest(glyphs)};
    };
    const Look on = drawn(true);
    const Look off = drawn(false);

    EXPECT_GT(Diff(on.whole, off.whole), 0.05f);
    EXPECT_LT(Saturation(off.face), Saturation(on.face) * 0.5f) << "greyed means washed out";
    if (FontInstalled()) {
        const float onContrast = Luma(on.face) - Luma(on.ink);
        const float offContrast = Luma(off.face) - Luma(off.ink);
        EXPECT_GT(onContrast, 0.45f) << "the dark label must read well on the button";
        EXPECT_LT(offContrast, onContrast * 0.8f) << "the label of a locked button is dimmer";
        EXPECT_GT(offContrast, 0.1f) << "yet it still shows";
    }
}

TEST_F(UiView, TheFuelGaugeIsFilledFromTheLeftByItsFillAmount) {
    EnterLevel(1);
    auto& gauge = *Find("HUD/FuelGauge").GetComponent<eng::Image>();
    const ScreenRect r = RectOf(gauge.gameObject());
    ASSERT_GT(r.w, 60);
    const Color bright = app::UiView::ImageColor(gauge);
    for (const float fill : {0.0f, 0.25f, 0.6f, 0.999f, 1.0f}) {
        SCOPED_TRACE(fill);
        gauge.SetFillAmount(fill);
        DrawUi();
        for (const float at : {0.1f, 0.2f, 0.3f, 0.5f, 0.7f, 0.9f}) {
            SCOPED_TRACE(at);
            const Color c = painter_->MeanColor({r.x + r.w * at - 1, r.y + r.h * 0.5f - 1, 2, 2});
            if (at < fill) {
                EXPECT_LT(Diff(c, bright), 0.03f) << c.ToString();
            } else {
                EXPECT_LT(Luma(c), Luma(bright) * 0.5f) << c.ToString();
                EXPECT_GT(Diff(c, kWorld), 0.05f) << "the empty track is still drawn";
            }
        }
    }
}

// The HUD's dark grey labels stand straight over the world: over a night road they must still read,
// while labels on a button or panel stay as they are.
TEST_F(UiView, LabelsOverTheWorldReadOverANightRoad) {
    if (!FontInstalled()) GTEST_SKIP() << "no font to draw labels with";
    EnterLevel(3);
    const Color night{0.03f, 0.035f, 0.06f, 1};
    auto drawn = [&] {
        painter_->Clear(night);
        view_.Draw(*painter_, engine());
        painter_->EndFrame();
    };
    drawn();
    for (const char* path : {"HUD/LivesLabel", "Rovo_convas/SpeedLabel"}) {
        SCOPED_TRACE(path);
        const eng::GameObject& label = Find(path);
        ASSERT_LT(Luma(label.GetComponent<eng::Text>()->color), 0.4f) << "a dark label";
        const ScreenRect r = RectOf(label);
        EXPECT_GT(Luma(Brightest(r)), 0.6f) << "a light edge around the dark glyphs";
        EXPECT_LT(Luma(Darkest(r)), 0.35f) << "the glyphs themselves";
    }
    // A label on a button gets no edge: around its glyphs only the button's face shows.
    const ScreenRect gear = RectOf(Find("Rovo_convas/Gear_R/Label"));
    const Color face = app::UiView::ImageColor(*Find("Rovo_convas/Gear_R").GetComponent<eng::Image>());
    EXPECT_LE(Luma(Brightest(gear)), Luma(face) + 0.12f) << Brightest(gear).ToString();
}

}  // namespace
