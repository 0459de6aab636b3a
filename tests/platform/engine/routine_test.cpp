// Timed routines: when they resume, what stops them, and what a failing one takes down (only itself).
#include <gtest/gtest.h>

#include <functional>

#include "engine_test_util.h"
#include "support/error_lines.h"

using namespace eng;
using eng::testing_engine::EngineTest;
using eng::testing_engine::Rig;

namespace {

// Counts how often a routine's locals were torn down.
struct RtSentinel {
    // Points at a counter owned by the test, which has to outlive the routine, because the
    // destructor writes through it when the routine's frame is torn down.
    int* destroyed;
    ~RtSentinel() { ++*destroyed; }
};

// A set of small routines, each with its own pattern of waits, that leave traces in the log and
// the counters. The tests start them and check the traces after a known number of frames.
class RtRunner : public Component {
    ENG_COMPONENT(RtRunner)
  public:
    std::vector<std::string> log;
    int ticks = 0;
    int blinks = 0;
    int updates = 0;
    // Stays at -1 until a wait is over, as frame numbers are not negative.
    int64_t resumedFrame = -1;
    // Filled in by the test from what StartCoroutine returns. The routine has reached its first
    // wait by then, so the handle is in place before the body uses it.
    RoutineHandle self;
    std::function<void()> onUpdate;

    void Update() override {
        ++updates;
        if (onUpdate) onUpdate();
    }

