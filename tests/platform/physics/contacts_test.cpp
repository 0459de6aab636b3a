// Collision and trigger entries: who hears about them, what they are told, and how often.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_test_util.h"

namespace eng::testing_physics {
namespace {

class ContactsTest : public PhysicsTest {
  protected:
    // A unit box at x = -3 (height 2) driven along +x at 5 m/s toward a static wall at the origin,
    // 6 m tall so the box meets it face on.
    ContactsTest()
        : mover(Make("Mover", {-3, 2, 0})),
          wall(Make("Wall", {0, 0, 0})),
          moverRb(Body(mover)),
          wallBox(Box(wall, {1, 6, 4})),
          pusher(Push(mover, {5, 0, 0})),
          moverLog(mover.AddComponent<Recorder>()),
          wallLog(wall.AddComponent<Recorder>()) {}

    GameObject& mover;
    GameObject& wall;
    Rigidbody& moverRb;
    BoxCollider& wallBox;
    Pusher& pusher;
    Recorder& moverLog;
    Recorder& wallLog;
};

TEST_F(ContactsTest, BothSidesHearOnceWhatTheyHit) {
    Steps(40);  // 2.5 m of gap at 5 m/s is 25 steps; then 15 steps pressed against the wall
    ASSERT_EQ(moverLog.hits.size(), 1u);
    ASSERT_EQ(wallLog.hits.size(), 1u);

    const Collision& m = moverLog.hits[0];
    EXPECT_EQ(m.gameObject.get(), &wall);
    EXPECT_EQ(m.collider.get(), &wallBox);
    EXPECT_FALSE(m.rigidbody);
    EXPECT_EQ(m.transform.get(), &wall.transform());
    ASSERT_GE(m.contactCount(), 1);
    for (int i = 0; i < m.contactCount(); ++i) {
        const ContactPoint& c = m.GetContact(i);
        EXPECT_NEAR(c.point.x, -0.5f, 0.1f);     // on the wall's face
        EXPECT_LE(std::fabs(c.point.z), 0.53f);  // the mover's side, plus the shapes' skin
        EXPECT_NEAR(c.point.y, 2.0f, 0.53f);     // within the mover's height
        EXPECT_NEAR(c.normal.x, -1.0f, 1e-4f);   // from the wall back toward the mover
        EXPECT_NEAR(c.normal.y, 0.0f, 1e-4f);
        EXPECT_NEAR(c.normal.z, 0.0f, 1e-4f);
    }
    EXPECT_NEAR(m.relativeVelocity.x, -5.0f, 0.05f);
    EXPECT_NEAR(m.relativeVelocity.z, 0.0f, 1e-4f);

    const Collision& w = wallLog.hits[0];
    EXPECT_EQ(w.gameObject.get(), &mover);
    EXPECT_EQ(w.rigidbody.get(), &moverRb);
    EXPECT_EQ(w.collider.get(), mover.GetComponent<BoxCollider>());
    ASSERT_GE(w.contactCount(), 1);
    EXPECT_NEAR(w.GetContact(0).normal.x, 1.0f, 1e-4f);
    EXPECT_NEAR(w.GetContact(0).point.y, 2.0f, 0.53f);  // the same place, seen from the wall
    EXPECT_NEAR(w.relativeVelocity.magnitude(), 5.0f, 0.05f);
    EXPECT_THROW(w.GetContact(w.contactCount()), std::out_of_range);

    // Stopped by the wall, not through it.
    EXPECT_NEAR(mover.transform().position().x, -1.0f, 0.05f);
}

TEST_F(ContactsTest, TouchingAgainAfterParting) {
    Steps(40);
    ASSERT_EQ(moverLog.hits.size(), 1u);
    pusher.velocity = {-5, 0, 0};
    Steps(20);
    EXPECT_LT(mover.transform().position().x, -2.0f);
    EXPECT_EQ(moverLog.hits.size(), 1u);
    pusher.velocity = {5, 0, 0};
    Steps(30);
    EXPECT_EQ(moverLog.hits.size(), 2u);
    EXPECT_EQ(wallLog.hits.size(), 2u);
}

TEST_F(ContactsTest, ColliderOnAChildIsPartOfTheBody) {
    // The mover's own box goes; a bumper child 1 m ahead of it carries the collision instead.
    Destroy(*mover.GetComponent<BoxCollider>());
    GameObject& bumper = Make("Bumper", {1, 0, 0}, &mover);
    BoxCollider& bumperBox = Box(bumper);
    Recorder& bumperLog = bumper.AddComponent<Recorder>();
    Steps(40);

    ASSERT_EQ(bumperLog.hits.size(), 1u);
    ASSERT_EQ(moverLog.hits.size(), 1u);
    EXPECT_EQ(bumperLog.hits[0].gameObject.get(), &wall);
    EXPECT_EQ(moverLog.hits[0].gameObject.get(), &wall);
    // The wall sees the bumper it was hit by, and the body the bumper belongs to.
    ASSERT_EQ(wallLog.hits.size(), 1u);
    EXPECT_EQ(wallLog.hits[0].gameObject.get(), &bumper);
    EXPECT_EQ(wallLog.hits[0].collider.get(), &bumperBox);
    EXPECT_EQ(wallLog.hits[0].rigidbody.get(), &moverRb);
    EXPECT_EQ(bumperBox.attachedRigidbody(), &moverRb);
    // The bumper's front meets the wall face at -0.5, so the body stops 1.5 m short of it.
    EXPECT_NEAR(mover.transform().position().x, -2.0f, 0.05f);
    EXPECT_NEAR(bumper.transform().position().x, -1.0f, 0.05f);
}

TEST_F(ContactsTest, OneImpactOfABodyIsOneReportHoweverManyOfItsCollidersTouch) {
    // A second collider on a child beside the body's own box, its front all but level with it:
    // both come to press on the wall.
    GameObject& side = Make("Side", {0.004f, 0, 1}, &mover);
    Box(side);
    Steps(40);
    EXPECT_EQ(moverLog.hits.size(), 1u);
    EXPECT_EQ(wallLog.hits.size(), 1u);
}

TEST_F(ContactsTest, DisabledColliderNeitherCollidesNorTriggers) {
    wallBox.SetEnabled(false);
    Steps(50);
    EXPECT_TRUE(moverLog.hits.empty());
    EXPECT_TRUE(wallLog.hits.empty());
    EXPECT_GT(mover.transform().position().x, 1.0f);  // drove through

    // Back on: the wall stops it on the way back.
    wallBox.SetEnabled(true);
    pusher.velocity = {-5, 0, 0};
    Steps(40);
    EXPECT_EQ(moverLog.hits.size(), 1u);
    EXPECT_NEAR(mover.transform().position().x, 1.0f, 0.05f);
}

TEST_F(ContactsTest, InactiveObjectsHaveNoPresence) {
    wall.SetActive(false);
    Steps(1);
    EXPECT_EQ(world.bodyCount(), 1);
    Steps(49);
    EXPECT_TRUE(moverLog.hits.empty());
    EXPECT_GT(mover.transform().position().x, 1.0f);

    mover.SetActive(false);
    Steps(1);
    EXPECT_EQ(world.bodyCount(), 0);
    EXPECT_FALSE(moverRb.simulated());
}

TEST_F(ContactsTest, KinematicPassingSceneryReportsNothing) {
    // No contact unless one side is dynamic; kinematic bodies pass through scenery.
    moverRb.isKinematic = true;
    pusher.on = false;
    for (int i = 0; i < 40; ++i) {
        mover.transform().Translate({0.1f, 0, 0}, Space::World);
        Steps(1);
    }
    EXPECT_TRUE(moverLog.hits.empty());
    EXPECT_TRUE(wallLog.hits.empty());
    EXPECT_NEAR(mover.transform().position().x, 1.0f, 1e-4f);
}

// Handlers that take objects out of play must not break the entries still queued.
class Vanisher : public Component {
    ENG_COMPONENT(Vanisher)
  public:
    int* calls = nullptr;  // outlives the component, which may be destroyed
    bool destroyToo = false;
    void OnCollisionEnter(const Collision& c) override {
        ++*calls;
        c.gameObject->SetActive(false);
        if (destroyToo) Destroy(*c.gameObject);
    }
};
void Vanisher::Describe(TypeBuilder<Vanisher>&) {}

class Thrower : public Component {
    ENG_COMPONENT(Thrower)
  public:
    void OnCollisionEnter(const Collision&) override { throw std::runtime_error("bumper fell off"); }
};
void Thrower::Describe(TypeBuilder<Thrower>&) {}

TEST_F(ContactsTest, HandlerThatRemovesTheOtherSideStopsItsEntries) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
        // A lane of its own for each case, clear of what the last one left moving.
        float lane = destroy ? 20.0f : 10.0f;
        GameObject& a = Make("A", {0, 0, lane});
        GameObject& b = Make("B", {2, 0, lane});
        Body(a);
        Body(b);
        Push(a, {5, 0, 0});
        Push(b, {-5, 0, 0});
        Ref<GameObject> ra(a), rb(b);
        int calls = 0;
        for (GameObject* go : {&a, &b}) {
            auto& v = go->AddComponent<Vanisher>();
            v.calls = &calls;
            v.destroyToo = destroy;
        }
        Steps(20);
        // Whichever side heard first took the other out before its turn.
        EXPECT_EQ(calls, 1);
        int left = (ra && ra->activeInHierarchy()) + (rb && rb->activeInHierarchy());
        EXPECT_EQ(left, 1);
        EXPECT_EQ(destroy, !ra || !rb);
    }
}

