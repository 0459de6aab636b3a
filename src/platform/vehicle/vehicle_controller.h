#pragma once
// The truck's drivetrain and handling: fuel, engine, gears and an arcade top-down driving model on
// the Rigidbody of the same object. Only the player vehicle reads the driving input.
#include "platform/engine/registry.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicle_input.h"

namespace eng {

class VehicleController : public Component {
    ENG_COMPONENT(VehicleController)
  public:
    static constexpr int kReverseGear = -1;
    static constexpr int kTopGear = 5;
    // Newtons of drive per newton-metre of engine torque (gearing over wheel radius).
    static constexpr float kDriveForcePerTorque = 10;
    // Forward speed (m/s) from which steering turns at the full steer rate.
    static constexpr float kFullSteerSpeed = 5;
    // How fast sideways sliding dies out, per second.
    static constexpr float kTyreGrip = 12;
    static constexpr float kBrakeDeceleration = 12;      // m/s² at full brake
    static constexpr float kHandbrakeDeceleration = 16;  // m/s²

    float fuelTank = 100;
    float fuelCapacity = 100;
    float fuelPerSecond = 0.5f;  // at full throttle
    bool engineRunning = true;
    float maxEngineTorque = 250;
    float maxSpeed = 20;     // m/s, forward
    float reverseSpeed = 6;  // m/s, backward
    float steerRate = 90;    // degrees/s at full lock and speed
    int currentGear = 0;     // -1 reverse, 0.. forward gears
    bool neutralGear = false;
    bool semiAutomaticGear = false;
    float gearChangeTime = 0.2f;  // game seconds with no drive while the gear changes
    bool changingGear = false;
    bool isPlayer = true;

    // Changes to `gear` after gearChangeTime; no drive in between.
    Routine ChangeGear(int gear);
    // Starts ChangeGear on this vehicle, replacing a change still in progress.
    void RequestGear(int gear);
    // Engine on, not in neutral, not between gears, fuel in the tank.
    bool CanDrive() const;

    // The vehicle the driving input goes to: the player vehicle enabled last, or nullptr.
    static VehicleController* Player();
    static void SetPlayer(VehicleController* vehicle);

    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
};

void RegisterVehicleTypes();

}  // namespace eng
