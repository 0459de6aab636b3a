// The proving ground measures the truck, not the frame rate: every figure of the first truck comes
// out the same at 30, 60 and 120 frames a second (the physics steps are fixed; only how the keys
// and pedals meet them changes).
#include <gtest/gtest.h>

#include <cmath>

#include "harness/handling_rig.h"

namespace {

app::HandlingFigures Measure(double fps, int mode) {
    app::HandlingSetup s;
    s.fps = fps;
    s.mode = mode;
    app::HandlingRig rig(s);
    return rig.MeasureAll();
}

class HandlingFrameRate : public ::testing::TestWithParam<int> {};

TEST_P(HandlingFrameRate, FiguresHoldAt30And120Fps) {
    const app::HandlingFigures at60 = Measure(60, GetParam());
    for (double fps : {30.0, 120.0}) {
        const app::HandlingFigures other = Measure(fps, GetParam());
        for (const app::HandlingRow& row : app::HandlingRows()) {
            const double a = at60.*row.member, b = other.*row.member;
            // Keys land on frames, so a few frames' worth of timing, or a few per cent.
            const std::string unit = row.unit;
            const double slack = std::max(0.08 * std::fabs(a), unit == "deg" ? 3.0
                                                               : unit == "s" ? 0.25
                                                                             : 0.15);
            EXPECT_NEAR(b, a, slack) << row.label << " at " << fps << " fps";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, HandlingFrameRate, ::testing::Values(1, 2));

}  // namespace