TEST_F(ContactsTest, ThrowingHandlerIsLoggedAndOthersStillHear) {
    mover.AddComponent<Thrower>();
    Recorder& after = mover.AddComponent<Recorder>();
    Steps(40);
    EXPECT_EQ(after.hits.size(), 1u);
    EXPECT_EQ(moverLog.hits.size(), 1u);
    EXPECT_TRUE(Log::Get().Contains("bumper fell off"));
}

// --- triggers

class TriggerTest : public PhysicsTest {
  protected:
    TriggerTest()
        : mover(Make("Mover", {-3, 0, 0})),
          gate(Make("Gate", {0, 0, 0})),
          moverBall(mover.AddComponent<SphereCollider>()),
          moverRb(mover.AddComponent<Rigidbody>()),
          gateBox(Box(gate, {1, 1, 4})),
          moverLog(mover.AddComponent<Recorder>()),
          gateLog(gate.AddComponent<Recorder>()) {
        gateBox.isTrigger = true;
        Push(mover, {5, 0, 0});
    }
    GameObject& mover;
    GameObject& gate;
    SphereCollider& moverBall;
    Rigidbody& moverRb;
    BoxCollider& gateBox;
    Recorder& moverLog;
    Recorder& gateLog;
};

TEST_F(TriggerTest, EntryReachesBothSidesOnce) {
    Steps(50);
    ASSERT_EQ(gateLog.triggers.size(), 1u);
    ASSERT_EQ(moverLog.triggers.size(), 1u);
    EXPECT_EQ(gateLog.triggers[0].get(), &moverBall);
    EXPECT_EQ(moverLog.triggers[0].get(), &gateBox);
    EXPECT_TRUE(gateLog.hits.empty());
    EXPECT_TRUE(moverLog.hits.empty());
    EXPECT_GT(mover.transform().position().x, 1.0f);  // a trigger does not stop anything
}

