// Weak references: when they go empty, and what a dead one does to the frame that touches it.
#include <gtest/gtest.h>

#include <functional>

#include "engine_test_util.h"
#include "support/error_lines.h"

using namespace eng;
using eng::testing_engine::EngineTest;

namespace {

// Runs a test's own code from inside a frame, at the update or the late-update stage. A callback
// may be left unset, so each is checked before the call: invoking an empty std::function throws.
class RfHook : public Component {
    ENG_COMPONENT(RfHook)
  public:
    std::function<void()> onUpdate, onLateUpdate;
    int updates = 0;
    void Update() override {
        ++updates;
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override {
        if (onLateUpdate) onLateUpdate();
    }
};
void RfHook::Describe(TypeBuilder<RfHook>&) {}

// Reads its target every frame, as a follow camera reads the truck.
class RfFollower : public Component {
    ENG_COMPONENT(RfFollower)
  public:
    Ref<GameObject> target;
    int updates = 0;
    Vector3 seen;
    void Update() override {
        // Counted before the target is read, because the read throws once the target is gone. A
        // failing frame therefore still raises the count, while seen keeps its last good value.
        ++updates;
        seen = target->transform().position();
    }
};
void RfFollower::Describe(TypeBuilder<RfFollower>& t) {
    t.field("target", &RfFollower::target);
}

using RefTest = EngineTest;

TEST_F(RefTest, DestroyedTargetStaysReachableUntilTheEndOfTheFrame) {
    GameObject& crate = Make("Crate");
    Ref<GameObject> go = crate;
    Ref<RfHook> comp = crate.AddComponent<RfHook>();
    Ref<Transform> tr = crate.transform();
    auto& killer = Make("Killer").AddComponent<RfHook>();
    std::vector<std::string> seen;
    // Captures the test's locals by reference, which holds only because Frame() below runs it
    // while they are in scope. Destroy leaves the object reachable for the rest of this frame, so
    // the name can still be read on the line after it.
    killer.onUpdate = [&] {
        Destroy(*go);
        seen.push_back(go ? "update:" + go->name() : "update:empty");
    };
    killer.onLateUpdate = [&] { seen.push_back(go && comp && tr ? "late:alive" : "late:empty"); };

    Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"update:Crate", "late:alive"}));
    EXPECT_FALSE(go);
    EXPECT_FALSE(comp) << "a component goes with its object";
    EXPECT_FALSE(tr);
    EXPECT_TRUE(go == nullptr);
    EXPECT_EQ(go.get(), nullptr);
}

TEST_F(RefTest, DeadRefStaysEmptyWhenNewObjectsAreMade) {
    Ref<RfHook> old = Make("Old").AddComponent<RfHook>();
    engine.Destroy(old->gameObject());
    Frame();
    // New objects may reuse the old memory; the reference must not come back to life.
    for (int i = 0; i < 32; ++i)
        Make("New" + std::to_string(i)).AddComponent<RfHook>();
    EXPECT_FALSE(old);
}

TEST_F(RefTest, RefsEmptyWhenTheSceneIsReplaced) {
    GameObject& crate = Make("Crate");
    Ref<GameObject> go = crate;
    // Goes through Ref<RfHook> to Ref<Component>, so the check also covers a reference held by
    // base type.
    Ref<Component> comp = Ref<RfHook>(crate.AddComponent<RfHook>());
    // No frame is run after this: replacing the scene empties the references at once, unlike
    // Destroy, which waits for the end of a frame.
    engine.CreateScene("Next");
    EXPECT_FALSE(go);
    EXPECT_FALSE(comp);
}

TEST_F(RefTest, DereferencingAnEmptyRefThrows) {
    Ref<GameObject> empty;
    EXPECT_THROW(empty->name(), NullRefError);
    Ref<GameObject> dead = Make("Gone");
    engine.Destroy(*dead);
    // The destroyed object goes away only when a frame ends. Without this call the reference would
    // still be alive and the dereference below would not throw.
    Frame();
    EXPECT_THROW(*dead, NullRefError);
}

TEST_F(RefTest, DeadRefInUpdateIsLoggedAndPlayGoesOn) {
    testing_support::ExpectErrorLine(
        "Update of RfFollower on 'Camera' failed: reference to a missing or destroyed object");
    GameObject& truck = Make("Truck");
    truck.transform().SetLocalPosition({1, 2, 3});
    auto& follower = Make("Camera").AddComponent<RfFollower>();
    follower.target = truck;
    auto& later = Make("Hud").AddComponent<RfHook>();
    Frame();
    EXPECT_EQ(follower.seen, (Vector3{1, 2, 3}));

    // Called between frames, so the truck survives the whole next frame. Of the four frames, 1 and
    // 2 read it and 3 and 4 fail, which gives two error lines and four updates.
    engine.Destroy(truck);
    Frame();
    EXPECT_EQ(ErrorsContaining("failed"), 0u) << "the truck is still there during this frame";
    Frames(2);
    EXPECT_EQ(ErrorsContaining("Update of RfFollower on 'Camera' failed"), 2u) << "once per frame, not fatal";
    EXPECT_EQ(follower.updates, 4);
    EXPECT_EQ(later.updates, 4) << "components after the broken one still update";
}

}  // namespace
