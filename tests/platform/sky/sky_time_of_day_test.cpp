// The sky clock: how bright each hour is and how the hour runs and wraps.
#include "platform/sky/sky_time_of_day.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"

using namespace eng;

namespace {

// Checks the sky's light curve and hour wrapping by calling the static functions directly, then
// lets the hour run on an engine whose clock is moved by hand. The running tests share a fixture
// that registers the sky types, opens a scene and adds the component, so each test sets only the
// fields it needs. The last test looks those fields up by name in the type registry.
TEST(SkyLightLevel, FollowsTheSunFromMidnightToNoon) {
    EXPECT_NEAR(SkyTimeOfDay::LightLevelAt(0), 0.0f, 1e-5f);
    EXPECT_NEAR(SkyTimeOfDay::LightLevelAt(12), 1.0f, 1e-5f);
    EXPECT_NEAR(SkyTimeOfDay::LightLevelAt(4.3f), 0.1f, 0.05f) << "early morning is dim, not black";
    // Brightens through the morning, darkens through the evening, symmetric about noon.
    float previous = -1;
    // The comparison is strict, so previous starts below the zero expected at midnight. At h = 0
    // the mirrored hour is 24, which therefore has to wrap round to midnight too.
    for (float h = 0; h <= 12.0f; h += 0.5f) {
        const float level = SkyTimeOfDay::LightLevelAt(h);
        EXPECT_GT(level, previous) << "at " << h << " h";
        EXPECT_NEAR(level, SkyTimeOfDay::LightLevelAt(24.0f - h), 1e-4f) << "at " << h << " h";
        previous = level;
    }
}

TEST(SkyLightLevel, ReadsTheComponentsHourAndWrapsOutOfRangeHours) {
    SkyTimeOfDay sky;
    sky.timeOfDay = 4.3f;
    const float early = sky.LightLevel();
    sky.timeOfDay = 12;
    EXPECT_LT(early, sky.LightLevel());
    EXPECT_NEAR(SkyTimeOfDay::LightLevelAt(36), SkyTimeOfDay::LightLevelAt(12), 1e-5f);
    EXPECT_NEAR(SkyTimeOfDay::LightLevelAt(-6), SkyTimeOfDay::LightLevelAt(18), 1e-5f);
}

TEST(SkyWrapHours, KeepsHoursInsideOneDay) {
    struct Case {
        float in, out;
    } cases[] = {{0, 0}, {23.5f, 23.5f}, {24, 0}, {25.5f, 1.5f}, {-1, 23}, {-24, 0}, {49, 1}};
    for (const Case& c : cases)
        EXPECT_NEAR(SkyTimeOfDay::WrapHours(c.in), c.out, 1e-4f) << c.in;
    // Adding 24 to so small a negative rounds to exactly 24 in float, which is outside the day, so
    // the range is checked rather than a value.
    const float tinyBelowZero = SkyTimeOfDay::WrapHours(-1e-9f);
    EXPECT_GE(tinyBelowZero, 0.0f);
    EXPECT_LT(tinyBelowZero, 24.0f);
}

class SkyClockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterSkyTypes();
        engine_.CreateScene("Sky");
        sky_ = &engine_.CreateObject("Sky").AddComponent<SkyTimeOfDay>();
    }
    void RunSeconds(double seconds) {
        // Adding 0.5 rounds to the nearest frame before the cast cuts off the fraction: 5 s gives
        // 50 frames.
        const int frames = static_cast<int>(seconds * 10 + 0.5);
        for (int i = 0; i < frames; ++i) {
            clock_.Advance(0.1);
            engine_.Step();
        }
    }
    ManualClock clock_;
    // Built from clock_, so it has to stay declared after it.
    Engine engine_{clock_};
    SkyTimeOfDay* sky_ = nullptr;
};

TEST_F(SkyClockTest, StandsStillWithoutADayLength) {
    sky_->timeOfDay = 7;
    RunSeconds(5);
    EXPECT_FLOAT_EQ(sky_->timeOfDay, 7);
}

TEST_F(SkyClockTest, RunsAtTheDayLengthAndWrapsPastMidnight) {
    sky_->dayLengthMinutes = 1;  // 24 hours per 60 s: 0.4 h per second
    sky_->timeOfDay = 23;
    RunSeconds(5);
    // 5 s at 0.4 h each is 2 h, and 23 + 2 = 25 wraps to 1.
    EXPECT_NEAR(sky_->timeOfDay, 1.0f, 1e-3f);
}

TEST_F(SkyClockTest, StopsWithGameTime) {
    sky_->dayLengthMinutes = 1;
    sky_->timeOfDay = 10;
    // The clock still advances 5 s; at normal scale the hour would reach 12.
    Time::setTimeScale(0);
    RunSeconds(5);
    EXPECT_FLOAT_EQ(sky_->timeOfDay, 10);
}

TEST(SkyRegistry, EveryFieldIsRegistered) {
    RegisterSkyTypes();
    const TypeInfo* t = TypeRegistry::Get().Find("SkyTimeOfDay");
    ASSERT_NE(t, nullptr);
    for (const char* f : {"timeOfDay", "dayLengthMinutes"})
        EXPECT_NE(t->Field(f), nullptr) << f;
}

}  // namespace
