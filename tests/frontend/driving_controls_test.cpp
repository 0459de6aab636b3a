// The keyboard and the on-screen controls of each scheme as driving input: a table of what the
// controls hold and what the truck is asked for (nothing held: all zeros), the wheel's drag, and the
// shipped gameplay scene driven through the input state: keys reach the gear, brake and pause
// buttons, fingers and the mouse drive from the Steering and Pedals areas, and letting go (or
// losing the window's focus) leaves nothing pressed.
#include "frontend/driving_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "frontend/ui_layout.h"
#include "level/game_manager.h"
#include "level/gp_manager.h"
#include "platform/device/platform.h"
#include "platform/engine/time.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/orbit_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "support/game_fixture.h"

namespace {

using app::DrivingArea;
using app::DrivingPointer;
using app::DrivingState;
using app::Point;
using app::ScreenRect;
using eng::VehicleControls;

// Builds a pointer as the controls would report it: x and y count from the area's centre in
// half-sizes with y up, so (0.4, 0) is in the right half and (0, 0.5) in the upper one. screenX
// runs from -1 to 1 across the whole screen, and in this table only the tilt rows steer by it.
DrivingPointer On(DrivingArea area, float x, float y, float screenX = 0) {
    return {area, x, y, screenX};
}

TEST(DrivingInputMap, WhatIsHeldInEachSchemeGivesThisInput) {
    // One line of the table: the state held and the throttle, steer and hand brake expected from
    // it. The service brake has no column because the loop below expects 0 for it in every row.
    struct Row {
        const char* name;
        DrivingState state;
        float throttle, steer;
        bool handbrake;
    };
    // Sets the five key flags and leaves the scheme, pointers and wheel at DrivingState's
    // defaults, so a key row depends on nothing else.
    auto keys = [](bool f, bool b, bool l, bool r, bool handbrake) {
        DrivingState s;
        s.forward = f, s.back = b, s.left = l, s.right = r, s.handbrake = handbrake;
        return s;
    };
    // The counterpart for the on-screen controls: no key is set. The wheel angle is passed in
    // directly because the mapping takes the turn from the state and does not work it out from the
    // pointer's place.
    auto held = [](int scheme, std::vector<DrivingPointer> pointers, float wheel = 0) {
        DrivingState s;
        s.scheme = scheme;
        s.pointers = std::move(pointers);
        s.wheelDegrees = wheel;
        return s;
    };
    using enum DrivingArea;
    const int kButtons = VehicleControls::kButtons, kTilt = VehicleControls::kTilt,
              kWheel = VehicleControls::kSteeringWheel, kStick = VehicleControls::kJoystick;
    // After the state the columns are throttle, steer, hand brake. The far stick row shows the
    // unit circle at work: a drag of (3, -4) has length 5 and is scaled to (0.6, -0.8), so steer
    // is 0.6 and throttle -0.8 instead of each axis being cut to 1 or -1 on its own.
    const Row rows[] = {
        // Nothing held is neutral in every scheme, whatever the wheel was left at.
        {"released, buttons", held(kButtons, {}), 0, 0, 0},
        {"released, tilt", held(kTilt, {}), 0, 0, 0},
        {"released, wheel", held(kWheel, {}, 90), 0, 0, 0},
        {"released, joystick", held(kStick, {}), 0, 0, 0},
        // Keys, in any scheme.
        {"forward key", keys(true, false, false, false, false), 1, 0, 0},
        {"back key", keys(false, true, false, false, false), -1, 0, 0},
        {"forward and back keys", keys(true, true, false, false, false), 0, 0, 0},
        {"left key", keys(false, false, true, false, false), 0, -1, 0},
        {"right key with forward", keys(true, false, false, true, false), 1, 1, 0},
        {"left and right keys", keys(false, false, true, true, false), 0, 0, 0},
        {"hand-brake key", keys(false, false, false, false, true), 0, 0, true},
        // Buttons: halves of the areas.
        {"left half of steering", held(kButtons, {On(Steering, -0.4f, 0.3f)}), 0, -1, 0},
        {"right half of steering", held(kButtons, {On(Steering, 0.9f, -0.5f)}), 0, 1, 0},
        {"both halves", held(kButtons, {On(Steering, -0.4f, 0), On(Steering, 0.4f, 0)}), 0, 0, 0},
        {"upper pedal", held(kButtons, {On(Pedals, 0.2f, 0.5f)}), 1, 0, 0},
        {"lower pedal", held(kButtons, {On(Pedals, -0.2f, -0.5f)}), -1, 0, 0},
        {"hand-brake pedal", held(kButtons, {On(Brake, 0, 0)}), 0, 0, true},
        {"steer and gas, two fingers", held(kButtons, {On(Steering, 0.5f, 0), On(Pedals, 0, 0.6f)}), 1, 1, 0},
        {"on no widget, buttons", held(kButtons, {On(Free, 0, 0, 0.8f)}), 0, 0, 0},
        // Tilt: where the pointer is across the screen.
        {"tilt, left of centre", held(kTilt, {On(Free, 0, 0, -0.5f)}), 0, -0.5f, 0},
        {"tilt, on the steering area", held(kTilt, {On(Steering, -3, 0, 0.25f)}), 0, 0.25f, 0},
        {"tilt with gas", held(kTilt, {On(Free, 0, 0, 1), On(Pedals, 0, 0.2f)}), 1, 1, 0},
        // Wheel: its turn while held, full lock at kWheelFullLockDegrees.
        {"wheel half right", held(kWheel, {On(Steering, 0, 1)}, app::kWheelFullLockDegrees / 2), 0, 0.5f, 0},
        {"wheel past full lock", held(kWheel, {On(Steering, 0, 1)}, 400), 0, 1, 0},
        {"wheel full left", held(kWheel, {On(Steering, 0, 1)}, -app::kWheelFullLockDegrees), 0, -1, 0},
        // Joystick: the drag from the centre, within the unit circle, still inside the dead zone.
        {"stick up right", held(kStick, {On(Steering, 0.5f, 0.5f)}), 0.5f, 0.5f, 0},
        {"stick dragged far out", held(kStick, {On(Steering, 3, -4)}), -0.8f, 0.6f, 0},
        {"stick at rest", held(kStick, {On(Steering, 0.05f, -0.05f)}), 0, 0, 0},
        // Everything adds up and is clamped.
        {"forward key, reverse pedal", [] {
             // Built in place because neither helper sets a key and a pointer together. The key
             // asks for 1 and the lower pedal for -1, which cancel to 0.
             DrivingState s;
             s.forward = true;
             s.pointers = {On(Pedals, 0, -0.5f)};
             return s;
         }(),
         0, 0, 0},
        {"right key and right button", [] {
             // Key and button each ask for 1, and the sum of 2 is clamped to 1. The stick and
             // pedal row below clamps in the same way, from 0.6 + 1.
             DrivingState s;
             s.right = true;
             s.pointers = {On(Steering, 0.5f, 0)};
             return s;
         }(),
         0, 1, 0},
        {"stick and pedal", held(kStick, {On(Steering, 0, 0.6f), On(Pedals, 0, 0.6f)}), 1, 0, 0},
    };
    for (const Row& row : rows) {
        // Puts the row's name into each failure message, since the checks below are shared by the
        // whole table.
        SCOPED_TRACE(row.name);
        const eng::DrivingInput in = app::MapDrivingInput(row.state);
        // Compared with a tolerance because scaling the stick to the unit circle and dividing the
        // wheel's angle can leave rounding errors.
        EXPECT_NEAR(in.throttle, row.throttle, 1e-5f);
        EXPECT_NEAR(in.steer, row.steer, 1e-5f);
        EXPECT_EQ(in.brake, 0) << "the service brake is the truck's reading of a pulled-back pedal";
        EXPECT_EQ(in.handbrake, row.handbrake);
    }
}

// TurnWheel takes the wheel's angle and two pointer places round its centre and returns the new
// angle, positive to the right. Only the angle between the places counts, which is why a row may
// start at a distance of 2 and end at 0.3.
TEST(DrivingInputMap, TheWheelTurnsByTheAngleSweptRoundItsCentre) {
    struct Row {
        const char* name;
        float start, fromX, fromY, toX, toY, after;
    };
    // A point 170 degrees clockwise from the top is (sin 170, cos 170); with x negated it is at
    // -170. The plain difference of the two is -340 degrees, so the sweep has to be wrapped to the
    // short way round, +20, and the row goes from 10 to 30. Without the wrap the wheel would spin
    // backwards when a drag crosses the bottom.
    const float s170 = std::sin(170.0f * 3.14159265f / 180), c170 = std::cos(170.0f * 3.14159265f / 180);
    const Row rows[] = {
        {"top to right: a quarter turn right", 0, 0, 1, 1, 0, 90},
        {"right to top: back", 90, 1, 0, 0, 1, 0},
        {"top to left", 0, 0, 0.8f, -0.6f, 0, -90},
        {"on across the bottom", 10, s170, c170, -s170, c170, 30},
        {"the drag's length does not matter", 0, 0, 2, 0.3f, 0, 90},
        {"in the hub: nothing", 20, 0.05f, 0.1f, 1, 0, 20},
        {"past full lock", 120, 0, 1, 1, 0, app::kWheelFullLockDegrees},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(app::TurnWheel(row.start, row.fromX, row.fromY, row.toX, row.toY), row.after, 0.01f);
    }
}

// --- the shipped gameplay scene --------------------------------------------------------------------

constexpr int kW = 960, kH = 540;

// Runs the controls against a loaded level. Frame is the one place that calls controls_.Update, so
// an input set through In() has no effect on the controls until the next Frame, even if the engine
// is stepped in between.
class DrivingOnScene : public testing_support::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        EnterLevel(1);
        // The scheme is static and outlives the test, so it is remembered here and put back in
        // TearDown; otherwise a test that picks the joystick would change the tests run after it.
        scheme_ = VehicleControls::MobileControlScheme();
    }
    void TearDown() override {
        VehicleControls::SetMobileControlScheme(scheme_);
        GameFixture::TearDown();
    }
    static eng::InputState& In() { return eng::Platform::Input(); }
    void Frame() {
        // The controls go first so that the engine step already runs on this frame's input. With
        // the two swapped, the checks after a single Frame would see the truck one step behind.
        controls_.Update(In(), engine(), kW, kH);
        Frames(1);
    }
    void Key(eng::Key key, bool held) {
        In().SetKey(key, held);
        Frame();
    }
    // Press and release get a frame each, so the controls see the key go down and then see it up,
    // and a second Tap counts as a new press.
    void Tap(eng::Key key) {
        Key(key, true);
        Key(key, false);
    }
    ScreenRect RectOf(const std::string& path) { return ScreenRectOf(Find(path), kW, kH); }
    // A point of an area: fx, fy from its left / top edge as fractions of its size.
    Point At(const std::string& path, float fx, float fy) {
        // Layout coordinates grow downward, so fy 0.8 on the pedals is the lower half, the
        // opposite direction to the y of a DrivingPointer.
        const ScreenRect r = RectOf(path);
        return {r.x + r.w * fx, r.y + r.h * fy};
    }
    // The layout measures y from the top and the input state from the bottom, hence the flip: with
    // kH at 540, a layout y of 100 becomes 440.
    static eng::Vector3 InputAt(Point p) { return {p.x, static_cast<float>(kH) - p.y, 0}; }
    // Reads the shared VehicleInput and not controls_, so the tests check what is handed on to the
    // vehicle.
    static eng::DrivingInput Asked() { return eng::VehicleInput::Get(); }
    // Exact zeros, with no tolerance, because a released control must leave no remainder. The hand
    // brake is not compared here; tests that need it check it or the truck's drag themselves.
    static void ExpectNeutral(const eng::DrivingInput& in) {
        EXPECT_EQ(in.throttle, 0);
        EXPECT_EQ(in.steer, 0);
        EXPECT_EQ(in.brake, 0);
    }
    // The selected truck's body, whose drag tells whether the brake pedal is down: 5 when pressed
    // and 0.05 when let up. It needs a level to have been entered, since nothing here is checked
    // for null.
    eng::Rigidbody& Truck() {
        return *Game_Manager::_Instance->Vehicle_Selected->GetComponent<eng::Rigidbody>();
    }

    // Keeps what is held from one frame to the next, such as the wheel's angle. GoogleTest builds
    // a new fixture object for each test, so no hold carries over.
    app::DrivingControls controls_;
    int scheme_ = 0;
};

