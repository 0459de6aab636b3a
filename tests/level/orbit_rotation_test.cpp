// The stand-alone orbit camera: its start pose, the pitch limits, dragging with mouse or finger,
// and when a drag ends.
#include <gtest/gtest.h>

#include <cmath>

#include "level/orbit_rotation.h"
#include "level_rig.h"
#include "platform/math/angles.h"

using namespace eng;
using level_rig::LevelRig;
using level_rig::Near;
using level_rig::SameRotation;

namespace {

// Tests the orbit camera component, Rotation: its angle clamp through a table, the rest on a
// camera with a rigidbody that gets mouse or finger positions and interface events. Events begin
// and end a drag, while the turning comes from movement read during a frame, so a test that turns
// the camera sets a start position, runs a frame, sends the events, then moves and runs another.
// Yaw is kept in x and pitch in y, in degrees; the position follows from these, the distance and
// the target. The drag flag and the instance are static and so shared between cameras.
struct ClampRow {
    float angle, min, max, expected;
};

class ClampAngle : public ::testing::TestWithParam<ClampRow> {};

TEST_P(ClampAngle, FoldsOnceThenClamps) {
    const ClampRow& r = GetParam();
    EXPECT_FLOAT_EQ(Rotation::ClampAngle(r.angle, r.min, r.max), r.expected);
}

// An angle within one turn is not folded: 340 does not become -20 but clamps to 80. -400 folds to
// -40, which then gives -20 or stays -40 depending on the limits. 720 loses just one turn and
// stays at 360 instead of 0.
INSTANTIATE_TEST_SUITE_P(Angles, ClampAngle,
                         ::testing::Values(ClampRow{340, -20, 80, 80}, ClampRow{-10, -20, 80, -10},
                                           ClampRow{-400, -20, 80, -20}, ClampRow{-400, -360, 360, -40},
                                           ClampRow{400, -20, 80, 40}, ClampRow{370, 0, 360, 10},
                                           ClampRow{720, -360, 360, 360}, ClampRow{-720, -360, 360, -360},
                                           ClampRow{100, -20, 80, 80}));

class OrbitRotation : public LevelRig {
  protected:
    // The camera sits 10 units from the target, looking up at it 20 degrees: world pitch 340.
    Rotation& MakeCamera(bool withTarget = true) {
        target = &Make("Showroom");
        target->transform().SetPosition({5, 2, 5});
        GameObject& cam = Make("OrbitCam");
        const float a = 20 * kDeg2Rad;
        // With 20 degrees this is 3.42 below and 9.40 behind the target, at about (5, -1.42,
        // -4.40). The distance of 10 matters for the start angle alone; the orbit then uses its
        // own distance.
        cam.transform().SetPosition(Vector3(5, 2, 5) + Vector3(0, -10 * std::sin(a), -10 * std::cos(a)));
        body = &cam.AddComponent<Rigidbody>();
        body->useGravity = false;  // a camera rig floats where it is put
        Rotation& r = cam.AddComponent<Rotation>();
        // Set before the first frame, because the start code reads the target to work out the
        // angles.
        if (withTarget) r.target = &target->transform();
        return r;
    }
    void Mouse(Vector3 at) { Platform::Input().SetMousePosition(at); }
    // A frame that starts with fresh input, as the front-end does it.
    void InputFrame() {
        // The order matters: the frame has to see the movement made so far before BeginFrame opens
        // the next input step and later movement is measured afresh.
        Frame();
        Platform::Input().BeginFrame();
    }
    // The event carries the current pointer position, so Mouse() has to be called before it.
    void Gui(InterfaceEventType type) { engine.DispatchGUI({type, Platform::Input().MousePosition()}); }
    // The orbit rule worked out separately: step back by the distance along z, turn by pitch and
    // yaw, then add the target.
    static Vector3 Expected(const Rotation& r, Vector3 target) {
        return Quaternion::Euler(r.y, r.x, 0) * Vector3(0, 0, -r.distance) + target;
    }

