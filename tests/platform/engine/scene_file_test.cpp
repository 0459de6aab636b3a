// Scene files: what loads, what a prefab instance gets, and the one clear message for bad data.
#include "platform/engine/scene_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/device/log.h"
#include "platform/engine/engine.h"
#include "support/temp_dir.h"

using namespace eng;

namespace {

// Awake calls of both component types below add to this one counter. A scene that has only been
// loaded must leave it at 0, and one that the engine adopts raises it, which is how the tests tell
// built objects from live ones. SetUp resets it because it outlives each fixture.
int g_sfAwakes = 0;

// The EnumNames specialization further down lists its names in this same order, so a value added
// or moved here needs the same change there; "Fast", for example, stands at position 2 in both.
enum class SfMode { Off, Slow, Fast };

// A plain record rather than a component: it sits inside a component's field, alone or in a
// vector, and has no id that a reference could lead to. Its own id is ordinary text.
struct SfUnit {
    ENG_RECORD(SfUnit)
    std::string id;
    int weight = 0;
    std::vector<float> curve;
};
// The strings given here are the JSON keys, and they also form the tail of error paths such as
// SfWiring.units[1].weight, so renaming one breaks both the scene texts and the expected messages.
void SfUnit::Describe(TypeBuilder<SfUnit>& t) {
    t.field("id", &SfUnit::id).field("weight", &SfUnit::weight).field("curve", &SfUnit::curve);
}

// Holds one field for each simple value kind. The defaults differ from the values the first test
// loads, so a field that the loader skipped would show up as a failure instead of passing by
// chance.
class SfLamp : public Component {
    ENG_COMPONENT(SfLamp)
  public:
    float brightness = 1;
    bool on = false;
    int count = 0;
    std::string label;
    Vector3 offset;
    Color tint = Color::white();
    SfMode mode = SfMode::Off;
    void Awake() override { ++g_sfAwakes; }
};
void SfLamp::Describe(TypeBuilder<SfLamp>& t) {
    t.field("brightness", &SfLamp::brightness)
        .field("on", &SfLamp::on)
        .field("count", &SfLamp::count)
        .field("label", &SfLamp::label)
        .field("offset", &SfLamp::offset)
        .field("tint", &SfLamp::tint)
        .field("mode", &SfLamp::mode);
}

// Covers references and nesting: to an object, to a Transform, to a component, in a list, and
// records alone or in a list. All references are written as {"ref": id}; the type of the field
// decides what is taken from the object with that id.
class SfWiring : public Component {
    ENG_COMPONENT(SfWiring)
  public:
    Ref<GameObject> target;
    Ref<Transform> anchor;
    Ref<SfLamp> lamp;
    std::vector<Ref<GameObject>> list;
    SfUnit unit;
    std::vector<SfUnit> units;
    void Awake() override { ++g_sfAwakes; }
};
void SfWiring::Describe(TypeBuilder<SfWiring>& t) {
    t.field("target", &SfWiring::target)
        .field("anchor", &SfWiring::anchor)
        .field("lamp", &SfWiring::lamp)
        .field("list", &SfWiring::list)
        .field("unit", &SfWiring::unit)
        .field("units", &SfWiring::units);
}

}  // namespace

// A specialization of a template from eng cannot be declared inside the unnamed namespace, so that
// namespace is closed before this point and reopened after it.
template <>
struct eng::EnumNames<SfMode> {
    static constexpr std::string_view names[] = {"Off", "Slow", "Fast"};
};

