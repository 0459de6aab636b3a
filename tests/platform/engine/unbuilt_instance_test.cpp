// Prefab instances kept unbuilt while they are inactive: built the first time they are activated or
// anything looks inside them, and nothing game code can read differs from a scene built whole.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/device/diagnostics.h"
#include "platform/device/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_file.h"
#include "support/temp_dir.h"

using namespace eng;

namespace {

// Loads one small stage both whole and with its inactive prefab instances left as bare roots, then
// checks that the two can't be told apart once the parts are built. The fixture writes the JSON to
// a temporary folder, a SceneLoader turns it into a Scene, and a test either examines that scene
// as it is or hands it to an Engine, which makes it live. Component wake calls land in this one
// list in the order they happen, so a test clears it just before the step it wants to measure.
std::vector<std::string> g_ubTrace;

// Carries a plain value, a reference to an object, one to a transform and a list of references, so
// that the different kinds of field are tried across the border of an unbuilt part.
class UbPart : public Component {
    ENG_COMPONENT(UbPart)
  public:
    int count = 0;
    Ref<GameObject> target;
    Ref<Transform> anchor;
    std::vector<Ref<GameObject>> list;
    void Awake() override { g_ubTrace.push_back(gameObject().path() + ".Awake"); }
    void OnEnable() override { g_ubTrace.push_back(gameObject().path() + ".OnEnable"); }
};
// These names are the keys under "fields" in the JSON texts and the labels in Dump, so renaming
// one means changing the stage data too.
void UbPart::Describe(TypeBuilder<UbPart>& t) {
    t.field("count", &UbPart::count)
        .field("target", &UbPart::target)
        .field("anchor", &UbPart::anchor)
        .field("list", &UbPart::list);
}

// A stage as the gameplay scene has it: two inactive level instances, references into them from
// outside (one into a prefab nested in a level), an override wired to an outside object, an
// instance that starts active, and an inactive instance that moves its root by override.
constexpr const char* kLevel = R"({"root": {"name": "Level", "id": "self", "tag": "Finish", "active": true,
  "position": [0, 0, 100], "components": [{"type": "UbPart", "fields": {"target": {"ref": "start"}}}],
  "children": [
    {"name": "Start", "id": "start", "position": [1, 0, 2]},
    {"name": "Gates", "id": "gates", "children": [
      {"name": "Gate_0", "components": [{"type": "UbPart", "fields": {"count": 1}}]},
      {"name": "Gate_1", "active": false, "components": [{"type": "UbPart", "fields": {"count": 2}}]}]},
    {"prefab": "prefabs/crate.json", "id": "crate", "active": false}]}})";
// The anchor points at the crate's own root. There is a crate in each level, so the id "body"
// occurs four times in the stage and must be resolved within its own instance.
constexpr const char* kCrate = R"({"root": {"name": "Crate", "id": "body", "components": [{"type": "UbPart",
  "fields": {"count": 7, "anchor": {"ref": "body"}}}]}})";
// References from outside are paths of ids, not of names: "L0/crate/body" goes from the stage to
// instance L0, to the crate in it, to that crate's root.
constexpr const char* kStage = R"({"objects": [
  {"name": "Manager", "id": "mgr", "components": [{"type": "UbPart", "fields": {
     "target": {"ref": "L1/start"}, "anchor": {"ref": "L0/gates"},
     "list": [{"ref": "L0"}, {"ref": "L1"}, {"ref": "L0/crate/body"}, {"ref": "Shown"}]}}]},
  {"name": "Levels", "children": [
    {"prefab": "levels/level.json", "id": "L0", "name": "Level_0", "active": false,
     "overrides": [{"path": "Gates/Gate_0", "fields": {"UbPart": {"target": {"ref": "mgr"}}}}]},
    {"prefab": "levels/level.json", "id": "L1", "name": "Level_1", "active": false,
     "children": [{"name": "Extra"}]},
    {"prefab": "levels/level.json", "id": "Shown", "name": "Level_Shown"},
    {"prefab": "levels/level.json", "id": "Moved", "name": "Level_Moved", "active": false,
     "overrides": [{"position": [5, 0, 0]}]}]}
]})";