// D is tried while the truck is in reverse on purpose: if the key were taken for the forward gear,
// currentGear would leave kReverseGear. Each gear is read half a second after its key, which
// leaves time for the change.
TEST_F(DrivingOnScene, GearKeysPressTheGearButtonsAndDStillSteers) {
    eng::VehicleController* truck = eng::VehicleController::Player();
    ASSERT_NE(truck, nullptr);
    Tap(eng::Key::R);
    Seconds(0.5);
    EXPECT_EQ(truck->currentGear, eng::VehicleController::kReverseGear);

    Key(eng::Key::D, true);
    EXPECT_EQ(Asked().steer, 1);
    Key(eng::Key::D, false);
    Seconds(0.5);
    EXPECT_EQ(truck->currentGear, eng::VehicleController::kReverseGear) << "D is steering, not the gear";

    Tap(eng::Key::F);
    Seconds(0.5);
    EXPECT_EQ(truck->currentGear, 0);
}

TEST_F(DrivingOnScene, TheKeyboardDrivesAndSteersTheTruckInTheLevel) {
    eng::Transform& truck = Game_Manager::_Instance->Vehicle_Selected->transform();
    // Position and heading are copied before driving off, while truck is a reference that keeps
    // following the moving transform.
    const eng::Vector3 start = truck.position();
    const eng::Vector3 ahead = truck.forward();
    // Set on the input directly and not with Key, so that the arrow stays down through both loops
    // and the truck is still driving when it steers.
    In().SetKey(eng::Key::UpArrow, true);
    for (int i = 0; i < 60; ++i)
        Frame();
    // Projects the movement on the starting heading, so sideways drift or settling on the wheels
    // does not count as driving forward.
    const float travelled = eng::Vector3::Dot(truck.position() - start, ahead);
    EXPECT_GT(travelled, 1.0f) << "a second of throttle moves the truck forward";

    // Steering right while driving turns it clockwise seen from above.
    const float yaw = truck.eulerAngles().y;
    // Half a second, so the truck is still short of the trailer it would hitch.
    In().SetKey(eng::Key::RightArrow, true);
    for (int i = 0; i < 30; ++i)
        Frame();
    float turned = truck.eulerAngles().y - yaw;
    // Yaw wraps at 360, so a right turn from 350 to 10 degrees reads as -340 and becomes 20 once
    // 360 is added.
    if (turned < -180) turned += 360;
    ASSERT_TRUE(truck.gameObject().activeSelf()) << "still driving, short of the trailer to hitch";
    EXPECT_GT(turned, 2.0f);

    // Letting go of every key is neutral.
    In().SetKey(eng::Key::UpArrow, false);
    In().SetKey(eng::Key::RightArrow, false);
    Frame();
    ExpectNeutral(Asked());
}

