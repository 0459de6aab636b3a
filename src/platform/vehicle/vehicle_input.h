#pragma once
// What the driver asks of the player vehicle this moment, and how the mobile controls are laid out.
// Process-wide: the front-end, an autopilot or a test writes it, the vehicle reads it each fixed step.

namespace eng {

struct DrivingInput {
    float throttle = 0;  // -1 (back) .. 1 (forward)
    float steer = 0;     // -1 (left) .. 1 (right)
    float brake = 0;     // 0 .. 1
    bool handbrake = false;
};

struct VehicleInput {
    static void Set(DrivingInput input);
    static DrivingInput Get();
    static void Reset();  // back to no input
};

struct VehicleControls {
    enum Scheme { kButtons = 0, kTilt = 1, kSteeringWheel = 2, kJoystick = 3 };
    // Values outside 0..3 are refused with an error line and the scheme stays as it was.
    static void SetMobileControlScheme(int scheme);
    static int MobileControlScheme();
};

}  // namespace eng
