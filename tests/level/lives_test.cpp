// Lives: props cost one each, fatal obstacles fail at once, the label follows the count, and a hit
// prop is marked and stopped (a body still: it is never made kinematic, so it holds nothing).
#include <gtest/gtest.h>

#include "level_rig.h"
#include "platform/media/renderer.h"

using namespace eng;
using level_rig::LevelParts;
using level_rig::LevelRig;

namespace {

// Puts vehicle 1 into level 2 and past its set-up before each test. HitWith calls OnCollisionEnter
// directly with a hand-made report, so a test decides when a hit happens and needs no real
// contact.
class Lives : public LevelRig {
  protected:
    void SetUp() override {
        p = BuildLevel({.level = 2, .vehicle = 1});
        // Runs the set-up, which selects the vehicle and fills its lives; p.lives() can't be used
        // earlier.
        Frame();
        ASSERT_EQ(p.lives().currentLives, 5);
    }

    // A prop far from the road, so the physics never touches it on its own.
    GameObject& Prop(const std::string& name, const std::string& tag = "Prob") {
        GameObject& go = Make(name);
        go.SetTag(tag);
        // Ten units apart so that props don't touch each other: the third one is at x = 1020.
        go.transform().SetPosition({1000.0f + 10.0f * static_cast<float>(props_++), 0, 1000});
        return go;
    }

    static Collision Hit(GameObject& other, Vector3 point = {1, 0.5f, 2}, Vector3 normal = {0, 0, -1}) {
        Collision c;
        c.gameObject = &other;
        c.transform = &other.transform();
        // Looks on the object itself and leaves the field unset if nothing is there. The rigidbody
        // is not filled in either; a test that needs it sets it.
        if (auto* col = other.GetComponent<Collider>()) c.collider = col;
        c.contacts.push_back({point, normal});
        return c;
    }

    void HitWith(GameObject& other) { p.lives().OnCollisionEnter(Hit(other)); }

    size_t EffectCopies() const {
        size_t n = 0;
        // Looks at root objects only, so a copy placed under a parent would not be counted.
        for (GameObject* go : engine.activeScene()->rootObjects())
            n += go->name() == "HitEffect(Clone)";
        return n;
    }

