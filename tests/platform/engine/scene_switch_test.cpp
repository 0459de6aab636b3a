// Switching between build scenes: when a load takes effect, what it ends and what it keeps.
#include <gtest/gtest.h>

#include <functional>

#include "engine_test_util.h"
#include "support/error_lines.h"

using namespace eng;
using eng::testing_engine::EngineTest;
using eng::testing_engine::Trace;

namespace {

// One log for all objects, so a comparison checks the order of events between objects as well as
// their number. The fixture constructor empties it before each test.
Trace g_events;

// Records what an object lives through around a scene switch. Its late update also notes the
// active scene's name, which shows whether a switch requested in Update has already happened by
// then.
class SsProbe : public Component {
    ENG_COMPONENT(SsProbe)
  public:
    std::function<void()> onUpdate;
    int updates = 0;
    int ticks = 0;
    int pongs = 0;
    void Update() override {
        // Counted before the callback runs, so a callback sees 1 during the first update.
        ++updates;
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override {
        g_events.push_back(name() + " late in scene " + SceneManager::ActiveSceneName());
    }
    void OnDisable() override { g_events.push_back(name() + ".OnDisable"); }
    void OnDestroy() override { g_events.push_back(name() + ".OnDestroy"); }
    void Pong() { ++pongs; }
    // Adds one and then waits for the next frame, without ever finishing by itself, so a count
    // that stops rising means that the routine was lost.
    Routine Tick() {
        for (;;) {
            ++ticks;
            co_await NextFrame{};
        }
    }
};
// InvokeRepeating names its target by string, so Pong is registered under that name.
void SsProbe::Describe(TypeBuilder<SsProbe>& t) {
    t.op("Pong", &SsProbe::Pong);
}

// The usual keep-one-copy music player: the first one survives loads, later copies remove themselves.
class SsMusic : public Component {
    ENG_COMPONENT(SsMusic)
  public:
    // Static, so it outlasts scenes and also the test; the test that uses it clears it at its
    // start and end.
    static inline Ref<SsMusic> instance;
    void Awake() override {
        g_events.push_back(name() + ".Awake");
        // A later copy leaves before it can replace the instance or mark itself as kept. It has
        // already logged its Awake, and its removal logs an OnDestroy.
        if (instance) {
            Destroy(gameObject());
            return;
        }
        instance = this;
        DontDestroyOnLoad(gameObject());
    }
    void OnDestroy() override { g_events.push_back(name() + ".OnDestroy"); }
};
void SsMusic::Describe(TypeBuilder<SsMusic>&) {}

// Counts updates of old-scene objects without touching the objects themselves.
int g_oldSceneUpdates = 0;
class SsCounter : public Component {
    ENG_COMPONENT(SsCounter)
  public:
    void Update() override { ++g_oldSceneUpdates; }
    void LateUpdate() override { ++g_oldSceneUpdates; }
};
void SsCounter::Describe(TypeBuilder<SsCounter>&) {}

class SceneSwitchTest : public EngineTest {
  protected:
    // Starts each test in Garage, build index 0, with Highway at index 1. The scene pointer is
    // taken again because LoadSceneNow has just replaced the active scene.
    SceneSwitchTest() {
        g_events.clear();
        engine.SetBuildScenes({{"Garage", ""}, {"Highway", ""}}, nullptr);
        EXPECT_TRUE(engine.LoadSceneNow(0));
        scene = engine.activeScene();
    }
};

TEST_F(SceneSwitchTest, LoadTakesEffectAtTheEndOfTheFrame) {
    auto& probe = Make("Mechanic").AddComponent<SsProbe>();
    bool ranAfterRequest = false;
    probe.onUpdate = [&] {
        // Requests the load in the first update only.
        if (probe.updates != 1) return;
        SceneManager::LoadScene(1);
        ranAfterRequest = true;
        EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 0);
    };
    Scene* garage = engine.activeScene();
    const int loads = engine.sceneLoadCount();

    Frame();
    EXPECT_TRUE(ranAfterRequest);
    // The late update still runs in Garage after the request; only then is the object disabled and
    // destroyed, in that order.
    EXPECT_EQ(g_events, (Trace{"Mechanic late in scene Garage", "Mechanic.OnDisable", "Mechanic.OnDestroy"}));
    EXPECT_NE(engine.activeScene(), garage);
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 1);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Highway");
    EXPECT_EQ(engine.sceneLoadCount(), loads + 1);
    EXPECT_FALSE(engine.sceneLoadPending());
    EXPECT_EQ(engine.activeScene()->objectCount(), 0u);
}

