// Scenery that moves without physics: path followers, spinners, scrolling surfaces and the
// driver's hands.
#include <gtest/gtest.h>
#include <ostream>

#include <functional>

#include "level/checkpoints.h"
#include "level/scenery.h"
#include "level_rig.h"
#include "platform/media/animator.h"
#include "platform/media/renderer.h"

using namespace eng;
using level_rig::LevelRig;
using level_rig::Near;
using level_rig::SameRotation;

namespace {

// --- path follower

class Mover : public LevelRig {
  protected:
    // Waypoints become children of a fresh path object and go into path_objs in vector order, so
    // an index in the vector is also the value to expect in currentWayPointID. Speed and reach
    // distance keep their defaults until the test sets them.
    MovePathScript& MakeMover(std::vector<Vector3> waypoints, Vector3 start) {
        GameObject& pathObject = Make("Path");
        path = &pathObject.AddComponent<EditorPath>();
        for (size_t i = 0; i < waypoints.size(); ++i) {
            GameObject& w = Make("Waypoint_" + std::to_string(i), &pathObject);
            w.transform().SetPosition(waypoints[i]);
            path->path_objs.emplace_back(&w.transform());
        }
        GameObject& car = Make("TrafficCar");
        car.transform().SetPosition(start);
        auto& m = car.AddComponent<MovePathScript>();
        m.PathFollow = path;
        return m;
    }
    EditorPath* path = nullptr;
};

// At speed 10 a 0.1 s frame allows 1 unit, more than the 0.5 to the first waypoint, so the car
// stops exactly on it. The distance is judged as it was before the move: 0.5 is over the reach of
// 0.1, so the index stays 0. In the next frame the distance is 0 and the index moves on, but that
// frame's step still aimed at the old waypoint; the unit along z comes in the third frame.
TEST_F(Mover, ArrivesInOneFrameAndSwitchesInTheNext) {
    MovePathScript& m = MakeMover({{0.5f, 0, 0}, {0.5f, 0, 10}}, {0, 0, 0});
    m.speed = 10;
    m.reachDisance = 0.1f;
    Frame(0.1);
    EXPECT_TRUE(Near(m.transform().position(), {0.5f, 0, 0}));
    EXPECT_EQ(m.currentWayPointID, 0);
    Frame(0.1);
    EXPECT_EQ(m.currentWayPointID, 1);
    EXPECT_TRUE(Near(m.transform().position(), {0.5f, 0, 0}));
    Frame(0.1);
    EXPECT_TRUE(Near(m.transform().position(), {0.5f, 0, 1}));
}

// The step would be 100 * 0.1 = 10 units with only 3 to go; the move is cut off at the target
// instead of overshooting, even with a reach distance of 0.
TEST_F(Mover, NeverPassesTheWaypoint) {
    MovePathScript& m = MakeMover({{0, 0, 3}, {10, 0, 3}}, {0, 0, 0});
    m.speed = 100;
    m.reachDisance = 0;
    Frame(0.1);
    EXPECT_TRUE(Near(m.transform().position(), {0, 0, 3}));
}

TEST_F(Mover, TheLastWaypointIsFollowedByTheFirst) {
    MovePathScript& m = MakeMover({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}}, {0, 0, 0});
    // Speed 0 keeps the car in place, so the index changes come from the reach check alone. It
    // advances one waypoint a frame: 2 wraps to 0 in the first, then 0 goes to 1.
    m.speed = 0;
    m.currentWayPointID = 2;
    m.reachDisance = 100;  // every waypoint counts as reached
    Frame();
    EXPECT_EQ(m.currentWayPointID, 0);
    Frame();
    EXPECT_EQ(m.currentWayPointID, 1);
}

TEST_F(Mover, DrivesRoundTheLoop) {
    MovePathScript& m = MakeMover({{0, 0, 5}, {5, 0, 5}, {5, 0, 0}, {0, 0, 0}}, {0, 0, 0});
    m.speed = 5;
    m.reachDisance = 0.5f;
    std::vector<int> visited;
    Frame();
    for (int i = 0; i < 400; ++i) {
        Frame(0.05);
        // Only changes are recorded, since the same index holds for many frames. The loop below
        // then wants each change to be one up, modulo 4, so a skipped corner or a step back fails.
        if (visited.empty() || visited.back() != m.currentWayPointID) visited.push_back(m.currentWayPointID);
    }
    // 20 m of road at 5 m/s is 4 s a lap: the 20 s drive goes round about five times.
    ASSERT_GE(visited.size(), 16u);
    for (size_t i = 1; i < visited.size(); ++i)
        EXPECT_EQ(visited[i], (visited[i - 1] + 1) % 4) << i;
}

