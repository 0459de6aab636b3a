// The level's countdown label: minutes and whole seconds in game time, "Time Over" once, and
// nothing else happens when it runs out.
#include <gtest/gtest.h>
#include <ostream>

#include "level/level_timer.h"
#include "level_rig.h"

using namespace eng;
using level_rig::LevelParts;
using level_rig::LevelRig;

namespace {

class LevelTimer : public LevelRig {
  protected:
    // Sets duration and label before the timer's first frame. Each call replaces label, so it
    // belongs to the latest timer.
    Timer& MakeTimer(float seconds) {
        GameObject& go = Make("Timer");
        label = &Make("TimeLabel").AddComponent<Text>();
        Timer& t = go.AddComponent<Timer>();
        t.totalTimeSec = seconds;
        t.TimeText = label;
        return t;
    }
    Text* label = nullptr;
};

struct LabelRow {
    float start;
    double frame;
    const char* label;  // after the first frame
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const LabelRow& r, std::ostream* os) {
    *os << "start " << r.start << ", frame " << r.frame;
}

class TimerLabel : public LevelTimer, public ::testing::WithParamInterface<LabelRow> {};

// One frame is taken off before the label is written. The rest is rounded to whole seconds first
// and split into minutes and seconds afterwards: 119.7 becomes 120 and then 2:00, where splitting
// first would give 1:60.
TEST_P(TimerLabel, RoundsTheRestBeforeSplittingIt) {
    const LabelRow& row = GetParam();
    MakeTimer(row.start);
    Frame(row.frame);
    EXPECT_EQ(label->text, row.label);
}

// The last row leaves 3599.5 s, rounded to 3600: minutes simply run on to 60, with no hours part.
// The 0.4 s row shows 0:00 while time is still left.
INSTANTIATE_TEST_SUITE_P(Rest, TimerLabel,
                         ::testing::Values(LabelRow{120.0f, 0.3, "2:00"},   // 119.7 s left
                                           LabelRow{65.5f, 0.3, "1:05"},    // 65.2 s
                                           LabelRow{90.25f, 0.25, "1:30"},  // 90 s
                                           LabelRow{90.0f, 1.0 / 60, "1:30"},
                                           LabelRow{60.0f, 0.25, "1:00"},  // 59.75 s
                                           LabelRow{60.0f, 0.3, "1:00"},   // 59.7 s
                                           LabelRow{10.0f, 0.3, "0:10"},   // 9.7 s
                                           LabelRow{9.75f, 0.25, "0:10"},  // 9.5 s: halves round up
                                           LabelRow{0.75f, 0.25, "0:01"},  // 0.5 s
                                           LabelRow{0.6f, 0.2, "0:00"},    // 0.4 s
                                           LabelRow{600.25f, 0.25, "10:00"},
                                           LabelRow{3599.75f, 0.25, "60:00"}),
                         [](const auto& tp) { return "Row" + std::to_string(tp.index); });

TEST_F(LevelTimer, LabelFormatOfWholeAndFractionalRests) {
    EXPECT_EQ(Timer::Format(119.7f), "2:00");
    EXPECT_EQ(Timer::Format(65.2f), "1:05");
    EXPECT_EQ(Timer::Format(90.0f), "1:30");
    EXPECT_EQ(Timer::Format(59.5f), "1:00");
    EXPECT_EQ(Timer::Format(59.49f), "0:59");
    EXPECT_EQ(Timer::Format(0.0f), "0:00");
}

// Quarter-second frames add up without rounding error, so the twelfth frame lands on exactly 0. At
// 0.25 s left the label already reads 0:00 but TimeOver is still false: the end depends on the
// time itself, not on the rounded label. The 200 further frames must not log the end again.
TEST_F(LevelTimer, CountsDownThenShowsTimeOverOnce) {
    Timer& t = MakeTimer(3);
    Frame(0.25);
    EXPECT_EQ(label->text, "0:03");
    EXPECT_TRUE(Timer::TimeTicking);
    EXPECT_EQ(Timer::Instance.get(), &t);
    Frames(8, 0.25);  // 0.75 s left
    EXPECT_EQ(label->text, "0:01");
    Frames(2, 0.25);  // 0.25 s left
    EXPECT_EQ(label->text, "0:00");
    EXPECT_FALSE(t.TimeOver);
    Frame(0.25);
    EXPECT_TRUE(t.TimeOver);
    EXPECT_EQ(label->text, "Time Over");
    Frames(200, 0.25);
    EXPECT_EQ(label->text, "Time Over");
    EXPECT_EQ(Log::Get().Count("timeover"), 1u);
}

TEST_F(LevelTimer, PausedGameFreezesTheLabel) {
    Timer& t = MakeTimer(30);
    Frames(2, 0.25);
    EXPECT_EQ(label->text, "0:30");
    Time::setTimeScale(0);
    Frames(100, 0.25);
    // 29.5 rounds up to 30, so the label alone could hide a small drift during the pause; the
    // field is checked as well. One more second then leaves 28.5, shown as 0:29.
    EXPECT_FLOAT_EQ(t.totalTimeSec, 29.5f);
    EXPECT_EQ(label->text, "0:30");
    Time::setTimeScale(1);
    Frames(4, 0.25);
    EXPECT_FLOAT_EQ(t.totalTimeSec, 28.5f);
    EXPECT_EQ(label->text, "0:29");
}

TEST_F(LevelTimer, RunningOutDoesNotEndTheLevel) {
    LevelParts p = BuildLevel({.level = 1});
    MakeTimer(1);
    // Five seconds against a timer of one leave 4 s after the end in which a fail, a win, a pause
    // or a lost life would show.
    Frames(20, 0.25);
    EXPECT_EQ(label->text, "Time Over");
    EXPECT_FALSE(p.failedPanel->activeSelf());
    EXPECT_FALSE(p.completePanel->activeSelf());
    EXPECT_FALSE(p.pausePanel->activeSelf());
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(CountEvent("LEVEL FAILED FUNCTION CALLED"), 0u);
    EXPECT_EQ(CountEvent("LEVEL COMPLETE FUNCTION CALLED"), 0u);
    EXPECT_EQ(p.lives().currentLives, 5);
}

// With nothing left at the start, no frame time is taken off: the field keeps 0 or -4, and the
// label goes straight to the end text instead of a negative time.
TEST_F(LevelTimer, NothingLeftShowsTimeOverInTheFirstFrame) {
    for (float start : {0.0f, -4.0f}) {
        Timer& t = MakeTimer(start);
        Frame();
        EXPECT_EQ(label->text, "Time Over") << start;
        EXPECT_FLOAT_EQ(t.totalTimeSec, start);
        // The new scene separates the rounds, and MakeTimer then builds a new timer and label. The
        // count of 2 below is one log line from each start value.
        engine.LoadSceneNow(2);
    }
    EXPECT_EQ(Log::Get().Count("timeover"), 2u);
}

TEST_F(LevelTimer, WithoutLabelItStillRunsOut) {
    Timer& t = MakeTimer(0.5f);
    t.TimeText = nullptr;
    label->text = "untouched";
    Frames(4, 0.25);
    EXPECT_TRUE(t.TimeOver);
    EXPECT_EQ(label->text, "untouched");
    EXPECT_EQ(Log::Get().Count("timeover"), 1u);
}

}  // namespace