// The drag shows that the pedal on screen was worked and the flag that the driving input was told;
// both have to follow the key.
TEST_F(DrivingOnScene, SpaceWorksTheHandBrakePedal) {
    Key(eng::Key::Space, true);
    EXPECT_EQ(Truck().drag, 5.0f);
    EXPECT_TRUE(Asked().handbrake);
    // Two more frames with no new key event: the pedal must stay down for as long as the key does,
    // not just in the frame of the press.
    Frame();
    Frame();
    EXPECT_EQ(Truck().drag, 5.0f) << "held down, it stays down";
    Key(eng::Key::Space, false);
    EXPECT_EQ(Truck().drag, 0.05f);
    EXPECT_FALSE(Asked().handbrake);
}

TEST(DrivingPadMap, DeadZonesThenFullTravel) {
    struct Case {
        // The inputs come in the order stick, right trigger, left trigger; the expected values in
        // the order steer, throttle, brake.
        float stick, rt, lt;
        app::PadDriving want;
    };
    const float z = app::kPadStickDeadZone;
    // Travel is rescaled past the dead zone z: a stick at (1 + z) / 2 has covered (1 - z) / 2 of
    // the remaining 1 - z, which gives 0.5. The last two rows differ in kind: a finite 3 is
    // clamped to 1, but an infinite trigger reads as 0, so a broken reading cannot ask for full
    // brake.
    const Case cases[] = {
        {0, 0, 0, {0, 0, 0}},
        {z * 0.9f, 0.04f, 0.04f, {0, 0, 0}},  // a stick that never quite centres, triggers at rest
        {-z * 0.9f, 0, 0, {0, 0, 0}},
        {1, 1, 0, {1, 1, 0}},               // full right, full throttle
        {-1, 0, 1, {-1, 0, 1}},             // full left, full service brake
        {(1 + z) / 2, 0, 0, {0.5f, 0, 0}},  // halfway past the zone is half lock
        {-(1 + z) / 2, 0, 0, {-0.5f, 0, 0}},
        {2, 3, -1, {1, 1, 0}},            // out of range is clamped
        {NAN, NAN, INFINITY, {0, 0, 0}},  // nonsense from a driver reads as rest
    };
    for (const Case& c : cases) {
        const app::PadDriving got = app::MapPad(c.stick, c.rt, c.lt);
        EXPECT_NEAR(got.steer, c.want.steer, 1e-5f) << c.stick;
        EXPECT_NEAR(got.throttle, c.want.throttle, 1e-5f) << c.rt;
        EXPECT_NEAR(got.brake, c.want.brake, 1e-5f) << c.lt;
    }
    // Past the zone the amount rises with the stick: fine steering is not lost.
    EXPECT_GT(app::MapPad(z + 0.01f, 0, 0).steer, 0);
    // A mapping that merely cut the zone off would jump straight to z + 0.01 here; the rescaled
    // one starts close to 0.
    EXPECT_LT(app::MapPad(z + 0.01f, 0, 0).steer, 0.05f);
}