namespace {

class SceneFileTest : public ::testing::Test {
  protected:
    // Scene texts name component types by string, so both types are registered before any test
    // loads one.
    void SetUp() override {
        TypeRegistry::Get().Ensure<SfLamp>();
        TypeRegistry::Get().Ensure<SfWiring>();
        g_sfAwakes = 0;
    }
    // Creates the parent folders first, since an ofstream does not make them. The stream is a
    // temporary that closes at the end of its statement, so the text is complete on disk before a
    // following Load reads it.
    void Write(const std::string& rel, const std::string& text) {
        auto p = dir_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // Uses a new loader for each call, rooted at the temporary folder, so scene and prefab paths
    // are both relative to it. No engine takes part, and the returned scene belongs to the caller.
    std::unique_ptr<Scene> Load(const std::string& rel) { return SceneLoader(dir_.path()).Load(rel, "S", 0); }
    // Turns a load into a string to search. A SceneError gives its message, any other exception
    // escapes and fails the test, and a text that wrongly loads gives "(loaded)", which lacks the
    // fragments the tests look for.
    std::string ErrorOf(const std::string& text) {
        Write("scenes/bad.json", text);
        try {
            Load("scenes/bad.json");
        } catch (const SceneError& e) {
            return e.what();
        }
        return "(loaded)";
    }
    testing_support::TempDir dir_;
};

// The second root object refers to ids declared under the first one, so references have to work
// across separate object trees.
TEST_F(SceneFileTest, LoadsObjectsPosesComponentsAndEveryValueKind) {
    Write("scenes/s.json", R"({"scene": "S", "objects": [
      {"name": "Root", "id": "root", "tag": "Finish", "position": [1, 2, 3], "rotation": [0, 90, 0],
       "scale": [2, 2, 2],
       "components": [{"type": "SfLamp", "id": "lamp", "enabled": false,
                       "fields": {"brightness": 0.25, "on": true, "count": -7, "label": "a \"b\"",
                                  "offset": [1, 0, -1], "tint": "#FF000080", "mode": "Fast"}}],
       "children": [{"name": "Child", "id": "child", "active": false, "position": [0, 0, 1]},
                    {"name": "Second"}]},
      {"name": "Wires", "components": [{"type": "SfWiring", "fields": {
         "target": {"ref": "child"}, "anchor": {"ref": "root"}, "lamp": {"ref": "root"},
         "list": [{"ref": "root"}, null, {"ref": "child"}],
         "unit": {"id": "u1", "weight": 3, "curve": [0, 0.5, 1]},
         "units": [{"id": "a"}, {"id": "b", "weight": 9}]}}]}
    ]})");
    auto scene = Load("scenes/s.json");
    ASSERT_EQ(scene->rootObjects().size(), 2u);
    GameObject& root = *scene->rootObjects()[0];
    EXPECT_EQ(root.tag(), "Finish");
    EXPECT_TRUE(Vector3::Approximately(root.transform().localPosition(), {1, 2, 3}));
    // Compared with a tolerance because the angle is read back from the stored rotation and may
    // not return as exactly 90.
    EXPECT_NEAR(root.transform().localEulerAngles().y, 90, 1e-3);
    ASSERT_EQ(root.transform().childCount(), 2);
    GameObject& child = root.transform().GetChild(0)->gameObject();
    EXPECT_EQ(child.name(), "Child");
    EXPECT_FALSE(child.activeSelf());
    // Child of a scaled, turned parent: one unit forward locally is two units along world +x.
    EXPECT_TRUE(Vector3::Approximately(child.transform().position(), {3, 2, 3}));
    EXPECT_EQ(root.transform().GetChild(1)->name(), "Second");

    auto* lamp = root.GetComponent<SfLamp>();
    ASSERT_NE(lamp, nullptr);
    EXPECT_FALSE(lamp->enabled());
    EXPECT_FLOAT_EQ(lamp->brightness, 0.25f);
    EXPECT_TRUE(lamp->on);
    EXPECT_EQ(lamp->count, -7);
    EXPECT_EQ(lamp->label, "a \"b\"");
    EXPECT_EQ(lamp->offset, Vector3(1, 0, -1));
    // The last two hex digits are alpha: 80 is 128, so the expected value is 128 / 255, about
    // 0.502.
    EXPECT_NEAR(lamp->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(lamp->mode, SfMode::Fast);

    auto* w = scene->rootObjects()[1]->GetComponent<SfWiring>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->target.get(), &child);
    EXPECT_EQ(w->anchor.get(), &root.transform());
    // The reference names the object "root", not the component id "lamp"; the field type SfLamp
    // picks the component on that object.
    EXPECT_EQ(w->lamp.get(), lamp);
    ASSERT_EQ(w->list.size(), 3u);
    EXPECT_EQ(w->list[0].get(), &root);
    // A null entry keeps its place as an empty reference, so the list still has three entries and
    // "child" stays at index 2.
    EXPECT_FALSE(w->list[1]);
    EXPECT_EQ(w->list[2].get(), &child);
    EXPECT_EQ(w->unit.id, "u1");
    EXPECT_EQ(w->unit.weight, 3);
    // Exact comparison works here because 0, 0.5 and 1 have exact float values.
    EXPECT_EQ(w->unit.curve, (std::vector<float>{0, 0.5f, 1}));
    ASSERT_EQ(w->units.size(), 2u);
    EXPECT_EQ(w->units[1].weight, 9);
    EXPECT_EQ(g_sfAwakes, 0) << "a loaded scene is not live until the engine adopts it";
}

