// The graphics presets and what keeps a frame within its budget: the software rasteriser is told
// by its name, the presets trade resolution, multisampling and shadow, the dynamic resolution moves
// only within its preset's range, and the baked surface noise tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/quality.h"
#include "render/world_renderer.h"

namespace {

using render::Graphics;

TEST(Quality, TheSoftwareRasteriserIsKnownByItsName) {
    struct Case {
        const char* renderer;
        bool software;
    };
    for (const Case& c :
         {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Case{"softpipe", true},
          Case{"Software Rasterizer (swrast)", true}, Case{"Mesa Intel(R) UHD Graphics 620", false},
          Case{"AMD Radeon RX 6600 (radeonsi, navi23)", false}, Case{"", false}}) {
        EXPECT_EQ(render::IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
    }
}

TEST(Quality, PresetsAreNamedPlainly) {
    for (Graphics g : {Graphics::Low, Graphics::Medium, Graphics::High})
        EXPECT_EQ(render::GraphicsNamed(render::GraphicsName(g)), g);
    EXPECT_FALSE(render::GraphicsNamed("ultra"));
    EXPECT_FALSE(render::GraphicsNamed("Low"));
    EXPECT_EQ(render::DefaultGraphics(true), Graphics::Low);
    EXPECT_EQ(render::DefaultGraphics(false), Graphics::High);
}

TEST(Quality, WithoutAGpuTheLightPresetDrawsFewerPixelsAndMovesItsResolution) {
    const render::Quality low = render::QualityFor(Graphics::Low, true);
    EXPECT_EQ(low.samples, 1);
    EXPECT_LE(low.renderScale, 0.5f);
    EXPECT_TRUE(low.dynamicResolution());
    EXPECT_LT(low.shadowSize, 1024);
    EXPECT_EQ(low.shadowTaps, 1);
    const render::Quality high = render::QualityFor(Graphics::High, false);
    EXPECT_EQ(high.samples, 4);
    EXPECT_EQ(high.renderScale, 1.0f);
    EXPECT_FALSE(high.dynamicResolution()) << "a GPU draws the whole picture at full size";
    // Each preset costs no more than the one above it.
    for (bool software : {false, true}) {
        const auto l = render::QualityFor(Graphics::Low, software),
                   m = render::QualityFor(Graphics::Medium, software),
                   h = render::QualityFor(Graphics::High, software);
        EXPECT_LE(l.renderScale, m.renderScale);
        EXPECT_LE(m.renderScale, h.renderScale);
        EXPECT_LE(l.samples, m.samples);
        EXPECT_LE(m.samples, h.samples);
    }
}

TEST(Quality, TheDynamicResolutionHoldsTheBudgetWithinItsRange) {
    const render::Quality q = render::QualityFor(Graphics::Low, true);
    render::DynamicResolution dynamic(q, 1.0 / 60);
    EXPECT_EQ(dynamic.scale(), q.renderScale);
    // A busy stretch: frames twice over the budget bring the scale down, never below the floor.
    float last = dynamic.scale();
    for (int i = 0; i < 50; ++i) {
        const float s = dynamic.Next(2.0 / 60);
        EXPECT_LE(s, last);
        EXPECT_GE(s, q.minScale);
        last = s;
    }
    EXPECT_EQ(last, q.minScale);
    // Frames in the budget's comfortable middle hold it where it is.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(dynamic.Next(0.75 / 60), last);
    // Calm again: back up in small steps, to the preset's own resolution and no further.
    float previous = last;
    for (int i = 0; i < 2000; ++i) {
        const float s = dynamic.Next(0.2 / 60);
        EXPECT_LE(s - previous, 0.05f + 1e-6f);
        previous = s;
    }
    EXPECT_EQ(previous, q.renderScale);
    // A fixed preset never moves.
    render::DynamicResolution fixed(render::QualityFor(Graphics::High, false));
    EXPECT_EQ(fixed.Next(1.0), 1.0f);
}

TEST(Quality, TheBakedNoiseTilesAndSpansItsRange) {
    const render::NoiseTexture t = render::BakeNoise(64, 8);
    ASSERT_EQ(t.texels.size(), 64u * 64u * 2u);
    auto at = [&](int i, int j, int c) {
        return static_cast<int>(
            t.texels[(static_cast<size_t>(j) * 64 + static_cast<size_t>(i)) * 2 + static_cast<size_t>(c)]);
    };
    int lo = 255, hi = 0;
    long sum = 0;
    double seam = 0, inside = 0;
    for (int j = 0; j < 64; ++j)
        for (int c = 0; c < 2; ++c) {
            // Across the wrap the step is no larger than between neighbours inside.
            seam += std::abs(at(63, j, c) - at(0, j, c));
            inside += std::abs(at(31, j, c) - at(32, j, c));
            for (int i = 0; i < 64; ++i) {
                lo = std::min(lo, at(i, j, c));
                hi = std::max(hi, at(i, j, c));
                sum += at(i, j, c);
            }
        }
    EXPECT_LT(seam, inside * 2.5 + 64);
    EXPECT_LT(lo, 60);
    EXPECT_GT(hi, 195);
    EXPECT_NEAR(static_cast<double>(sum) / (64.0 * 64 * 2), 127.0, 25.0);
}

}  // namespace
