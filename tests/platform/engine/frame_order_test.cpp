// The order of work inside one frame, as engine.h lays it out.
#include <gtest/gtest.h>

#include <functional>

#include "engine_test_util.h"
#include "support/error_lines.h"

using namespace eng;
using eng::testing_engine::EngineTest;
using eng::testing_engine::Trace;

namespace {

// Shared by the components and the system lambdas, so their entries interleave in true call order.
// It outlives each test, and the fixture's constructor empties it.
Trace g_order;

class FoStep : public Component {
    ENG_COMPONENT(FoStep)
  public:
    // Runs after "fixed" is noted, so whatever it causes comes later in the trace.
    std::function<void()> onFixed;
    void Start() override { Note("start"); }
    void FixedUpdate() override {
        Note("fixed");
        if (onFixed) onFixed();
    }
    void Update() override { Note("update"); }
    void LateUpdate() override { Note("late"); }
    void OnDestroy() override { Note("destroy"); }
    void Ping() { Note("call"); }
    Routine AfterFrames() {
        co_await NextFrame{};
        Note("routine");
    }
    // The tag is taken by value because the coroutine keeps its own copy while suspended; a
    // reference to the caller's temporary would be dead by the time the wait ends.
    Routine After(double s, std::string tag) {
        co_await WaitForSeconds{s};
        Note(tag);
    }
    Routine AfterReal(double s, std::string tag) {
        co_await WaitForSecondsRealtime{s};
        Note(tag);
    }

  private:
    void Note(const std::string& what) { g_order.push_back(name() + " " + what); }
};
void FoStep::Describe(TypeBuilder<FoStep>& t) {
    // Registration by name is what lets Invoke("Ping") find the method.
    t.op("Ping", &FoStep::Ping);
}

class FrameOrderTest : public EngineTest {
  protected:
    FrameOrderTest() { g_order.clear(); }
};

TEST_F(FrameOrderTest, OneFrameRunsEachStageInItsPlace) {
    engine.AddSystem(Phase::Input, [] { g_order.push_back("input"); });
    engine.AddSystem(Phase::Physics, [] { g_order.push_back("physics"); });
    engine.AddSystem(Phase::Interface, [] { g_order.push_back("interface"); });
    engine.AddSystem(Phase::Render, [] { g_order.push_back("render"); });
    engine.AddSystem(Phase::EndOfFrame, [] { g_order.push_back("end of frame"); });
    auto& a = Make("A").AddComponent<FoStep>();
    a.StartCoroutine(a.AfterFrames());
    engine.Post([] { g_order.push_back("posted"); });
    // The object is marked before the frame begins and still goes through the whole of it; its
    // OnDestroy comes only after rendering.
    engine.Destroy(a.gameObject());

    // The time must fit the engine's fixed step length: 0.025 seconds holds one step and the 0.045
    // of the next test holds two. A different step length would change the number of "fixed"
    // entries.
    Frame(0.025);  // one fixed step
    EXPECT_EQ(g_order, (Trace{"input", "posted", "A start", "A fixed", "physics", "A update", "A routine",
                              "A late", "interface", "render", "A destroy", "end of frame"}));
}

TEST_F(FrameOrderTest, FixedStepsRunBeforeUpdateAndStartWhatTheyActivate) {
    GameObject& b = MakeInactive("B");
    b.AddComponent<FoStep>();
    auto& a = Make("A").AddComponent<FoStep>();
    // B wakes inside A's first fixed step. It misses the rest of that step, gets its Start before
    // the second one and takes part there.
    a.onFixed = [&] { b.SetActive(true); };
    engine.AddSystem(Phase::Physics, [] { g_order.push_back("physics"); });

    Frame(0.045);  // two fixed steps
    EXPECT_EQ(g_order, (Trace{"A start", "A fixed", "physics", "B start", "A fixed", "B fixed", "physics",
                              "A update", "B update", "A late", "B late"}));
}

TEST_F(FrameOrderTest, DueWorkRunsOneFrameWaitsThenGameTimeThenRealTime) {
    auto& a = Make("A").AddComponent<FoStep>();
    a.StartCoroutine(a.AfterReal(0.01, "real"));
    a.StartCoroutine(a.After(0.2, "game 0.2"));
    // The call and the coroutine below both wait 0.125 seconds, which binary floating point holds
    // exactly, so the float delay and the double wait are a true tie. The call was queued first
    // and so runs first.
    a.Invoke("Ping", 0.125f);
    a.StartCoroutine(a.After(0.05, "game 0.05"));
    a.StartCoroutine(a.AfterFrames());
    a.StartCoroutine(a.After(0.125, "game 0.125"));
    // One long frame makes every wait due at once, so the trace shows the order among them. The
    // real-time wait comes last although its 0.01 seconds is the shortest.
    Frame(0.25);
    // A quarter second holds several fixed steps, whose number does not matter here.
    std::erase(g_order, "A fixed");
    // Ties in wake time go in the order they were queued.
    EXPECT_EQ(g_order, (Trace{"A start", "A update", "A routine", "A game 0.05", "A call", "A game 0.125",
                              "A game 0.2", "A real", "A late"}));
}

TEST_F(FrameOrderTest, SystemThatThrowsIsLoggedAndTheFrameGoesOn) {
    testing_support::ExpectErrorLine("Engine system failed: no screen");
    engine.AddSystem(Phase::Render, [] { throw std::runtime_error("no screen"); });
    // Same phase as the failing system and added after it, so it shows that a throw does not even
    // cut its own phase short.
    engine.AddSystem(Phase::Render, [] { g_order.push_back("second render"); });
    Frame();
    EXPECT_EQ(ErrorsContaining("no screen"), 1u);
    EXPECT_EQ(g_order, Trace{"second render"});
}

}  // namespace