TEST_F(Mover, StandingStillItStillTurnsTowardItsWaypoint) {
    MovePathScript& m = MakeMover({{10, 0, 0}}, {0, 0, 0});
    auto heading = [&m] { return Vector3::Angle(m.transform().forward(), Vector3::right()); };
    EXPECT_FLOAT_EQ(m.speed, 0);
    EXPECT_NEAR(heading(), 90, 1e-3);
    // Interpolation by frame time times the turn rate: a twelfth of the way in a 60 Hz frame.
    Frame();
    // The angle left is 90 * 11/12 = 82.5 degrees. Each further frame takes a twelfth of what
    // remains, so the turn slows down near the target, and after 300 frames the rest is far below
    // the 0.5 tolerance.
    EXPECT_NEAR(heading(), 90 * (1 - 5.0 / 60), 0.05);
    Frames(300);
    EXPECT_NEAR(heading(), 0, 0.5);
    EXPECT_TRUE(Near(m.transform().position(), {0, 0, 0}));
    EXPECT_EQ(m.currentWayPointID, 0);
}

// Two ways of having nowhere to go: a path with an empty list, and a mover whose PathFollow was
// never set. Both have a speed, so staying put comes from the missing target, and neither may log
// an error.
TEST_F(Mover, WithoutWaypointsOrPathItStays) {
    MovePathScript& m = MakeMover({}, {1, 2, 3});
    m.speed = 10;
    GameObject& other = Make("NoPath");
    auto& lost = other.AddComponent<MovePathScript>();
    lost.speed = 10;
    Frames(10);
    EXPECT_TRUE(Near(m.transform().position(), {1, 2, 3}));
    EXPECT_TRUE(Near(other.transform().position(), {0, 0, 0}));
    EXPECT_EQ(ErrorLines(), 0u);
}

// The listing is depth first and leaves out the root itself. B is inactive, so B1 goes with it
// although its own flag is on; C1 is left out through its own flag while its parent C stays. That
// leaves A, A1, C.
TEST_F(Mover, PathListsActiveDescendantsParentsFirst) {
    GameObject& root = Make("Path");
    auto& p = root.AddComponent<EditorPath>();
    GameObject& a = Make("A", &root);
    GameObject& a1 = Make("A1", &a);
    GameObject& b = Make("B", &root);
    Make("B1", &b);
    b.SetActive(false);
    GameObject& c = Make("C", &root);
    Make("C1", &c, false);
    p.RebuildFromChildren();
    std::vector<Transform*> got;
    for (auto& t : p.path_objs)
        got.push_back(t.get());
    EXPECT_EQ(got, (std::vector<Transform*>{&a.transform(), &a1.transform(), &c.transform()}));
    EXPECT_EQ(p.rayColor, Color(1, 1, 1, 1));
}

// --- spinners: scenery and checkpoint markers turn alike

struct SpinRow {
    const char* name;
    bool x, y, z;
    // An expected result, not copied to the component. With several flags set it is the first of
    // x, y, z, because only one axis turns: the row All expects x alone.
    Vector3 axis;  // own axis turned about; zero for none
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const SpinRow& r, std::ostream* os) {
    *os << r.name;
}

const SpinRow kSpins[] = {
    {"X", true, false, false, {1, 0, 0}},     {"Y", false, true, false, {0, 1, 0}},
    {"Z", false, false, true, {0, 0, 1}},     {"XAndY", true, true, false, {1, 0, 0}},
    {"YAndZ", false, true, true, {0, 1, 0}},  {"All", true, true, true, {1, 0, 0}},
    {"None", false, false, false, {0, 0, 0}},
};

struct SpinnerKind {
    const char* name;
    std::function<Component&(GameObject&, const SpinRow&)> add;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const SpinnerKind& r, std::ostream* os) {
    *os << r.name;
}

template <class T>
Component& AddSpinner(GameObject& go, const SpinRow& row) {
    T& s = go.AddComponent<T>();
    s.rotateX = row.x;
    s.rotateY = row.y;
    s.rotateZ = row.z;
    return s;
}

class Spinner : public LevelRig, public ::testing::WithParamInterface<std::tuple<SpinnerKind, SpinRow>> {};