// Both instances come from one file and so repeat its inner ids "body" and "lamp" without a clash.
// An override's path is made of object names below the prefab root, and an entry without a path
// applies to the root itself.
TEST_F(SceneFileTest, PrefabInstancesAreIndependentAndTakeOverrides) {
    Write("prefabs/truck.json", R"({"root": {"name": "Truck", "id": "body",
      "components": [{"type": "SfWiring", "fields": {"target": {"ref": "lamp"}}}],
      "children": [{"name": "Lamp", "id": "lamp", "components": [{"type": "SfLamp", "fields": {"count": 1}}]}]}})");
    Write("scenes/s.json", R"({"objects": [
      {"prefab": "prefabs/truck.json", "id": "t1", "name": "Truck_1", "position": [5, 0, 0]},
      {"prefab": "prefabs/truck.json", "id": "t2", "name": "Truck_2", "active": false,
       "overrides": [{"path": "Lamp", "tag": "Prob", "fields": {"SfLamp": {"count": 2}}},
                     {"fields": {"SfWiring": {"anchor": {"ref": "spot"}}}}],
       "children": [{"name": "Extra"}]},
      {"name": "Spot", "id": "spot", "components": [{"type": "SfWiring", "fields": {
         "target": {"ref": "t2/lamp"}, "list": [{"ref": "t1"}]}}]}
    ]})");
    auto scene = Load("scenes/s.json");
    ASSERT_EQ(scene->rootObjects().size(), 3u);
    GameObject& t1 = *scene->rootObjects()[0];
    GameObject& t2 = *scene->rootObjects()[1];
    GameObject& spot = *scene->rootObjects()[2];
    EXPECT_EQ(t1.name(), "Truck_1");
    EXPECT_EQ(t2.name(), "Truck_2");
    EXPECT_FALSE(t2.activeSelf());
    EXPECT_EQ(t1.transform().position(), Vector3(5, 0, 0));

    GameObject* lamp1 = &t1.transform().Find("Lamp")->gameObject();
    GameObject* lamp2 = &t2.transform().Find("Lamp")->gameObject();
    // Each instance's inner references lead to its own objects.
    EXPECT_EQ(t1.GetComponent<SfWiring>()->target.get(), lamp1);
    EXPECT_EQ(t2.GetComponent<SfWiring>()->target.get(), lamp2);
    // The override wrote 2 into the second instance only; the first still has the prefab's own
    // value.
    EXPECT_EQ(lamp1->GetComponent<SfLamp>()->count, 1);
    EXPECT_EQ(lamp2->GetComponent<SfLamp>()->count, 2);
    EXPECT_EQ(lamp1->tag(), "Untagged");
    EXPECT_EQ(lamp2->tag(), "Prob");
    // The reference inside the override is looked up among the scene's ids, and "spot" is declared
    // after the instance that uses it, so order in the file must not matter.
    EXPECT_EQ(t2.GetComponent<SfWiring>()->anchor.get(), &spot.transform());
    EXPECT_FALSE(t1.GetComponent<SfWiring>()->anchor);
    EXPECT_EQ(t2.transform().childCount(), 2);
    // Children given on the instance come after those of the prefab, so Lamp keeps index 0.
    EXPECT_EQ(t2.transform().GetChild(1)->name(), "Extra");
    auto* sw = spot.GetComponent<SfWiring>();
    // From outside, an object within an instance is reached as instance id, slash, inner id:
    // "t2/lamp" must give the second truck's lamp and not the first's.
    EXPECT_EQ(sw->target.get(), lamp2);
    EXPECT_EQ(sw->list[0].get(), &t1);
}

// Every fragment in mustMention has to occur in the message, in any order. The label appears only
// in the failure text, to tell which row went wrong.
struct BadCase {
    const char* label;
    const char* json;
    std::vector<const char*> mustMention;
};