class UnbuiltInstanceTest : public ::testing::Test {
  protected:
    // The type must be registered before a load meets "UbPart" in the data. The trace, the log and
    // the diagnostics are shared by the whole process, so what an earlier test left there is
    // dropped.
    void SetUp() override {
        TypeRegistry::Get().Ensure<UbPart>();
        g_ubTrace.clear();
        Log::Get().Clear();
        Diagnostics::Get().Clear();
        Write("levels/level.json", kLevel);
        Write("prefabs/crate.json", kCrate);
        Write("scenes/stage.json", kStage);
    }
    void Write(const std::string& rel, const std::string& text) {
        auto p = dir_ / rel;
        // A file stream doesn't create folders, so the parent has to exist first.
        std::filesystem::create_directories(p.parent_path());
        // The unnamed stream is closed at the end of the statement, so the text is in the file
        // before a load reads it. Writing to an existing path replaces the file, which the bad
        // data test uses to swap the level.
        std::ofstream(p) << text;
    }
    std::unique_ptr<Scene> Load(bool defer, const std::string& file = "scenes/stage.json") {
        // The loader is gone when this returns, so parts built later must not depend on it still
        // being there.
        SceneLoader loader(dir_.path());
        loader.SetDeferInactivePrefabs(defer);
        return loader.Load(file, "Stage", 0);
    }
    // The levels are children of the second root object, in file order: 0 is L0, 1 is L1, 2 is
    // Shown and 3 is Moved. The index isn't checked.
    static GameObject& Level(const Scene& s, int i) {
        return s.rootObjects()[1]->transform().children()[static_cast<size_t>(i)]->gameObject();
    }
    // All a game can read of the scene: every object in scene order with its place, tag, flags and
    // world pose, and every component with its fields.
    static std::string Dump(const Scene& s) {
        std::ostringstream out;
        // Call BuildAll first on a scene with unbuilt parts: components() below would build them
        // and add objects to the list while this loop walks it.
        for (const auto& go : s.objects()) {
            const Vector3 p = go->transform().position();
            out << go->path() << " tag=" << go->tag() << " self=" << go->activeSelf()
                << " live=" << go->activeInHierarchy() << " at " << p.x << "," << p.y << "," << p.z << "\n";
            for (const auto& c : go->components()) {
                out << "  " << c->type().name << " enabled=" << c->enabled();
                for (const FieldInfo& f : c->type().fields)
                    out << " " << f.name << "=" << f.write(c->type().self(c.get())).dump();
                out << "\n";
            }
        }
        return out.str();
    }
    // Builds everything the scene keeps unbuilt, by looking inside every object.
    static void BuildAll(const Scene& s) {
        // Goes by index and asks for the size again on each pass, because looking inside an object
        // can add more to the list. A crate that appears when its level is built is reached later
        // in the same loop.
        for (size_t i = 0; i < s.objects().size(); ++i)
            s.objects()[i]->components();
    }
    testing_support::TempDir dir_;
};

TEST_F(UnbuiltInstanceTest, InactiveInstancesLoadAsTheirRootAloneWithTheirOwnNamePoseAndFlags) {
    auto whole = Load(false);
    auto lazy = Load(true);
    // Manager and Levels, four levels of six objects (root, Start, Gates, two gates and the
    // crate), and Extra: 2 + 24 + 1.
    EXPECT_EQ(whole->objectCount(), 27u);
    // Manager, Levels, two unbuilt roots, the shown level and the moved one (five objects and an
    // unbuilt crate each).
    EXPECT_EQ(lazy->objectCount(), 16u);
    for (int i : {0, 1}) {
        GameObject& root = Level(*lazy, i);
        EXPECT_TRUE(root.contentDeferred()) << root.name();
        EXPECT_FALSE(root.activeSelf());
        // The tag is set in the level's own file, not in the stage, so the prefab root's data is
        // applied even while its children wait.
        EXPECT_EQ(root.tag(), "Finish");
    }
    EXPECT_FALSE(Level(*lazy, 2).contentDeferred()) << "an active instance is built at once";
    EXPECT_EQ(Level(*lazy, 0).name(), "Level_0");
    EXPECT_TRUE(Vector3::Approximately(Level(*lazy, 1).transform().position(), {0, 0, 100}));
    EXPECT_FALSE(Level(*lazy, 3).contentDeferred()) << "an override of the root's pose is built at once";
}

