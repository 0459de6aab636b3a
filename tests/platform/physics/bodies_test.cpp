// How bodies move: fields, forces, kinematic following, code moves and the yaw mapping.
// Gravity is off here (see the fixture); falling and standing are in standing_test.cpp.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_test_util.h"

namespace eng::testing_physics {
namespace {

using BodiesTest = PhysicsTest;

// Yaw in (-180, 180].
float SignedYaw(const GameObject& go) {
    // Readings above 180 are brought down by a full turn, so 350 becomes -10 and a small left turn
    // has a small size.
    float y = go.transform().eulerAngles().y;
    return y > 180 ? y - 360 : y;
}

TEST_F(BodiesTest, VelocitySetBeforeTheBodyExistsIsKept) {
    GameObject& go = Make("Crate", {0, 1, 0});
    Rigidbody& rb = Body(go);
    rb.SetVelocity({2, 7, 0});
    // The body joins the simulation at the first step, so until then the component itself has to
    // hold the velocity and hand it over.
    EXPECT_FALSE(rb.simulated());
    EXPECT_EQ(rb.velocity(), Vector3(2, 7, 0));
    // Fifty steps make one second. The crate moves 2 along x and 7 up from a height of 1, and
    // nothing pulls it down again.
    Steps(50);
    EXPECT_TRUE(rb.simulated());
    EXPECT_NEAR(go.transform().position().x, 2.0f, 1e-3f);
    EXPECT_NEAR(go.transform().position().y, 8.0f, 1e-3f);
    EXPECT_NEAR(rb.velocity().x, 2.0f, 1e-4f);
}

TEST_F(BodiesTest, ForceAcceleratesByMass) {
    // Two colliders share the mass: F = m a whatever the body's shape.
    GameObject& go = Make("Trailer", {});
    Rigidbody& rb = Body(go);
    // The tail has no Rigidbody of its own, so its collider counts towards the trailer's body. Its
    // area must not add to the mass of 4.
    Box(Make("Tail", {0, 0, -2}, &go), {1, 1, 3});
    rb.mass = 4;
    for (int i = 0; i < 50; ++i) {
        // A force lasts for one step and has to be added again for the next, unlike the impulse in
        // the test below.
        rb.AddForce({8, 0, 0});
        Steps(1);
    }
    EXPECT_NEAR(rb.velocity().x, 2.0f, 1e-3f);  // 8 N / 4 kg for 1 s
    EXPECT_NEAR(rb.velocity().z, 0.0f, 1e-4f);
}

TEST_F(BodiesTest, ImpulseChangesVelocityOnce) {
    GameObject& go = Make("Crate", {});
    Rigidbody& rb = Body(go);
    rb.mass = 2;
    rb.AddImpulse({0, 0, 6});
    Steps(10);
    // 6 divided by the mass of 2 gives 3 at once, and the ten steps neither repeat the impulse nor
    // wear it down.
    EXPECT_NEAR(rb.velocity().z, 3.0f, 1e-4f);
}

TEST_F(BodiesTest, DragSlowsASlidingBody) {
    GameObject& heavy = Make("Heavy", {0, 0, 0});
    GameObject& light = Make("Light", {0, 0, 10});
    Rigidbody& high = Body(heavy);
    Rigidbody& low = Body(light);
    // Smooth decay over one second would leave about 9.5 of the speed 10 with drag 0.05 and about
    // 0.07 with drag 5. The limits below are looser than that, since the exact figures depend on
    // how the solver steps.
    high.drag = 5;
    low.drag = 0.05f;
    high.SetVelocity({10, 0, 0});
    low.SetVelocity({10, 0, 0});
    Steps(50);
    EXPECT_GT(low.velocity().magnitude(), 9.0f);
    EXPECT_LT(high.velocity().magnitude(), 0.1f * low.velocity().magnitude());
}

TEST_F(BodiesTest, ForceOffCentreTurnsUnlessRotationIsFrozen) {
    for (bool frozen : {false, true}) {
        SCOPED_TRACE(frozen ? "frozen" : "free");
        GameObject& go = Make("Truck", {0, 0, frozen ? 10.0f : 0.0f});
        Rigidbody& rb = Body(go);
        rb.freezeRotation = frozen;
        for (int i = 0; i < 25; ++i) {
            // Pushing forward on the right side turns it left (negative yaw).
            rb.AddForceAtPosition({0, 0, 10}, go.transform().TransformPoint({0.5f, 0, 0}));
            Steps(1);
        }
        // Asked of both trucks: the frozen one has to ignore a directly set turning speed as well
        // as the turning effect of the push.
        rb.SetAngularVelocityY(90);
        Steps(5);
        float yaw = SignedYaw(go);
        if (frozen) {
            EXPECT_NEAR(yaw, 0.0f, 1e-3f);
            EXPECT_EQ(rb.angularVelocityY(), 0.0f);
        } else {
            // The push turns the truck left, then the set speed turns it right for 0.1 s, so the
            // size of the yaw is checked and not its sign.
            EXPECT_GT(std::fabs(yaw), 5.0f);
        }
        EXPECT_GT(rb.velocity().z, 1.0f);  // the push still moves it either way
    }
}

TEST_F(BodiesTest, YawMapsToThePlane) {
    struct Case {
        float yaw;
        Vector3 heading;
    };
    int lane = 0;
    for (Case c : {Case{0, {0, 0, 1}}, Case{90, {1, 0, 0}}, Case{180, {0, 0, -1}}, Case{-90, {-1, 0, 0}}}) {
        SCOPED_TRACE(c.yaw);
        // Trucks from earlier rounds stay in the world and keep rolling, so each new one gets a
        // lane 10 m further on.
        GameObject& go = Make("Truck", {lane * 10.0f, 0, 0});
        ++lane;
        go.transform().SetEulerAngles({0, c.yaw, 0});
        Rigidbody& rb = Body(go);
        // Keeps the heading fixed, so the direction of travel can come only from the yaw set
        // above.
        rb.freezeRotation = true;
        Vector3 start = go.transform().position();
        for (int i = 0; i < 50; ++i) {
            // The force is given in the truck's own axes, where z is forward. At yaw 90 it has to
            // push along world +x.
            rb.AddRelativeForce({0, 0, 1});
            Steps(1);
        }
        // Normalized because only the direction matters here; the distance depends on mass and
        // time.
        Vector3 moved = (go.transform().position() - start).normalized();
        EXPECT_TRUE(Vector3::Approximately(moved, c.heading, 1e-3f)) << moved.ToString();
        EXPECT_TRUE(Vector3::Approximately(go.transform().forward(), c.heading, 1e-3f));
    }
}

TEST_F(BodiesTest, TurningWritesYawAndKeepsPitchAndRoll) {
    GameObject& go = Make("Truck", {0, 3, 0});
    go.transform().SetEulerAngles({10, 0, 5});
    Rigidbody& rb = Body(go);
    // Without angular drag, 90 degrees per second for one second gives a yaw of 90.
    rb.angularDrag = 0;
    rb.SetAngularVelocityY(90);
    Steps(50);
    Vector3 e = go.transform().eulerAngles();
    EXPECT_NEAR(e.y, 90.0f, 0.05f);
    // The simulation knows only the yaw. Pitch and roll must survive when the yaw is written back
    // to the transform.
    EXPECT_NEAR(e.x, 10.0f, 0.01f);
    EXPECT_NEAR(e.z, 5.0f, 0.01f);
    EXPECT_NEAR(rb.angularVelocityY(), 90.0f, 1e-3f);
    EXPECT_FLOAT_EQ(go.transform().position().y, 3.0f);
    EXPECT_TRUE(Quaternion::Approximately(rb.rotation(), go.transform().rotation(), 0.05f));
}

TEST_F(BodiesTest, SettingKinematicStopsTheBodyEvenWhenHit) {
    GameObject& go = Make("Parked", {0, 0, 0});
    Rigidbody& rb = Body(go);
    rb.SetVelocity({3, 0, 0});
    Steps(10);
    rb.isKinematic = true;
    // One step lets the switch to kinematic take effect. The resting place is read after it, so
    // any last movement is not counted against the body.
    Steps(1);
    Vector3 parked = go.transform().position();
    GameObject& rammer = Make("Rammer", {parked.x - 3, 0, 0});
    Body(rammer).mass = 50;
    Push(rammer, {8, 0, 0});
    Recorder& log = go.AddComponent<Recorder>();
    Steps(40);
    // The rammer keeps pressing for most of the 40 steps, yet a lasting contact counts as one hit.
    EXPECT_EQ(log.hits.size(), 1u);
    EXPECT_TRUE(Vector3::Approximately(go.transform().position(), parked, 1e-5f));
    EXPECT_TRUE(Vector3::Approximately(rb.position(), parked, 1e-5f));
    // Two bodies one unit wide touch at a centre distance of 1. The 0.95 leaves room for the
    // slight overlap a solver may allow.
    EXPECT_LT(rammer.transform().position().x, parked.x - 0.95f);

    // Dynamic again: the rammer, still pushing, shoves it along.
    rb.isKinematic = false;
    Steps(20);
    EXPECT_GT(go.transform().position().x, parked.x + 0.5f);
}

TEST_F(BodiesTest, KinematicBodyFollowsItsTransformAndPushes) {
    GameObject& lift = Make("Forklift", {0, 0, 0});
    Rigidbody& rb = Body(lift);
    rb.isKinematic = true;
    GameObject& crate = Make("Crate", {2, 0, 0});
    Body(crate);
    for (int i = 0; i < 50; ++i) {
        lift.transform().Translate({0.05f, 0, 0}, Space::World);  // 2.5 m/s
        Steps(1);
        // Checked after each step, so the body may not lag behind the transform even by one step's
        // 0.05.
        ASSERT_TRUE(Vector3::Approximately(rb.position(), lift.transform().position(), 1e-4f));
    }
    EXPECT_NEAR(lift.transform().position().x, 2.5f, 1e-4f);
    // The lift's front ends at 2.5 + 0.5 = 3. The crate started at 2, so a centre beyond 3 means
    // it was pushed and not run through.
    EXPECT_GT(crate.transform().position().x, 3.0f);  // pushed ahead, not passed through
}

TEST_F(BodiesTest, MovePositionTakesAKinematicBodyThereOverTheStep) {
    GameObject& go = Make("Gate", {0, 1, 0});
    Rigidbody& rb = Body(go);
    rb.isKinematic = true;
    // Lets the body come into being first, so the move below is asked of a body that is already
    // simulated.
    Steps(1);
    rb.MovePosition({0.5f, 1, 0});
    rb.MoveRotation(Quaternion::Euler(0, 30, 0));
    EXPECT_EQ(go.transform().position(), Vector3(0, 1, 0));  // not before the step
    Steps(1);
    EXPECT_TRUE(Vector3::Approximately(go.transform().position(), {0.5f, 1, 0}));
    EXPECT_NEAR(go.transform().eulerAngles().y, 30.0f, 1e-3f);
    EXPECT_TRUE(Vector3::Approximately(rb.position(), {0.5f, 1, 0}));
}

TEST_F(BodiesTest, TeleportKeepsVelocity) {
    GameObject& go = Make("Truck", {0, 1, 0});
    Rigidbody& rb = Body(go);
    rb.SetVelocity({2, 0, 0});
    Steps(10);
    go.transform().SetPosition({50, 1, 40});
    Steps(1);
    // The step after the jump still moves the truck by its speed: 2 m/s for 0.02 s makes 50.04.
    // Ten more steps add 0.4.
    EXPECT_TRUE(Vector3::Approximately(go.transform().position(), {50.04f, 1, 40}, 1e-4f))
        << go.transform().position().ToString();
    EXPECT_NEAR(rb.velocity().x, 2.0f, 1e-4f);
    Steps(10);
    EXPECT_NEAR(go.transform().position().x, 50.44f, 1e-3f);
}

TEST_F(BodiesTest, TeleportingIntoSceneryCollidesThere) {
    GameObject& wall = Make("Wall", {100, 0, 0});
    Box(wall, {1, 1, 4});
    GameObject& go = Make("Truck", {0, 0, 0});
    Body(go);
    Push(go, {5, 0, 0});
    Recorder& log = go.AddComponent<Recorder>();
    Steps(5);
    go.transform().SetPosition({97, 0, 0});
    // In 0.6 s at 5 m/s the truck could cover 3 m, but only 2 m are free before its front meets
    // the wall. The contact has to be found at the new place for it to stop at 99.
    Steps(30);
    EXPECT_EQ(log.hits.size(), 1u);
    EXPECT_NEAR(go.transform().position().x, 99.0f, 0.05f);
}

TEST_F(BodiesTest, BodyParentedUnderAMovingObjectRidesAlong) {
    GameObject& ferry = Make("Ferry", {0, 0, 0});
    GameObject& truck = Make("Truck", {1, 0.5f, 0}, &ferry);
    Rigidbody& rb = Body(truck);
    Steps(1);
    for (int i = 0; i < 20; ++i) {
        // The truck has no speed of its own. Twenty moves of 0.1 carry it to z = 2 through its
        // parent, while its local position must not drift.
        ferry.transform().Translate({0, 0, 0.1f}, Space::World);
        Steps(1);
    }
    EXPECT_TRUE(Vector3::Approximately(truck.transform().position(), {1, 0.5f, 2}, 1e-4f))
        << truck.transform().position().ToString();
    EXPECT_TRUE(Vector3::Approximately(rb.position(), {1, 0.5f, 2}, 1e-4f));
    EXPECT_TRUE(Vector3::Approximately(truck.transform().localPosition(), {1, 0.5f, 0}, 1e-4f));

    // A turning deck turns it with it.
    ferry.transform().SetEulerAngles({0, 90, 0});
    Steps(1);
    // The ferry stands at z = 2 and a yaw of 90 turns local +x to world -z. The truck, 1 along
    // local x, therefore ends at x = 0 and z = 2 - 1 = 1.
    EXPECT_TRUE(Vector3::Approximately(rb.position(), {0, 0.5f, 1}, 1e-4f)) << rb.position().ToString();
    EXPECT_NEAR(truck.transform().eulerAngles().y, 90.0f, 1e-3f);
}

TEST_F(BodiesTest, MovingSceneryMovesItsBody) {
    GameObject& barrier = Make("Barrier", {0, 0, 0});
    Box(barrier, {1, 1, 4});
    GameObject& go = Make("Truck", {-3, 0, 0});
    Body(go);
    Push(go, {5, 0, 0});
    Steps(2);
    // The barrier has a collider but no Rigidbody, and moving its transform must still move the
    // shape others hit. Its near face is now at -2, so the truck's centre stops half a unit before
    // it, at -2.5.
    barrier.transform().SetPosition({-1.5f, 0, 0});  // swung in closer
    Steps(30);
    EXPECT_NEAR(go.transform().position().x, -2.5f, 0.05f);
}

TEST_F(BodiesTest, ScaledColliderCollidesAtItsScaledSize) {
    GameObject& wall = Make("Wall", {0, 0, 0});
    wall.transform().SetLocalScale({3, 1, 1});
    Box(wall, {1, 1, 4});
    GameObject& ball = Make("Ball", {-5, 0, 0});
    auto& sphere = ball.AddComponent<SphereCollider>();
    ball.transform().SetLocalScale({2, 1, 0.5f});  // radius 0.5 * 2
    ball.AddComponent<Rigidbody>();
    // The radius follows the largest scale, 2, and the sphere stays round although the scale is
    // uneven.
    ASSERT_FLOAT_EQ(sphere.planarShape().radius, 1.0f);
    Push(ball, {5, 0, 0});
    Steps(40);
    // The wall is 1 wide and scaled by 3, so its face is at -1.5; without scaling the ball would
    // come much closer.
    EXPECT_NEAR(ball.transform().position().x, -2.5f, 0.05f);  // wall face at -1.5, radius 1
}

TEST_F(BodiesTest, HeavierBodyWinsAHeadOnMeeting) {
    GameObject& a = Make("Truck", {-2, 0, 0});
    GameObject& b = Make("Car", {2, 0, 0});
    Rigidbody& ra = Body(a);
    Rigidbody& rbB = Body(b);
    // The bodies are created in this step with their old mass, so the change below has to reach
    // one that already exists.
    Steps(1);
    ra.mass = 10;  // changed on a live body
    ra.SetVelocity({4, 0, 0});
    rbB.SetVelocity({-4, 0, 0});
    Steps(50);
    EXPECT_GT(ra.velocity().x, 0.0f);
    EXPECT_GT(rbB.velocity().x, 0.0f);
    // Momentum before the meeting is 10 * 4 - 1 * 4 = 36 and must be the same after it, however
    // the speeds are shared out.
    EXPECT_NEAR(ra.velocity().x * 10 + rbB.velocity().x * 1, 36.0f, 0.1f);  // momentum kept
}

}  // namespace
}  // namespace eng::testing_physics
