// The type registry: what a component declares, operations called by name, and copies of objects.
#include <gtest/gtest.h>

#include "engine_test_util.h"

using namespace eng;
using eng::testing_engine::EngineTest;
using eng::testing_engine::Near;
using eng::testing_engine::SameRotation;

namespace {

// A record nested in a component. It describes its own fields, and the reference it holds has to
// be repointed in a copy just like one held directly by the component.
struct RgReading {
    ENG_RECORD(RgReading)
    std::string id;
    Ref<GameObject> holder;
};
void RgReading::Describe(TypeBuilder<RgReading>& t) {
    t.field("id", &RgReading::id).field("holder", &RgReading::holder);
}

// The gauge and the needle hold references to each other, so one of them has to be declared ahead
// of its definition.
class RgNeedle;

// Carries a field of each kind these tests check and an operation for each kind of argument. The
// described fields are what gets listed, set from text and copied; the counters further down are
// left out of Describe and only record what happened.
class RgGauge : public Component {
    ENG_COMPONENT(RgGauge)
  public:
    int count = 0;
    float speed = 0;
    std::string label;
    bool on = false;
    Vector3 offset;
    Color tint = Color::white();
    std::vector<int> gears;
    // Three cases for a copy: the object that owns the gauge, an object below it, and one outside
    // the copied tree.
    Ref<GameObject> self, child, outside;
    Ref<Transform> anchor;
    Ref<RgNeedle> needle;
    std::vector<Ref<GameObject>> list;
    RgReading reading;

    // What the hooks saw, to show a copy is complete before its first hook.
    int countAtAwake = -1;
    int enables = 0;
    int updates = 0;
    // Each operation writes what it received here, so a test can tell both which one ran and how
    // its argument arrived.
    std::string last;

    // The value starts at -1, so a hook that did not run can't be mistaken for one that saw the
    // default count of 0.
    void Awake() override { countAtAwake = count; }
    void OnEnable() override { ++enables; }
    void Update() override { ++updates; }

