// Under gravity: standing on the ground, on lifts, on hills, ramps and pills; hitches between
// bodies; one entry for a body in a zone; rays.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_test_util.h"
#include "support/error_lines.h"

namespace eng::testing_physics {
namespace {

// Puts objects on a wide ground box with gravity switched on, lets a counted number of fixed steps
// run and then checks poses, speeds, recorded entries and ray hits. The helpers inherited from the
// base fixture build the objects, and each step advances the manual clock by 0.02 s, so 50 steps
// are one second. Tests finish setting up a collider, body or joint before the first step that
// should use it, and ask for rays, counts and joint state only after a step. Tests that drive a
// body by hand set its velocity or move its transform before every step. The truck and trailer
// tests share one geometry, which a derived fixture packs into a reusable rig.
class StandingTest : public PhysicsTest {
  protected:
    StandingTest() {
        world.SetGravity({0, -PhysicsWorld::kGravity, 0});
        GameObject& ground = Make("Ground", {0, 0, 0});
        auto& box = Box(ground, {200, 1, 200});
        box.center = {0, -0.5f, 0};  // top at y = 0
    }
};

// The crate's underside falls 2.5 m, from a centre at 3 to one at 0.5. With v² = 2gh, any gravity
// above 5 m/s² brings it down faster than the 5 m/s asked of relativeVelocity below.
TEST_F(StandingTest, ADroppedCrateComesToRestOnTheGroundAndHearsItOnce) {
    GameObject& crate = Make("Crate", {0, 3, 0});
    Body(crate);
    Recorder& log = crate.AddComponent<Recorder>();
    Steps(150);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.03f);
    EXPECT_LT(crate.GetComponent<Rigidbody>()->velocity().magnitude(), 0.05f);
    // Two seconds or so of lying on the ground must not add entries; a bounce that parted the two
    // and met again would show here as a second hit.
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

// The deck is 0.5 thick with its centre at 0.25, so its top is at 0.5 and the unit crate, centred
// at 1.0, starts out just touching it.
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
        // The travel is spread over the steps, 1.5 m/s along and 0.75 m/s up, with one step after
        // each small move so the crate can follow.
        lift.transform().Translate({0.03f, 0.015f, 0}, Space::World);
        Steps(1);
    }
    // Half a second for the crate to settle once the deck stops. The sideways tolerance is wider
    // than the upward one because the crate may slip a little as the deck starts and stops.
    Steps(25);
    EXPECT_NEAR(crate.transform().position().y, 2.5f, 0.05f) << "raised with the deck";
    EXPECT_NEAR(crate.transform().position().x, 3.0f, 0.3f) << "and carried along, not left behind";
}

TEST_F(StandingTest, TerrainHoldsThingsAtItsHeight) {
    GameObject& hill = Make("Hill", {50, 0, 0});
    auto& field = hill.AddComponent<TerrainCollider>();
    // With a size of 20 and 3 samples a side the samples lie 10 m apart, and the field is centred
    // on its object: it covers x from 40 to 60. The heights are plain metres, since the peak reads
    // 4 although size.y is 0.
    field.size = {20, 0, 20};
    field.resolution = 3;
    field.heights = {0, 0, 0, 0, 4, 0, 0, 0, 0};  // a peak in the middle
    EXPECT_FLOAT_EQ(field.HeightAt(50, 0), 4.0f);
    // Halfway between the peak at x = 50 and the edge sample at x = 60, so 4 and 0 blend to 2.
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
        // The floor is looked up under the ball's present position, so the check holds wherever it
        // rolls. A ball of radius 0.5 resting on a surface has its centre at least 0.5 above it;
        // 0.3 leaves 0.2 for contact give.
        ASSERT_GT(p.y, field.HeightAt(p.x, p.z) + 0.3f) << "step " << i;
    }
    EXPECT_GT(Vector3::Distance(ball.transform().position(), {52.5f, 0, 2.5f}), 1.0f) << "it rolled off";
}

