// The GL painter the interface is drawn with: shapes land on the pixels they cover, text shows
// inside its box in its colour, a full glyph atlas starts again without losing text, and the
// picture reads back the right way up.
#include "render/painter.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

using eng::Color;
using render::Painter;
using render::ScreenRect;

constexpr float kTolerance = 2.5f / 255.0f;

class PainterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        painter_ = Painter::Offscreen(320, 200, error);
        ASSERT_NE(painter_, nullptr) << error;
    }
    static void ExpectNear(const Color& a, const Color& b) {
        EXPECT_NEAR(a.r, b.r, kTolerance) << a.ToString() << " vs " << b.ToString();
        EXPECT_NEAR(a.g, b.g, kTolerance) << a.ToString() << " vs " << b.ToString();
        EXPECT_NEAR(a.b, b.b, kTolerance) << a.ToString() << " vs " << b.ToString();
    }
    // Pixels of `r` that differ from the background.
    int Inked(const ScreenRect& r, const Color& background) {
        std::vector<uint8_t> px;
        const int w = static_cast<int>(r.w), h = static_cast<int>(r.h);
        if (!painter_->ReadRgba(static_cast<int>(r.x), static_cast<int>(r.y), w, h, px)) return -1;
        int n = 0;
        for (size_t i = 0; i < px.size(); i += 4) {
            const float d = std::abs(px[i] / 255.0f - background.r) +
                            std::abs(px[i + 1] / 255.0f - background.g) +
                            std::abs(px[i + 2] / 255.0f - background.b);
            if (d > 0.2f) ++n;
        }
        return n;
    }
    std::unique_ptr<Painter> painter_;
};

TEST_F(PainterTest, ShapesCoverTheirPixelsAndBlend) {
    painter_->Clear(Color(0, 0, 0, 1));
    painter_->FillRect({10, 20, 30, 40}, Color(1, 0, 0, 1));
    painter_->FillCircle({200, 100}, 30, Color(0, 0, 1, 1));
    painter_->FillRect({100, 150, 50, 20}, Color(1, 1, 1, 0.5f));
    ExpectNear(painter_->ReadPixel(11, 21), Color(1, 0, 0, 1));
    ExpectNear(painter_->ReadPixel(38, 58), Color(1, 0, 0, 1));
    ExpectNear(painter_->ReadPixel(41, 21), Color(0, 0, 0, 1));  // just right of it
    ExpectNear(painter_->ReadPixel(11, 61), Color(0, 0, 0, 1));  // just under it: y goes down
    ExpectNear(painter_->ReadPixel(200, 100), Color(0, 0, 1, 1));
    ExpectNear(painter_->ReadPixel(200, 135), Color(0, 0, 0, 1));
    ExpectNear(painter_->ReadPixel(120, 160), Color(0.5f, 0.5f, 0.5f, 1));
    ExpectNear(painter_->MeanColor({10, 20, 60, 40}), Color(0.5f, 0, 0, 1));
}

TEST_F(PainterTest, TextInksItsBoxInItsColour) {
    const Color bg(1, 1, 1, 1);
    painter_->Clear(bg);
    const ScreenRect box{20, 20, 280, 60};
    painter_->DrawText("Truck 42", box, 40, Color(0, 0, 0, 1), render::HAlign::Center,
                       render::VAlign::Middle);
    const int inside = Inked(box, bg);
    EXPECT_GT(inside, 150);
    EXPECT_EQ(Inked({0, 100, 320, 100}, bg), 0) << "nothing outside the box";
    // Centred: as much ink left of the middle as right of it, give or take a letter.
    const int left = Inked({20, 20, 140, 60}, bg), right = Inked({160, 20, 140, 60}, bg);
    EXPECT_NEAR(left, right, inside * 0.3f);
    const float w = painter_->TextWidth("Truck 42", 40);
    EXPECT_GT(w, 100);
    EXPECT_LT(w, 280);
}

TEST_F(PainterTest, AFullGlyphAtlasStartsAgainAndTextStillShows) {
    const Color bg(1, 1, 1, 1);
    painter_->Clear(bg);
    // Enough distinct glyph sizes to fill the atlas several times over in one frame.
    for (int px = 40; px < 160; px += 3)
        painter_->DrawText("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", {0, 0, 320, 200}, px,
                           Color(0.2f, 0.2f, 0.2f, 1));
    painter_->Clear(bg);
    painter_->DrawText("Level 7", {10, 120, 300, 60}, 44, Color(0, 0, 0, 1));
    EXPECT_GT(Inked({10, 120, 300, 60}, bg), 150);
}

// Japanese text and emoji come from the fallback fonts: each character draws its own shape, not
// the main font's missing-character box (which every missing character shares).
TEST_F(PainterTest, JapaneseAndEmojiDrawTheirOwnGlyphs) {
    for (const auto& f : render::FallbackFontFiles())
        if (!std::filesystem::exists(f)) GTEST_SKIP() << f << " is not installed here";
    const Color bg(1, 1, 1, 1);
    // The ink of one character drawn alone at the top left, pixel by pixel.
    auto ink = [&](const std::string& text) {
        painter_->Clear(bg);
        painter_->DrawText(text, {0, 0, 100, 100}, 64, Color(0, 0, 0, 1));
        std::vector<uint8_t> px;
        EXPECT_TRUE(painter_->ReadRgba(0, 0, 100, 100, px));
        std::vector<bool> on;
        for (size_t i = 0; i < px.size(); i += 4)
            on.push_back(px[i] < 128);
        return on;
    };
    auto count = [](const std::vector<bool>& v) { return std::count(v.begin(), v.end(), true); };
    auto differ = [](const std::vector<bool>& a, const std::vector<bool>& b) {
        long n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            n += a[i] != b[i];
        return n;
    };
    const auto box = ink("\U0010FFFD");  // a private character no font has: the missing box
    const auto ni = ink("\u65E5"), hon = ink("\u672C"), truck = ink("\U0001F69A");
    for (const auto* glyph : {&ni, &hon, &truck}) {
        EXPECT_GT(count(*glyph), 150);
        EXPECT_GT(differ(*glyph, box), 150) << "drawn as the missing-character box";
    }
    EXPECT_GT(differ(ni, hon), 150) << "two characters drew the same shape";
    EXPECT_GT(differ(truck, ni), 150);
    // Measured as drawn: an ideograph is about a square wide, an emoji about as wide as it is tall.
    EXPECT_NEAR(painter_->TextWidth("\u65E5\u672C", 64), 128, 8);
    EXPECT_GT(painter_->TextWidth("\U0001F69A", 64), 40);
    EXPECT_LT(painter_->TextWidth("\U0001F69A", 64), 100);
}

TEST_F(PainterTest, SavedPictureIsTheRightWayUp) {
    testing_support::TempDir dir;
    painter_->Clear(Color(0, 0, 0, 1));
    painter_->FillRect({0, 0, 320, 20}, Color(0, 1, 0, 1));  // a green band along the top
    std::string error;
    const auto file = dir.path() / "sub" / "shot.png";
    ASSERT_TRUE(painter_->SavePng(file, error)) << error;
    SDL_Surface* s = IMG_Load(file.c_str());
    ASSERT_NE(s, nullptr);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, 320);
    EXPECT_EQ(rgba->h, 200);
    const auto* px = static_cast<const uint8_t*>(rgba->pixels);
    EXPECT_GT(px[5 * rgba->pitch + 10 * 4 + 1], 250);  // row 5: green
    EXPECT_LT(px[150 * rgba->pitch + 10 * 4 + 1], 5);  // row 150: black
    SDL_FreeSurface(rgba);
}

}  // namespace
