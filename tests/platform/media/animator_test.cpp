// Built-in motions (lifts, hazards) and the character rig's IK pass.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "media_test_util.h"
#include "platform/engine/time.h"
#include "platform/media/animator.h"

using namespace eng;
using media_test::EngineFixture;
using media_test::Near;

namespace {

// Drives Animator through whole engine frames and checks the positions of its built-in motions and
// the IK pass that lets receivers steer a bone. The motion tests place a lift, step the clock in
// quarter seconds and compare its position with the curve worked out by hand. The IK tests load a
// small scene whose receiver sets goals and weights during the pass, then look at the hand bone.
// The last test builds engines of its own to compare whole paths across frame rates.
class AnimatorTest : public EngineFixture {
  protected:
    // The motion moves in physics steps; one step a frame keeps the curves' times exact here.
    AnimatorTest() { engine_.time().fixedDeltaTime = 0.25f; }
    Animator& MakeMover(AnimatorMotion motion, float period, bool enabled = true) {
        GameObject& go = engine_.CreateObject("Lift");
        // Placed before the Animator is added, because the motion measures from the position it
        // finds when first enabled.
        go.transform().SetLocalPosition({1, 0, 0});
        auto& anim = go.AddComponent<Animator>();
        anim.motion = motion;
        anim.motionOffset = {0, 4, 0};
        anim.motionPeriod = period;
        if (!enabled) anim.SetEnabled(false);
        return anim;
    }
};

// Game time is frames / 4. Loop climbs evenly and starts over: 10 frames are t = 2.5, a quarter
// into the second period of 2, so y = 4 * 0.25 = 1. Rise uses u = t / period in u * u * (3 - 2u)
// and stays at the full offset once the period is over.
struct MotionCase {
    const char* label;
    AnimatorMotion motion;
    float period;
    int frames;       // of 0.25 s each
    float expectedY;  // start is (1, 0, 0), offset (0, 4, 0)
};

TEST_F(AnimatorTest, EachMotionFollowsItsCurveFromTheStartPosition) {
    const MotionCase cases[] = {
        {"ping-pong quarter", AnimatorMotion::PingPong, 2, 2, 2},  // 0.5 - 0.5 cos(pi/2)
        {"ping-pong top", AnimatorMotion::PingPong, 2, 4, 4},
        {"ping-pong back down", AnimatorMotion::PingPong, 2, 8, 0},
        {"ping-pong eighth", AnimatorMotion::PingPong, 2, 1,
         4 * (0.5f - 0.5f * std::cos(0.25f * 3.14159265f))},
        {"loop part way", AnimatorMotion::Loop, 2, 3, 1.5f},
        {"loop wraps", AnimatorMotion::Loop, 2, 10, 1},  // t = 2.5
        {"rise half way", AnimatorMotion::Rise, 2, 4, 2},
        {"rise eases out of the start", AnimatorMotion::Rise, 2, 1, 4 * (0.125f * 0.125f * (3 - 0.25f))},
        {"rise eases into the top", AnimatorMotion::Rise, 2, 7, 4 * (0.875f * 0.875f * (3 - 1.75f))},
        {"rise stays up", AnimatorMotion::Rise, 2, 12, 4},
        {"rise without period is at once up", AnimatorMotion::Rise, 0, 1, 4},
        {"ping-pong without period holds", AnimatorMotion::PingPong, 0, 3, 0},
        {"no motion holds", AnimatorMotion::None, 2, 3, 0},
    };
    for (const MotionCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Game time runs on from case to case, so the expected heights hold only if each mover
        // counts from its own start.
        Animator& anim = MakeMover(c.motion, c.period);
        Frames(c.frames);
        EXPECT_TRUE(Near(anim.transform().localPosition(), {1, c.expectedY, 0}));
        Destroy(anim.gameObject());
        // Gives the engine a frame to finish the destruction before the next lift is made.
        Frames(1);
    }
}

TEST_F(AnimatorTest, DisabledIsFrozenWhereItIsAndResumesFromThere) {
    Animator& anim = MakeMover(AnimatorMotion::Loop, 2);
    Frames(2);  // t = 0.5, y = 1
    anim.SetEnabled(false);
    // These frames last 1.25 s; had the motion time kept running, it would read 1.75 and the lift
    // would stand at y = 3.5.
    Frames(5);
    EXPECT_DOUBLE_EQ(anim.motionTime(), 0.5);
    EXPECT_TRUE(Near(anim.transform().localPosition(), {1, 1, 0}));

    // A start taken again here would add the curve to y = 1 and give 2.5 below instead of 1.5.
    anim.SetEnabled(true);
    Frames(1);  // t = 0.75, still measured from the first start
    EXPECT_DOUBLE_EQ(anim.motionTime(), 0.75);
    EXPECT_TRUE(Near(anim.transform().localPosition(), {1, 1.5f, 0}));
}

TEST_F(AnimatorTest, TimeScaleZeroFreezesTheMotion) {
    Animator& anim = MakeMover(AnimatorMotion::PingPong, 2);
    Frames(2);
    const Vector3 before = anim.transform().localPosition();
    Time::setTimeScale(0);
    Frames(4);
    // The comparison is exact, so even a drift of rounding size over the four frames fails.
    EXPECT_EQ(anim.transform().localPosition(), before);
    // At half scale a frame brings 0.125 s, so a 0.25 s step falls due every second frame and four
    // frames make two steps.
    Time::setTimeScale(0.5f);
    Frames(4);  // half a game second more: t = 1, the top of the swing
    EXPECT_DOUBLE_EQ(anim.motionTime(), 1.0);
    EXPECT_TRUE(Near(anim.transform().localPosition(), {1, 4, 0}));
}

TEST_F(AnimatorTest, StartPositionIsTakenAtTheFirstEnableNotAtCreation) {
    // A lift that waits disabled in the scene until the player reaches it.
    Load(R"({"objects": [{"name": "Lift", "position": [0, 1, 0], "components": [
        {"type": "Animator", "enabled": false,
         "fields": {"motion": "Rise", "motionOffset": [0, 3, 0], "motionPeriod": 1}}]}]})");
    GameObject& lift = Object("Lift");
    auto* anim = lift.GetComponent<Animator>();
    Frames(3);
    EXPECT_EQ(lift.transform().localPosition(), Vector3(0, 1, 0));
    // Moved while still disabled: the motion must start from x = 5, not from the x = 0 in the
    // scene data.
    lift.transform().SetLocalPosition({5, 1, 0});
    anim->SetEnabled(true);
    // Half of the period of 1 gives half of the rise: 1 + 3 * 0.5 = 2.5.
    Frames(2);  // t = 0.5
    EXPECT_TRUE(Near(anim->motionStart(), {5, 1, 0}));
    EXPECT_TRUE(Near(lift.transform().localPosition(), {5, 2.5f, 0}));
    // Well past the period, so the lift rests at start plus offset, 1 + 3 = 4.
    Frames(8);
    EXPECT_TRUE(Near(lift.transform().localPosition(), {5, 4, 0}));
}

