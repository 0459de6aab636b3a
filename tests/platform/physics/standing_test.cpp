// Under gravity: standing on the ground, on lifts, on hills, ramps and pills; hitches between
// bodies; one entry for a body in a zone; rays.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_test_util.h"

namespace eng::testing_physics {
namespace {

// Puts bodies on a wide static floor under gravity, then drops, carries, tows or casts rays at
// them and checks where they end up and what they were told. The base fixture installs a world
// without gravity; this one turns it on and lays the floor before each test runs. A test builds
// its objects, moves the manual clock on with Steps at 0.02 s a step, and reads back transforms,
// Recorder logs or world counts. Rays and joint counts come after at least one step on the new
// objects.
class StandingTest : public PhysicsTest {
  protected:
    // The base constructor has already run and set gravity to zero, so the value set here is the
    // one that stands. The ground ends 100 m from the origin in x and z; keep test objects inside
    // that.
    StandingTest() {
        world.SetGravity({0, -PhysicsWorld::kGravity, 0});
        GameObject& ground = Make("Ground", {0, 0, 0});
        auto& box = Box(ground, {200, 1, 200});
        box.center = {0, -0.5f, 0};  // top at y = 0
    }
};

TEST_F(StandingTest, ADroppedCrateComesToRestOnTheGroundAndHearsItOnce) {
    GameObject& crate = Make("Crate", {0, 3, 0});
    Body(crate);
    Recorder& log = crate.AddComponent<Recorder>();
    // 3 s: the centre falls from 3 to 0.5, and the rest is time to settle below 0.05 m/s. A bounce
    // that parted the crate from the ground could add a second hit.
    Steps(150);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.03f);
    EXPECT_LT(crate.GetComponent<Rigidbody>()->velocity().magnitude(), 0.05f);
    ASSERT_EQ(log.hits.size(), 1u);
    EXPECT_EQ(log.hits[0].gameObject->name(), "Ground");
    ASSERT_GE(log.hits[0].contactCount(), 1);
    EXPECT_NEAR(log.hits[0].GetContact(0).normal.y, 1.0f, 1e-3f) << "from the ground up toward the crate";
    EXPECT_GT(log.hits[0].relativeVelocity.y, 5.0f) << "seen from the crate, the ground came up at it";
}

TEST_F(StandingTest, WithoutGravityABodyFloats) {
    GameObject& balloon = Make("Balloon", {0, 3, 0});
    Body(balloon).useGravity = false;
    Steps(50);
    EXPECT_FLOAT_EQ(balloon.transform().position().y, 3.0f);
}

TEST_F(StandingTest, AKinematicDeckCarriesWhatStandsOnItUpAndAlong) {
    GameObject& lift = Make("Lift", {0, 0.25f, 0});
    Box(lift, {6, 0.5f, 6});
    Rigidbody& deck = lift.AddComponent<Rigidbody>();
    deck.isKinematic = true;
    GameObject& crate = Make("Crate", {0, 1.0f, 0});
    Body(crate).mass = 50;
    Steps(50);
    ASSERT_NEAR(crate.transform().position().y, 1.0f, 0.03f);
    for (int i = 0; i < 100; ++i) {  // 2 s: up 1.5 m and 3 m along, as a lift does
        // The deck is moved through its transform, not by a velocity: 0.75 m/s up and 1.5 m/s
        // along. The crate's centre starts at 1.0, on the deck's top at 0.5, and so should end at
        // 1.0 + 1.5 = 2.5. The wider tolerance in x leaves room for some slip.
        lift.transform().Translate({0.03f, 0.015f, 0}, Space::World);
        Steps(1);
    }
    Steps(25);
    EXPECT_NEAR(crate.transform().position().y, 2.5f, 0.05f) << "raised with the deck";
    EXPECT_NEAR(crate.transform().position().x, 3.0f, 0.3f) << "and carried along, not left behind";
}

TEST_F(StandingTest, TerrainHoldsThingsAtItsHeight) {
    GameObject& hill = Make("Hill", {50, 0, 0});
    auto& field = hill.AddComponent<TerrainCollider>();
    // Three samples a side over 20 m lie 10 m apart, centred on the object, so the field covers x
    // 40 to 60 and z -10 to 10. At x = 55, halfway from the peak of 4 to the edge at 0, the height
    // is 2.
    field.size = {20, 0, 20};
    field.resolution = 3;
    field.heights = {0, 0, 0, 0, 4, 0, 0, 0, 0};  // a peak in the middle
    EXPECT_FLOAT_EQ(field.HeightAt(50, 0), 4.0f);
    EXPECT_FLOAT_EQ(field.HeightAt(55, 0), 2.0f);
    EXPECT_FLOAT_EQ(field.HeightAt(80, 0), 0.0f) << "outside: the object's own height";
    Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast({55, 10, 0}, {0, -1, 0}, 20, hit));
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);
    EXPECT_EQ(hit.collider, &field);
    GameObject& ball = Make("Ball", {52.5f, 6, 2.5f});
    ball.AddComponent<SphereCollider>().radius = 0.5f;
    Rigidbody& rb = ball.AddComponent<Rigidbody>();
    rb.SetVelocity({0, 0, 0});
    Steps(20);
    // Rolling down the slope, the ball never sinks into it.
    for (int i = 0; i < 100; ++i) {
        Steps(1);
        Vector3 p = ball.transform().position();
        // The radius is 0.5, so a margin of 0.3 tolerates a slight overlap with the surface. Off
        // the hill HeightAt gives 0, the same level as the ground's top, so the check still holds
        // there.
        ASSERT_GT(p.y, field.HeightAt(p.x, p.z) + 0.3f) << "step " << i;
    }
    EXPECT_GT(Vector3::Distance(ball.transform().position(), {52.5f, 0, 2.5f}), 1.0f) << "it rolled off";
}