TEST_F(StandingTest, ARampOfTrianglesLiftsWhatSlidesUpIt) {
    // Announced before the step further down that makes the world log this line.
    testing_support::ExpectErrorLine("MeshCollider on 'Cart' is under a Rigidbody");
    GameObject& ramp = Make("Ramp", {0, 0, 20});
    auto& mesh = ramp.AddComponent<MeshCollider>();
    // The ramp rises 2 m over 10 m of z from its object at z = 20, so the ray at z = 25 comes down
    // halfway up, at height 1. The normal's y there is 10 / sqrt(104), about 0.98.
    mesh.vertices = {{-3, 0, 0}, {3, 0, 0}, {-3, 2, 10}, {3, 2, 10}};
    // Both triangles are wound so that the cross product of their edges, (b - a) x (c - a), points
    // up, the side the ray comes from.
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
    // Ground and ramp are already counted, so the test compares with the count before the step.
    // The cart has no other collider, so any rise could come only from the refused mesh.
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
        // Earlier pills stay in the world, so each one gets its own place; at 5 m apart even the 2
        // m long ones cannot touch.
        lane += 5;
        auto& cap = pill.AddComponent<CapsuleCollider>();
        cap.radius = 0.4f;
        cap.height = 2;
        cap.direction = c.direction;
        Rigidbody& rb = pill.AddComponent<Rigidbody>();
        // Without this the upright pill could topple off its round end and rest at the wrong
        // height.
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
    // Both anchors name the same world point at the start: -6 + 3.5 and 0 - 2.5 are both z = -2.5.
    // The joint therefore begins with no gap to pull shut, midway in the 1 m between the truck's
    // rear at -2 and the trailer's nose at -3.
    hitch.anchor = {0, 0, 3.5f};
    hitch.connectedAnchor = {0, 0, -2.5f};
    Steps(1);
    ASSERT_TRUE(hitch.connected());
    EXPECT_EQ(world.jointCount(), 1);
    Recorder& log = trailer.AddComponent<Recorder>();
    // Forward, then a turn: the trailer follows the hitch and swings round behind it.
    for (int i = 0; i < 100; ++i) {
        // Set anew before every step, because the trailer's pull through the joint would otherwise
        // change the truck's speed.
        lead.SetVelocity({0, 0, 5});
        Steps(1);
    }
    for (int i = 0; i < 100; ++i) {
        // The truck's rotation is frozen, so it slides sideways without turning; whatever yaw the
        // trailer gains comes from the hitch pulling its nose toward +x.
        lead.SetVelocity({5, 0, 0});
        Steps(1);
    }
    const Vector3 pin = truck.transform().TransformPoint({0, 0, -2.5f});
    const Vector3 bar = trailer.transform().TransformPoint({0, 0, 3.5f});
    EXPECT_LT(Vector3::Distance(pin, bar), 0.05f) << "the hitch holds";
    const float yaw = trailer.transform().eulerAngles().y;
    EXPECT_GT(yaw, 20.0f) << "the trailer swung round toward the new heading";
    (void)log;

    // Disabling the component is enough to drop the joint, but only the next step carries it out.
    hitch.SetEnabled(false);
    Steps(1);
    EXPECT_FALSE(hitch.connected());
    EXPECT_EQ(world.jointCount(), 0);
}

// A truck and trailer on a ball hitch, with the truck pulled sideways so the trailer jackknifes.
class JackknifeTest : public StandingTest {
  protected:
    struct Rig {
        GameObject* truck;
        GameObject* trailer;
        Rigidbody* lead;
        HitchJoint* hitch;
    };
    // Builds the rig with coinciding anchors at z = -2.5 and 1 m between the boxes. Limits are in
    // degrees, and 0 leaves that motion free. The joint is not made until the first step after
    // this returns, and the Rig merely points at objects the scene holds.
    Rig Make2(float swing, float tilt) {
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
        hitch.kind = HitchKind::Ball;
        hitch.swingLimit = swing;
        hitch.tiltLimit = tilt;
        hitch.anchor = {0, 0, 3.5f};
        hitch.connectedAnchor = {0, 0, -2.5f};
        return {&truck, &trailer, &lead, &hitch};
    }
    // Forward, then hard sideways and a little up: the trailer folds toward the cab.
    template <class F>
    void Jackknife(Rig& r, F each) {
        // The callback runs after each of the 300 steps, one second straight and five sideways, so
        // callers catch extremes reached midway and not just the final pose.
        for (int i = 0; i < 50; ++i) {
            r.lead->SetVelocity({0, 0, 5});
            Steps(1);
            each();
        }
        for (int i = 0; i < 250; ++i) {
            // The upward 0.5 m/s lifts the truck 2.5 m in all while the weightless trailer is
            // drawn after it, which is what makes the trailer tilt as well as swing.
            r.lead->SetVelocity({6, 0.5f, -1});
            Steps(1);
            each();
        }
    }
};