// Ten frames give 20 degrees, 2 per frame, whatever the 0.05 s frame length. Multiplying the turn
// on the right of start makes it a turn about the object's own axis; on the left it would be about
// the world's.
TEST_P(Spinner, TurnsAboutTheFirstChosenOwnAxisPerFrame) {
    const auto& [kind, row] = GetParam();
    GameObject& go = Make("Marker");
    // A tilted start, so own axes differ from the world's.
    const Quaternion start = Quaternion::Euler(30, 45, 0);
    go.transform().SetRotation(start);
    kind.add(go, row);
    Frames(10, 0.05);
    // Stays the plain start for the row without flags, which also keeps the zero vector, an axis
    // without direction, out of AngleAxis.
    Quaternion expected = start;
    if (row.axis != Vector3::zero()) expected = start * Quaternion::AngleAxis(20, row.axis);
    EXPECT_TRUE(SameRotation(go.transform().rotation(), expected, 1e-3f));
}

const SpinnerKind kSpinnerKinds[] = {
    {"Scenery", AddSpinner<RotateGameObject>},
    {"Checkpoint", AddSpinner<RotateCheckpoint>},
};

INSTANTIATE_TEST_SUITE_P(Axes, Spinner,
                         ::testing::Combine(::testing::ValuesIn(kSpinnerKinds), ::testing::ValuesIn(kSpins)),
                         [](const auto& tp) {
                             // Gives names such as Scenery_XAndY. GoogleTest wants each name
                             // unique and made of letters, digits and underscores, so both parts
                             // must keep to that.
                             return std::string(std::get<0>(tp.param).name) + "_" +
                                    std::get<1>(tp.param).name;
                         });

struct RateRow {
    int fps;
    // Two degrees per frame: 30 frames in a second make 60 degrees, 60 frames make 120. A spinner
    // scaled by frame time would give the same angle for both rows.
    float degreesPerSecond;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const RateRow& r, std::ostream* os) {
    *os << r.fps << " fps";
}

class SpinRate : public LevelRig, public ::testing::WithParamInterface<RateRow> {};

TEST_P(SpinRate, FollowsTheFrameRate) {
    GameObject& go = Make("Fan");
    go.AddComponent<RotateGameObject>().rotateY = true;
    Frames(GetParam().fps, 1.0 / GetParam().fps);  // one second
    EXPECT_TRUE(SameRotation(go.transform().rotation(),
                             Quaternion::AngleAxis(GetParam().degreesPerSecond, Vector3::up()), 1e-3f));
}

INSTANTIATE_TEST_SUITE_P(Fps, SpinRate, ::testing::Values(RateRow{30, 60}, RateRow{60, 120}),
                         [](const auto& tp) { return std::to_string(tp.param.fps); });

// --- scrolling surface

class Scroller : public LevelRig {
  protected:
    // Both belts use one material name, so a scroll that wrote to the shared material would show
    // on the second belt too. The scroller's rend is not set here; it has to find the renderer on
    // its own object.
    void SetUp() override {
        GameObject& belt = Make("Belt");
        mesh = &belt.AddComponent<MeshRenderer>();
        mesh->SetSharedMaterial("conveyor");
        scroll = &belt.AddComponent<Offset_Change>();
        GameObject& other = Make("OtherBelt");
        otherMesh = &other.AddComponent<MeshRenderer>();
        otherMesh->SetSharedMaterial("conveyor");
    }
    MeshRenderer* mesh = nullptr;
    MeshRenderer* otherMesh = nullptr;
    Offset_Change* scroll = nullptr;
};

TEST_F(Scroller, OffsetFollowsGameTime) {
    Frames(16, 0.25);  // 4 s
    EXPECT_EQ(scroll->rend.get(), mesh);
    EXPECT_FLOAT_EQ(mesh->displayedMaterial().mainTextureOffset.x, 2.0f);
    EXPECT_FLOAT_EQ(mesh->displayedMaterial().mainTextureOffset.y, 0.0f);
    // Only this renderer's own copy moves.
    EXPECT_EQ(otherMesh->displayedMaterial().mainTextureOffset, Vector2(0, 0));
    EXPECT_EQ(MaterialLibrary::Get("conveyor")->mainTextureOffset, Vector2(0, 0));
}

