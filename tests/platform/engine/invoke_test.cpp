// Scheduled calls of registered operations: delays and cadence in game seconds, cancelling, and their end.
#include <gtest/gtest.h>

#include "engine_test_util.h"
#include "support/error_lines.h"

using namespace eng;
using eng::testing_engine::EngineTest;
using eng::testing_engine::Rig;

namespace {

class IvHorn : public Component {
    ENG_COMPONENT(IvHorn)
  public:
    // Recording the time and not just a count lets the tests check when a call ran.
    std::vector<float> pings;  // game time of each call
    int pongs = 0;
    bool stopAfterTwo = false;
    void Ping() {
        pings.push_back(Time::time());
        // Cancels from inside the scheduled call itself, which the scheduler has to cope with
        // while it is running that call.
        if (stopAfterTwo && pings.size() == 2) CancelInvoke("Ping");
    }
    void Pong() { ++pongs; }
    void Honk(int) {}
    // Honk takes an argument and Blink returns a Routine. Both are registered, so when scheduling
    // refuses them it is for their signature and not for a missing name.
    Routine Blink() { co_await NextFrame{}; }
};
void IvHorn::Describe(TypeBuilder<IvHorn>& t) {
    t.op("Ping", &IvHorn::Ping)
        .op("Pong", &IvHorn::Pong)
        .op("Honk", &IvHorn::Honk)
        .op("Blink", &IvHorn::Blink);
}

using InvokeTest = EngineTest;

TEST(InvokeDelayTest, DelayIsInGameSeconds) {
    struct Case {
        float timeScale;
        int frame;  // of a quarter second each
    };
    // The call is due after 1 game second. Frames of 0.25 real seconds advance game time by 0.25,
    // 0.125 or 0.5 at these scales, which takes 4, 8 or 2 frames.
    for (const Case& c : {Case{1, 4}, Case{0.5f, 8}, Case{2, 2}}) {
        SCOPED_TRACE(::testing::Message() << "time scale " << c.timeScale);
        // Each case gets a new engine, so game time starts at 0; the old one is gone before the
        // next is made.
        Rig rig;
        Time::setTimeScale(c.timeScale);
        auto& horn = rig.engine.CreateObject("Horn").AddComponent<IvHorn>();
        horn.Invoke("Ping", 1);
        EXPECT_TRUE(horn.IsInvoking("Ping"));
        // Stops one frame short of the due time, to show the call does not come early.
        for (int i = 1; i < c.frame; ++i)
            rig.Frame(0.25);
        EXPECT_TRUE(horn.pings.empty());
        rig.Frame(0.25);
        ASSERT_EQ(horn.pings.size(), 1u);
        EXPECT_NEAR(horn.pings[0], 1.0, 1e-6);
        EXPECT_FALSE(horn.IsInvoking("Ping")) << "a one-off call is done once it ran";
        // Two more real seconds, so a wrongly repeated call would show up.
        for (int i = 0; i < 8; ++i)
            rig.Frame(0.25);
        EXPECT_EQ(horn.pings.size(), 1u);
    }
}

TEST_F(InvokeTest, NothingIsCalledWhilePaused) {
    auto& horn = Make("Horn").AddComponent<IvHorn>();
    Time::setTimeScale(0);
    horn.InvokeRepeating("Ping", 0.25f, 0.5f);
    // Five real seconds pass, far beyond the first delay, but at scale 0 game time stands still
    // and nothing falls due.
    Frames(20, 0.25);
    EXPECT_TRUE(horn.pings.empty());
}

TEST_F(InvokeTest, RepeatingCallsKeepTheirCadenceWhenFramesDoNotLineUp) {
    auto& horn = Make("Horn").AddComponent<IvHorn>();
    horn.InvokeRepeating("Ping", 0.5f, 1.0f);
    Frames(10, 0.3);  // game time 0.3, 0.6, ... 3.0
    // Due at 0.5, 1.5 and 2.5; each call runs in the first frame that reaches it.
    ASSERT_EQ(horn.pings.size(), 3u);
    EXPECT_NEAR(horn.pings[0], 0.6, 1e-5);
    // The next due time is counted from the last due time, not from when the call ran. Counting
    // from the run at 0.6 would make the second call due at 1.6, and it would run at 1.8.
    EXPECT_NEAR(horn.pings[1], 1.5, 1e-5);
    EXPECT_NEAR(horn.pings[2], 2.7, 1e-5);
    EXPECT_TRUE(horn.IsInvoking("Ping"));
}

TEST_F(InvokeTest, CancelByNameOrAll) {
    auto& horn = Make("Horn").AddComponent<IvHorn>();
    horn.InvokeRepeating("Ping", 0.25f, 0.25f);
    horn.InvokeRepeating("Pong", 0.25f, 0.25f);
    EXPECT_TRUE(horn.IsInvoking());
    Frames(2, 0.25);
    horn.CancelInvoke("Ping");
    EXPECT_FALSE(horn.IsInvoking("Ping"));
    EXPECT_TRUE(horn.IsInvoking("Pong"));
    Frames(2, 0.25);
    // Pings ran at 0.25 and 0.5 and then stopped; pongs went on through all four frames.
    EXPECT_EQ(horn.pings.size(), 2u);
    EXPECT_EQ(horn.pongs, 4);

    horn.CancelInvoke();
    EXPECT_FALSE(horn.IsInvoking());
    Frames(2, 0.25);
    EXPECT_EQ(horn.pongs, 4);
    // The scheduler's own count shows that cancelled calls are removed and not merely skipped.
    EXPECT_EQ(engine.scheduler().InvokeCount(), 0u);
}

TEST_F(InvokeTest, CallCanCancelItsOwnRepetition) {
    auto& horn = Make("Horn").AddComponent<IvHorn>();
    horn.stopAfterTwo = true;
    horn.InvokeRepeating("Ping", 0.25f, 0.25f);
    // Enough frames for six calls. The cancel inside the second one must also stop the scheduler
    // from queueing it again after the call returns.
    Frames(6, 0.25);
    EXPECT_EQ(horn.pings.size(), 2u);
    EXPECT_FALSE(horn.IsInvoking());
}

TEST_F(InvokeTest, CallsRunWhileTheObjectIsInactive) {
    GameObject& go = Make("Horn");
    auto& horn = go.AddComponent<IvHorn>();
    horn.InvokeRepeating("Pong", 0.25f, 0.25f);
    // Scheduled calls depend neither on the active flag nor on the enabled flag, unlike Update:
    // two calls come while inactive and two more while also disabled.
    go.SetActive(false);
    Frames(2, 0.25);
    horn.SetEnabled(false);
    Frames(2, 0.25);
    EXPECT_EQ(horn.pongs, 4);
}

TEST_F(InvokeTest, CallsEndWithTheComponentAndWithTheScene) {
    auto& doomed = Make("Doomed").AddComponent<IvHorn>();
    doomed.InvokeRepeating("Pong", 0.25f, 0.25f);
    auto& kept = Make("Kept").AddComponent<IvHorn>();
    kept.InvokeRepeating("Pong", 0.25f, 0.25f);
    // Destruction takes effect at the end of the first frame, and the component's repeating call
    // leaves the scheduler with it.
    engine.Destroy(doomed);
    Frames(3, 0.25);
    EXPECT_EQ(kept.pongs, 3);
    EXPECT_EQ(engine.scheduler().InvokeCount(), 1u);

    // Creating a scene replaces the old one, and the call of Kept goes with its component.
    engine.CreateScene("Next");
    EXPECT_EQ(engine.scheduler().InvokeCount(), 0u);
    Frames(3, 0.25);
    // Calls whose owner is gone end silently and are not reported as failed.
    EXPECT_EQ(ErrorsContaining("Scheduled call"), 0u);
}

TEST_F(InvokeTest, OnlyOperationsWithoutArgumentCanBeScheduled) {
    testing_support::ExpectErrorLine("has no operation without argument of that name");
    testing_support::ExpectErrorLine("Repeating call Pong needs an interval above 0");
    auto& horn = Make("Horn").AddComponent<IvHorn>();
    // Three ways to be refused: no such name, an operation with an argument, and a routine.
    for (const char* op : {"Toot", "Honk", "Blink"}) {
        SCOPED_TRACE(op);
        // Each pass starts from an empty log, so the count of 1 belongs to this operation alone.
        Log::Get().Clear();
        horn.Invoke(op, 0.25f);
        EXPECT_EQ(ErrorsContaining(std::string("Scheduled call ") + op + " of IvHorn on 'Horn'"), 1u);
        EXPECT_FALSE(horn.IsInvoking(op));
    }
    // An interval of 0 is refused, since the call would be due again at the very time it ran.
    // Nothing is queued.
    horn.InvokeRepeating("Pong", 0, 0);
    EXPECT_EQ(ErrorsContaining("needs an interval above 0"), 1u);
    EXPECT_FALSE(horn.IsInvoking());
}

}  // namespace
