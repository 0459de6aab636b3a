// Frame time, fixed steps and work handed to the main thread from other threads.
#include <gtest/gtest.h>

#include <thread>

#include "engine_test_util.h"

using namespace eng;
using eng::testing_engine::EngineTest;

namespace {

// Drives an engine one frame at a time and compares what a game reads from Time, how many fixed
// steps run, and in which frame posted work runs. The components are probes: a test attaches one
// to an object, steps some frames, then reads back its counters or the order of entries in a
// shared list. Time is reached through static calls, and its values change with the frame rather
// than with the clock, so the tests that own a ManualClock advance it first and then call Step.
class TmFixedCounter : public Component {
    ENG_COMPONENT(TmFixedCounter)
  public:
    int fixedSteps = 0;
    int updates = 0;
    std::vector<float> fixedDeltas;
    void FixedUpdate() override {
        ++fixedSteps;
        // Has to be read inside the step: Time::deltaTime() gives the fixed step length here, but
        // the scaled frame length once the frame is over.
        fixedDeltas.push_back(Time::deltaTime());
    }
    void Update() override { ++updates; }
};
void TmFixedCounter::Describe(TypeBuilder<TmFixedCounter>&) {}

class TmThreadProbe : public Component {
    ENG_COMPONENT(TmThreadProbe)
  public:
    // Borrowed from the test, which must set it before the first frame because Update uses it
    // without a null check.
    std::vector<std::string>* events = nullptr;
    void Update() override { events->push_back("update"); }
};
void TmThreadProbe::Describe(TypeBuilder<TmThreadProbe>&) {}

using TimeTest = EngineTest;

TEST_F(TimeTest, FrameTimeIsClampedThenScaled) {
    struct Case {
        float timeScale;
        double realSeconds;
        float deltaTime;
    };
    // The clamp comes before the scale: 5 s at scale 2 is cut to 1/3 and then doubled to 2/3.
    // Scaling first would give 10 s, cut to 1/3.
    const Case cases[] = {
        {1, 0.25, 0.25f},      {0.5f, 0.25, 0.125f}, {2, 0.25, 0.5f},
        {1, 5.0, 1.0f / 3.0f},  // a stall counts as a third of a second
        {2, 5.0, 2.0f / 3.0f}, {0, 0.25, 0},         {0, 5.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.timeScale << ", " << c.realSeconds << " s");
        Time::setTimeScale(c.timeScale);
        // The cases run on one engine and its totals keep growing, so each case is judged by the
        // difference from these readings.
        const double gameBefore = Time::timeAsDouble();
        const double realBefore = Time::realtimeSinceStartupAsDouble();
        const float unscaledBefore = Time::unscaledTime();
        const int64_t frameBefore = Time::frameCount();

        Frame(c.realSeconds);
        EXPECT_NEAR(Time::deltaTime(), c.deltaTime, 1e-6);
        EXPECT_NEAR(Time::timeAsDouble() - gameBefore, c.deltaTime, 1e-6);
        EXPECT_NEAR(Time::unscaledDeltaTime(), c.realSeconds, 1e-6) << "real time is measured, not clamped";
        // Looser than the double check below, since this total is a float and subtracting two of
        // them loses digits.
        EXPECT_NEAR(Time::unscaledTime() - unscaledBefore, c.realSeconds, 1e-4);
        EXPECT_NEAR(Time::realtimeSinceStartupAsDouble() - realBefore, c.realSeconds, 1e-9);
        EXPECT_EQ(Time::frameCount(), frameBefore + 1);
    }
}

TEST_F(TimeTest, NegativeTimeScaleIsTakenAsZero) {
    Time::setTimeScale(-2);
    EXPECT_EQ(Time::timeScale(), 0);
    Frame(0.5);
    // With the sign let through, this frame would move game time back by 2/3 s (0.5 s clamped to
    // 1/3, times -2).
    EXPECT_EQ(Time::time(), 0);
}

TEST(TimeClockTest, RealtimeCountsFromEngineStartOnTheInjectedClock) {
    ManualClock clock;
    // Set before the engine exists, so a real time of 0 below proves that the start reading is
    // subtracted.
    clock.Set(1000);
    Engine engine(clock);
    engine.CreateScene("S");
    EXPECT_EQ(Time::realtimeSinceStartup(), 0);
    clock.Advance(2.5);
    EXPECT_EQ(Time::realtimeSinceStartup(), 0) << "read once per frame";
    engine.Step();
    EXPECT_DOUBLE_EQ(Time::realtimeSinceStartupAsDouble(), 2.5);
    // From here real time and game time part: the next frame adds 1 s to the first and nothing to
    // the second.
    Time::setTimeScale(0);
    clock.Advance(1);
    engine.Step();
    EXPECT_DOUBLE_EQ(Time::realtimeSinceStartupAsDouble(), 3.5);
    EXPECT_NEAR(Time::timeAsDouble(), 1.0 / 3.0, 1e-6) << "only the first (clamped) frame moved game time";
}

TEST(TimeFixedStepTest, FixedStepsFollowGameTime) {
    struct Case {
        const char* what;
        float timeScale;
        int frames;
        double frameSeconds;
        int fixedSteps;
    };
    // Steps are whole 0.02 s pieces of scaled game time: half speed gives 0.5 / 0.02 = 25, and the
    // stalled frame gives 0.333 / 0.02 = 16.67, so 16 run and the rest is left over.
    const Case cases[] = {
        {"one second at 60 fps", 1, 60, 1.0 / 60, 50},
        {"one second at 20 fps", 1, 20, 0.05, 50},
        {"paused", 0, 60, 1.0 / 60, 0},
        {"half speed", 0.5f, 60, 1.0 / 60, 25},
        {"one stalled frame", 1, 1, 5.0, 16},  // 1/3 s of game time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManualClock clock;
        // A new engine for each case, so that no leftover part of a step carries into the next
        // count.
        Engine engine(clock);
        engine.CreateScene("S");
        auto& counter = engine.CreateObject("Body").AddComponent<TmFixedCounter>();
        Time::setTimeScale(c.timeScale);
        for (int i = 0; i < c.frames; ++i) {
            clock.Advance(c.frameSeconds);
            engine.Step();
        }
        EXPECT_EQ(counter.fixedSteps, c.fixedSteps);
        // Update follows frames, not game time, so it still runs 60 times in the paused case.
        EXPECT_EQ(counter.updates, c.frames);
        EXPECT_NEAR(engine.time().fixedTime, c.fixedSteps * 0.02, 1e-5);
        for (float d : counter.fixedDeltas)
            EXPECT_FLOAT_EQ(d, 0.02f) << "deltaTime inside a fixed step";
    }
}

TEST_F(TimeTest, FixedStepsOfANewSceneCountFromItsLoad) {
    // Loaded after 0, 1 or 2 frames of 1/60 s (0.02 s steps fall differently each time), a scene
    // sees its fixed steps at the same frames: a level plays out the same whenever it was loaded.
    std::vector<std::vector<int>> seen;
    for (int lead = 0; lead < 3; ++lead) {
        // The engine runs on through the passes, so the loads come after 0, 13 and 27 frames in
        // total. At 1/60 s a frame that is 0, 10.83 and 22.5 steps, and the leftover part must not
        // shift the new scene's steps.
        Frames(lead);
        engine.CreateScene("Level");
        TmFixedCounter& c = Make("Counter").AddComponent<TmFixedCounter>();
        std::vector<int> steps;
        for (int f = 0; f < 12; ++f) {
            Frame();
            // The running total is stored after each frame, so equal lists mean that the steps
            // fell in the same frames, not just that the sums agree.
            steps.push_back(c.fixedSteps);
        }
        seen.push_back(steps);
    }
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seen[2], seen[0]);
    EXPECT_EQ(seen[0].back(), 10) << "12 frames of 1/60 s are ten steps of 0.02 s";
}