// One second gives 0.5. The 20 stopped frames add nothing, and after the restart another second
// gives 1.0, so the scroll goes on from where it stood, with no jump for the 5 s that passed
// meanwhile.
TEST_F(Scroller, StandsStillWhileTimeIsStopped) {
    Frames(4, 0.25);
    const Vector2 at = mesh->displayedMaterial().mainTextureOffset;
    EXPECT_FLOAT_EQ(at.x, 0.5f);
    Time::setTimeScale(0);
    Frames(20, 0.25);
    EXPECT_EQ(mesh->displayedMaterial().mainTextureOffset, at);
    Time::setTimeScale(1);
    Frames(4, 0.25);
    EXPECT_FLOAT_EQ(mesh->displayedMaterial().mainTextureOffset.x, 1.0f);
}

TEST_F(Scroller, FollowsItsSpeed) {
    scroll->scrollSpeed = 2;
    // 2 * 1.5 s = 3.0: the offset keeps growing past 1 and is not wrapped.
    Frames(6, 0.25);
    EXPECT_FLOAT_EQ(mesh->displayedMaterial().mainTextureOffset.x, 3.0f);
}

// --- driver's hands

class Hands : public LevelRig {
  protected:
    void SetUp() override {
        GameObject& driver = Make("Driver");
        animator = &driver.AddComponent<Animator>();
        // Neither 0 nor 1, and set before the hands component exists, so that a later write to the
        // rotation weight would show.
        animator->SetIKRotationWeight(AvatarIKGoal::LeftHand, 0.25f);
        hands = &driver.AddComponent<MovePlayerHands>();
        GameObject& wheel = Make("Wheel");
        wheel.transform().SetPosition({0, 1, 0.5f});
        wheel.transform().SetRotation(Quaternion::Euler(20, 0, 0));
        left = &Make("LeftGrip", &wheel);
        // The grips hang on a raised, tilted wheel, so their local and world poses differ and a
        // goal set from local values would miss.
        left->transform().SetLocalPosition({-0.2f, 0, 0});
        left->transform().SetLocalRotation(Quaternion::Euler(0, 0, 90));
        right = &Make("RightGrip", &wheel);
        right->transform().SetLocalPosition({0.2f, 0, 0});
        right->transform().SetLocalRotation(Quaternion::Euler(0, 0, -90));
        hands->Hands.leftHand = &left->transform();
        hands->Hands.rightHand = &right->transform();
    }
    Animator* animator = nullptr;
    MovePlayerHands* hands = nullptr;
    GameObject* left = nullptr;
    GameObject* right = nullptr;
};

TEST_F(Hands, HoldsTheGoalsOnTheTargets) {
    hands->shouldMoveHands = true;
    Frame();
    EXPECT_EQ(hands->myAnimator.get(), animator);
    EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::LeftHand), 1);
    EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::RightHand), 1);
    EXPECT_TRUE(Near(animator->GetIKPosition(AvatarIKGoal::LeftHand), left->transform().position()));
    EXPECT_TRUE(Near(animator->GetIKPosition(AvatarIKGoal::RightHand), right->transform().position()));
    EXPECT_TRUE(SameRotation(animator->GetIKRotation(AvatarIKGoal::LeftHand), left->transform().rotation()));
    EXPECT_TRUE(
        SameRotation(animator->GetIKRotation(AvatarIKGoal::RightHand), right->transform().rotation()));
    // Rotation weights are the rig's own.
    EXPECT_FLOAT_EQ(animator->GetIKRotationWeight(AvatarIKGoal::LeftHand), 0.25f);
    EXPECT_FLOAT_EQ(animator->GetIKRotationWeight(AvatarIKGoal::RightHand), 0);

    // The wheel turns: the goals follow in the next pass.
    left->transform().parent()->Rotate(Vector3::forward(), 45);
    Frame();
    EXPECT_TRUE(Near(animator->GetIKPosition(AvatarIKGoal::LeftHand), left->transform().position()));
}

TEST_F(Hands, LeftToTheAnimationWhenSwitchedOff) {
    hands->shouldMoveHands = false;
    Frames(3);
    EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::LeftHand), 0);
    EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::RightHand), 0);
    EXPECT_TRUE(Near(animator->GetIKPosition(AvatarIKGoal::LeftHand), Vector3::zero()));
}

TEST_F(Hands, WithoutAnimatorNothingHappens) {
    GameObject& figure = Make("Figure");
    auto& h = figure.AddComponent<MovePlayerHands>();
    h.Hands.leftHand = &left->transform();
    Frames(3);
    EXPECT_FALSE(h.myAnimator);
    // Called by hand, since the figure has no animator to run the pass; the method has to cope
    // with an empty myAnimator.
    h.OnAnimatorIK(0);
    EXPECT_EQ(ErrorLines(), 0u);
}

}  // namespace
