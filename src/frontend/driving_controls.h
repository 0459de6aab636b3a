#pragma once
// The player's hands on the truck in the window: the keyboard and the on-screen controls of the
// chosen scheme turned into the driving input, once a frame before the engine step, while the
// gameplay scene (its Rovo_convas) is loaded.
//
// Keys, in every scheme:
//   Up / W forward, Down / S back (the service brake while rolling forward), Left / A and Right / D
//   steer, Space the hand-brake (the on-screen hand-brake pedal's own down and up), R and F press the R and D
//   gear buttons, Escape presses the pause button, or Resume while the pause panel shows.
// A game controller, in every scheme: the left stick steers, the right trigger is the throttle and
// the left trigger the pulled-back pedal as Down is (both by how far they are pulled), A or X the hand-brake
// (as Space), the left / right shoulder buttons the R / D gears, Start pause / Resume (as Escape).
// The right stick turns the driving camera round the truck; clicking it puts the camera back behind.
// Pulling it out lets go of all it held.
// D steers with WASD, as every keyboard driver expects, so the drive gear sits on F ("forward"),
// next to R on the same hand.
//
// On screen, in Rovo_convas's Steering and Pedals areas (a pointer drives from where it went down,
// mouse and every finger alike, until it is let go):
//   0 buttons   left / right half of Steering steer; upper half of Pedals is gas, lower reverse
//   1 tilt      a pointer held on Steering or on no widget steers by where it is across the screen
//   2 wheel     dragging round Steering's centre turns the wheel; it springs back when let go
//   3 joystick  the drag from Steering's centre steers (x) and drives (y)
// Pedals and the brake pedal work in every scheme. With nothing held the input is all zeros.
// While Rovo_convas is hidden (a cut scene) everything held is let go and the input is all zeros;
// a key or pointer held through it drives again only when pressed anew (keys other than Space,
// which are read as held, drive again at once). A full-screen ad (or the consent form) over the
// game does the same, and takes Escape too.
#include <vector>

#include "frontend/painter.h"
#include "frontend/pointer_router.h"
#include "platform/device/input_state.h"
#include "platform/engine/engine.h"
#include "platform/vehicle/vehicle_input.h"

namespace app {

// Where a held pointer drives from: the area it went down on.
enum class DrivingArea { None, Steering, Pedals, Brake, Free };

struct DrivingPointer {
    DrivingArea area = DrivingArea::None;
    // From the area's centre in units of half its shorter side, y up: the area's round middle is
    // the unit circle, its left half x < 0, its upper half y > 0.
    float x = 0, y = 0;
    // Across the whole screen: -1 at the left edge .. 1 at the right edge.
    float screenX = 0;
};

struct DrivingState {
    int scheme = eng::VehicleControls::kButtons;
    // Keys held.
    bool forward = false, back = false, left = false, right = false, handbrake = false;
    // The game controller, dead zones already applied (see MapPad).
    float padSteer = 0, padThrottle = 0, padBrake = 0;
    std::vector<DrivingPointer> pointers;  // the ones held down
    float wheelDegrees = 0;                // the on-screen wheel's turn, right positive
};

// The wheel's turn that gives full steering lock.
inline constexpr float kWheelFullLockDegrees = 135;
// Near the wheel's hub the drag angle is meaningless: no turning there.
inline constexpr float kWheelHubRadius = 0.2f;
// Joystick offsets shorter than this (in the area's half side) are the stick at rest.
inline constexpr float kJoystickDeadZone = 0.12f;

// A stick nearer its centre than this is at rest (worn sticks never quite centre); a trigger
// pulled less than its own is not pulled.
inline constexpr float kPadStickDeadZone = 0.15f;
inline constexpr float kPadTriggerDeadZone = 0.05f;

struct PadDriving {
    float steer = 0;     // -1..1
    float throttle = 0;  // 0..1
    float brake = 0;     // 0..1
};
// The controller's raw steering stick x and triggers to driving amounts: zero inside the dead
// zones, rising from there to 1 at full travel so fine steering is not lost past the zone.
PadDriving MapPad(float stickX, float rightTrigger, float leftTrigger);

// How fast the right stick at full tilt turns the driving camera, degrees per second of real time
// (it turns while paused too, as a drag does).
inline constexpr float kPadOrbitYawRate = 150;
inline constexpr float kPadOrbitPitchRate = 75;

// What the controls ask of the truck. Keys and pointers add up, clamped to the input's ranges.
eng::DrivingInput MapDrivingInput(const DrivingState& state);
// The wheel's turn after a pointer held on it moved from one point to another (DrivingPointer
// x / y): the angle it swept round the centre, clamped to full lock.
float TurnWheel(float wheelDegrees, float fromX, float fromY, float toX, float toY);

class DrivingControls {
  public:
    // Reads the frame's input and sets eng::VehicleInput; nothing outside the gameplay scene.
    void Update(const eng::InputState& input, eng::Engine& engine, int screenWidth, int screenHeight);
    // Draws the active scheme's controls over the Steering and Pedals areas, as they stand.
    void Draw(Painter& painter, const eng::Engine& engine) const;

    // What the last Update saw and asked for.
    const DrivingState& state() const { return state_; }
    eng::DrivingInput input() const { return input_; }

  private:
    struct Held {
        int id = kMousePointerId;
        DrivingArea area = DrivingArea::None;
    };
    void Keys(const eng::InputState& input, eng::Scene& scene);
    void PauseKey(const eng::InputState& input, eng::Scene& scene);
    static void PadCamera(const eng::InputState& input);
    void Reset();
    // Lets go of every pointer, key and wheel turn held, as when the controls go away.
    void Release();

    PointerTracker tracker_;
    std::vector<Held> held_;
    eng::Ref<eng::GameObject> canvas_;  // the gameplay scene's controls canvas we last drove with
    int wheelPointer_ = 0;
    bool wheelHeld_ = false;
    float wheelDegrees_ = 0;
    Point wheelLast_;  // the wheel pointer's last point, in DrivingPointer units
    bool brakeKeyDown_ = false;
    DrivingState state_;
    eng::DrivingInput input_;
};

}  // namespace app