    LevelParts p;
    int props_ = 0;
};

TEST_F(Lives, StartsFullWithTheLabel) {
    EXPECT_EQ(p.lifeText->text, "Lives: 5");
}

TEST_F(Lives, StartsFromTheSceneValue) {
    // Replaces the scene from SetUp, so p dangles from here on and the test uses q.
    engine.LoadSceneNow(2);
    LevelParts q = BuildLevel({.level = 2, .vehicle = 0});
    // Has to happen between BuildLevel and Frame, because the set-up takes currentLives from
    // maxLives.
    q.vehicles[0]->GetComponent<Vehicle_collision>()->maxLives = 3;
    Frame();
    EXPECT_EQ(q.lives().currentLives, 3);
    EXPECT_EQ(q.lifeText->text, "Lives: 3");
}

TEST_F(Lives, FifthPropFailsTheLevelAndASixthChangesNothing) {
    const char* labels[] = {"Lives: 4", "Lives: 3", "Lives: 2", "Lives: 1", "Lives: 0"};
    for (int i = 0; i < 5; ++i) {
        // Checked before each hit, so the panel is known to be still hidden after the fourth.
        // These props have no body, so the count drops without a Frame in between.
        EXPECT_FALSE(p.failedPanel->activeSelf()) << i;
        HitWith(Prop("Cone_" + std::to_string(i)));
        EXPECT_EQ(p.lives().currentLives, 4 - i);
        EXPECT_EQ(p.lifeText->text, labels[i]);
    }
    EXPECT_TRUE(p.failedPanel->activeSelf());
    EXPECT_EQ(p.failReason->text, "Out of lives: the last hit took the last one.");
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    EXPECT_EQ(CountEvent("LEVEL FAILED FUNCTION CALLED"), 1u);
    EXPECT_EQ(AudioLog::Get().Count("fail"), 1u);
    // The last hit plays both sounds: its own crash and then the failure.
    EXPECT_EQ(AudioLog::Get().Count("crash"), 5u);

    HitWith(Prop("Cone_5"));
    EXPECT_EQ(p.lives().currentLives, 0);
    EXPECT_EQ(p.lifeText->text, "Lives: 0");
    EXPECT_EQ(CountEvent("LEVEL FAILED FUNCTION CALLED"), 1u);
    EXPECT_EQ(AudioLog::Get().Count("fail"), 1u);
}

TEST_F(Lives, ReduceLifeStopsAtZero) {
    // Five calls reach zero; the other three must neither go below it nor report the failure
    // again.
    for (int i = 0; i < 8; ++i)
        p.lives().ReduceLife();
    EXPECT_EQ(p.lives().currentLives, 0);
    EXPECT_EQ(CountEvent("LEVEL FAILED FUNCTION CALLED"), 1u);
}

TEST_F(Lives, TheSamePropCostsOneLife) {
    GameObject& prop = Prop("Barrel");
    HitWith(prop);
    // Still in the same frame: the first hit has already taken the tag off, which is why a
    // repeated contact costs nothing.
    HitWith(prop);
    Frame();
    HitWith(prop);
    EXPECT_EQ(p.lives().currentLives, 4);
    EXPECT_EQ(prop.tag(), "Untagged");
    EXPECT_EQ(AudioLog::Get().Count("crash"), 1u);
}

TEST_F(Lives, TwoPropsInOneFrameCostTwoWithAnEffectEach) {
    GameObject& a = Prop("Barrel_A");
    a.AddComponent<Rigidbody>();
    GameObject& b = Prop("Barrel_B");
    b.AddComponent<Rigidbody>();
    HitWith(a);
    HitWith(b);
    // The effects appear at once, while the lives wait because both props have a body. The two
    // waits run side by side, so 20 frames are enough for both and 5 goes to 3.
    EXPECT_EQ(EffectCopies(), 2u);
    Frames(20);  // a third of a second
    EXPECT_EQ(p.lives().currentLives, 3);
    EXPECT_EQ(p.lifeText->text, "Lives: 3");
}

TEST_F(Lives, PlacesTheEffectAboveTheContactFacingItsNormal) {
    GameObject& prop = Prop("Cone");
    p.lives().OnCollisionEnter(Hit(prop, {4, 0.5f, 7}, {1, 0, 0}));
    GameObject* fx = engine.activeScene()->FindPath("HitEffect(Clone)");
    ASSERT_NE(fx, nullptr);
    // The copy sits 2 units above the contact point: y goes from 0.5 to 2.5.
    EXPECT_TRUE(level_rig::Near(fx->transform().position(), {4, 2.5f, 7}));
    EXPECT_TRUE(level_rig::Near(fx->transform().forward(), {1, 0, 0}));
}

TEST_F(Lives, FatalObstacleFailsWithAllLivesLeft) {
    GameObject& wall = Prop("Cliff", "Failed");
    HitWith(wall);
    // The failure skips the life count and both sounds, so the label and the lives stay as they
    // were.
    EXPECT_EQ(p.lives().currentLives, 5);
    EXPECT_TRUE(p.failedPanel->activeSelf());
    EXPECT_EQ(p.failReason->text, "You hit a fatal rock: it ends the level at once.");
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    EXPECT_EQ(CountEvent("LEVEL FAILED FUNCTION CALLED"), 1u);
    EXPECT_EQ(AudioLog::Get().Count("crash"), 0u);
    EXPECT_EQ(AudioLog::Get().Count("fail"), 0u);
    EXPECT_EQ(wall.tag(), "Failed");
    // It is not consumed: every contact reports the failure again.
    HitWith(wall);
    EXPECT_EQ(CountEvent("LEVEL FAILED FUNCTION CALLED"), 2u);
}

TEST_F(Lives, OtherTagsCostNothing) {
    // The tag has to match exactly: a lower-case letter or a trailing space makes it a different
    // one.
    for (const char* tag : {"Untagged", "prob", "Prob ", "Finish"})
        HitWith(Prop(std::string("Thing_") + tag, tag));
    // Half a second, longer than the wait of a prop with a body, so a delayed life loss would show
    // too.
    Frames(30);
    EXPECT_EQ(p.lives().currentLives, 5);
    EXPECT_EQ(AudioLog::Get().Count("crash"), 0u);
    EXPECT_EQ(EffectCopies(), 0u);
}

TEST_F(Lives, BodyOnTheParentStopsAfterAThirdOfASecond) {
    GameObject& stack = Prop("Crate_Stack", "Untagged");
    auto& body = stack.AddComponent<Rigidbody>();
    body.useGravity = false;
    GameObject& crate = Make("Crate", &stack);
    crate.SetTag("Prob");
    crate.AddComponent<BoxCollider>();
    HitWith(crate);
    // Set by hand, because the made-up report gives no push. With gravity off, any slowing comes
    // from the component and slight damping.
    body.SetVelocity({0, 0, 6});  // knocked away
    EXPECT_EQ(AudioLog::Get().Count("crash"), 1u);

    // The two checks enclose the moment: after 17 frames the body still flies and no life is gone,
    // after 19 it has stopped and the life is taken.
    Frames(17);  // 0.283 s
    EXPECT_GT(body.velocity().magnitude(), 5.0f) << "still flying";
    EXPECT_EQ(p.lives().currentLives, 5);
    Frames(2);  // 0.317 s
    EXPECT_LT(body.velocity().magnitude(), 0.01f) << "stopped where it got to";
    EXPECT_FALSE(body.isKinematic) << "and still a body the truck can push";
    EXPECT_EQ(p.lives().currentLives, 4);
    EXPECT_EQ(p.lifeText->text, "Lives: 4");
}

TEST_F(Lives, TaggedPartOfABiggerBodyCountsWhenTheReportNamesTheBody) {
    // A report may name the body's object; the part whose collider was hit is what is tested.
    GameObject& stack = Prop("Crate_Stack", "Untagged");
    auto& body = stack.AddComponent<Rigidbody>();
    GameObject& crate = Make("Crate", &stack);
    crate.SetTag("Prob");
    auto& collider = crate.AddComponent<BoxCollider>();
    // The report names the stack, which is untagged and has no collider of its own. Only the
    // collider set below leads to the tagged crate, so testing the object alone would miss this
    // hit.
    Collision c = Hit(stack);
    c.collider = &collider;
    c.rigidbody = &body;
    body.useGravity = false;
    body.SetVelocity({3, 0, 0});
    p.lives().OnCollisionEnter(c);
    EXPECT_EQ(crate.tag(), "Untagged");
    Frames(20);
    EXPECT_LT(body.velocity().magnitude(), 0.01f) << "the body on the parent was stopped";
    EXPECT_EQ(p.lives().currentLives, 4);
}

TEST_F(Lives, MeshOnTheParentTurnsRedButNotItsMaterialSharers) {
    GameObject& stack = Prop("Crate_Stack", "Untagged");
    auto& stackMesh = stack.AddComponent<MeshRenderer>();
    stackMesh.SetSharedMaterial("crate");
    GameObject& crate = Make("Crate", &stack);
    crate.SetTag("Prob");
    GameObject& other = Prop("Crate_Other");
    auto& otherMesh = other.AddComponent<MeshRenderer>();
    otherMesh.SetSharedMaterial("crate");

    HitWith(crate);
    // The crate has no renderer, so the search goes up to the parent. The red goes to that
    // renderer's own copy of the material; colouring the shared one would turn otherMesh red as
    // well.
    EXPECT_EQ(stackMesh.displayedMaterial().color, Color(1, 0, 0, 1));
    EXPECT_EQ(otherMesh.displayedMaterial().color, Color::white());
    EXPECT_EQ(MaterialLibrary::Get("crate")->color, Color::white());
    EXPECT_EQ(p.lives().currentLives, 4);  // no body anywhere: the life goes at once
}

TEST_F(Lives, OwnMeshWinsOverTheParentMesh) {
    GameObject& stack = Prop("Stack", "Untagged");
    auto& parentMesh = stack.AddComponent<MeshRenderer>();
    GameObject& crate = Make("Crate", &stack);
    crate.SetTag("Prob");
    auto& ownMesh = crate.AddComponent<MeshRenderer>();
    HitWith(crate);
    // The search for a mesh stops at the first one found, beginning with the hit object.
    EXPECT_EQ(ownMesh.displayedMaterial().color, Color(1, 0, 0, 1));
    EXPECT_EQ(parentMesh.displayedMaterial().color, Color::white());
}

TEST_F(Lives, PropWithoutBodyCostsItsLifeAtOnce) {
    HitWith(Prop("Cone"));
    // No Frame has passed since the hit, so the life was taken inside the call.
    EXPECT_EQ(p.lives().currentLives, 4);
    EXPECT_EQ(p.lifeText->text, "Lives: 4");
    EXPECT_EQ(EffectCopies(), 1u);
}

TEST_F(Lives, DeactivatingTheVehicleStopsAWaitingHit) {
    GameObject& prop = Prop("Barrel");
    auto& body = prop.AddComponent<Rigidbody>();
    HitWith(prop);
    // About 0.08 s in, so the wait is still running when the vehicle is switched off.
    Frames(5);
    p.vehicle().SetActive(false);
    Frames(60);
    p.vehicle().SetActive(true);
    // Long enough for a resumed or restarted wait to finish, so five lives here mean it was
    // dropped for good.
    Frames(30);
    EXPECT_EQ(p.lives().currentLives, 5);
    EXPECT_FALSE(body.isKinematic);
}

TEST_F(Lives, WithoutLabelOrSoundsTheLivesStillGo) {
    engine.LoadSceneNow(2);
    LevelParts q = BuildLevel({.level = 2, .vehicle = 0});
    // Cuts the manager's link while q.lifeText still points to the label in the scene, so the test
    // can see whether anything writes to it.
    q.gm->lifeText = nullptr;
    auto* lives = q.vehicles[0]->GetComponent<Vehicle_collision>();
    lives->audioSource = nullptr;
    Frame();
    q.lifeText->text = "untouched";
    for (int i = 0; i < 5; ++i)
        lives->OnCollisionEnter(Hit(Prop("Cone_" + std::to_string(i))));
    EXPECT_EQ(lives->currentLives, 0);
    EXPECT_EQ(q.lifeText->text, "untouched");
    EXPECT_TRUE(q.failedPanel->activeSelf());
    EXPECT_EQ(AudioLog::Get().Entries().size(), 0u);
}

TEST_F(Lives, SoundsPlayOnlyWithPlayerAndClip) {
    p.lives().PlaycOMPLETESound();
    EXPECT_EQ(AudioLog::Get().Count("complete"), 1u);
    p.lives().CompleteSound = AudioClip();
    p.lives().PlaycOMPLETESound();
    p.lives().PlayCollisionSound();
    // One entry from the first call and one from the crash; the call without a clip in between
    // added none.
    EXPECT_EQ(AudioLog::Get().Entries().size(), 2u);
    EXPECT_TRUE(AudioLog::Get().Entries().back().oneShot);
}

// Through the physics: the vehicle drives into a tagged crate that is part of a bigger body. In
// level 12 the vehicle keeps its box collider.
TEST_F(Lives, ARealContactWithATaggedPartCostsALife) {
    engine.LoadSceneNow(2);
    LevelParts q = BuildLevel({.level = 12, .vehicle = 0});
    Frame();
    GameObject& v = q.vehicle();
    v.transform().SetPosition({0, 0.5f, 0});
    v.transform().SetRotation(Quaternion::identity());
    GameObject& stack = Make("Crate_Stack");
    stack.transform().SetPosition({0, 0.5f, 8});
    stack.AddComponent<Rigidbody>().mass = 4;
    GameObject& crate = Make("Crate", &stack);
    crate.SetTag("Prob");
    crate.AddComponent<BoxCollider>().size = {1.6f, 1.6f, 1.6f};
    Frame();
    // The box ends at z = 2 and the crate begins at z = 7.2, so at 10 units a second they meet
    // after about 0.5 s. The loop allows two seconds and stops once the tag is gone.
    v.GetComponent<Rigidbody>()->SetVelocity({0, 0, 10});
    for (int i = 0; i < 120 && crate.CompareTag("Prob"); ++i)
        Frame();
    EXPECT_EQ(crate.tag(), "Untagged");
    // The crate belongs to a body, so its life goes only after the wait; half a second covers it.
    Frames(30);
    EXPECT_EQ(q.lives().currentLives, 4);
    EXPECT_FALSE(stack.GetComponent<Rigidbody>()->isKinematic);
}

}  // namespace