    Routine WaitGame(double s) {
        log.push_back("before");
        co_await WaitForSeconds{s};
        log.push_back("after");
        resumedFrame = Time::frameCount();
    }
    Routine WaitReal(double s) {
        co_await WaitForSecondsRealtime{s};
        log.push_back("after");
        resumedFrame = Time::frameCount();
    }
    Routine WaitFrame() {
        co_await NextFrame{};
        resumedFrame = Time::frameCount();
    }
    Routine EveryFrame(int n) {
        for (int i = 0; i < n; ++i) {
            co_await NextFrame{};
            log.push_back("frame " + std::to_string(Time::frameCount()));
        }
    }
    Routine Tick() {
        for (;;) {
            // Counts before it waits, so the start itself adds one: after n frames the value is n
            // + 1.
            ++ticks;
            co_await NextFrame{};
        }
    }
    Routine Blink() {
        for (;;) {
            ++blinks;
            co_await NextFrame{};
        }
    }
    Routine ZeroWaits() {
        for (;;) {
            // Waits before it counts, so the ticks equal the frames. If a wait of zero let the
            // routine straight through, this loop would never hand control back.
            co_await WaitForSeconds{0};
            ++ticks;
        }
    }
    Routine Guarded(int* destroyed) {
        RtSentinel guard{destroyed};
        for (;;) {
            ++ticks;
            co_await WaitForSeconds{0.1};
        }
    }
    Routine Outer() {
        log.push_back("outer in");
        // The inner routine runs as part of this one: its first lines come at once, and this body
        // stays here until it has ended.
        co_await Inner();
        log.push_back("outer out");
    }
    Routine Inner() {
        log.push_back("inner in");
        co_await WaitForSeconds{0.5};
        log.push_back("inner out");
    }
    Routine Catcher() {
        try {
            co_await Thrower();
        } catch (const std::exception& e) {
            log.push_back(std::string("caught ") + e.what());
        }
        // A further wait after the catch, to show that the routine is still scheduled normally
        // once it has handled the exception.
        co_await NextFrame{};
        log.push_back("goes on");
    }
    Routine Thrower() {
        // Waits first, so the exception comes up while a frame is running and not inside the call
        // that starts the routine.
        co_await NextFrame{};
        throw std::runtime_error("flat tyre");
    }
    Routine StopsItself(int* destroyed) {
        RtSentinel guard{destroyed};
        co_await NextFrame{};
        // Stopping does not cut the body off at this line. It ends at the next co_await, where the
        // guard is torn down and the log line behind it is not reached.
        StopCoroutine(self);
        co_await NextFrame{};
        log.push_back("never");
    }
    Routine SwitchesOff(int* destroyed) {
        RtSentinel guard{destroyed};
        co_await NextFrame{};
        gameObject().SetActive(false);
        co_await NextFrame{};
        log.push_back("never");
    }
};
void RtRunner::Describe(TypeBuilder<RtRunner>& t) {
    // Only these two can be started or stopped by name; the others are started from a Routine
    // object.
    t.op("Tick", &RtRunner::Tick).op("Blink", &RtRunner::Blink);
}

using RoutineTest = EngineTest;

TEST_F(RoutineTest, RunsAtOnceUpToTheFirstWait) {
    auto& r = Make("A").AddComponent<RtRunner>();
    RoutineHandle h = r.StartCoroutine(r.WaitGame(1));
    EXPECT_TRUE(h);
    EXPECT_EQ(r.log, std::vector<std::string>{"before"});
}

// Builds a new rig for each row instead of using the fixture, because the expected frames are
// absolute numbers that count from the start of an engine.
TEST(RoutineGameTimeTest, GameTimeWaitResumesAtTheFirstFrameThatReachesIt) {
    struct Case {
        double frameSeconds, wait;
        int64_t frame;
    };
    // With frames of 0.3 s, three give 0.9 and the fourth passes 1.0. Rows such as 60 frames of
    // 1/60 s land right on the wait, so rounding in the sum must not cost an extra frame. A frame
    // of 5 s does not count in full: resuming only at frame 3 means each adds less than half a
    // second of game time.
    const Case cases[] = {
        {0.25, 1.0, 4}, {1.0 / 60, 1.0, 60}, {0.1, 0.5, 5}, {0.3, 1.0, 4}, {0.25, 0.3, 2}, {5.0, 1.0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.wait << " s at " << c.frameSeconds << " s a frame");
        Rig rig;
        auto& r = rig.engine.CreateObject("A").AddComponent<RtRunner>();
        r.StartCoroutine(r.WaitGame(c.wait));
        // Runs three frames past the expected one, so a second resume would show as an extra log
        // entry.
        for (int i = 0; i < c.frame + 3; ++i)
            rig.Frame(c.frameSeconds);
        EXPECT_EQ(r.resumedFrame, c.frame);
        EXPECT_EQ(r.log, (std::vector<std::string>{"before", "after"}));
    }
}

TEST_F(RoutineTest, GameTimeWaitStandsStillWhilePausedAndRealtimeWaitDoesNot) {
    auto& r = Make("A").AddComponent<RtRunner>();
    auto& real = Make("B").AddComponent<RtRunner>();
    Time::setTimeScale(0);
    r.StartCoroutine(r.WaitGame(0.5));
    real.StartCoroutine(real.WaitReal(0.5));
    Frames(2, 0.25);
    EXPECT_EQ(real.resumedFrame, 2);
    // These 25 real seconds must add nothing to the game-time wait. Once time runs again it still
    // needs its full 0.5 s, which is two frames of 0.25.
    Frames(100, 0.25);
    EXPECT_EQ(r.log, std::vector<std::string>{"before"});

    Time::setTimeScale(1);
    Frame(0.25);
    EXPECT_EQ(r.log.size(), 1u);
    Frame(0.25);
    EXPECT_EQ(r.log, (std::vector<std::string>{"before", "after"}));
}

TEST_F(RoutineTest, WaitsStartedDuringUpdateNeverResumeInTheSameFrame) {
    struct Case {
        const char* what;
        std::function<Routine(RtRunner&)> start;
    };
    const Case cases[] = {
        {"next frame", [](RtRunner& r) { return r.WaitFrame(); }},
        {"zero game seconds", [](RtRunner& r) { return r.WaitGame(0); }},
        {"zero real seconds", [](RtRunner& r) { return r.WaitReal(0); }},
        {"one frame of game time", [](RtRunner& r) { return r.WaitGame(0.25); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& r = Make(c.what).AddComponent<RtRunner>();
        // The number the next frame will have. Earlier runners stay in the scene and keep
        // updating, so the hook compares against it to start its routine once only.
        const int64_t first = Time::frameCount() + 1;
        r.onUpdate = [&r, first, start = c.start] {
            if (Time::frameCount() == first) r.StartCoroutine(start(r));
        };
        Frames(3, 0.25);
        EXPECT_EQ(r.resumedFrame, first + 1);
    }
}

TEST_F(RoutineTest, LoopOfZeroWaitsRunsOncePerFrame) {
    auto& r = Make("A").AddComponent<RtRunner>();
    r.StartCoroutine(r.ZeroWaits());
    Frames(3);
    EXPECT_EQ(r.ticks, 3);
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrame) {
    auto& r = Make("A").AddComponent<RtRunner>();
    r.StartCoroutine(r.EveryFrame(3));
    // Two frames more than the routine needs, to show that nothing is logged after its end.
    Frames(5);
    EXPECT_EQ(r.log, (std::vector<std::string>{"frame 1", "frame 2", "frame 3"}));
    EXPECT_EQ(engine.scheduler().RoutineCount(), 0u) << "a finished routine is gone";
}

TEST_F(RoutineTest, AwaitedRoutineRunsToItsEndBeforeTheCallerGoesOn) {
    auto& r = Make("A").AddComponent<RtRunner>();
    r.StartCoroutine(r.Outer());
    EXPECT_EQ(r.log, (std::vector<std::string>{"outer in", "inner in"}));
    Frame(0.25);
    EXPECT_EQ(r.log.size(), 2u);
    Frame(0.25);
    // The second quarter second completes the inner wait, and the caller goes on in that same
    // frame, without waiting for another.
    EXPECT_EQ(r.log, (std::vector<std::string>{"outer in", "inner in", "inner out", "outer out"}));
    EXPECT_EQ(engine.scheduler().RoutineCount(), 0u);
}

TEST_F(RoutineTest, CallerCanCatchWhatAnAwaitedRoutineThrows) {
    auto& r = Make("A").AddComponent<RtRunner>();
    r.StartCoroutine(r.Catcher());
    Frames(2);
    EXPECT_EQ(r.log, (std::vector<std::string>{"caught flat tyre", "goes on"}));
    // An exception caught by the calling routine does not reach the scheduler, so no error is
    // logged.
    EXPECT_EQ(ErrorsContaining("flat tyre"), 0u);
}

TEST_F(RoutineTest, StopsByHandleAndByRegisteredName) {
    auto& r = Make("A").AddComponent<RtRunner>();
    auto& other = Make("B").AddComponent<RtRunner>();
    RoutineHandle tick = r.StartCoroutine(r.Tick());
    EXPECT_TRUE(r.StartCoroutine("Blink"));
    EXPECT_TRUE(r.StartCoroutine("Blink"));
    RoutineHandle otherBlink = other.StartCoroutine("Blink");
    Frame();
    EXPECT_EQ(r.ticks, 2);
    // Both routines named Blink raise the same counter: two at the start and two more in the first
    // frame.
    EXPECT_EQ(r.blinks, 4);

    r.StopCoroutine(otherBlink);  // not this component's routine: nothing happens
    r.StopCoroutine("Blink");
    Frame();
    EXPECT_EQ(r.blinks, 4) << "every routine of that name stops";
    EXPECT_EQ(r.ticks, 3);
    EXPECT_EQ(other.blinks, 3) << "another component's routine of the same name runs on";

    r.StopCoroutine(tick);
    Frame();
    EXPECT_EQ(r.ticks, 3);
    r.StopCoroutine(tick);  // a stale handle is harmless
    // The one left is the Blink of the other component.
    EXPECT_EQ(engine.scheduler().RoutineCount(), 1u);
}

TEST_F(RoutineTest, StartByUnknownNameIsAnError) {
    testing_support::ExpectErrorLine("Routine Honk is not a routine of RtRunner");
    auto& r = Make("A").AddComponent<RtRunner>();
    EXPECT_FALSE(r.StartCoroutine("Honk"));
    EXPECT_EQ(ErrorsContaining("Honk"), 1u);
    EXPECT_EQ(engine.scheduler().RoutineCount(), 0u);
}

TEST_F(RoutineTest, DeactivatingTheObjectStopsRoutinesButDisablingTheComponentDoesNot) {
    struct Case {
        const char* what;
        bool viaParent;
    };
    for (const Case& c : {Case{"object", false}, Case{"parent", true}}) {
        SCOPED_TRACE(c.what);
        GameObject& parent = Make("Parent");
        GameObject& go = Make("Child", &parent);
        auto& r = go.AddComponent<RtRunner>();
        r.StartCoroutine(r.Tick());
        r.SetEnabled(false);
        Frames(2);
        // One tick at the start and one for each of the two frames.
        EXPECT_EQ(r.ticks, 3) << "a disabled component's routines keep running";

        (c.viaParent ? parent : go).SetActive(false);
        Frames(2);
        (c.viaParent ? parent : go).SetActive(true);
        r.SetEnabled(true);
        Frames(2);
        EXPECT_EQ(r.ticks, 3) << "stopped, and not picked up again on reactivation";
        // Only the last two frames count: the component was disabled in the first two and its
        // object inactive in the next two.
        EXPECT_EQ(r.updates, 2);
    }
}

TEST_F(RoutineTest, DestroyingTheOwnerEndsRoutinesAndTearsDownTheirLocals) {
    struct Case {
        const char* what;
        std::function<void(RtRunner&)> kill;
    };
    const Case cases[] = {
        {"component", [this](RtRunner& r) { engine.Destroy(r); }},
        {"object", [this](RtRunner& r) { engine.Destroy(r.gameObject()); }},
        {"scene", [this](RtRunner&) { engine.CreateScene("Next"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row begins with an empty scene, so the routine count below concerns this row's
        // runner alone.
        engine.CreateScene("Fresh");
        int destroyed = 0;
        auto& r = Make("A").AddComponent<RtRunner>();
        r.StartCoroutine(r.Guarded(&destroyed));
        Frames(2, 0.1);
        EXPECT_EQ(destroyed, 0);
        c.kill(r);
        // Destroy takes effect at the end of a frame, so the count of torn-down locals is read
        // only after one. The runner is gone from here on and r must not be used again.
        Frame(0.1);
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(engine.scheduler().RoutineCount(), 0u);
        // Runs on past the length of the wait, so a timer left behind for the dead routine would
        // come due here.
        Frames(2, 0.1);
    }
}

TEST_F(RoutineTest, RoutineThatStopsItselfOrSwitchesOffItsObjectEndsAtItsNextWait) {
    auto& stopper = Make("Stopper").AddComponent<RtRunner>();
    auto& switcher = Make("Switcher").AddComponent<RtRunner>();
    int stopperLocals = 0, switcherLocals = 0;
    stopper.self = stopper.StartCoroutine(stopper.StopsItself(&stopperLocals));
    switcher.StartCoroutine(switcher.SwitchesOff(&switcherLocals));
    Frames(4);
    EXPECT_TRUE(stopper.log.empty());
    EXPECT_TRUE(switcher.log.empty());
    EXPECT_EQ(stopperLocals, 1);
    // Exactly one: the locals are torn down when the routine ends, and not a second time in the
    // later frames.
    EXPECT_EQ(switcherLocals, 1);
    EXPECT_FALSE(switcher.gameObject().activeSelf());
    EXPECT_EQ(engine.scheduler().RoutineCount(), 0u);
}

TEST_F(RoutineTest, FailingRoutineIsLoggedAndEndsAlone) {
    testing_support::ExpectErrorLine("Routine Crash of RtRunner on 'A' failed: flat tyre");
    auto& r = Make("A").AddComponent<RtRunner>();
    r.StartCoroutine(r.Tick());
    // Started directly, so no caller catches the exception. The name passed here is the one the
    // error line reports.
    r.StartCoroutine(r.Thrower(), "Crash");
    Frames(3);
    EXPECT_EQ(ErrorsContaining("Routine Crash of RtRunner on 'A' failed: flat tyre"), 1u);
    // One tick at the start and three frames, the one with the failure included.
    EXPECT_EQ(r.ticks, 4) << "the other routine runs on";
    EXPECT_EQ(r.updates, 3);
    EXPECT_EQ(engine.scheduler().RoutineCount(), 1u);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsAnErrorAndRunsNothing) {
    testing_support::ExpectErrorLine("couldn't be started because 'Parent/A' is inactive");
    GameObject& parent = MakeInactive("Parent");
    auto& r = Make("A", &parent).AddComponent<RtRunner>();
    // The object itself is active; its parent is what makes it inactive. Creating the Routine runs
    // none of its body, so a refused start leaves no trace in the log.
    EXPECT_FALSE(r.StartCoroutine(r.WaitGame(0)));
    EXPECT_FALSE(r.StartCoroutine("Tick"));
    EXPECT_EQ(ErrorsContaining("'Parent/A' is inactive"), 2u);
    EXPECT_TRUE(r.log.empty()) << "not even the part before the first wait";
    // A refused start is not kept for later: waking the parent brings neither routine to life.
    parent.SetActive(true);
    Frames(2);
    EXPECT_EQ(r.ticks, 0);
    EXPECT_EQ(engine.scheduler().RoutineCount(), 0u);
}

}  // namespace
