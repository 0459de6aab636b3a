// What rests is left alone by the step, and is still where the world says it is: a code move of a
// resting thing, or of a parent of one, is followed at the next step, bounding boxes included (a
// ray finds it there and not where it was).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "physics_test_util.h"
#include "platform/engine/game_object.h"

using namespace eng;
using eng::testing_physics::PhysicsTest;

namespace {

using RestingTest = PhysicsTest;

// Whether a ray straight down at (x, z) meets `col`.
bool RayMeets(PhysicsWorld& world, float x, float z, const Collider& col) {
    RaycastHit hit;
    return world.Raycast({x, 10, z}, {0, -1, 0}, 20, hit) && hit.collider == &col;
}

TEST_F(RestingTest, ACodeMoveOfSomethingAtRestIsFollowedAtTheNextStep) {
    struct Case {
        const char* what;
        bool body;       // a dynamic body, asleep by the move; else scenery
        bool viaParent;  // the move is its plain parent's
    };
    const Case cases[] = {{"a sleeping body moved", true, false},
                          {"a sleeping body whose parent moved", true, true},
                          {"scenery moved", false, false},
                          {"scenery whose parent moved", false, true}};
    float z = 0;
    for (const Case& c : cases) {
        z += 10;  // each case on its own line, out of the others' way
        GameObject& yard = Make(std::string("Yard ") + c.what, {0, 0, z});
        GameObject& crate = Make("Crate", {0, 0, 0}, &yard);
        BoxCollider& box = Box(crate);
        if (c.body) crate.AddComponent<Rigidbody>();
        Steps(150);  // three seconds at rest: a body falls asleep
        ASSERT_TRUE(RayMeets(world, 0, z, box)) << c.what;
        if (c.body) {
            ASSERT_EQ(world.awakeCount(), 0) << c.what << ": the body rests";
        }

        (c.viaParent ? yard : crate).transform().SetPosition({5, 0, z});
        Steps(1);
        EXPECT_TRUE(RayMeets(world, 5, z, box)) << c.what << ": found where it was put";
        EXPECT_FALSE(RayMeets(world, 0, z, box)) << c.what << ": gone from where it was";
        Steps(150);
        EXPECT_TRUE(RayMeets(world, 5, z, box)) << c.what << ": stays there";
    }
}

TEST_F(RestingTest, ABodyThatSlidAndStoppedIsFoundWhereItStopped) {
    GameObject& crate = Make("Crate", {0, 0, 0});
    Rigidbody& body = Body(crate);
    BoxCollider& box = *crate.GetComponent<BoxCollider>();
    body.drag = 2;
    body.SetVelocity({4, 0, 0});
    Steps(400);  // it slides, slows and falls asleep
    ASSERT_EQ(world.awakeCount(), 0);
    const float x = crate.transform().position().x;
    ASSERT_GT(x, 1.0f);
    EXPECT_TRUE(RayMeets(world, x, 0, box));
    EXPECT_FALSE(RayMeets(world, 0, 0, box));
}

TEST_F(RestingTest, ATriggerCarriedByABodyIsWhereTheBodyCameToRest) {
    GameObject& cart = Make("Cart", {0, 0, 0});
    Rigidbody& body = Body(cart);
    body.drag = 2;
    GameObject& zone = Make("Zone", {0, 0, -1}, &cart);  // sticks out in front of the cart
    auto& trigger = zone.AddComponent<BoxCollider>();
    trigger.isTrigger = true;
    trigger.size = {0.5f, 0.5f, 0.5f};
    body.SetVelocity({4, 0, 0});
    Steps(400);
    ASSERT_EQ(world.awakeCount(), 0);
    const float x = cart.transform().position().x;
    ASSERT_GT(x, 1.0f);

    // A ball rolled in from the side reaches the trigger where the cart stopped.
    GameObject& ball = Make("Ball", {x, 0, -4});
    ball.AddComponent<SphereCollider>().radius = 0.1f;
    ball.AddComponent<Rigidbody>();
    auto& rec = ball.AddComponent<testing_physics::Recorder>();
    Push(ball, {0, 0, 3});
    Steps(60);
    ASSERT_FALSE(rec.triggers.empty()) << "the ball entered the zone";
    EXPECT_EQ(rec.triggers.front().get(), &trigger);
}

}  // namespace
