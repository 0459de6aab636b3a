// Component lifecycle: which hook runs when, checked as the sequence of calls a frame produces.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine_test_util.h"

using namespace eng;
using eng::testing_engine::EngineTest;
using eng::testing_engine::Trace;

namespace {

// One list for all probes, since the tests compare order across components and objects.
// LifecycleTest empties it on construction, and the quit test does so itself.
Trace g_trace;

// Writes down each hook it receives as "object.Hook". Tests put game code into onStart and
// onUpdate to change the scene from within a hook.
class LcProbe : public Component {
    ENG_COMPONENT(LcProbe)
  public:
    // Game code to run inside a hook, after the call is noted.
    std::function<void()> onStart, onUpdate;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void Start() override {
        // The note comes first, so the effects of the callback, or its exception, come after the
        // hook's own entry.
        Note("Start");
        if (onStart) onStart();
    }
    void Update() override {
        Note("Update");
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDestroy() override { Note("OnDestroy"); }

  protected:
    virtual std::string Who() const { return name(); }
    void Note(const char* hook) const { g_trace.push_back(Who() + "." + hook); }
};
// No operations to register: these tests drive the probe through its hooks alone.
void LcProbe::Describe(TypeBuilder<LcProbe>&) {}

// A second probe, to tell two components on one object apart.
class LcOtherProbe : public LcProbe {
    ENG_COMPONENT(LcOtherProbe)
  protected:
    // The suffix keeps entries apart when both probes sit on the same object and so share its
    // name.
    std::string Who() const override { return name() + "#2"; }
};
void LcOtherProbe::Describe(TypeBuilder<LcOtherProbe>&) {}

class LifecycleTest : public EngineTest {
  protected:
    LifecycleTest() { g_trace.clear(); }
    // The calls since the last look.
    Trace Take() { return std::exchange(g_trace, {}); }
};

TEST_F(LifecycleTest, FramesRunStartOnceThenUpdateAndLateUpdateInCreationOrder) {
    Make("A").AddComponent<LcProbe>();
    Make("B").AddComponent<LcProbe>();
    // On an active object, AddComponent runs Awake and OnEnable right away, before any frame;
    // Start waits for the next frame.
    EXPECT_EQ(Take(), (Trace{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable"}));

    Frame();
    // Each stage goes through all components before the next begins, so B has started before A
    // gets its first Update.
    EXPECT_EQ(Take(), (Trace{"A.Start", "B.Start", "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
    Frame();
    EXPECT_EQ(Take(), (Trace{"A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
}

TEST_F(LifecycleTest, ActivationWakesComponentsInOrderParentFirst) {
    GameObject& p = MakeInactive("P");
    // The child's own flag is on, but its hidden parent keeps its component from being created
    // too.
    GameObject& c = Make("C", &p);
    p.AddComponent<LcProbe>();
    p.AddComponent<LcOtherProbe>();
    c.AddComponent<LcProbe>();
    EXPECT_EQ(Take(), Trace{}) << "nothing is created on an inactive object";

    p.SetActive(true);
    // Each component gets Awake and OnEnable as a pair before the next one wakes, and the parent's
    // components come before the child's.
    EXPECT_EQ(Take(), (Trace{"P.Awake", "P.OnEnable", "P#2.Awake", "P#2.OnEnable", "C.Awake", "C.OnEnable"}));
}

TEST_F(LifecycleTest, ObjectThatStartsInactiveIsCreatedOnFirstActivationOnly) {
    GameObject& a = MakeInactive("A");
    a.AddComponent<LcProbe>();
    // Frames alone must not wake or start anything on an inactive object.
    Frames(3);
    EXPECT_EQ(Take(), Trace{});

    a.SetActive(true);
    EXPECT_EQ(Take(), (Trace{"A.Awake", "A.OnEnable"}));
    Frame();
    EXPECT_EQ(Take(), (Trace{"A.Start", "A.Update", "A.LateUpdate"}));

    a.SetActive(false);
    EXPECT_EQ(Take(), Trace{"A.OnDisable"});
    Frame();
    EXPECT_EQ(Take(), Trace{}) << "an inactive object does not update";

    a.SetActive(true);
    // Awake and Start come once in a component's life; later activations bring only OnEnable.
    EXPECT_EQ(Take(), Trace{"A.OnEnable"}) << "no second Awake";
    Frame();
    EXPECT_EQ(Take(), (Trace{"A.Update", "A.LateUpdate"})) << "no second Start";
}

TEST_F(LifecycleTest, ActiveChangesReachChildrenThroughTheParent) {
    GameObject& p = Make("P");
    GameObject& c = Make("C", &p);
    p.AddComponent<LcProbe>();
    c.AddComponent<LcProbe>();
    // Uses up the first Start, so only the hooks of the flag changes are left to compare.
    Frame();
    Take();

    p.SetActive(false);
    EXPECT_EQ(Take(), (Trace{"P.OnDisable", "C.OnDisable"}));
    p.SetActive(true);
    EXPECT_EQ(Take(), (Trace{"P.OnEnable", "C.OnEnable"}));

    c.SetActive(false);
    EXPECT_EQ(Take(), Trace{"C.OnDisable"});
    p.SetActive(false);
    p.SetActive(true);
    EXPECT_EQ(Take(), (Trace{"P.OnDisable", "P.OnEnable"})) << "a child off by itself stays out of it";
}

TEST_F(LifecycleTest, SetActiveWithoutAChangeIsNoActivation) {
    GameObject& p = Make("P");
    GameObject& c = Make("C", &p);
    p.AddComponent<LcProbe>();
    c.AddComponent<LcProbe>();
    Take();

    p.SetActive(true);
    c.SetActive(true);
    EXPECT_EQ(Take(), Trace{});

    // Switching on a child under a hidden parent changes nothing in the hierarchy either.
    p.SetActive(false);
    // Switching the child off under a hidden parent brings no OnDisable, as it was already
    // disabled along with the parent.
    c.SetActive(false);
    Take();
    c.SetActive(true);
    EXPECT_EQ(Take(), Trace{});
    p.SetActive(true);
    // The child was switched on while hidden, so now it comes back together with its parent.
    EXPECT_EQ(Take(), (Trace{"P.OnEnable", "C.OnEnable"}));
}

TEST_F(LifecycleTest, EnabledFlagDrivesEnableDisableAndUpdate) {
    GameObject& a = Make("A");
    auto& probe = a.AddComponent<LcProbe>();
    Frame();
    Take();

    probe.SetEnabled(false);
    EXPECT_EQ(Take(), Trace{"A.OnDisable"});
    EXPECT_FALSE(probe.isActiveAndEnabled());
    Frame();
    EXPECT_EQ(Take(), Trace{});
    // Setting the flag to the value it already has runs no hook.
    probe.SetEnabled(false);
    EXPECT_EQ(Take(), Trace{});
    probe.SetEnabled(true);
    EXPECT_EQ(Take(), Trace{"A.OnEnable"});
    Frame();
    EXPECT_EQ(Take(), (Trace{"A.Update", "A.LateUpdate"}));

    // On a hidden object the flag changes silently; showing the object honours it.
    a.SetActive(false);
    probe.SetEnabled(false);
    a.SetActive(true);
    // The single entry comes from hiding the object. Showing it again adds nothing, because the
    // probe was disabled in the meantime.
    EXPECT_EQ(Take(), Trace{"A.OnDisable"});
    probe.SetEnabled(true);
    EXPECT_EQ(Take(), Trace{"A.OnEnable"});
}

TEST_F(LifecycleTest, DisabledComponentIsAwokenButNotStartedUntilEnabled) {
    GameObject& a = MakeInactive("A");
    auto& probe = a.AddComponent<LcProbe>();
    probe.SetEnabled(false);
    a.SetActive(true);
    // Awake needs only an active object; OnEnable and Start also need the enabled flag.
    EXPECT_EQ(Take(), Trace{"A.Awake"});
    Frames(2);
    EXPECT_EQ(Take(), Trace{});

    probe.SetEnabled(true);
    EXPECT_EQ(Take(), Trace{"A.OnEnable"});
    Frame();
    EXPECT_EQ(Take(), (Trace{"A.Start", "A.Update", "A.LateUpdate"}));
}

TEST_F(LifecycleTest, DisabledBeforeItsFirstFrameStartsOnceWhenEnabledAgain) {
    auto& probe = Make("A").AddComponent<LcProbe>();
    // The component is already waiting for its Start at this point. Switching it off and on must
    // neither lose that nor lead to a second Start.
    probe.SetEnabled(false);
    probe.SetEnabled(true);
    Take();
    Frame();
    Frame();
    EXPECT_EQ(Take(), (Trace{"A.Start", "A.Update", "A.LateUpdate", "A.Update", "A.LateUpdate"}));
}

TEST_F(LifecycleTest, ComponentActivatedDuringStartStartsInTheSameFrame) {
    GameObject& b = MakeInactive("B");
    b.AddComponent<LcProbe>();
    auto& a = Make("A").AddComponent<LcProbe>();
    // B wakes while the starts are being run. The same pass picks it up, so it is started before
    // the updates and takes part in them.
    a.onStart = [&] { b.SetActive(true); };
    Take();

    Frame();
    EXPECT_EQ(Take(), (Trace{"A.Start", "B.Awake", "B.OnEnable", "B.Start", "A.Update", "B.Update",
                             "A.LateUpdate", "B.LateUpdate"}));
}

TEST_F(LifecycleTest, ComponentActivatedDuringUpdateStartsNextFrameBeforeItsUpdate) {
    GameObject& b = MakeInactive("B");
    b.AddComponent<LcProbe>();
    GameObject& a = Make("A");
    auto& probe = a.AddComponent<LcProbe>();
    bool done = false;
    probe.onUpdate = [&] {
        // Update runs every frame, and without this guard each one would add another component.
        if (done) return;
        done = true;
        b.SetActive(true);
        a.AddComponent<LcOtherProbe>();
    };
    Take();

    Frame();
    // Both new components wake at once but have not started, so they get neither Update nor
    // LateUpdate in this frame.
    EXPECT_EQ(Take(), (Trace{"A.Start", "A.Update", "B.Awake", "B.OnEnable", "A#2.Awake", "A#2.OnEnable",
                             "A.LateUpdate"}));
    Frame();
    // Updates go in the order in which the components woke, not in which they were attached: B's
    // probe was attached before A's but woke after it.
    EXPECT_EQ(Take(), (Trace{"B.Start", "A#2.Start", "A.Update", "B.Update", "A#2.Update", "A.LateUpdate",
                             "B.LateUpdate", "A#2.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyRunsAtTheEndOfTheFrameAndOnlyForCreatedComponents) {
    GameObject& p = Make("P");
    p.AddComponent<LcProbe>();
    // Its probe never woke, so no hook of it may show up on destruction, even though the object
    // goes along with its parent.
    MakeInactive("Hidden", &p).AddComponent<LcProbe>();
    Make("C", &p).AddComponent<LcProbe>();
    Frame();
    Take();

    engine.Destroy(p);
    // Destroy only marks the object. The next frame still updates it in full and removes it at the
    // end.
    EXPECT_EQ(Take(), Trace{});
    Frame();
    // OnDisable reaches the parent and the child before either gets OnDestroy.
    EXPECT_EQ(Take(), (Trace{"P.Update", "C.Update", "P.LateUpdate", "C.LateUpdate", "P.OnDisable",
                             "C.OnDisable", "P.OnDestroy", "C.OnDestroy"}));
    // The hidden object was removed as well, only silently.
    EXPECT_EQ(scene->objectCount(), 0u);
    Frame();
    EXPECT_EQ(Take(), Trace{});
}

TEST_F(LifecycleTest, DestroyingOneComponentLeavesTheRestOfTheObject) {
    GameObject& a = Make("A");
    auto& first = a.AddComponent<LcProbe>();
    a.AddComponent<LcOtherProbe>();
    Frame();
    Take();

    engine.Destroy(first);
    Frame();
    EXPECT_EQ(Take(), (Trace{"A.Update", "A#2.Update", "A.LateUpdate", "A#2.LateUpdate", "A.OnDisable",
                             "A.OnDestroy"}));
    // GetComponents also finds derived types, so with the first probe gone the other one stands at
    // place 0. at() throws if the list is empty, where an unchecked index would be undefined.
    EXPECT_EQ(a.GetComponent<LcOtherProbe>(), a.GetComponents<LcProbe>().at(0));
    Frame();
    EXPECT_EQ(Take(), (Trace{"A#2.Update", "A#2.LateUpdate"}));
}

// Hooks that throw are reported one by one, naming the component, and the rest of the frame goes on:
// one failure, two in a row, and a failure at the end of the list.
TEST_F(LifecycleTest, AThrowingUpdateIsLoggedAndTheNextComponentsStillUpdate) {
    std::vector<LcProbe*> probes;
    for (const char* name : {"A", "B", "C", "D", "E"})
        probes.push_back(&Make(name).AddComponent<LcProbe>());
    // Places 1, 2 and 4 are B, C and E.
    for (size_t i : {1u, 2u, 4u})
        probes[i]->onUpdate = [] { throw std::runtime_error("flat tyre"); };
    Frame();
    Take();
    Frame();
    // A throw does not switch the component off: it still gets its LateUpdate, and it was updated
    // again in this second frame.
    EXPECT_EQ(Take(), (Trace{"A.Update", "B.Update", "C.Update", "D.Update", "E.Update", "A.LateUpdate",
                             "B.LateUpdate", "C.LateUpdate", "D.LateUpdate", "E.LateUpdate"}));
    // The callbacks were set before the first of the two frames, so each failing probe has logged
    // two lines.
    for (const char* name : {"B", "C", "E"})
        EXPECT_EQ(ErrorsContaining(std::string("Update of LcProbe on '") + name + "' failed: flat tyre"), 2u)
            << name << ": once in each frame";
    EXPECT_EQ(ErrorsContaining("on 'A' failed"), 0u);
    EXPECT_EQ(ErrorsContaining("on 'D' failed"), 0u);
}

// Whether a component is updated follows its enabled state through changes made inside the loop
// and after destroyed components have been taken out of the lists.
TEST_F(LifecycleTest, UpdateFollowsEnabledStateAcrossDestroysAndChangesInTheLoop) {
    std::vector<LcProbe*> p;
    for (const char* name : {"A", "B", "C", "D", "E", "F"})
        p.push_back(&Make(name).AddComponent<LcProbe>());
    Frame();
    // One probe is disabled, one goes with its object and one goes alone. The pointers p[0] and
    // p[2] are dead after the next frame and must not be used.
    p[3]->SetEnabled(false);
    engine.Destroy(p[0]->gameObject());
    engine.Destroy(*p[2]);
    // The destroyed components still run in this frame. The trace that counts is from the one
    // after it, when they are out of the lists.
    Frame();
    Take();
    Frame();
    EXPECT_EQ(Take(),
              (Trace{"B.Update", "E.Update", "F.Update", "B.LateUpdate", "E.LateUpdate", "F.LateUpdate"}));

    // B turns D on and F off during Update: D, started already, is updated in this very loop, F is not.
    p[1]->onUpdate = [&] {
        p[3]->SetEnabled(true);
        p[5]->SetEnabled(false);
    };
    Frame();
    // The loop looks at the enabled state when it reaches a component. D comes after B and kept
    // its old place before E, so it is still in time.
    EXPECT_EQ(Take(), (Trace{"B.Update", "D.OnEnable", "F.OnDisable", "D.Update", "E.Update", "B.LateUpdate",
                             "D.LateUpdate", "E.LateUpdate"}));
    // Otherwise B would switch F off again in the next frame.
    p[1]->onUpdate = nullptr;
    p[5]->SetEnabled(true);
    Take();
    Frame();
    // F is back in its old place and gets no second Start.
    EXPECT_EQ(Take(), (Trace{"B.Update", "D.Update", "E.Update", "F.Update", "B.LateUpdate", "D.LateUpdate",
                             "E.LateUpdate", "F.LateUpdate"}));
}

TEST_F(LifecycleTest, ReparentingChangesActiveInHierarchyToo) {
    GameObject& shed = MakeInactive("Shed");
    GameObject& truck = Make("Truck");
    truck.AddComponent<LcProbe>();
    // Active by its own flag but under the hidden shed, so its probe has not woken yet.
    GameObject& spare = Make("Spare", &shed);
    spare.AddComponent<LcProbe>();
    Take();

    truck.transform().SetParent(&shed.transform());
    // Moving under a hidden parent works like being switched off; the truck's own flag is not
    // touched.
    EXPECT_EQ(Take(), Trace{"Truck.OnDisable"});
    truck.transform().SetParent(nullptr);
    EXPECT_EQ(Take(), Trace{"Truck.OnEnable"});
    spare.transform().SetParent(&truck.transform());
    // The spare becomes active for the first time, so it gets Awake here, where the truck got only
    // OnEnable.
    EXPECT_EQ(Take(), (Trace{"Spare.Awake", "Spare.OnEnable"}));
}

// Its own engine: the fixture's would stop being the current one.
TEST(LifecycleQuitTest, QuittingDestroysEverythingThatWasCreated) {
    g_trace.clear();
    {
        ManualClock c;
        // Declared after the clock it uses, so it is destroyed first, while the clock is still
        // there.
        Engine e(c);
        e.CreateScene("S");
        e.CreateObject("Kept").AddComponent<LcProbe>();
        // Takes the object out of the scene, so that quitting has to find it outside the scene as
        // well.
        e.DontDestroyOnLoad(*GameObject::Find("Kept"));
        e.CreateObject("A").AddComponent<LcProbe>();
        GameObject& hidden = e.CreateObject("Hidden");
        hidden.SetActive(false);
        hidden.AddComponent<LcProbe>();
        c.Advance(0.1);
        e.Step();
        // Emptied as the last step inside the block, so what follows comes from the engine's
        // destructor alone.
        g_trace.clear();
    }
    // The scene's object goes before the kept one, although the kept one was made first. The
    // hidden probe never woke and stays silent.
    EXPECT_EQ(g_trace, (Trace{"A.OnDisable", "A.OnDestroy", "Kept.OnDisable", "Kept.OnDestroy"}));
}

}  // namespace