    GameObject* target = nullptr;
    Rigidbody* body = nullptr;
};

TEST_F(OrbitRotation, LookingUpAtTheStartClampsToTheUpperLimit) {
    Rotation& r = MakeCamera();
    Frame();
    // The start pitch is read as 340, not -20, so it lands on the upper limit. A camera that began
    // below its target ends 39.4 units above it.
    EXPECT_FLOAT_EQ(r.y, 80);
    EXPECT_NEAR(r.x, 0, 1e-3);
    EXPECT_FALSE(Rotation::isDrag);
    // Keeps the physics from turning the camera against the angles the script sets.
    EXPECT_TRUE(body->freezeRotation);
    EXPECT_EQ(Rotation::instance.get(), &r);
    EXPECT_TRUE(SameRotation(r.transform().rotation(), Quaternion::Euler(80, 0, 0)));
    EXPECT_TRUE(Near(r.transform().position(),
                     {5, 2 + 40 * std::sin(80 * kDeg2Rad), 5 - 40 * std::cos(80 * kDeg2Rad)}, 1e-3f));
}

TEST_F(OrbitRotation, StartTakesTheYawOfTheLookAtTarget) {
    target = &Make("Target");
    GameObject& cam = Make("Cam");
    cam.transform().SetPosition({-10, 0, 0});  // east of it the target: yaw 90
    Rotation& r = cam.AddComponent<Rotation>();
    r.target = &target->transform();
    Frame();
    // The camera itself was never rotated; the yaw comes from the direction to the target. The
    // orbit distance then moves it from 10 to 40 units away.
    EXPECT_NEAR(r.x, 90, 1e-3);
    EXPECT_NEAR(r.y, 0, 1e-3);
    EXPECT_TRUE(Near(r.transform().position(), {-40, 0, 0}, 1e-3f));
}

TEST_F(OrbitRotation, FreeCameraStandsStillWithoutTurnRate) {
    Rotation& r = MakeCamera();
    Frame();
    const Vector3 at = r.transform().position();
    Frames(120);
    EXPECT_TRUE(Near(r.transform().position(), at));
    EXPECT_NEAR(r.x, 0, 1e-3);
}

TEST_F(OrbitRotation, FreeCameraTurnsAtItsRate) {
    Rotation& r = MakeCamera();
    Frame();
    r.rotationSpeed = 2;  // 2 * 250 * 0.02 = 10 degrees a second
    Frames(60);
    // 60 frames are one second, so the turn is scaled by frame time and not applied once per
    // frame.
    EXPECT_NEAR(r.x, 10, 1e-2);
    EXPECT_TRUE(Near(r.transform().position(), Expected(r, {5, 2, 5}), 1e-3f));
}

TEST_F(OrbitRotation, MouseDragTurnsAndPitchStaysInLimits) {
    Rotation& r = MakeCamera();
    Mouse({100, 100, 0});
    // Makes (100, 100) the base for the next movement before the drag starts, so the jump to that
    // point turns nothing.
    InputFrame();
    Gui(InterfaceEventType::MouseDown);
    Gui(InterfaceEventType::MouseDrag);
    ASSERT_TRUE(Rotation::isDrag);
    // 10 pixels right: "Mouse X" 1, so 1 * 250 * 0.02 = 5 degrees of yaw.
    Mouse({110, 100, 0});
    InputFrame();
    EXPECT_NEAR(r.x, 5, 1e-3);
    // Each 10 pixels up lowers the pitch by 1 * 120 * 0.02 = 2.4 degrees, down to the lower limit.
    float mouseY = 100;
    // 60 steps of 2.4 degrees are 144, more than the 100 degrees between the limits; the lower one
    // is reached at step 42.
    for (int i = 0; i < 60; ++i) {
        mouseY += 10;
        Mouse({110, mouseY, 0});
        InputFrame();
        EXPECT_GE(r.y, -20);
        EXPECT_LE(r.y, 80);
    }
    EXPECT_FLOAT_EQ(r.y, -20);
    Mouse({110, mouseY - 10, 0});
    InputFrame();
    // One step back shows at once, -20 + 2.4 = -17.6. The clamped pitch is what is stored, so
    // there is no overshoot to work off first.
    EXPECT_NEAR(r.y, -17.6f, 1e-3);
    for (int i = 0; i < 60; ++i) {
        mouseY -= 10;
        Mouse({110, mouseY, 0});
        InputFrame();
        EXPECT_GE(r.y, -20);
        EXPECT_LE(r.y, 80);
    }
    EXPECT_FLOAT_EQ(r.y, 80);
    EXPECT_NEAR(r.x, 5, 1e-3);
}

TEST_F(OrbitRotation, ShortTravelOnEitherAxisEndsTheDragAtOnce) {
    MakeCamera();
    Frame();
    // Travel from (100, 100) is 100 by 2, 3 by 150 and 1 by 1. One short axis is enough to end the
    // drag at release.
    for (Vector3 end : {Vector3(200, 102, 0), Vector3(103, 250, 0), Vector3(101, 101, 0)}) {
        Mouse({100, 100, 0});
        Gui(InterfaceEventType::MouseDown);
        Gui(InterfaceEventType::MouseDrag);
        ASSERT_TRUE(Rotation::isDrag);
        Mouse(end);
        Gui(InterfaceEventType::MouseUp);
        EXPECT_FALSE(Rotation::isDrag) << end.ToString();
    }
}

TEST_F(OrbitRotation, LongDragEndsAtTheFirstCount) {
    Rotation& r = MakeCamera();
    Frame();
    Mouse({100, 100, 0});
    Gui(InterfaceEventType::MouseDown);
    Gui(InterfaceEventType::MouseDrag);
    Mouse({200, 200, 0});
    Gui(InterfaceEventType::MouseUp);
    EXPECT_FLOAT_EQ(r.xMouseMoved, 100);
    EXPECT_FLOAT_EQ(r.yMouseMoved, 100);
    EXPECT_TRUE(Rotation::isDrag);
    // With long travel on both axes the release leaves the drag on and schedules a count instead,
    // whose first run ends it.
    EXPECT_TRUE(r.IsInvoking("StartCounting"));
    Frame();  // 0.017 s: the count has not started
    EXPECT_TRUE(Rotation::isDrag);
    Frame();  // 0.033 s
    EXPECT_FALSE(Rotation::isDrag);
    EXPECT_GT(r.counter, 0.01f);
    // A new drag stops the counting.
    Gui(InterfaceEventType::MouseDrag);
    // The new drag must cancel the count and reset it to 0; otherwise a later run would end a drag
    // still in progress.
    EXPECT_FALSE(r.IsInvoking("StartCounting"));
    EXPECT_FLOAT_EQ(r.counter, 0);
    Frames(5);
    EXPECT_TRUE(Rotation::isDrag);
}

TEST_F(OrbitRotation, FingerDragTurnsTheCamera) {
    fakes.device.mobile = true;
    Rotation& r = MakeCamera();
    Platform::Input().TouchBegan(0, {300, 300, 0});
    InputFrame();
    Gui(InterfaceEventType::MouseDown);
    EXPECT_TRUE(Near(r.mouseDownPosition, {300, 300, 0}));
    Gui(InterfaceEventType::MouseDrag);
    Platform::Input().TouchMoved(0, {310, 300, 0});
    InputFrame();
    // 10 pixels of finger: 10 * 250 * 0.008 = 20 degrees.
    EXPECT_NEAR(r.x, 20, 1e-3);
}

TEST_F(OrbitRotation, SecondFingerEndsTheDrag) {
    fakes.device.mobile = true;
    Rotation& r = MakeCamera();
    Platform::Input().TouchBegan(0, {300, 300, 0});
    InputFrame();
    Gui(InterfaceEventType::MouseDown);
    Gui(InterfaceEventType::MouseDrag);
    ASSERT_TRUE(Rotation::isDrag);
    // Taken before the second finger lands. Following the first finger's 40 pixels would add 40 *
    // 250 * 0.008 = 80 degrees.
    const float yaw = r.x;
    Platform::Input().TouchBegan(1, {600, 300, 0});
    Platform::Input().TouchMoved(0, {340, 300, 0});
    InputFrame();
    EXPECT_FALSE(Rotation::isDrag);
    EXPECT_FLOAT_EQ(r.x, yaw);  // the first finger's move is not followed
}

TEST_F(OrbitRotation, SecondFingerDuringAnEventEndsTheDrag) {
    fakes.device.mobile = true;
    MakeCamera();
    Platform::Input().TouchBegan(0, {300, 300, 0});
    InputFrame();
    Gui(InterfaceEventType::MouseDrag);
    ASSERT_TRUE(Rotation::isDrag);
    Platform::Input().TouchBegan(1, {600, 300, 0});
    // No frame runs after the second touch, so the event handler has to count the fingers itself.
    Gui(InterfaceEventType::MouseDown);
    EXPECT_FALSE(Rotation::isDrag);
}

TEST_F(OrbitRotation, WithoutTargetItStaysWhereItIs) {
    Rotation& r = MakeCamera(false);
    const Vector3 at = r.transform().position();
    // A rate of 5 would turn 25 degrees a second, so the test is not passed just because there was
    // nothing to do.
    r.rotationSpeed = 5;
    Frames(30);
    EXPECT_TRUE(Near(r.transform().position(), at));
    EXPECT_EQ(ErrorLines(), 0u);
}

}  // namespace