    void Reset() { last = "reset"; }
    void SetCount(int n) { last = "count " + std::to_string(n); }
    // std::to_string prints six decimals, so 2.5 becomes "speed 2.500000".
    void SetSpeed(float s) { last = "speed " + std::to_string(s); }
    void SetLabel(const std::string& s) { last = "label " + s; }
    void SetOn(bool b) { last = b ? "on" : "off"; }
    // The pointer is null when the argument names no object, so it is checked before the name is
    // read.
    void SetTarget(GameObject* go) { last = "target " + (go ? go->name() : std::string("none")); }
    Routine Sweep() {
        last = "sweeping";
        co_await NextFrame{};
        last = "swept";
    }
};
void RgGauge::Describe(TypeBuilder<RgGauge>& t) {
    // The order of the fields matters: the listing test compares them by index, so a new field
    // needs a row at the same place in its table. Operations are looked up by name, so there only
    // the names and the total have to agree.
    t.field("count", &RgGauge::count)
        .field("speed", &RgGauge::speed)
        .field("label", &RgGauge::label)
        .field("on", &RgGauge::on)
        .field("offset", &RgGauge::offset)
        .field("tint", &RgGauge::tint)
        .field("gears", &RgGauge::gears)
        .field("self", &RgGauge::self)
        .field("child", &RgGauge::child)
        .field("outside", &RgGauge::outside)
        .field("anchor", &RgGauge::anchor)
        .field("needle", &RgGauge::needle)
        .field("list", &RgGauge::list)
        .field("reading", &RgGauge::reading)
        .op("Reset", &RgGauge::Reset)
        .op("SetCount", &RgGauge::SetCount)
        .op("SetSpeed", &RgGauge::SetSpeed)
        .op("SetLabel", &RgGauge::SetLabel)
        .op("SetOn", &RgGauge::SetOn)
        .op("SetTarget", &RgGauge::SetTarget)
        .op("Sweep", &RgGauge::Sweep);
}

class RgNeedle : public Component {
    ENG_COMPONENT(RgNeedle)
  public:
    float angle = 0;
    Ref<RgGauge> owner;
    bool awoken = false;
    void Awake() override { awoken = true; }
};
void RgNeedle::Describe(TypeBuilder<RgNeedle>& t) {
    t.field("angle", &RgNeedle::angle).field("owner", &RgNeedle::owner);
}

using RegistryTest = EngineTest;

TEST_F(RegistryTest, TypeListsItsFieldsOperationsAndHooks) {
    const TypeInfo& type = TypeRegistry::Get().Ensure<RgGauge>();
    // Compares addresses: lookup by name has to give the same TypeInfo object that Ensure
    // returned, not an equal one.
    EXPECT_EQ(TypeRegistry::Get().Find("RgGauge"), &type);
    EXPECT_TRUE(type.isComponent);

    struct FieldCase {
        const char* name;
        const char* typeName;
        bool isRef;
    };
    // isRef is true only for a field that is itself a reference. The list and the reading contain
    // references and still report false, so code that looks for references can't go by this flag
    // alone.
    const FieldCase fields[] = {
        {"count", "int", false},
        {"speed", "float", false},
        {"label", "text", false},
        {"on", "bool", false},
        {"offset", "Vector3", false},
        {"tint", "Color", false},
        {"gears", "array<int>", false},
        {"self", "Ref<GameObject>", true},
        {"child", "Ref<GameObject>", true},
        {"outside", "Ref<GameObject>", true},
        {"anchor", "Ref<Transform>", true},
        {"needle", "Ref<RgNeedle>", true},
        {"list", "array<Ref<GameObject>>", false},
        {"reading", "RgReading", false},
    };
    // Stops the test on a mismatch, since the loop below indexes type.fields by the length of this
    // table and could run past its end.
    ASSERT_EQ(type.fields.size(), std::size(fields));
    for (size_t i = 0; i < std::size(fields); ++i) {
        EXPECT_EQ(type.fields[i].name, fields[i].name);
        EXPECT_EQ(type.fields[i].typeName, fields[i].typeName) << fields[i].name;
        EXPECT_EQ(type.fields[i].isRef, fields[i].isRef) << fields[i].name;
    }
    ASSERT_NE(type.Field("reading"), nullptr);
    EXPECT_EQ(type.Field("reading")->record, TypeRegistry::Get().FindType<RgReading>());
    // Names are matched by exact case; the field is registered as "count".
    EXPECT_EQ(type.Field("Count"), nullptr);

    struct OpCase {
        const char* name;
        ArgKind arg;
        bool routine;
    };
    const OpCase ops[] = {
        {"Reset", ArgKind::None, false},     {"SetCount", ArgKind::Int, false},
        {"SetSpeed", ArgKind::Float, false}, {"SetLabel", ArgKind::Text, false},
        {"SetOn", ArgKind::Bool, false},     {"SetTarget", ArgKind::Object, false},
        {"Sweep", ArgKind::None, true},
    };
    ASSERT_EQ(type.ops.size(), std::size(ops));
    for (const OpCase& o : ops) {
        const OpInfo* op = type.Op(o.name);
        ASSERT_NE(op, nullptr) << o.name;
        EXPECT_EQ(op->arg, o.arg) << o.name;
        EXPECT_EQ(op->routine, o.routine) << o.name;
    }
    EXPECT_EQ(type.Op("reset"), nullptr);

    // Only hooks the type overrides are run each frame.
    EXPECT_EQ(type.hooks, unsigned{kHookUpdate});
    // The needle overrides Awake and still has no bits set, and the gauge's Awake and OnEnable add
    // none to its mask either. The mask covers per-frame hooks, not those run on creation or
    // enabling.
    EXPECT_EQ(TypeRegistry::Get().Ensure<RgNeedle>().hooks, 0u);
}

TEST_F(RegistryTest, OperationsAreCalledByNameWithEachArgumentKind) {
    GameObject& cab = Make("Cab");
    auto& gauge = cab.AddComponent<RgGauge>();
    const TypeInfo& type = gauge.type();
    auto arg = [](ArgKind k) {
        Arg a;
        a.kind = k;
        return a;
    };
    // The last one, none, has the Object kind but its obj is not filled in below, so SetTarget
    // receives a null pointer.
    Arg i = arg(ArgKind::Int), f = arg(ArgKind::Float), s = arg(ArgKind::Text), b = arg(ArgKind::Bool),
        o = arg(ArgKind::Object), none = arg(ArgKind::Object);
    i.i = -7;
    f.f = 2.5f;
    s.s = "rpm x1000";
    b.b = true;
    o.obj = cab;
    struct Case {
        const char* op;
        Arg arg;
        std::string expected;
    };
    const Case cases[] = {
        {"Reset", Arg{}, "reset"},          {"SetCount", i, "count -7"}, {"SetSpeed", f, "speed 2.500000"},
        {"SetLabel", s, "label rpm x1000"}, {"SetOn", b, "on"},          {"SetTarget", o, "target Cab"},
        {"SetTarget", none, "target none"},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so a call that does nothing can't pass on the text left by the row
        // before.
        gauge.last.clear();
        type.Op(c.op)->call(gauge, c.arg);
        EXPECT_EQ(gauge.last, c.expected) << c.op;
    }

    // Starting by name runs the body up to its first wait before returning. That is why "sweeping"
    // is there without a frame, and one frame then brings "swept".
    EXPECT_TRUE(gauge.StartCoroutine("Sweep"));
    EXPECT_EQ(gauge.last, "sweeping");
    Frame();
    EXPECT_EQ(gauge.last, "swept");
}

TEST_F(RegistryTest, PlainFieldsAreSetFromTextOnlyWhenTheTextFits) {
    auto& gauge = Make("Cab").AddComponent<RgGauge>();
    const TypeInfo& type = gauge.type();
    // Reads the field back through the registry's own writer, so the expected values are JSON
    // text: an int zero is 0, a float zero is 0.0 and a string keeps its quotes.
    auto read = [&](const char* field) {
        Json j = type.Field(field)->write(&gauge);
        return j.dump();
    };
    struct Case {
        const char* field;
        const char* text;
        bool fits;
        const char* after;  // the field as written out afterwards
    };
    // The whole text has to be consumed, so "4x", " 4" and "1.5 " are refused. A number must also
    // fit its type: 99999999999 is beyond a 32-bit int and 1e40 beyond the largest float, about
    // 3.4e38. A refused row leaves the field at the value the loop gave it.
    const Case cases[] = {
        {"count", "42", true, "42"},
        {"count", "-3", true, "-3"},
        {"count", "4x", false, "0"},
        {"count", "", false, "0"},
        {"count", " 4", false, "0"},
        {"count", "1.5", false, "0"},
        {"count", "99999999999", false, "0"},
        {"speed", "1.5", true, "1.5"},
        {"speed", "-0.25", true, "-0.25"},
        {"speed", "1.5 ", false, "0.0"},
        {"speed", " 1.5", false, "0.0"},
        {"speed", "fast", false, "0.0"},
        {"speed", "nan", false, "0.0"},
        {"speed", "1e40", false, "0.0"},
        {"on", "true", true, "true"},
        {"on", "1", true, "true"},
        {"on", "yes", false, "false"},
        {"on", "True", false, "false"},
        {"label", "", true, "\"\""},
        {"label", "rpm x1000", true, "\"rpm x1000\""},
        {"offset", "1 2 3", false, "[0.0,0.0,0.0]"},
        {"self", "Cab", false, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.field << " from '" << c.text << "'");
        // Every row starts from the same values; otherwise the 42 of the first row could show up
        // in a later refused one.
        gauge.count = 0;
        gauge.speed = 0;
        gauge.on = false;
        // Not empty, so that accepting the text "" makes a visible change.
        gauge.label = "before";
        EXPECT_EQ(type.Field(c.field)->fromText(&gauge, c.text), c.fits);
        if (std::string(c.field) != "label" || c.fits) {
            EXPECT_EQ(read(c.field), c.after);
        }
    }
}

TEST_F(RegistryTest, ComponentIsAddedByItsTypeInfo) {
    // Registers the type first, so the lookup by name also succeeds when this test runs alone.
    TypeRegistry::Get().Ensure<RgNeedle>();
    const TypeInfo* type = TypeRegistry::Get().Find("RgNeedle");
    ASSERT_NE(type, nullptr);
    GameObject& go = Make("Dial");
    // Only the TypeInfo is known here, so the result comes back as the base class. The checks
    // below show that it is a real RgNeedle, already awake, and found both by C++ type and by
    // TypeInfo.
    Component& c = go.AddComponent(*type);
    EXPECT_EQ(&c.type(), type);
    ASSERT_NE(go.GetComponent<RgNeedle>(), nullptr);
    EXPECT_TRUE(go.GetComponent<RgNeedle>()->awoken);
    EXPECT_EQ(go.GetComponent(*type), &c);
}

// Builds the tree to be copied: Gauge with the children Needle and Spare, and Dashboard beside it
// as the object outside. The described gauge fields are moved off their defaults, so one that a
// copy misses shows up as a difference.
class InstantiateTest : public EngineTest {
  protected:
    InstantiateTest()
        : root(Make("Gauge")),
          needleGo(Make("Needle", &root)),
          spareGo(Make("Spare", &root)),
          dashboard(Make("Dashboard")),
          gauge(root.AddComponent<RgGauge>()),
          needle(needleGo.AddComponent<RgNeedle>()) {
        root.SetTag("Instrument");
        root.transform().SetLocalPosition({1, 2, 3});
        // A quarter turn about Y carries the needle's local (0, 0, 1) onto the X axis. This makes
        // its world position differ from its local one, so the two can't be confused in the tests
        // of parts.
        root.transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
        needleGo.transform().SetLocalPosition({0, 0, 1});
        // An inactive branch has to be copied as well, yet its component must not wake up in the
        // copy.
        spareGo.SetActive(false);
        spareGo.AddComponent<RgNeedle>();

        gauge.count = 7;
        gauge.speed = 2.5f;
        gauge.label = "rpm";
        gauge.on = true;
        gauge.offset = {1, -2, 3};
        gauge.tint = {0.5f, 0.25f, 1, 1};
        gauge.gears = {1, 2, 3};
        gauge.self = root;
        gauge.child = needleGo;
        gauge.outside = dashboard;
        gauge.anchor = needleGo.transform();
        gauge.needle = needle;
        // Mixes an inside object, an outside one and an empty entry, so each element has to be
        // judged by itself and the empty one has to keep its place.
        gauge.list = {root, dashboard, needleGo, nullptr};
        gauge.reading = {"main", needleGo};
        // Off is not the default, so the copy can show that it took the flag over. A test that
        // needs the gauge running has to enable it first.
        gauge.SetEnabled(false);
        needle.angle = 45;
        // Together with gauge.needle this closes a loop. Whichever component is copied first
        // refers to one whose copy comes later, so one pass that copies and repoints together
        // can't settle both.
        needle.owner = gauge;
    }
    // Members are initialised in the order declared here, not in the order of the initialiser
    // list. The root has to come before its children, and the objects before the components added
    // to them.
    GameObject &root, &needleGo, &spareGo, &dashboard;
    RgGauge& gauge;
    RgNeedle& needle;
};

TEST_F(InstantiateTest, CopiesEveryFieldAndRepointsReferencesInsideTheCopy) {
    GameObject& copy = engine.Instantiate(root);
    ASSERT_NE(&copy, &root);
    EXPECT_EQ(copy.name(), "Gauge(Clone)");
    EXPECT_EQ(copy.tag(), "Instrument");
    EXPECT_EQ(copy.transform().parent(), nullptr);
    EXPECT_EQ(copy.scene(), scene);
    ASSERT_EQ(copy.transform().childCount(), 2);
    // Children are picked by index, so this also relies on the copy keeping their order: Needle
    // first, then Spare.
    GameObject& needleCopy = copy.transform().GetChild(0)->gameObject();
    GameObject& spareCopy = copy.transform().GetChild(1)->gameObject();
    EXPECT_EQ(needleCopy.name(), "Needle");
    EXPECT_EQ(spareCopy.name(), "Spare");
    EXPECT_FALSE(spareCopy.activeSelf());

    auto* g = copy.GetComponent<RgGauge>();
    auto* n = needleCopy.GetComponent<RgNeedle>();
    // Both pointers are used from here on, so a missing component has to end the test instead of
    // crashing it.
    ASSERT_TRUE(g && n);
    ASSERT_NE(g, &gauge);
    EXPECT_EQ(g->count, 7);
    EXPECT_EQ(g->speed, 2.5f);
    EXPECT_EQ(g->label, "rpm");
    EXPECT_TRUE(g->on);
    EXPECT_EQ(g->offset, (Vector3{1, -2, 3}));
    EXPECT_EQ(g->tint, (Color{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(g->gears, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(g->enabled()) << "the enabled flag is copied too";
    EXPECT_EQ(n->angle, 45);

    // Inside the copied tree: the copies. Outside it: the same objects as before.
    EXPECT_EQ(g->self.get(), &copy);
    EXPECT_EQ(g->child.get(), &needleCopy);
    EXPECT_EQ(g->anchor.get(), &needleCopy.transform());
    EXPECT_EQ(g->needle.get(), n);
    EXPECT_EQ(g->outside.get(), &dashboard);
    ASSERT_EQ(g->list.size(), 4u);
    EXPECT_EQ(g->list[0].get(), &copy);
    EXPECT_EQ(g->list[1].get(), &dashboard);
    EXPECT_EQ(g->list[2].get(), &needleCopy);
    EXPECT_EQ(g->list[3].get(), nullptr);
    EXPECT_EQ(g->reading.id, "main");
    EXPECT_EQ(g->reading.holder.get(), &needleCopy);
    // The way back of the loop: the copied needle belongs to the copied gauge, not to the
    // original.
    EXPECT_EQ(n->owner.get(), g);

    // The original is left as it was.
    EXPECT_EQ(gauge.self.get(), &root);
    EXPECT_EQ(needle.owner.get(), &gauge);
    EXPECT_EQ(root.name(), "Gauge");
}

TEST_F(InstantiateTest, CopyIsLiveAtOnceWithItsFieldsInPlace) {
    // The fixture leaves the gauge disabled and a copy takes that flag over, so without this line
    // the copy would get neither OnEnable nor Update.
    gauge.SetEnabled(true);
    GameObject& copy = engine.Instantiate(root);
    auto* g = copy.GetComponent<RgGauge>();
    EXPECT_EQ(g->countAtAwake, 7) << "Awake sees the copied values";
    EXPECT_EQ(g->enables, 1);
    EXPECT_TRUE(copy.transform().GetChild(0)->gameObject().GetComponent<RgNeedle>()->awoken);
    EXPECT_FALSE(copy.transform().GetChild(1)->gameObject().GetComponent<RgNeedle>()->awoken)
        << "an inactive part of the copy is not created";
    Frame();
    EXPECT_EQ(g->updates, 1);
}

TEST_F(InstantiateTest, CopyOfAPartLeavesReferencesOutOfItAlone) {
    GameObject& copy = engine.Instantiate(needleGo);
    EXPECT_EQ(copy.name(), "Needle(Clone)");
    // The gauge is outside the part being copied, so the new needle shares it with the original.
    EXPECT_EQ(copy.GetComponent<RgNeedle>()->owner.get(), &gauge);
    // With no parent the copy stands where the original stands in the world.
    EXPECT_EQ(copy.transform().parent(), nullptr);
    EXPECT_TRUE(Near(copy.transform().position(), needleGo.transform().position()));
    // The root stands at (1, 2, 3) and the turned offset is (1, 0, 0), which makes (2, 2, 3).
    // Keeping the local values would have put the copy at (0, 0, 1).
    EXPECT_TRUE(Near(copy.transform().position(), {2, 2, 3}));
    EXPECT_TRUE(SameRotation(copy.transform().rotation(), Quaternion::Euler(0, 90, 0)));
}

TEST_F(InstantiateTest, CopyUnderAParentKeepsTheLocalPose) {
    GameObject& copy = engine.Instantiate(needleGo, &dashboard.transform());
    EXPECT_EQ(copy.transform().parent(), &dashboard.transform());
    // With a parent given, the local values are kept and the world position follows from the new
    // parent, the opposite of the test above.
    EXPECT_TRUE(Near(copy.transform().localPosition(), {0, 0, 1}));
    EXPECT_TRUE(copy.GetComponent<RgNeedle>()->awoken);
}

}  // namespace