TEST_F(UnbuiltInstanceTest, ReadingAReferenceIntoAnUnbuiltInstanceBuildsItAndFindsTheSameObject) {
    auto lazy = Load(true);
    GameObject& manager = *lazy->rootObjects()[0];
    auto* part = manager.GetComponent<UbPart>();
    ASSERT_NE(part, nullptr);
    // Checked before get(), since that call is what builds the instance and settles the reference.
    ASSERT_TRUE(part->target.pending());
    EXPECT_TRUE(Level(*lazy, 1).contentDeferred());

    GameObject* start = part->target.get();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->path(), "Levels/Level_1/Start");
    EXPECT_FALSE(Level(*lazy, 1).contentDeferred());
    EXPECT_TRUE(Level(*lazy, 0).contentDeferred()) << "only the instance read into is built";
    EXPECT_FALSE(Level(*lazy, 1).activeSelf()) << "building is not activating";
    // The level's own reference must lead to the very object found from outside; a second copy of
    // Start would fail here.
    EXPECT_EQ(Level(*lazy, 1).GetComponent<UbPart>()->target.get(), start);
    // Start, Gates and Crate come from the prefab as children 0 to 2, and the child added by the
    // stage follows them.
    EXPECT_EQ(Level(*lazy, 1).transform().GetChild(3)->name(), "Extra") << "the instance's own children too";

    // Into an instance nested in an unbuilt one, and to a transform.
    GameObject* body = part->list[2].get();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->path(), "Levels/Level_0/Crate");
    EXPECT_EQ(body->GetComponent<UbPart>()->anchor.get(), &body->transform());
    EXPECT_EQ(part->anchor.get(), &Level(*lazy, 0).transform().Find("Gates")->gameObject().transform());
    EXPECT_EQ(part->list[0].get(), &Level(*lazy, 0));
    // The scene was not given to an engine, so building alone must not call Awake or OnEnable.
    EXPECT_EQ(g_ubTrace.size(), 0u) << "nothing is live yet";
}

TEST_F(UnbuiltInstanceTest, OnceBuiltTheSceneReadsExactlyAsOneBuiltWhole) {
    auto whole = Load(false);
    auto lazy = Load(true);
    // Built in another order than the file's: the scene keeps the file's order all the same.
    Level(*lazy, 3).components();
    // The result is dropped; reading the reference is enough to build Level_0 ahead of the parts
    // that BuildAll still finds.
    lazy->rootObjects()[0]->GetComponent<UbPart>()->list[2].get();
    BuildAll(*lazy);
    EXPECT_EQ(Dump(*lazy), Dump(*whole));
}

TEST_F(UnbuiltInstanceTest, ActivationBuildsAndWakesInTheSameOrderAsABuiltScene) {
    // Takes the scene over and runs it in an engine of its own, so the two runs share nothing but
    // the trace, which is cleared in each and returned as a copy.
    auto wake = [](std::unique_ptr<Scene> scene) {
        ManualClock clock;
        Engine engine(clock);
        Scene& live = engine.AdoptScene(std::move(scene));
        // Drops the calls made while the scene went live, leaving just those caused by activating
        // Level_0.
        g_ubTrace.clear();
        Level(live, 0).SetActive(true);
        return g_ubTrace;
    };
    std::vector<std::string> whole = wake(Load(false));
    std::vector<std::string> lazy = wake(Load(true));
    EXPECT_EQ(lazy, whole);
    EXPECT_EQ(lazy.front(), "Levels/Level_0.Awake");
    EXPECT_EQ(lazy.size(), 4u) << "the root and Gate_0, each Awake and OnEnable; the inactive ones wait";
}