// In the second half, index 1 and then "Garage" are requested within one frame. Garage becomes
// active and the load count rises by one, so the first request was replaced and not carried out as
// well.
TEST_F(SceneSwitchTest, LoadsByNameAndTheLastRequestOfAFrameWins) {
    engine.LoadScene("Highway");
    EXPECT_TRUE(engine.sceneLoadPending());
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Garage");
    Frame();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Highway");

    const int loads = engine.sceneLoadCount();
    engine.LoadScene(1);
    engine.LoadScene("Garage");
    Frame();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Garage");
    EXPECT_EQ(engine.sceneLoadCount(), loads + 1);
}

// With two build scenes the valid indices are 0 and 1, so 2 is the first one past the end. The
// "garage" row shows that names are matched by case.
TEST_F(SceneSwitchTest, UnknownSceneIsAnErrorAndChangesNothing) {
    testing_support::ExpectErrorLine("Scene with build index 2 couldn't be loaded");
    testing_support::ExpectErrorLine("Scene with build index -1 couldn't be loaded");
    testing_support::ExpectErrorLine("Scene 'Moon' couldn't be loaded: it is not in the build");
    testing_support::ExpectErrorLine("Scene 'garage' couldn't be loaded: it is not in the build");
    GameObject& mechanic = Make("Mechanic");
    Ref<GameObject> ref = mechanic;
    Scene* garage = engine.activeScene();
    const int loads = engine.sceneLoadCount();
    struct Case {
        const char* what;
        std::function<void()> load;
        const char* error;
    };
    const Case cases[] = {
        {"index past the end", [] { SceneManager::LoadScene(2); }, "build index 2"},
        {"negative index", [] { SceneManager::LoadScene(-1); }, "build index -1"},
        {"unknown name", [] { SceneManager::LoadScene("Moon"); }, "'Moon'"},
        {"name in another case", [] { SceneManager::LoadScene("garage"); }, "'garage'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that the count of exactly one error covers this request alone.
        Log::Get().Clear();
        c.load();
        EXPECT_EQ(ErrorsContaining(c.error), 1u);
        EXPECT_FALSE(engine.sceneLoadPending());
        Frame();
        EXPECT_EQ(engine.activeScene(), garage);
        EXPECT_EQ(engine.sceneLoadCount(), loads);
        EXPECT_TRUE(ref);
    }
    // A bad request does not cancel a good one made earlier in the frame.
    SceneManager::LoadScene(1);
    // Fails at the call itself, while the request for index 1 is still waiting and must stay so.
    SceneManager::LoadScene("Moon");
    Frame();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Highway");
}

TEST_F(SceneSwitchTest, KeptObjectsSurviveWithTheirComponentsRoutinesAndCalls) {
    GameObject& radio = Make("Radio");
    GameObject& dial = Make("Dial", &radio);
    auto& probe = dial.AddComponent<SsProbe>();
    probe.StartCoroutine(probe.Tick());
    // The interval equals the frame step of 0.25 used below, which makes one call per frame: two
    // more frames add exactly 2.
    probe.InvokeRepeating("Pong", 0.25f, 0.25f);
    engine.DontDestroyOnLoad(dial);  // keeps the whole root
    Make("Mechanic").AddComponent<SsProbe>();
    Ref<GameObject> keptRef = radio;
    Frames(2, 0.25);
    g_events.clear();

    SceneManager::LoadScene("Highway");
    Frame(0.25);
    // Only Mechanic is disabled and destroyed. Dial gets neither hook, since moving to the
    // persistent scene must not look like an unload to its components.
    EXPECT_EQ(g_events, (Trace{"Dial late in scene Garage", "Mechanic late in scene Garage",
                               "Mechanic.OnDisable", "Mechanic.OnDestroy"}));
    ASSERT_TRUE(keptRef);
    // The call named Dial, yet its parent Radio moves too, so the link between them holds.
    EXPECT_EQ(radio.scene(), &engine.persistentScene());
    EXPECT_EQ(dial.scene(), &engine.persistentScene());
    EXPECT_EQ(GameObject::Find("Mechanic"), nullptr);
    EXPECT_EQ(GameObject::Find("Dial"), &dial);

    // Taken after the switch, so the checks below measure only what still runs in the new scene.
    const int ticks = probe.ticks, pongs = probe.pongs, updates = probe.updates;
    Frames(2, 0.25);
    EXPECT_EQ(probe.ticks, ticks + 2);
    EXPECT_EQ(probe.pongs, pongs + 2);
    EXPECT_EQ(probe.updates, updates + 2);
    EXPECT_EQ(dial.transform().parent(), &radio.transform());
}

TEST_F(SceneSwitchTest, RefsIntoTheOldSceneEmptyAfterTheLoad) {
    GameObject& mechanic = Make("Mechanic");
    Ref<GameObject> go = mechanic;
    Ref<SsProbe> comp = mechanic.AddComponent<SsProbe>();
    engine.LoadScene(1);
    EXPECT_TRUE(go && comp) << "until the end of the frame";
    Frame();
    EXPECT_FALSE(go);
    EXPECT_FALSE(comp);
}

// Spare was never active, so its component was never awakened and gets no hook at all. Parked was
// awake when it was switched off; that OnDisable is cleared from the log before the load, which
// leaves only OnDestroy.
TEST_F(SceneSwitchTest, ObjectsThatWereNeverActiveGetNoHooksOnUnload) {
    MakeInactive("Spare").AddComponent<SsProbe>();
    Make("Parked").AddComponent<SsProbe>().SetEnabled(false);
    g_events.clear();
    engine.LoadScene(1);
    Frame();
    EXPECT_EQ(g_events, (Trace{"Parked.OnDestroy"}))
        << "created, so destroyed; already disabled, so no second OnDisable";
}

TEST_F(SceneSwitchTest, SceneReplacedAtOnceFromUpdateEndsTheOldObjectsCleanly) {
    auto& director = Make("Director").AddComponent<SsProbe>();
    engine.DontDestroyOnLoad(director.gameObject());
    for (int i = 0; i < 4; ++i)
        Make("Cone " + std::to_string(i)).AddComponent<SsCounter>();
    Frame();
    // Drops the updates of the first frame, in which the cones ran normally.
    g_oldSceneUpdates = 0;

    director.onUpdate = [&] {
        // The frame above was update 1, so the switch happens in the next one, while the engine is
        // still going through its updates. A count of 0 also relies on Director, created first,
        // updating before the cones.
        if (director.updates == 2) engine.LoadSceneNow(1);
    };
    Frame();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Highway");
    EXPECT_EQ(g_oldSceneUpdates, 0) << "nothing of the unloaded scene runs for the rest of the frame";
    Frame();
    // One update in each of the three frames: the kept object neither misses nor repeats one
    // because of the switch.
    EXPECT_EQ(director.updates, 3);
}

TEST_F(SceneSwitchTest, LoadedSceneComesAliveAndAKeptSingletonStaysAlone) {
    SsMusic::instance = nullptr;
    engine.SetBuildScenes({{"Menu", "menu.json"}, {"Game", "game.json"}},
                          [](const BuildScene& bs, int index) {
                              auto s = std::make_unique<Scene>(bs.name, index);
                              if (bs.name == "Menu") {
                                  GameObject& music = s->CreateObject("Music");
                                  music.AddComponent<SsMusic>();
                                  s->CreateObject("Speaker", &music.transform());
                              }
                              s->CreateObject("Camera");
                              return s;
                          });
    ASSERT_TRUE(engine.LoadSceneNow(0));
    // The callback only builds the scene; Awake runs when the engine adopts it.
    EXPECT_EQ(g_events, Trace{"Music.Awake"}) << "objects of a loaded scene are created as it goes live";
    Ref<SsMusic> first = SsMusic::instance;
    ASSERT_TRUE(first);

    SceneManager::LoadScene("Game");
    Frame();
    SceneManager::LoadScene("Menu");
    Frame();
    // The second Awake is the copy built on returning to Menu, which finds the first player and
    // destroys itself.
    EXPECT_EQ(g_events, (Trace{"Music.Awake", "Music.Awake", "Music.OnDestroy"}));
    EXPECT_TRUE(first);
    EXPECT_EQ(SsMusic::instance, first);
    EXPECT_EQ(engine.persistentScene().objectCount(), 2u) << "the first player and its speaker";
    // Only the camera is left, as the copy took its own speaker with it.
    EXPECT_EQ(engine.activeScene()->objectCount(), 1u);
    SsMusic::instance = nullptr;
}

// An exception from the loading callback must end as a logged error on both routes. The immediate
// one also returns false, while the requested one fails at the end of the frame, which gives two
// equal messages.
TEST_F(SceneSwitchTest, SceneThatFailsToLoadKeepsTheCurrentOne) {
    testing_support::ExpectErrorLine("Scene 'Broken' couldn't be loaded: unexpected end of data");
    GameObject& mechanic = Make("Mechanic");
    engine.SetBuildScenes({{"Garage", ""}, {"Broken", "broken.json"}},
                          [](const BuildScene&, int) -> std::unique_ptr<Scene> {
                              throw std::runtime_error("unexpected end of data");
                          });
    Scene* garage = engine.activeScene();
    EXPECT_FALSE(engine.LoadSceneNow(1));
    SceneManager::LoadScene("Broken");
    Frame();
    EXPECT_EQ(ErrorsContaining("Scene 'Broken' couldn't be loaded: unexpected end of data"), 2u);
    EXPECT_EQ(engine.activeScene(), garage);
    EXPECT_EQ(GameObject::Find("Mechanic"), &mechanic);
}

}  // namespace