TEST_F(SceneFileTest, BadDataGivesOneMessageNamingFileObjectAndField) {
    // This root is an instance of its own file, so expanding it would never end; the "prefab in
    // itself" row needs it.
    Write("prefabs/loop.json", R"({"root": {"prefab": "prefabs/loop.json"}})");
    Write("prefabs/ok.json", R"({"root": {"name": "P", "children": [{"name": "Q"}]}})");
    // Expected paths join object names with a slash and give an unnamed or malformed object by its
    // index, as in Depot/Bay/[0]. The component type, field and list index follow. The out of
    // range row uses 4294967296, which is 2 to the 32nd and would become 0 if it were cut to 32
    // bits.
    const BadCase cases[] = {
        {"not json", R"({"objects": [ {"name": "A",]})", {"scenes/bad.json", "not valid JSON"}},
        {"top level", R"([1, 2])", {"scenes/bad.json", "objects"}},
        {"unknown top key", R"({"objects": [], "extra": 1})", {"extra", "unknown key"}},
        {"no name", R"({"objects": [{"tag": "x"}]})", {"[0]", "name"}},
        {"unknown object key",
         R"({"objects": [{"name": "A", "colour": 1}]})",
         {"A", "colour", "unknown key"}},
        {"unknown type",
         R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Nope"}]}]}]})",
         {"A/B", "components[0].type", "Nope"}},
        {"unknown field",
         R"({"objects": [{"name": "A", "components": [{"type": "SfLamp", "fields": {"brightnes": 1}}]}]})",
         {"A", "SfLamp.brightnes", "no such field"}},
        {"text for int",
         R"({"objects": [{"name": "A", "components": [{"type": "SfLamp", "fields": {"count": "3"}}]}]})",
         {"A", "SfLamp.count", "expected int"}},
        {"fraction for int",
         R"({"objects": [{"name": "A", "components": [{"type": "SfLamp", "fields": {"count": 1.5}}]}]})",
         {"SfLamp.count", "expected int"}},
        {"int out of range",
         R"({"objects": [{"name": "A", "components": [{"type": "SfLamp", "fields": {"count": 4294967296}}]}]})",
         {"SfLamp.count", "range"}},
        {"int for bool",
         R"({"objects": [{"name": "A", "components": [{"type": "SfLamp", "fields": {"on": 1}}]}]})",
         {"SfLamp.on", "expected bool"}},
        {"bad enum",
         R"({"objects": [{"name": "A", "components": [{"type": "SfLamp", "fields": {"mode": "Medium"}}]}]})",
         {"SfLamp.mode", "Medium"}},
        {"bad colour",
         R"({"objects": [{"name": "A", "components": [{"type": "SfLamp", "fields": {"tint": "red"}}]}]})",
         {"SfLamp.tint"}},
        {"short vector", R"({"objects": [{"name": "A", "position": [1, 2]}]})", {"A", "position"}},
        // Paths below a parent are spelled out only for the message; they must still be whole.
        {"nameless child",
         R"({"objects": [{"name": "Depot", "children": [{"name": "Bay", "children": [{"tag": "x"}]}]}]})",
         {"Depot/Bay/[0]", "name"}},
        {"child not an object",
         R"({"objects": [{"name": "Depot", "children": [{"name": "Bay", "children": [7]}]}]})",
         {"Depot/Bay/[0]", "expected an object"}},
        {"unknown component key below a parent",
         R"({"objects": [{"name": "Depot", "children": [{"name": "Bay", "components": [{"type": "SfLamp", "colour": 1}]}]}]})",
         {"Depot/Bay components[0]", "colour", "unknown key"}},
        {"duplicate component id below a parent",
         R"({"objects": [{"name": "Depot", "id": "x", "children": [{"name": "Bay", "components": [{"type": "SfLamp", "id": "x"}]}]}]})",
         {"Depot/Bay SfLamp", "id", "twice"}},
        {"bad pose below a parent",
         R"({"objects": [{"name": "Depot", "children": [{"name": "Bay", "rotation": "up"}]}]})",
         {"Depot/Bay", "rotation"}},
        {"unknown ref",
         R"({"objects": [{"name": "A", "components": [{"type": "SfWiring", "fields": {"target": {"ref": "ghost"}}}]}]})",
         {"A", "SfWiring.target", "ghost"}},
        {"ref lacks component",
         R"({"objects": [{"name": "A", "id": "a", "components": [{"type": "SfWiring", "fields": {"lamp": {"ref": "a"}}}]}]})",
         {"SfWiring.lamp", "SfLamp"}},
        {"bad ref in array",
         R"({"objects": [{"name": "A", "components": [{"type": "SfWiring", "fields": {"list": [null, 3]}}]}]})",
         {"SfWiring.list[1]", "reference"}},
        {"bad record field",
         R"({"objects": [{"name": "A", "components": [{"type": "SfWiring", "fields": {"units": [{"id": "x"}, {"weight": "w"}]}}]}]})",
         {"SfWiring.units[1].weight", "expected int"}},
        {"duplicate id",
         R"({"objects": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})",
         {"B", "id", "twice"}},
        {"missing prefab",
         R"({"objects": [{"prefab": "prefabs/none.json"}]})",
         {"prefab", "prefabs/none.json"}},
        {"prefab leaves data folder",
         R"({"objects": [{"prefab": "../secret.json"}]})",
         {"prefab", "inside the data folder"}},
        {"prefab in itself",
         R"({"objects": [{"prefab": "prefabs/loop.json"}]})",
         {"loop.json", "contains itself"}},
        {"override path",
         R"({"objects": [{"prefab": "prefabs/ok.json", "overrides": [{"path": "Q/R"}]}]})",
         {"P", "overrides[0].path", "Q/R"}},
        {"override component",
         R"({"objects": [{"prefab": "prefabs/ok.json", "overrides": [{"path": "Q", "fields": {"SfLamp": {"count": 1}}}]}]})",
         {"P/Q", "SfLamp", "no component"}},
    };
    // Uses EXPECT throughout, so one run reports every row and fragment that fails rather than
    // stopping at the first.
    for (const BadCase& c : cases) {
        std::string msg = ErrorOf(c.json);
        for (const char* want : c.mustMention)
            EXPECT_NE(msg.find(want), std::string::npos)
                << c.label << ": '" << want << "' missing from: " << msg;
    }
}