TEST_F(DrivingOnScene, TheControllerSteersDrivesAndBrakes) {
    // Axis values stay as set until they are changed, so each later step has to put back the ones
    // it no longer wants.
    In().SetPadAxis(eng::PadAxis::LeftX, 1);
    In().SetPadAxis(eng::PadAxis::RightTrigger, 1);
    Frame();
    EXPECT_EQ(Asked().steer, 1);
    EXPECT_EQ(Asked().throttle, 1);
    EXPECT_EQ(Asked().brake, 0);

    In().SetPadAxis(eng::PadAxis::LeftX, 0.05f);  // inside the dead zone
    In().SetPadAxis(eng::PadAxis::RightTrigger, 0);
    // MapPad reports this trigger as a brake amount, but the truck is asked for negative throttle,
    // the same request the Down key makes.
    In().SetPadAxis(eng::PadAxis::LeftTrigger, 1);
    Frame();
    EXPECT_EQ(Asked().steer, 0);
    EXPECT_EQ(Asked().throttle, -1) << "the pulled-back pedal, as Down";

    // The keyboard and the controller add up, clamped.
    In().SetPadAxis(eng::PadAxis::LeftTrigger, 0);
    In().SetPadAxis(eng::PadAxis::LeftX, -1);
    // Stick and key each ask for -1; the sum of -2 is clamped to -1.
    In().SetKey(eng::Key::LeftArrow, true);
    Frame();
    EXPECT_EQ(Asked().steer, -1);
    In().SetKey(eng::Key::LeftArrow, false);
    In().SetPadAxis(eng::PadAxis::LeftX, 0);
    Frame();
    ExpectNeutral(Asked());
}