// Places the right-hand goal each IK pass; notes what it saw.
class HandReach : public Component, public AnimatorIKReceiver {
    ENG_COMPONENT(HandReach)
  public:
    int updates = 0;
    // The value of updates at each pass, which shows whether Update had already run in that frame.
    std::vector<int> updatesSeenByIK;
    std::vector<int> layers;
    Vector3 goal{4, 0, 0};
    float weight = 0.5f;
    void Update() override { ++updates; }
    // Sets goal and weights afresh on each call, so a test that changes weight sees it from the
    // next pass on.
    void OnAnimatorIK(int layerIndex) override {
        layers.push_back(layerIndex);
        updatesSeenByIK.push_back(updates);
        auto* anim = GetComponent<Animator>();
        anim->SetIKPosition(AvatarIKGoal::RightHand, goal);
        anim->SetIKPositionWeight(AvatarIKGoal::RightHand, weight);
        anim->SetIKRotation(AvatarIKGoal::RightHand, Quaternion::Euler(0, 90, 0));
        // Full weight, unlike the position: the bone takes the whole 90 degree turn in the first
        // pass while it covers only half the distance.
        anim->SetIKRotationWeight(AvatarIKGoal::RightHand, 1);
    }
};
// Nothing is described because the tests set the fields directly on the component.
void HandReach::Describe(TypeBuilder<HandReach>&) {}

class IKTest : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Must come before Load, which finds HandReach by the type name in the scene text.
        TypeRegistry::Get().Ensure<HandReach>();
        Load(R"({"objects": [
          {"name": "Driver", "components": [
              {"type": "Animator", "fields": {"rightHandBone": {"ref": "hand"}}},
              {"type": "HandReach", "id": "reach"}],
           "children": [{"name": "Hand", "id": "hand"}]},
          {"name": "Other", "components": [{"type": "HandReach"}]}
        ]})");
        reach = Object("Driver").GetComponent<HandReach>();
        hand = &Object("Driver/Hand").transform();
    }
    // Both point into the loaded scene, which owns them; they are good only while those objects
    // live.
    HandReach* reach = nullptr;
    Transform* hand = nullptr;
};