TEST_F(TimeTest, WorkPostedFromAnotherThreadRunsInTheNextFrameOnTheMainThread) {
    std::vector<std::string> events;
    Make("Probe").AddComponent<TmThreadProbe>().events = &events;
    std::vector<std::thread::id> ranOn;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            // The index is captured by value because the work runs after the loop has ended; the
            // two lists outlive the frame and can be captured by reference.
            engine.Post([&, i] {
                events.push_back("posted " + std::to_string(i));
                ranOn.push_back(std::this_thread::get_id());
            });
        }
    });
    // Joined before the list is read, so all three pieces are queued and a wrong early run on the
    // worker would show up here.
    worker.join();
    EXPECT_TRUE(events.empty()) << "posted work waits for the frame";

    Frame();
    EXPECT_EQ(events, (std::vector<std::string>{"posted 0", "posted 1", "posted 2", "update"}));
    ASSERT_EQ(ranOn.size(), 3u);
    for (auto id : ranOn)
        EXPECT_EQ(id, engine.mainThreadId());
    Frame();
    EXPECT_EQ(events.size(), 5u) << "each piece of work runs once";
}

TEST_F(TimeTest, WorkPostedByPostedWorkWaitsForTheFrameAfter) {
    std::vector<int64_t> frames;
    // The outer piece runs in frame 1 and queues the inner one for frame 2. The third frame shows
    // that neither runs again.
    engine.Post([&] {
        frames.push_back(Time::frameCount());
        engine.Post([&] { frames.push_back(Time::frameCount()); });
    });
    Frames(3);
    EXPECT_EQ(frames, (std::vector<int64_t>{1, 2}));
}

TEST_F(TimeTest, PostIsSafeFromManyThreadsAtOnce) {
    int ran = 0;  // touched on the main thread only
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                engine.Post([&] { ++ran; });
        });
    }
    Frame();  // a frame while the workers may still be posting
    for (auto& w : workers)
        w.join();
    // Takes whatever was posted after the first frame had emptied the queue. With the workers
    // joined, the two frames together must have run 4 * 200 pieces.
    Frame();
    EXPECT_EQ(ran, 800);
}

TEST_F(TimeTest, FailingPostedWorkIsLoggedAndTheRestRuns) {
    bool after = false;
    // Posted ahead of the good piece, so the flag can be set only if the queue goes on after the
    // exception.
    engine.Post([] { throw std::runtime_error("radio lost"); });
    engine.Post([&] { after = true; });
    Frame();
    EXPECT_TRUE(after);
    EXPECT_EQ(ErrorsContaining("radio lost"), 1u);
}

}  // namespace