TEST_F(DrivingOnScene, ControllerButtonsWorkTheHandBrakeGearsAndPause) {
    // Either button works the pedal. Each is let go and checked before the next one is tried, so
    // the second has to press the pedal by itself.
    for (eng::PadButton b : {eng::PadButton::A, eng::PadButton::X}) {
        In().SetPadButton(b, true);
        Frame();
        EXPECT_EQ(Truck().drag, 5.0f) << static_cast<int>(b);
        EXPECT_TRUE(Asked().handbrake);
        Frame();
        EXPECT_TRUE(Asked().handbrake) << "held down, it stays down";
        In().SetPadButton(b, false);
        Frame();
        EXPECT_EQ(Truck().drag, 0.05f);
        EXPECT_FALSE(Asked().handbrake);
    }
    // Space and A held together: the pedal stays down until both are let go.
    In().SetKey(eng::Key::Space, true);
    In().SetPadButton(eng::PadButton::A, true);
    Frame();
    // One of the two holders lets go. The pedal must look at whether anything still holds it, not
    // at the release of Space alone.
    In().SetKey(eng::Key::Space, false);
    Frame();
    EXPECT_TRUE(Asked().handbrake);
    In().SetPadButton(eng::PadButton::A, false);
    Frame();
    EXPECT_FALSE(Asked().handbrake);

    eng::VehicleController* truck = eng::VehicleController::Player();
    ASSERT_NE(truck, nullptr);
    In().SetPadButton(eng::PadButton::LeftShoulder, true);
    Frame();
    // Seconds steps the engine without updating the controls, so they learn of this release at the
    // next Frame, when the right shoulder is already down.
    In().SetPadButton(eng::PadButton::LeftShoulder, false);
    Seconds(0.5);
    EXPECT_EQ(truck->currentGear, eng::VehicleController::kReverseGear);
    In().SetPadButton(eng::PadButton::RightShoulder, true);
    Frame();
    In().SetPadButton(eng::PadButton::RightShoulder, false);
    Seconds(0.5);
    EXPECT_EQ(truck->currentGear, 0);

    In().SetPadButton(eng::PadButton::Start, true);
    Frame();
    // The release needs a frame of its own, or the second Start would look like one long press and
    // the pause panel would stay open.
    In().SetPadButton(eng::PadButton::Start, false);
    Frame();
    ASSERT_TRUE(Find("HUD/Pause_Panel").activeSelf());
    In().SetPadButton(eng::PadButton::Start, true);
    Frame();
    In().SetPadButton(eng::PadButton::Start, false);
    Frame();
    EXPECT_FALSE(Find("HUD/Pause_Panel").activeSelf());
}

TEST_F(DrivingOnScene, TheRightStickTurnsTheCameraAndItsClickPutsItBack) {
    eng::OrbitCamera* orbit = eng::OrbitCamera::Find();
    ASSERT_NE(orbit, nullptr);
    In().SetPadAxis(eng::PadAxis::RightX, 0.1f);  // inside the dead zone
    Frame();
    Frame();
    // An exact 0: a stick that rests slightly off centre must not make the camera creep.
    EXPECT_EQ(orbit->orbitX, 0);
    In().SetPadAxis(eng::PadAxis::RightX, 1);
    In().SetPadAxis(eng::PadAxis::RightY, -1);  // pushed up
    float seconds = 0;
    for (int i = 0; i < 30; ++i) {
        Frame();
        // Sums the engine's own unscaled frame times, so the expected angle holds whatever length
        // the frames have.
        seconds += eng::Time::unscaledDeltaTime();
    }
    // By time, not by frames; one frame's lag at most.
    EXPECT_NEAR(orbit->orbitX, seconds * app::kPadOrbitYawRate, app::kPadOrbitYawRate * 0.05f);
    EXPECT_GT(orbit->orbitY, 0) << "pushed up, it looks down on the truck";
    EXPECT_LE(orbit->orbitY, orbit->maxOrbitY);

    // The stick is centred before the click so that no further turning is added in the same frame
    // and the exact zeros below can hold.
    In().SetPadAxis(eng::PadAxis::RightX, 0);
    In().SetPadAxis(eng::PadAxis::RightY, 0);
    In().SetPadButton(eng::PadButton::RightStick, true);
    Frame();
    EXPECT_EQ(orbit->orbitX, 0);
    EXPECT_EQ(orbit->orbitY, 0);
}