// Builds 200 objects, each the only child of the one before.
TEST_F(SceneFileTest, DeepNestingIsRejectedNotACrash) {
    std::string text = R"({"objects": [)";
    for (int i = 0; i < 200; ++i)
        text += R"({"name": "n", "children": [)";
    // Closes each level in turn so that the text is well-formed JSON; otherwise a syntax error
    // could be reported in place of the depth limit.
    for (int i = 0; i < 200; ++i)
        text += "]}";
    text += "]}";
    EXPECT_NE(ErrorOf(text).find("nested too deep"), std::string::npos);
}

// The bad scene puts a valid object ahead of the broken one. A loader that made objects live as it
// read them would leave "First" findable and raise the Awake count.
TEST_F(SceneFileTest, BadSceneNeverHalfLoadsAndTheCurrentSceneStays) {
    Write("scenes/good.json", R"({"objects": [{"name": "Good", "components": [{"type": "SfLamp"}]}]})");
    Write("scenes/bad.json", R"({"objects": [{"name": "First", "components": [{"type": "SfLamp"}]},
                                            {"name": "Broken", "components": [{"type": "SfLamp", "fields": {"count": "x"}}]}]})");
    ManualClock clock;
    Engine engine(clock);
    SceneLoader loader(dir_.path());
    engine.SetBuildScenes({{"Good", "scenes/good.json"}, {"Bad", "scenes/bad.json"}},
                          [&loader](const BuildScene& b, int i) { return loader.Load(b.file, b.name, i); });
    // Emptied so that the message looked for at the end can only come from the loads below.
    Log::Get().Clear();
    ASSERT_TRUE(engine.LoadSceneNow(0));
    EXPECT_EQ(g_sfAwakes, 1);
    // Only requests the scene; the load is tried, and fails, during the Step that follows.
    engine.LoadScene(1);
    clock.Advance(1.0 / 60);
    engine.Step();
    EXPECT_EQ(engine.activeScene()->name(), "Good");
    EXPECT_NE(GameObject::Find("Good"), nullptr);
    EXPECT_EQ(GameObject::Find("First"), nullptr);
    EXPECT_EQ(g_sfAwakes, 1) << "no component of the bad scene may wake";
    // Checks the whole message in its order: file, object, component field, then what was
    // expected.
    EXPECT_TRUE(Log::Get().Contains("scenes/bad.json: Broken: SfLamp.count: expected int"));
}

}  // namespace