TEST_F(JackknifeTest, AFifthWheelSwingsAndTiltsNoFurtherThanItsLimits) {
    Rig r = Make2(60, 10);
    Steps(1);
    ASSERT_TRUE(r.hitch->connected());
    float widest = 0, steepest = 0, gap = 0;
    Jackknife(r, [&] {
        // The trailer's heading and tilt against the truck's (the truck does not turn).
        Vector3 f = r.trailer->transform().forward();
        Vector3 up = r.trailer->transform().up();
        // Since the truck keeps its rotation, world axes serve as its own: atan2 gives 0 when the
        // trailer points along +z and 90 when it points along +x. The factor turns radians into
        // degrees.
        widest = std::max(widest, std::fabs(std::atan2(f.x, f.z)) * 57.29578f);
        // The trailer's up leans across and along the truck, each at most the limit.
        for (float lean : {up.x, up.z})
            steepest = std::max(steepest, std::asin(std::clamp(std::fabs(lean), 0.0f, 1.0f)) * 57.29578f);
        // The largest distance is kept, so even a brief parting of the two anchor points fails the
        // test.
        gap = std::max(gap, Vector3::Distance(r.truck->transform().TransformPoint({0, 0, -2.5f}),
                                              r.trailer->transform().TransformPoint({0, 0, 3.5f})));
    });
    // The lower bounds show that the motion was large enough to test the stops; the upper ones
    // allow 2 degrees of give in swing and 1 in tilt.
    EXPECT_GT(widest, 45.0f) << "it did swing";
    EXPECT_LT(widest, 62.0f) << "no further than the 60 degree stop";
    EXPECT_GT(steepest, 5.0f) << "it did tilt";
    EXPECT_LT(steepest, 11.0f) << "nor pitch or roll past 10 degrees";
    EXPECT_LT(gap, 0.1f) << "the hitch holds";
}

TEST_F(JackknifeTest, AHitchedTrailerMeetsTheCabInsteadOfFoldingThroughIt) {
    Rig r = Make2(0, 0);  // free to fold all the way
    Recorder& log = r.trailer->AddComponent<Recorder>();
    float closest = 100;
    Jackknife(r, [&] {
        // The trailer's nose corner against the truck's box (half extents 1 across, 2 along).
        for (float side : {-1.0f, 1.0f}) {
            Vector3 corner = r.truck->transform().InverseTransformPoint(
                r.trailer->transform().TransformPoint({side, 0, 3}));
            // Seen from above, this is how deep the corner lies in the truck's box, and negative
            // when it is outside. At the start a corner at (1, -3) gives min(0, -1) = -1, so
            // closest becomes 1 m; one at (0.9, -1.8) would give 0.1 and count as -0.1.
            float inside = std::min(1 - std::fabs(corner.x), 2 - std::fabs(corner.z));
            closest = std::min(closest, -inside);
        }
    });
    bool metCab = false;
    for (const Collision& c : log.hits)
        metCab = metCab || c.gameObject.get() == r.truck;
    // Together the two bounds want the corner to come within 0.2 m of the cab yet sink less than
    // 0.1 m into it, so a trailer that never folded fails as surely as one that passed through.
    EXPECT_LT(closest, 0.2f) << "the trailer's swing reached the cab";
    EXPECT_GT(closest, -0.1f) << "no corner of the trailer went into the cab";
    EXPECT_FALSE(metCab) << "a truck touching its own trailer is no contact to report";
}