TEST_F(DrivingOnScene, UnpluggingTheControllerLeavesNothingHeld) {
    In().SetPadAxis(eng::PadAxis::RightTrigger, 1);
    In().SetPadAxis(eng::PadAxis::LeftX, -1);
    In().SetPadButton(eng::PadButton::A, true);
    Frame();
    // Asserted first, because the neutral checks below would prove nothing if the controller had
    // not been driving and braking.
    ASSERT_EQ(Asked().throttle, 1);
    ASSERT_EQ(Truck().drag, 5.0f);

    In().ReleasePad();  // what the window's input does when the controller is pulled out
    Frame();
    ExpectNeutral(Asked());
    EXPECT_FALSE(Asked().handbrake);
    EXPECT_EQ(Truck().drag, 0.05f) << "the hand-brake pedal is let up";
}

// The second Escape arrives while the time scale is 0, so the controls must go on reading keys
// when the game is stopped. Each Tap has to switch the panel once, on the press and not again on
// the release.
TEST_F(DrivingOnScene, EscapePausesAndResumes) {
    Tap(eng::Key::Escape);
    ASSERT_TRUE(Find("HUD/Pause_Panel").activeSelf());
    EXPECT_EQ(eng::Time::timeScale(), 0);
    Tap(eng::Key::Escape);
    EXPECT_FALSE(Find("HUD/Pause_Panel").activeSelf());
    EXPECT_EQ(eng::Time::timeScale(), 1);

    // A pause button that cannot be pressed cannot be pressed from the keyboard either.
    Find("HUD/PauseButton").GetComponent<eng::Button>()->interactable = false;
    Tap(eng::Key::Escape);
    EXPECT_FALSE(Find("HUD/Pause_Panel").activeSelf());
}

TEST_F(DrivingOnScene, EscapeDoesNotPauseAFailedLevel) {
    GP_Manager::_Instance->Faild();
    Tap(eng::Key::Escape);
    EXPECT_FALSE(Find("HUD/Pause_Panel").activeSelf());
    // A second press, in case the first one had left the game thinking it was paused: resuming now
    // would set time running behind the failed panel.
    Tap(eng::Key::Escape);
    EXPECT_TRUE(Find("HUD/Failed_Panel").activeSelf());
    EXPECT_EQ(eng::Time::timeScale(), 0);
}

TEST_F(DrivingOnScene, ButtonSchemeMouseOnTheSteeringHalvesAndPedals) {
    VehicleControls::SetMobileControlScheme(VehicleControls::kButtons);
    // The pointer is placed before the button goes down, so the press starts on the steering area.
    // A fraction of 0.2 across it is -0.6 from the centre, in the left half.
    In().SetMousePosition(InputAt(At("Rovo_convas/Steering", 0.2f, 0.5f)));
    In().SetMouseButton(0, true);
    Frame();
    EXPECT_EQ(Asked().steer, -1);
    // Slid over to the right half.
    In().SetMousePosition(InputAt(At("Rovo_convas/Steering", 0.8f, 0.5f)));
    Frame();
    EXPECT_EQ(Asked().steer, 1);
    In().SetMouseButton(0, false);
    Frame();
    ExpectNeutral(Asked());

    // Moved while the button is up, so the next press begins on the pedals and is not a drag
    // carried over from the steering.
    In().SetMousePosition(InputAt(At("Rovo_convas/Pedals", 0.5f, 0.8f)));
    In().SetMouseButton(0, true);
    Frame();
    EXPECT_EQ(Asked().throttle, -1) << "the lower half backs up";
    In().SetMouseButton(0, false);
    Frame();
    ExpectNeutral(Asked());
}

TEST_F(DrivingOnScene, JoystickWithOneFingerAndGasWithAnother) {
    VehicleControls::SetMobileControlScheme(VehicleControls::kJoystick);
    In().SetTouchDrivesPointer(true);
    const ScreenRect stick = RectOf("Rovo_convas/Steering");
    const Point centre{stick.x + stick.w * 0.5f, stick.y + stick.h * 0.5f};
    // Half the shorter side is the stick's full reach, so a drag of half * 0.5 to the right asks
    // for a steer of 0.5.
    const float half = 0.5f * std::min(stick.w, stick.h);
    In().TouchBegan(0, InputAt(centre));
    Frame();
    ExpectNeutral(Asked());
    In().TouchMoved(0, InputAt({centre.x + half * 0.5f, centre.y}));
    // The second finger lands a fifth of the way down the pedals, in the upper half, so it gives
    // gas while the first one keeps the stick.
    In().TouchBegan(1, InputAt(At("Rovo_convas/Pedals", 0.5f, 0.2f)));
    Frame();
    EXPECT_NEAR(Asked().steer, 0.5f, 0.02f);
    EXPECT_EQ(Asked().throttle, 1);
    // Pulled down and left, beyond the stick's reach.
    In().TouchMoved(0, InputAt({centre.x - half * 3, centre.y + half * 4}));
    Frame();
    EXPECT_NEAR(Asked().steer, -0.6f, 0.02f);
    EXPECT_NEAR(Asked().throttle, 0.2f, 0.02f) << "the stick's -0.8 with the gas pedal's 1";
    In().TouchEnded(1, InputAt(At("Rovo_convas/Pedals", 0.5f, 0.2f)));
    In().TouchEnded(0, InputAt(centre));
    Frame();
    ExpectNeutral(Asked());
}

