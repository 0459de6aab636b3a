/*
 * Pins down the numeric edge cases of vectors, hex colours and angles in degrees. Most tests walk
 * a table of inputs and expected results and name the failing row in the message. Three contracts
 * run through them: stepping towards a target lands on it without passing it, input with no usable
 * direction gives zero instead of a division by zero, and a refused colour leaves the output as it
 * was.
 */
#include <gtest/gtest.h>

#include "math_test_util.h"
#include "platform/math/angles.h"
#include "platform/math/color.h"
#include "platform/math/vector3.h"

namespace eng {
namespace {

using testing_math::Near;
using testing_math::SameAngle;

TEST(Vector3Normalized, UnitLengthOrZeroWhenNoDirection) {
    EXPECT_TRUE(Near(Vector3(3, 4, 0).normalized(), {0.6f, 0.8f, 0}));
    EXPECT_TRUE(Near(Vector3(0, 0, -7).normalized(), Vector3::back()));
    EXPECT_EQ(Vector3::zero().normalized(), Vector3::zero());
    // A length of 1e-7 is above zero but still counts as no direction, so the result is exactly
    // zero and not a unit vector blown up from rounding noise.
    EXPECT_EQ(Vector3(1e-7f, 0, 0).normalized(), Vector3::zero());
}

TEST(Vector3MoveTowards, StepsAtMostMaxDeltaAndNeverOvershoots) {
    struct Case {
        Vector3 from, to;
        float maxDelta;
        Vector3 expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {10, 0, 0}, 3, {3, 0, 0}},  {{0, 0, 0}, {3, 4, 0}, 2.5f, {1.5f, 2, 0}},  // along the line
        {{0, 0, 0}, {3, 4, 0}, 5, {3, 4, 0}},                                                // exactly there
        {{0, 0, 0}, {3, 4, 0}, 100, {3, 4, 0}},                                              // no overshoot
        {{1, 1, 1}, {1, 1, 1}, 1, {1, 1, 1}},                                                // already there
        {{2, 0, 0}, {5, 0, 0}, 0, {2, 0, 0}},                                                // no step
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Near(Vector3::MoveTowards(c.from, c.to, c.maxDelta), c.expected))
            << c.from.ToString() << " -> " << c.to.ToString() << " by " << c.maxDelta;
    }
    // Repeated steps arrive and stay.
    Vector3 p{0, 0, 0};
    // The target is 3 away. Four steps of 0.7 cover 2.8, the fifth covers the last 0.2, and the
    // other five must not move the point again.
    for (int i = 0; i < 10; ++i)
        p = Vector3::MoveTowards(p, {1, 2, 2}, 0.7f);
    EXPECT_EQ(p, Vector3(1, 2, 2));
}

TEST(Vector3Angle, UnsignedDegreesAnyLength) {
    struct Case {
        Vector3 a, b;
        float degrees;
    };
    const Case cases[] = {
        {{1, 0, 0}, {5, 0, 0}, 0},  {{1, 0, 0}, {0, 2, 0}, 90},   {{1, 0, 0}, {-3, 0, 0}, 180},
        {{1, 0, 0}, {1, 1, 0}, 45}, {{0, 1, 0}, {1, -1, 0}, 135}, {{0, 0, 0}, {1, 0, 0}, 0},  // no direction
        {{1, 2, 3}, {1, 2, 3}, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Vector3::Angle(c.a, c.b), c.degrees, 1e-3f) << c.a.ToString() << " " << c.b.ToString();
    EXPECT_FLOAT_EQ(Vector3::Angle({1, 0, 0}, {0, 0, 1}), Vector3::Angle({0, 0, 1}, {1, 0, 0}));
}

TEST(ColorFromHex, ParsesRgbAndRgba) {
    struct Case {
        const char* text;
        Color expected;
    };
    const Case cases[] = {
        {"#FF0000", Color::red()},
        {"#00ff00", Color::green()},
        {"#0000Ff", Color::blue()},
        {"#FFFFFF", Color::white()},
        {"#00000000", Color::clear()},
        {"#336699", {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1}},
        {"#11223380", {0x11 / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, 0x80 / 255.0f}},
    };
    for (const auto& c : cases) {
        // No row expects 0.5 in a channel, so one the parser forgot to write would show, including
        // the alpha that six-digit text must set to 1.
        Color out{0.5f, 0.5f, 0.5f, 0.5f};
        ASSERT_TRUE(Color::FromHex(c.text, out)) << c.text;
        EXPECT_FLOAT_EQ(out.r, c.expected.r) << c.text;
        EXPECT_FLOAT_EQ(out.g, c.expected.g) << c.text;
        EXPECT_FLOAT_EQ(out.b, c.expected.b) << c.text;
        EXPECT_FLOAT_EQ(out.a, c.expected.a) << c.text;
    }
}

TEST(ColorFromHex, RefusesAnythingElseAndLeavesTheColour) {
    // The rows cover a missing or doubled hash, digit counts other than six and eight, and text of
    // the right length with a letter or space that is no hex digit. A trailing newline is refused
    // too.
    for (const char* text :
         {"", "#", "FF0000", "#FF000", "#FF00000", "#FF0000F", "#FF0000FF0", "#FF0000FF00", "#GG0000",
          "#gg0000", "#ff00zz", "#12 456", "0x112233", "#FF0000\n", "##FF000"}) {
        Color out = Color::yellow();
        EXPECT_FALSE(Color::FromHex(text, out)) << '"' << text << '"';
        EXPECT_EQ(out, Color::yellow()) << '"' << text << '"';
    }
}

TEST(DeltaAngle, WrapsToTheShortWayRound) {
    struct Case {
        float a, b, expected;
    };
    // From 10 to 350 the plain difference is 340, which wraps to -20. From 720 to -540 it is
    // -1260, and four full turns bring it to 180.
    const Case cases[] = {
        {10, 350, -20},   {350, 10, 20},  {0, 90, 90},   {0, 190, -170},   {170, -170, 20},
        {0, 180, 180},    {0, -180, 180}, {0, 540, 180}, {720, -540, 180}, {-30, 30, 60},
        {1080, 1090, 10}, {0, 0, 0},      {359, 1, 2},
    };
    for (const auto& c : cases) {
        float d = DeltaAngle(c.a, c.b);
        EXPECT_NEAR(d, c.expected, 1e-3f) << c.a << " -> " << c.b;
        // The range is open at -180 and closed at 180, so a half turn has one answer whichever way
        // it was written.
        EXPECT_GT(d, -180.0f) << c.a << " -> " << c.b;
        EXPECT_LE(d, 180.0f) << c.a << " -> " << c.b;
    }
}

TEST(LerpAngle, CrossesZeroTheShortWay) {
    // The short way from 350 to 10 is +20, so half of it ends at 360, which has to count as 0. In
    // the next line a quarter of -20 takes 10 to 5.
    EXPECT_TRUE(SameAngle(LerpAngle(350, 10, 0.5f), 0));
    EXPECT_TRUE(SameAngle(LerpAngle(10, 350, 0.25f), 5));
    EXPECT_TRUE(SameAngle(LerpAngle(0, 90, 2), 90));  // t clamped
}

TEST(MoveTowardsFloat, ReachesWithoutOvershoot) {
    EXPECT_FLOAT_EQ(MoveTowards(0, 10, 3), 3);
    EXPECT_FLOAT_EQ(MoveTowards(10, 0, 3), 7);
    EXPECT_FLOAT_EQ(MoveTowards(9, 10, 3), 10);
    EXPECT_FLOAT_EQ(MoveTowards(-2, -2, 1), -2);
}

}  // namespace
}  // namespace eng