// Code places the truck (parking at a finish, putting it back on the road): the trailer under
// it goes along, where it stood against the truck, at the truck's own speed.
TEST_F(StandingTest, ATrailerGoesWithItsTruckWhenCodePlacesTheTruck) {
    GameObject& truck = Make("Truck", {0, 1, 0});
    Box(truck, {2, 1, 4});
    Rigidbody& lead = truck.AddComponent<Rigidbody>();
    lead.mass = 1000;
    lead.useGravity = false;
    // As a child of the truck the trailer has a local position, which puts it at world (0, 1, -6).
    GameObject& trailer = Make("Trailer", {0, 0, -6}, &truck);
    Box(trailer, {2, 1, 6});
    Rigidbody& towed = trailer.AddComponent<Rigidbody>();
    towed.useGravity = false;
    auto& hitch = trailer.AddComponent<HitchJoint>();
    hitch.connectedBody = &lead;
    hitch.anchor = {0, 0, 3.5f};
    hitch.connectedAnchor = {0, 0, -2.5f};
    Steps(1);
    ASSERT_TRUE(hitch.connected());
    for (int i = 0; i < 20; ++i) {
        lead.SetVelocity({0, 0, 3});
        Steps(1);
    }
    // Taken in the truck's own frame, so it can be compared directly after the truck has been both
    // moved and turned.
    const Vector3 before = truck.transform().InverseTransformPoint(trailer.transform().position());
    // Put down 40 m away, turned a quarter, at rest.
    truck.transform().SetPositionAndRotation({40, 1, 10}, Quaternion::Euler(0, 90, 0));
    // The truck was doing 3 m/s; without this it would carry that speed on from the new place. The
    // trailer's velocity is deliberately not touched here, as the test watches what becomes of it.
    lead.SetVelocity({});
    lead.SetAngularVelocity({});
    float fastest = 0;
    for (int i = 0; i < 10; ++i) {
        Steps(1);
        fastest = std::max(fastest, towed.velocity().magnitude());
    }
    const Vector3 after = truck.transform().InverseTransformPoint(trailer.transform().position());
    EXPECT_LT(Vector3::Distance(before, after), 0.05f)
        << "behind the truck as before: " << before.ToString() << " then " << after.ToString();
    // The bound is a little above the 3 m/s driven before. Being hauled some 40 m within these ten
    // steps, 0.2 s, would take about 200 m/s.
    EXPECT_LT(fastest, 4.0f) << "not dragged across by the hitch";
}

// A barrel put down on a slope stays there asleep until something touches it; then it rolls.
TEST_F(StandingTest, ABodyThatStartsAsleepStaysPutUntilTouched) {
    GameObject& slope = Make("Slope", {0, -0.5f, 0});
    slope.transform().SetRotation(Quaternion::Euler(8, 0, 0));  // falls away toward +z
    Box(slope, {40, 1, 40});
    // The centre at 0.58 is lower than the radius of 0.6, so the barrel is in contact from the
    // start and does not have to drop first.
    GameObject& barrel = Make("Barrel", {0, 0.58f, 0});
    barrel.AddComponent<SphereCollider>().radius = 0.6f;
    Rigidbody& body = barrel.AddComponent<Rigidbody>();
    body.startAsleep = true;
    Steps(250);
    EXPECT_LT(Vector3::Distance(barrel.transform().position(), {0, 0.58f, 0}), 0.001f) << "asleep where put";

    GameObject& ball = Make("Ball", {0, 0.7f, -3});
    // Despite its name the knocker is a unit box, which Body supplies. Its front starts at z =
    // -2.5 and the barrel's back is at -0.6, leaving 1.9 m to cover.
    Rigidbody& knock = Body(ball);
    knock.useGravity = false;
    knock.SetVelocity({0, 0, 4});
    Steps(150);
    EXPECT_GT(barrel.transform().position().z, 3.0f) << "woken by the knock, it rolls down the slope";
}

// The zone spans x from 8 to 12. All three boxes have their fronts 0.5 ahead of the truck's centre
// and so reach it together, after about 75 steps of 0.1 m; the truck is still inside when the
// counts are read.
TEST_F(StandingTest, ABodyEnteringAZoneIsOneEntryHoweverManyOfItsCollidersOverlap) {
    GameObject& zone = Make("Zone", {10, 1, 0});
    Box(zone, {4, 4, 8}).isTrigger = true;
    Recorder& zoneLog = zone.AddComponent<Recorder>();
    GameObject& truck = Make("Truck", {0, 1, 0});
    Body(truck).useGravity = false;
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
    // The ray starts inside both the truck and the zone. Passing the truck's body leaves its box
    // out and the trigger is skipped, so the first hit is the ground 1 m below.
    ASSERT_TRUE(world.Raycast({0, 1, 0}, {0, -1, 0}, 5, hit, &rb));
    EXPECT_EQ(hit.collider->gameObject().name(), "Ground");
    EXPECT_NEAR(hit.distance, 1.0f, 1e-3f);
    // No body is left out this time. The zone's top at y = 4 comes before the truck's at 1.5, so a
    // hit on the truck also shows that the trigger was passed over.
    ASSERT_TRUE(world.Raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.rigidbody, &rb) << "from outside, the truck is in the way";
    EXPECT_FALSE(world.Raycast({0, 5, 0}, {0, 1, 0}, 10, hit)) << "nothing above";
}

}  // namespace
}  // namespace eng::testing_physics