TEST_F(DrivingOnScene, TheWheelTurnsWithTheDragAndSpringsBack) {
    VehicleControls::SetMobileControlScheme(VehicleControls::kSteeringWheel);
    const ScreenRect wheel = RectOf("Rovo_convas/Steering");
    const Point c{wheel.x + wheel.w * 0.5f, wheel.y + wheel.h * 0.5f};
    // Four fifths of the way from the centre to the edge of the shorter side, well clear of the
    // hub, where a drag turns nothing.
    const float r = 0.4f * std::min(wheel.w, wheel.h);
    In().SetMousePosition(InputAt({c.x, c.y - r}));  // its top
    In().SetMouseButton(0, true);
    Frame();
    // Taking hold of the rim must not turn the wheel; only movement after the press does.
    EXPECT_EQ(Asked().steer, 0);
    // A quarter turn clockwise, in steps round the rim.
    for (int deg = 15; deg <= 90; deg += 15) {
        // Zero degrees is the top and y grows downward, hence the minus before the cosine: at 90
        // the pointer is at (c.x + r, c.y), the rightmost point. The six steps of 15 degrees have
        // to add up to 90.
        const float a = static_cast<float>(deg) * 3.14159265f / 180;
        In().SetMousePosition(InputAt({c.x + r * std::sin(a), c.y - r * std::cos(a)}));
        Frame();
    }
    EXPECT_NEAR(Asked().steer, 90 / app::kWheelFullLockDegrees, 0.02f);
    EXPECT_NEAR(controls_.state().wheelDegrees, 90, 1);
    In().SetMouseButton(0, false);
    Frame();
    ExpectNeutral(Asked());
    EXPECT_EQ(controls_.state().wheelDegrees, 0);
}

TEST_F(DrivingOnScene, TiltSteersByWhereThePointerIsHeldAwayFromTheButtons) {
    VehicleControls::SetMobileControlScheme(VehicleControls::kTilt);
    // Three quarters across the screen is 0.75 * 2 - 1 = 0.5 of full steer; the later place at a
    // tenth gives -0.8.
    In().SetMousePosition(InputAt({kW * 0.75f, kH * 0.5f}));  // the open road in the middle
    In().SetMouseButton(0, true);
    Frame();
    EXPECT_NEAR(Asked().steer, 0.5f, 0.01f);
    In().SetMousePosition(InputAt({kW * 0.1f, kH * 0.5f}));
    Frame();
    EXPECT_NEAR(Asked().steer, -0.8f, 0.01f);
    In().SetMouseButton(0, false);
    Frame();
    ExpectNeutral(Asked());

    // Held on a button it is the button's, not the steering's.
    In().SetMousePosition(InputAt(At("Rovo_convas/Gear_D", 0.5f, 0.5f)));
    In().SetMouseButton(0, true);
    Frame();
    EXPECT_EQ(Asked().steer, 0);
}

TEST_F(DrivingOnScene, LosingTheFocusLetsGoOfEverything) {
    VehicleControls::SetMobileControlScheme(VehicleControls::kButtons);
    In().SetKey(eng::Key::UpArrow, true);
    In().SetKey(eng::Key::Space, true);
    In().SetMousePosition(InputAt(At("Rovo_convas/Steering", 0.9f, 0.5f)));
    In().SetMouseButton(0, true);
    Frame();
    EXPECT_EQ(Asked().throttle, 1);
    EXPECT_EQ(Asked().steer, 1);
    EXPECT_EQ(Truck().drag, 5.0f);

    // This empties the input state only. The Frame after it lets the controls notice that the key
    // is gone and bring the pedal up.
    In().ReleaseAll();
    Frame();
    ExpectNeutral(Asked());
    EXPECT_EQ(Truck().drag, 0.05f) << "the brake pedal came up with the key";
}