TEST_F(TriggerTest, TriggerOnAChildReachesTheBodyObjectToo) {
    // The sensor rides on the moving body this time and sweeps over a static post.
    gateBox.isTrigger = false;
    GameObject& sensor = Make("Sensor", {0, 0, 0}, &mover);
    auto& sensorBox = Box(sensor, {0.5f, 1, 0.5f});
    sensorBox.isTrigger = true;
    Recorder& sensorLog = sensor.AddComponent<Recorder>();
    moverBall.SetEnabled(false);
    Steps(40);
    ASSERT_EQ(sensorLog.triggers.size(), 1u);
    ASSERT_EQ(moverLog.triggers.size(), 1u);
    EXPECT_EQ(sensorLog.triggers[0].get(), &gateBox);
    ASSERT_EQ(gateLog.triggers.size(), 1u);
    EXPECT_EQ(gateLog.triggers[0].get(), &sensorBox);
}

TEST_F(TriggerTest, DisabledSideMakesNoEntry) {
    struct Case {
        const char* name;
        bool disableMover;
    };
    for (Case c : {Case{"gate off", false}, Case{"mover off", true}}) {
        SCOPED_TRACE(c.name);
        mover.transform().SetPosition({-3, 0, 0});
        moverLog.triggers.clear();
        gateLog.triggers.clear();
        (c.disableMover ? static_cast<Collider&>(moverBall) : gateBox).SetEnabled(false);
        Steps(40);
        EXPECT_TRUE(gateLog.triggers.empty());
        EXPECT_TRUE(moverLog.triggers.empty());
        moverBall.SetEnabled(true);
        gateBox.SetEnabled(true);
    }
}