TEST_F(StandingTest, ARampOfTrianglesLiftsWhatSlidesUpIt) {
    GameObject& ramp = Make("Ramp", {0, 0, 20});
    auto& mesh = ramp.AddComponent<MeshCollider>();
    // The surface rises 2 m over 10 m of z, so at world z = 25 it is 1 m up. Both triangles are
    // wound to face upward, which the normal check below relies on.
    mesh.vertices = {{-3, 0, 0}, {3, 0, 0}, {-3, 2, 10}, {3, 2, 10}};
    mesh.triangles = {0, 2, 1, 1, 2, 3};
    Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast({0, 5, 25}, {0, -1, 0}, 10, hit));
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);
    EXPECT_GT(hit.normal.y, 0.9f);
    EXPECT_EQ(hit.collider, &mesh);

    // A mesh under a body is not a shape the world can move: refused with an error line.
    GameObject& cart = Make("Cart", {30, 2, 0});
    cart.AddComponent<Rigidbody>();
    auto& wrong = cart.AddComponent<MeshCollider>();
    wrong.vertices = mesh.vertices;
    wrong.triangles = mesh.triangles;
    // Counted with the cart's mesh attached but before the step that would take it in, so an equal
    // count afterwards means it got no fixture.
    const int before = world.fixtureCount();
    Steps(1);
    EXPECT_EQ(world.fixtureCount(), before);
    EXPECT_TRUE(Log::Get().Contains("MeshCollider on 'Cart'"));
}

TEST_F(StandingTest, CapsulesStandOnTheirEnds) {
    struct Case {
        int direction;
        float restHeight;  // centre above the ground
    } cases[] = {{1, 1.0f}, {0, 0.4f}, {2, 0.4f}};
    float lane = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        GameObject& pill = Make("Pill", {lane, 3, -20});
        lane += 5;
        auto& cap = pill.AddComponent<CapsuleCollider>();
        cap.radius = 0.4f;
        cap.height = 2;
        // 1 stands the pill along y; 0 and 2 lay it along x and z. The height includes the round
        // ends, so upright it rests at 2 / 2 = 1.0, and lying down at its radius, 0.4.
        cap.direction = c.direction;
        Rigidbody& rb = pill.AddComponent<Rigidbody>();
        // An upright pill that tipped over would settle at 0.4 instead of 1.0.
        rb.freezeRotation = true;
        Steps(100);
        EXPECT_NEAR(pill.transform().position().y, c.restHeight, 0.03f);
    }
}