TEST_F(DrivingOnScene, ControlsHiddenByACutSceneLetGoOfEverything) {
    VehicleControls::SetMobileControlScheme(VehicleControls::kButtons);
    In().SetKey(eng::Key::W, true);
    In().SetKey(eng::Key::Space, true);
    In().SetMousePosition(InputAt(At("Rovo_convas/Steering", 0.9f, 0.5f)));
    In().SetMouseButton(0, true);
    Frame();
    ASSERT_EQ(Truck().drag, 5.0f);
    ASSERT_EQ(Asked().steer, 1);

    // A cut scene hides the controls, as the trailer and wood zones do; everything is held on.
    eng::GameObject& controls = *Game_Manager::_Instance->Rovo_convas;
    // The keys and the mouse button stay down from here on, so the controls must let go because
    // they are hidden and not because an input was released.
    controls.SetActive(false);
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(Truck().drag, 0.05f) << "the brake let go with the controls";
    ExpectNeutral(Asked());

    // Back: the held key drives again at once; the brake and the finger need pressing anew.
    controls.SetActive(true);
    Frame();
    EXPECT_EQ(Truck().drag, 0.05f);
    // The throttle key is read as held or not, so it works again immediately. The mouse press
    // began before the controls were hidden and no longer steers, and Space must come up before it
    // can press the pedal again.
    EXPECT_EQ(Asked().throttle, 1);
    EXPECT_EQ(Asked().steer, 0);
    EXPECT_FALSE(Asked().handbrake);
    Key(eng::Key::Space, false);
    EXPECT_EQ(Truck().drag, 0.05f);
    Key(eng::Key::Space, true);
    EXPECT_EQ(Truck().drag, 5.0f);
    EXPECT_TRUE(Asked().handbrake);
}

TEST_F(DrivingOnScene, OutsideTheGameplaySceneNothingIsTouched) {
    ASSERT_TRUE(engine().LoadSceneNow(1));
    Frames(1);
    // Values that no key gives, planted to show up any write: keys ask for -1, 0 or 1, so a W that
    // got through would change the throttle from 0.25.
    eng::VehicleInput::Set({0.25f, -0.5f, 0, false});
    In().SetKey(eng::Key::W, true);
    Frame();
    EXPECT_EQ(Asked().throttle, 0.25f);
    EXPECT_EQ(Asked().steer, -0.5f);
}

TEST_F(DrivingOnScene, TheDrawnControlsShowTheSchemeAndWhatIsHeld) {
    std::string error;
    // The picture has the size used for the layout, so points from RectOf can be read back as
    // pixels without scaling.
    auto painter = app::Painter::Offscreen(kW, kH, error);
    ASSERT_TRUE(painter) << error;
    const eng::Color background{0.3f, 0.3f, 0.3f, 1};
    // Each picture starts from a fresh background and is ended before a pixel is read, so nothing
    // from the previous state can satisfy a check.
    auto draw = [&] {
        painter->Clear(background);
        controls_.Draw(*painter, engine());
        painter->EndFrame();
    };
    // Wide limits that accept any lit yellow. The grey background fails on red, and white fails on
    // blue.
    auto yellowish = [](const eng::Color& c) { return c.r > 0.7f && c.g > 0.55f && c.b < 0.4f; };
    const ScreenRect area = RectOf("Rovo_convas/Steering");
    const Point c{area.x + area.w * 0.5f, area.y + area.h * 0.5f};
    const float half = 0.5f * std::min(area.w, area.h);

    // Buttons: the arrow of the half held lights up, the other does not.
    VehicleControls::SetMobileControlScheme(VehicleControls::kButtons);
    const Point leftArrow{area.x + area.w * 0.25f, c.y}, rightArrow{area.x + area.w * 0.75f, c.y};
    In().SetMousePosition(InputAt(leftArrow));
    In().SetMouseButton(0, true);
    Frame();
    draw();
    EXPECT_TRUE(yellowish(painter->ReadPixel(static_cast<int>(leftArrow.x), static_cast<int>(leftArrow.y))));
    const eng::Color right =
        painter->ReadPixel(static_cast<int>(rightArrow.x), static_cast<int>(rightArrow.y));
    EXPECT_FALSE(yellowish(right));
    // Being unlit is not enough, as bare background would pass that too; the pixel must also be
    // clearly brighter than the background's 0.3.
    EXPECT_GT(right.r, background.r + 0.2f) << "the other arrow is drawn, unlit";
    // The press ends before the scheme changes, so the joystick starts with a press of its own.
    In().SetMouseButton(0, false);
    Frame();

    // Joystick: the knob sits where the finger holds it.
    VehicleControls::SetMobileControlScheme(VehicleControls::kJoystick);
    const Point knob{c.x + half * 0.6f, c.y};
    In().SetMousePosition(InputAt(knob));
    In().SetMouseButton(0, true);
    Frame();
    draw();
    // Between the knob's dark middle and its rim.
    EXPECT_TRUE(
        yellowish(painter->ReadPixel(static_cast<int>(knob.x + half * 0.22f), static_cast<int>(knob.y))));
    // The mirrored place left of the centre must be unlit, which shows that the knob moved and was
    // not just drawn wide.
    EXPECT_FALSE(yellowish(painter->ReadPixel(static_cast<int>(c.x - half * 0.6f), static_cast<int>(c.y))));
    In().SetMouseButton(0, false);
    Frame();
    draw();
    // The same pixel as before, now 0.82 of the reach from the centre, which a knob back in the
    // middle does not cover.
    EXPECT_FALSE(
        yellowish(painter->ReadPixel(static_cast<int>(knob.x + half * 0.22f), static_cast<int>(knob.y))))
        << "let go, the knob is back in the middle";
}

}  // namespace