TEST_F(IKTest, ReceiverIsAskedEveryFrameAfterUpdateAndTheBoneFollowsByWeight) {
    Frames(1);
    EXPECT_TRUE(Near(hand->position(), {2, 0, 0}));  // half way to the goal
    EXPECT_TRUE(Quaternion::Approximately(hand->rotation(), Quaternion::Euler(0, 90, 0), 0.05f));
    Frames(1);
    // The weight blends from where the bone stands now, not from a rest pose: 2 + 0.5 * (4 - 2) =
    // 3.
    EXPECT_TRUE(Near(hand->position(), {3, 0, 0}));
    Frames(1);
    EXPECT_EQ(reach->updatesSeenByIK, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(reach->layers, (std::vector<int>{0, 0, 0}));
    // A receiver on an object without an Animator is never asked.
    EXPECT_TRUE(Object("Other").GetComponent<HandReach>()->layers.empty());
}

TEST_F(IKTest, ZeroWeightLeavesTheBoneAndADisabledReceiverIsNotAsked) {
    reach->weight = 0;
    hand->SetPosition({0, 1, 0});
    Frames(2);
    EXPECT_EQ(hand->position(), Vector3(0, 1, 0));
    reach->SetEnabled(false);
    Frames(2);
    // The two calls are those of the enabled frames; the last two frames added none.
    EXPECT_EQ(reach->layers.size(), 2u);
}

TEST_F(IKTest, DisabledAnimatorRunsNoPass) {
    Object("Driver").GetComponent<Animator>()->SetEnabled(false);
    Frames(2);
    EXPECT_TRUE(reach->layers.empty());
    EXPECT_EQ(hand->position(), Vector3(0, 0, 0));
}

TEST_F(AnimatorTest, IKWeightsAreKeptInRange) {
    Animator& anim = MakeMover(AnimatorMotion::None, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN is a case of its own because comparisons with it are false, so it can pass through a
    // clamp built from them; it has to come out as 0.
    const std::pair<float, float> cases[] = {{-1, 0}, {0, 0}, {0.3f, 0.3f}, {1, 1}, {2, 1}, {nan, 0}};
    for (auto [in, out] : cases) {
        anim.SetIKPositionWeight(AvatarIKGoal::LeftFoot, in);
        anim.SetIKRotationWeight(AvatarIKGoal::LeftHand, in);
        EXPECT_EQ(anim.GetIKPositionWeight(AvatarIKGoal::LeftFoot), out) << in;
        EXPECT_EQ(anim.GetIKRotationWeight(AvatarIKGoal::LeftHand), out) << in;
    }
    // A goal that was never set reads 0, so the writes to the left foot did not spill over to the
    // right.
    EXPECT_EQ(anim.GetIKPositionWeight(AvatarIKGoal::RightFoot), 0);
}

}  // namespace

namespace {

// The path a moving object takes is a matter of physics steps, not of frames: at every frame rate
// it stands at the same places after the same game time, bit for bit.
TEST(AnimatorSteps, TheMotionIsTheSameAtEveryFrameRate) {
    std::vector<std::vector<Vector3>> paths;
    for (int fps : {10, 20, 30, 60, 120, 240}) {
        SCOPED_TRACE(fps);
        RegisterMediaTypes();
        // Clock and engine last for one pass of the loop, so each rate starts from time zero and
        // no two engines are alive together.
        ManualClock clock;
        Engine engine(clock);
        GameObject& go = engine.CreateObject("Hammer");
        auto& anim = go.AddComponent<Animator>();
        anim.motion = AnimatorMotion::PingPong;
        anim.motionOffset = {12, 0, 0};
        anim.motionPeriod = 4;
        std::vector<Vector3> path;
        // Sampled every tenth of a second: a frame boundary at each of these rates.
        for (int frame = 1; frame <= 30 * fps / 10; ++frame) {
            // These fractions are not exact in binary, so positions worked out from summed frame
            // time could differ in the last bits between rates.
            clock.Advance(1.0 / fps);
            engine.Step();
            if (frame % (fps / 10) == 0) path.push_back(go.transform().localPosition());
        }
        // Three seconds of samples: at 60 fps that is 180 frames with one sample every 6.
        ASSERT_EQ(path.size(), 30u);
        paths.push_back(path);
    }
    // The 10 fps path is the reference. The number in the message is an index into the list of
    // rates, so 1 means 20 fps.
    for (size_t i = 1; i < paths.size(); ++i)
        for (size_t k = 0; k < paths[0].size(); ++k)
            ASSERT_EQ(paths[i][k], paths[0][k]) << "sample " << k << " of frame rate " << i;
    // Paths that all stood still would match too. Sample 9 is at 1 s, a quarter of the period,
    // where the curve is near 12 * 0.5 = 6.
    EXPECT_GT(paths[0][9].x, 1.0f) << "the hammer moved";
}

}  // namespace