TEST_F(StandingTest, AHitchKeepsTheTrailerBehindAndLetsItSwing) {
    GameObject& truck = Make("Truck", {0, 1, 0});
    Box(truck, {2, 1, 4});
    Rigidbody& lead = truck.AddComponent<Rigidbody>();
    lead.mass = 1000;
    lead.useGravity = false;
    lead.freezeRotation = true;
    GameObject& trailer = Make("Trailer", {0, 1, -6});
    Box(trailer, {2, 1, 6});
    Rigidbody& towed = trailer.AddComponent<Rigidbody>();
    towed.useGravity = false;
    auto& hitch = trailer.AddComponent<HitchJoint>();
    hitch.connectedBody = &lead;
    hitch.kind = HitchKind::Hinge;  // swings about up
    // Each anchor is in its own body's space, and both name one point: -6 + 3.5 and 0 - 2.5 are
    // both z = -2.5. The joint so starts without strain; if a position changes, work out both
    // again.
    hitch.anchor = {0, 0, 3.5f};
    hitch.connectedAnchor = {0, 0, -2.5f};
    Steps(1);
    ASSERT_TRUE(hitch.connected());
    EXPECT_EQ(world.jointCount(), 1);
    Recorder& log = trailer.AddComponent<Recorder>();
    // Forward, then a turn: the trailer follows the hitch and swings round behind it.
    for (int i = 0; i < 100; ++i) {
        lead.SetVelocity({0, 0, 5});
        Steps(1);
    }
    for (int i = 0; i < 100; ++i) {
        lead.SetVelocity({5, 0, 0});
        Steps(1);
    }
    const Vector3 pin = truck.transform().TransformPoint({0, 0, -2.5f});
    const Vector3 bar = trailer.transform().TransformPoint({0, 0, 3.5f});
    EXPECT_LT(Vector3::Distance(pin, bar), 0.05f) << "the hitch holds";
    const float yaw = trailer.transform().eulerAngles().y;
    EXPECT_GT(yaw, 20.0f) << "the trailer swung round toward the new heading";
    // The trailer's front corners are 0.5 m behind the pin and 1 m to either side, so beyond about
    // 53 degrees of yaw one of them cuts into the truck's box.
    EXPECT_TRUE(log.hits.empty()) << "hitched bodies do not collide with each other";

    hitch.SetEnabled(false);
    Steps(1);
    EXPECT_FALSE(hitch.connected());
    EXPECT_EQ(world.jointCount(), 0);
}

TEST_F(StandingTest, ABodyEnteringAZoneIsOneEntryHoweverManyOfItsCollidersOverlap) {
    GameObject& zone = Make("Zone", {10, 1, 0});
    Box(zone, {4, 4, 8}).isTrigger = true;
    Recorder& zoneLog = zone.AddComponent<Recorder>();
    GameObject& truck = Make("Truck", {0, 1, 0});
    Body(truck).useGravity = false;
    // The body, cab and bed all have their front at x = 0.5, so they reach the zone's edge at x =
    // 8 together, about 75 steps in.
    Box(Make("Cab", {0, 0, 1.5f}, &truck));
    Box(Make("Bed", {0, 0, -1.5f}, &truck));
    Recorder& truckLog = truck.AddComponent<Recorder>();
    Push(truck, {5, 0, 0});
    Steps(100);
    ASSERT_GT(truck.transform().position().x, 10.0f);
    EXPECT_EQ(zoneLog.triggers.size(), 1u);
    EXPECT_EQ(truckLog.triggers.size(), 1u);
}

TEST_F(StandingTest, RaysSkipTriggersAndTheBodyAskingButHitTheRest) {
    GameObject& truck = Make("Truck", {0, 1, 0});
    Rigidbody& rb = Body(truck);
    rb.useGravity = false;
    GameObject& zone = Make("Zone", {0, 1, 0});
    Box(zone, {6, 6, 6}).isTrigger = true;
    Steps(1);
    RaycastHit hit;
    // The ray starts inside both the truck and the zone. Passing the truck's body leaves it out,
    // and the trigger is skipped, so the ground 1 m below is the first hit.
    ASSERT_TRUE(world.Raycast({0, 1, 0}, {0, -1, 0}, 5, hit, &rb));
    EXPECT_EQ(hit.collider->gameObject().name(), "Ground");
    EXPECT_NEAR(hit.distance, 1.0f, 1e-3f);
    ASSERT_TRUE(world.Raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.rigidbody, &rb) << "from outside, the truck is in the way";
    EXPECT_FALSE(world.Raycast({0, 5, 0}, {0, 1, 0}, 10, hit)) << "nothing above";
}

}  // namespace
}  // namespace eng::testing_physics