// Takes its own object out of play when something enters it, as a checkpoint gate does.
class SelfDeactivator : public Component {
    ENG_COMPONENT(SelfDeactivator)
  public:
    void OnTriggerEnter(Collider&) override { gameObject().SetActive(false); }
};
void SelfDeactivator::Describe(TypeBuilder<SelfDeactivator>&) {}

TEST_F(TriggerTest, EveryComponentHearsTheEntryThatDeactivatesItsObject) {
    for (bool deactivatorFirst : {true, false}) {
        SCOPED_TRACE(deactivatorFirst ? "deactivator first" : "recorder first");
        float lane = deactivatorFirst ? 10.0f : 20.0f;
        GameObject& mover2 = Make("Mover2", {-3, 0, lane});
        mover2.AddComponent<SphereCollider>();
        mover2.AddComponent<Rigidbody>();
        Push(mover2, {5, 0, 0});
        GameObject& gate2 = Make("Gate2", {0, 0, lane});
        Box(gate2, {1, 1, 4}).isTrigger = true;
        Recorder* log = nullptr;
        if (deactivatorFirst) {
            gate2.AddComponent<SelfDeactivator>();
            log = &gate2.AddComponent<Recorder>();
        } else {
            log = &gate2.AddComponent<Recorder>();
            gate2.AddComponent<SelfDeactivator>();
        }
        Steps(50);
        EXPECT_FALSE(gate2.activeSelf());
        EXPECT_EQ(log->triggers.size(), 1u);
    }
}

TEST_F(TriggerTest, DisabledComponentsHearNothing) {
    gateLog.SetEnabled(false);
    Steps(50);
    EXPECT_TRUE(gateLog.triggers.empty());
    EXPECT_EQ(moverLog.triggers.size(), 1u);
    // Switched back on, it hears the next entry.
    gateLog.SetEnabled(true);
    mover.GetComponent<Pusher>()->velocity = {-5, 0, 0};
    Steps(60);
    EXPECT_EQ(gateLog.triggers.size(), 1u);
    EXPECT_EQ(moverLog.triggers.size(), 2u);
}

TEST_F(TriggerTest, ABodyEntersAZoneOnceHoweverManyOfItsCollidersOverlapIt) {
    struct Case {
        const char* name;
        float noseAhead;  // where a second collider sits ahead of the ball
        size_t entries;
    };
    // 1 m ahead, the nose is still in the gate when the ball arrives: one entry. 3 m ahead, the
    // nose has left before the ball comes: the body went in twice.
    for (Case c : {Case{"overlapping", 1, 1}, Case{"apart", 3, 2}}) {
        SCOPED_TRACE(c.name);
        moverLog.triggers.clear();
        gateLog.triggers.clear();
        mover.transform().SetPosition({-6, 0, 0});
        GameObject& nose = Make("Nose", {c.noseAhead, 0, 0}, &mover);
        Box(nose);
        Steps(100);
        EXPECT_GT(mover.transform().position().x, 2.0f);
        EXPECT_EQ(gateLog.triggers.size(), c.entries);
        EXPECT_EQ(moverLog.triggers.size(), c.entries);
        nose.SetActive(false);
        Steps(1);
    }
}

}  // namespace
}  // namespace eng::testing_physics