// What the game does to a loaded scene before it goes live (session settings) reaches a part built
// later too: the loader names each part's root once it is built, before anything in it wakes.
TEST_F(UnbuiltInstanceTest, TheLoaderNamesEachPartWhenItIsBuiltBeforeItWakes) {
    std::vector<std::string> built;
    SceneLoader loader(dir_.path());
    loader.SetDeferInactivePrefabs(true);
    loader.SetOnPartBuilt([&](GameObject& root) {
        // Looks for a wake call from the part's root or anything below it, which works because the
        // paths of its children begin with the root's path.
        bool awake = false;
        for (const std::string& call : g_ubTrace)
            awake = awake || call.starts_with(root.path());
        built.push_back(root.path() + (awake ? " awake" : " asleep"));
        // The level's file gives its root no count, so finding 42 after activation shows that the
        // later wake didn't undo what the callback set.
        root.GetComponent<UbPart>()->count = 42;
    });
    ManualClock clock;
    Engine engine(clock);
    Scene& live = engine.AdoptScene(loader.Load("scenes/stage.json", "Stage", 0));
    EXPECT_TRUE(built.empty()) << "the active instance is built with the file";
    g_ubTrace.clear();
    // The two parts are built in different ways: Level_0 by being activated, and Level_1 by a
    // reference read into it while it stays inactive. The crates inside them remain unbuilt and so
    // add no entry.
    Level(live, 0).SetActive(true);
    live.rootObjects()[0]->GetComponent<UbPart>()->target.get();
    EXPECT_EQ(built, (std::vector<std::string>{"Levels/Level_0 asleep", "Levels/Level_1 asleep"}));
    EXPECT_EQ(Level(live, 0).GetComponent<UbPart>()->count, 42);
}

TEST_F(UnbuiltInstanceTest, DestroyingAnUnbuiltInstanceNeverBuildsItAndItsReferencesReadEmpty) {
    ManualClock clock;
    Engine engine(clock);
    Scene& live = engine.AdoptScene(Load(true));
    auto* part = live.rootObjects()[0]->GetComponent<UbPart>();
    // An unbuilt instance counts as one object. Built, Level_1 would be seven, so a drop of
    // exactly one shows that its content was not made on the way out.
    const size_t before = live.objectCount();
    engine.Destroy(Level(live, 1));
    clock.Advance(1.0 / 60);
    engine.Step();
    EXPECT_EQ(live.objectCount(), before - 1);
    EXPECT_EQ(part->target.get(), nullptr);
    EXPECT_FALSE(part->list[1]);
    // Counted again because the two reads above could have built the part; a reference into a
    // destroyed instance must read as empty without doing so.
    EXPECT_EQ(live.objectCount(), before - 1);
}

TEST_F(UnbuiltInstanceTest, BadDataInsideIsOneErrorWhenBuiltAndLeavesTheRootEmpty) {
    // Replaces the level from SetUp. The fault is a string where UbPart.count needs an int, two
    // levels below the root, so a deferred load doesn't meet it.
    Write("levels/level.json", R"({"root": {"name": "Level", "children": [
      {"name": "Start", "id": "start"},
      {"name": "Gates", "id": "gates", "children": [{"name": "Gate_0", "components": [
        {"type": "UbPart", "fields": {"count": "many"}}]}]}]}})");
    Write("scenes/lazy.json", R"({"objects": [
      {"name": "Manager", "components": [{"type": "UbPart", "fields": {"target": {"ref": "L0/start"}}}]},
      {"name": "Levels", "children": [
        {"prefab": "levels/level.json", "id": "L0", "name": "Level_0", "active": false}]}]})");
    EXPECT_THROW(Load(false, "scenes/lazy.json"), SceneError) << "built whole, the load itself fails";

    ManualClock clock;
    Engine engine(clock);
    Scene& live = engine.AdoptScene(Load(true, "scenes/lazy.json"));
    // Three objects: Manager, Levels and the unbuilt Level_0. The failed build must bring the
    // count back to this.
    const size_t before = live.objectCount();
    GameObject& level = live.rootObjects()[1]->transform().GetChild(0)->gameObject();
    g_ubTrace.clear();
    // The build fails inside this call, yet no exception reaches the caller and the root still
    // becomes active.
    level.SetActive(true);
    EXPECT_TRUE(level.activeInHierarchy());
    EXPECT_EQ(level.transform().childCount(), 0) << "nothing half-built stays";
    EXPECT_EQ(live.objectCount(), before);
    EXPECT_TRUE(g_ubTrace.empty());
    EXPECT_EQ(Diagnostics::Get().Count("couldn't be built"), 1u);
    // The message has to lead to the fault by itself: the file, the object's path in the scene,
    // the field and the expected type.
    EXPECT_TRUE(Diagnostics::Get().Contains(
        "levels/level.json: Levels/Level_0/Gates/Gate_0: UbPart.count: expected int"))
        << (Log::Get().Lines().empty() ? std::string("no line") : Log::Get().Lines().back().text);
    // A reference into the failed part reads as null rather than throwing.
    EXPECT_EQ(live.rootObjects()[0]->GetComponent<UbPart>()->target.get(), nullptr);
}

}  // namespace
