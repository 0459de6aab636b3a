// The world as a whole: one per engine, scene data, bodies coming and going, repeatable runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "physics_test_util.h"
#include "platform/engine/scene_file.h"
#include "support/temp_dir.h"

namespace eng::testing_physics {
namespace {

using WorldTest = PhysicsTest;

TEST_F(WorldTest, OneWorldPerEngine) {
    // The fixture already holds a world for this engine, so a second Install must hand back that
    // same object and not build another.
    EXPECT_EQ(&PhysicsWorld::Install(engine), &world);
    EXPECT_EQ(PhysicsWorld::Current(), &world);
    EXPECT_EQ(&world.engine(), &engine);
}

TEST(WorldLifetime, WorldEndsWithItsEngine) {
    // Both engines below run on this clock in turn, so it is created outside the inner block and
    // outlives the first engine.
    auto clock = std::make_unique<ManualClock>();
    {
        Engine engine(*clock);
        engine.CreateScene("Test");
        PhysicsWorld::Install(engine);
        GameObject& go = engine.CreateObject("Truck");
        go.AddComponent<BoxCollider>();
        // The engine is torn down with a live, moving body in its world, not an empty one.
        go.AddComponent<Rigidbody>().SetVelocity({1, 0, 0});
        clock->Advance(0.1);
        engine.Step();
        // Without this check, the null after the block would also be seen if Install had never set
        // a current world.
        ASSERT_NE(PhysicsWorld::Current(), nullptr);
    }
    EXPECT_EQ(PhysicsWorld::Current(), nullptr);
    // A new engine gets a fresh, empty world.
    Engine engine(*clock);
    PhysicsWorld& w = PhysicsWorld::Install(engine);
    EXPECT_EQ(PhysicsWorld::Current(), &w);
    // The truck's body from the first engine must not show up here.
    EXPECT_EQ(w.bodyCount(), 0);
}

TEST_F(WorldTest, ComponentTypesAreDescribedInFull) {
    RegisterPhysicsTypes();
    struct Case {
        const char* type;
        // Compared as a whole vector, so the order of the fields counts as well as their names.
        std::vector<std::string> fields;
        // True when the type has a create function. Collider is the one entry without it: it is
        // described but cannot be made by itself.
        bool addable;
    };
    const Case cases[] = {
        {"Rigidbody",
         {"mass", "drag", "angularDrag", "isKinematic", "freezeRotation", "useGravity", "startAsleep",
          "automaticCenterOfMass", "centerOfMass"},
         true},
        {"Collider", {"isTrigger", "center"}, false},
        {"BoxCollider", {"isTrigger", "center", "size"}, true},
        {"SphereCollider", {"isTrigger", "center", "radius"}, true},
        {"CapsuleCollider", {"isTrigger", "center", "radius", "height", "direction"}, true},
        {"MeshCollider", {"isTrigger", "center", "vertices", "triangles"}, true},
        {"TerrainCollider", {"isTrigger", "center", "size", "resolution", "heights"}, true},
        {"HitchJoint",
         {"connectedBody", "kind", "anchor", "connectedAnchor", "axis", "swingLimit", "tiltLimit"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const TypeInfo* t = TypeRegistry::Get().Find(c.type);
        // An ASSERT because t is dereferenced next. It ends the whole test, so the types after a
        // missing one go unchecked.
        ASSERT_NE(t, nullptr);
        std::vector<std::string> names;
        for (const FieldInfo& f : t->fields)
            names.push_back(f.name);
        EXPECT_EQ(names, c.fields);
        EXPECT_EQ(static_cast<bool>(t->create), c.addable);
    }
}

TEST_F(WorldTest, SceneFileBuildsWorkingBodies) {
    testing_support::TempDir dir;
    const char* text = R"({"scene": "Yard", "objects": [
        {"name": "Truck", "position": [-3, 0, 0], "components": [
            {"type": "Rigidbody", "fields": {"mass": 3, "drag": 0.5, "angularDrag": 1, "isKinematic": false,
                                             "freezeRotation": true, "useGravity": false}},
            {"type": "SphereCollider", "fields": {"radius": 0.25, "center": [0, 0, 0]}}]},
        {"name": "Wall", "components": [
            {"type": "BoxCollider", "fields": {"size": [1, 1, 4], "isTrigger": false, "center": [0.5, 0, 0]}}]}
    ]})";
    engine.AdoptScene(SceneLoader(dir.path()).LoadText(text, "yard.json", "Yard", 0));
    GameObject* truck = GameObject::Find("Truck");
    ASSERT_NE(truck, nullptr);
    Rigidbody* rb = truck->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    // The values in the JSON must arrive in the members. 3, 0.5 and 1 are exact in a float, so
    // plain equality works.
    EXPECT_EQ(rb->mass, 3);
    EXPECT_EQ(rb->drag, 0.5f);
    EXPECT_EQ(rb->angularDrag, 1);
    EXPECT_TRUE(rb->freezeRotation);
    EXPECT_FALSE(rb->useGravity);
    Push(*truck, {5, 0, 0});
    Steps(40);
    // The wall's box sits 0.5 m off its object: its face is at 0, the ball's edge stops there.
    EXPECT_NEAR(truck->transform().position().x, -0.25f, 0.05f);
}

TEST_F(WorldTest, CollidersComeAndGoWithTheirComponents) {
    GameObject& truck = Make("Truck", {});
    Rigidbody& rb = Body(truck);
    GameObject& cab = Make("Cab", {0, 0, 1}, &truck);
    BoxCollider& cabBox = Box(cab);
    Steps(1);
    EXPECT_EQ(world.bodyCount(), 1);
    // The truck's own box and the cab's box both hang on the truck's single body: two fixtures,
    // one body.
    EXPECT_EQ(world.fixtureCount(), 2);

    rb.SetEnabled(false);  // its colliders wait for it
    Steps(1);
    EXPECT_EQ(world.bodyCount(), 0);
    // The cab's box does not turn into scenery while the disabled Rigidbody is still there above
    // it; compare the Destroy further down, where the truck's own box does.
    EXPECT_EQ(world.fixtureCount(), 0);
    rb.SetEnabled(true);
    Steps(1);
    EXPECT_EQ(world.fixtureCount(), 2);

    // Unhitched: the cab becomes scenery of its own.
    cab.transform().SetParent(nullptr);
    Steps(1);
    EXPECT_EQ(world.bodyCount(), 2);
    // The collider component is the same one as before; only its link to the truck's Rigidbody is
    // gone.
    EXPECT_EQ(cabBox.attachedRigidbody(), nullptr);

    Destroy(rb);
    Steps(2);
    EXPECT_EQ(world.bodyCount(), 2);  // the truck's own box is scenery now too
    Destroy(truck);
    // The cab stopped being the truck's child above, so it is destroyed separately.
    Destroy(cab);
    Steps(2);
    EXPECT_EQ(world.bodyCount(), 0);
    EXPECT_EQ(world.fixtureCount(), 0);
}

TEST_F(WorldTest, ColliderMovedToAnotherBodyTravelsWithIt) {
    GameObject& truck = Make("Truck", {0, 0, 0});
    Body(truck);
    GameObject& trailer = Make("Trailer", {0, 0, 10});
    Rigidbody& trailerRb = Body(trailer);
    GameObject& load = Make("Load", {0, 0, 1}, &truck);
    BoxCollider& loadBox = Box(load);
    // This step lets the load join the truck's body first, so the reparenting below is a real move
    // between two bodies.
    Steps(1);
    // With false the local offset {0, 0, 1} is kept, so the load jumps from z 1 to z 11 instead of
    // staying where it was in the world.
    load.transform().SetParent(&trailer.transform(), false);  // now 1 m ahead of the trailer
    trailerRb.SetVelocity({3, 0, 0});
    // The recorder sits on the trailer, which owns the body, although it is the child's collider
    // that does the touching.
    Recorder& log = trailer.AddComponent<Recorder>();
    // At z 11.5 the post is 0.5 m off the load's path at z 11 and 1.5 m off the trailer's at z 10,
    // so the hit tells which collider is really there.
    GameObject& post = Make("Post", {3, 0, 11.5f});
    Box(post);
    Steps(50);
    // The load, not the trailer's own box, met the post.
    ASSERT_EQ(log.hits.size(), 1u);
    EXPECT_EQ(log.hits[0].gameObject.get(), &post);
    EXPECT_EQ(loadBox.attachedRigidbody(), &trailerRb);
}

// The end state of one run, copied out so that it outlives the engine it came from.
struct Snapshot {
    std::vector<Vector3> positions;
    std::vector<float> yaws;
    int hits = 0;
};

// Builds its own clock and engine on each call, so a second run starts from the same state as the
// first and any difference comes from the simulation.
Snapshot RunPileUp() {
    ManualClock clock;
    Engine engine(clock);
    engine.CreateScene("PileUp");
    PhysicsWorld::Install(engine);
    std::vector<GameObject*> crates;
    Recorder* log = nullptr;
    for (int i = 0; i < 12; ++i) {
        GameObject& go = engine.CreateObject("Crate" + std::to_string(i));
        // Four columns and three rows, 1.3 m apart: crate 7 lands at x 3.9, z 1.3.
        go.transform().SetPosition({static_cast<float>(i % 4) * 1.3f, 0, static_cast<float>(i / 4) * 1.3f});
        go.transform().SetEulerAngles({0, static_cast<float>(i) * 7.0f, 0});
        if (i % 2)
            go.AddComponent<SphereCollider>();
        else
            go.AddComponent<BoxCollider>();
        // Shapes alternate and each crate has its own yaw and mass, so the contacts are varied:
        // crate 7 is a sphere of mass 2.75 turned by 49 degrees.
        go.AddComponent<Rigidbody>().mass = 1.0f + static_cast<float>(i) * 0.25f;
        crates.push_back(&go);
    }
    GameObject& truck = engine.CreateObject("Truck");
    truck.transform().SetPosition({-6, 0, 1.2f});
    // 3 m deep around z 1.2, the box covers z -0.3 to 2.7 and so faces all three rows, at 0, 1.3
    // and 2.6.
    truck.AddComponent<BoxCollider>().size = {2, 1, 3};
    Rigidbody& rb = truck.AddComponent<Rigidbody>();
    rb.mass = 20;
    rb.SetVelocity({9, 0, 0.5f});
    log = &truck.AddComponent<Recorder>();
    // The truck goes last, so index 12 in a failure message means the truck.
    crates.push_back(&truck);
    for (int i = 0; i < 150; ++i) {
        // Time moves by a fixed 0.02 s and not by the real clock, 3 s in all, so machine speed
        // cannot change the result.
        clock.Advance(0.02);
        engine.Step();
    }
    Snapshot s;
    for (GameObject* go : crates) {
        s.positions.push_back(go->transform().position());
        s.yaws.push_back(go->transform().eulerAngles().y);
    }
    s.hits = static_cast<int>(log->hits.size());
    return s;
}

TEST(WorldRepeatability, IdenticalRunsEndIdentically) {
    Snapshot a = RunPileUp();
    Snapshot b = RunPileUp();
    EXPECT_GT(a.hits, 0);  // something actually happened
    EXPECT_EQ(a.hits, b.hits);
    // An ASSERT because the loop indexes b with a's size.
    ASSERT_EQ(a.positions.size(), b.positions.size());
    for (size_t i = 0; i < a.positions.size(); ++i) {
        // Exact equality on purpose: a tolerance would hide small differences between runs, such
        // as those from a changed order of contacts.
        EXPECT_EQ(a.positions[i], b.positions[i]) << i;
        EXPECT_EQ(a.yaws[i], b.yaws[i]) << i;
    }
}

}  // namespace
}  // namespace eng::testing_physics
