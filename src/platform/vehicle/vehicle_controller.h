#pragma once
// The truck's drivetrain: fuel, an engine with a torque curve, a gearbox, brakes and steering,
// driving the VehicleWheel children of the same object's Rigidbody. Only the player vehicle reads
// the driving input.
//
// Gears: -1 is reverse, 0 to 5 the forward gears. A gear change takes gearChangeTime with no drive,
// counted in physics steps, so it ends on the same step at any frame rate.
// With semiAutomaticGear set, the box picks the forward gear itself from the engine speed (the
// driver only chooses drive or reverse); otherwise the gear stays where it was asked to be.
// Off the pedal in gear, the engine brakes; the tyres roll against a small resistance.
// Stopped with no pedal, no brake and no handbrake, the truck holds where it stands, on a grade
// too (hill hold), as far as the brakes and the tyres' grip allow.
// Steering turns the wheels toward the asked angle at steerRate; the lock narrows with speed on
// one curve for every truck (LockShare), so a tap of a key at speed is a small correction, not
// full lock, and every truck parks on its full lock.
// A trailer hitched behind brakes with the truck (an overrun brake): its wheels slow it as hard
// as the truck's brakes slow the truck, short of locking, so it does not push the truck round in
// a braked turn.
#include <string>
#include <vector>

#include "platform/engine/registry.h"
#include "platform/physics/hitch_joint.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicle_input.h"
#include "platform/vehicle/vehicle_wheel.h"

namespace eng {

class VehicleController : public Component {
    ENG_COMPONENT(VehicleController)
  public:
    static constexpr int kReverseGear = -1;
    static constexpr int kTopGear = 5;

    float fuelTank = 100;
    float fuelCapacity = 100;
    float fuelPerSecond = 0.5f;  // at full throttle
    bool engineRunning = true;
    float maxEngineTorque = 250;  // newton-metres at the peak of the curve
    float idleRpm = 700;
    float peakTorqueRpm = 1400;
    float maxRpm = 2600;
    std::vector<float> gearRatios{5.0f, 3.2f, 2.2f, 1.6f, 1.2f, 1.0f};
    float reverseRatio = 5.0f;
    float finalDrive = 3.0f;
    float engineBraking = 0.1f;      // share of the peak torque that holds back off the pedal
    float maxSpeed = 20;             // m/s, forward (the governor cuts the drive above it)
    float reverseSpeed = 6;          // m/s, backward
    float brakeTorque = 1500;        // newton-metres per wheel at full brake
    float maxSteerAngle = 35;        // degrees of wheel lock at walking pace
    float steerAngleAtTopSpeed = 8;  // degrees: the lock never narrows below this
    float steerRate = 90;            // degrees per second the wheels turn
    int currentGear = 0;             // -1 reverse, 0.. forward gears
    bool neutralGear = false;
    bool semiAutomaticGear = false;
    float gearChangeTime = 0.2f;  // game seconds with no drive while the gear changes
    bool changingGear = false;
    bool isPlayer = true;

    // Changes to `gear` after gearChangeTime; no drive in between. The routine waits while the
    // physics steps count the change down.
    Routine ChangeGear(int gear);
    // Starts ChangeGear on this vehicle, replacing a change still in progress.
    void RequestGear(int gear);
    // Engine on, not in neutral, not between gears, fuel in the tank.
    bool CanDrive() const;

    // What the dashboard shows.
    float speedKmh() const;  // along the nose; negative backing up
    float engineRpm() const { return rpm_; }
    float steerAngle() const { return steer_; }
    std::string gearLabel() const;  // "R", "N" or the forward gear from "1"
    // Engine torque at `rpm` with the pedal down (0 past maxRpm).
    float TorqueAt(float rpm) const;
    // Share of the full lock the wheels may turn at `speed` metres per second: all of it up to
    // kFullLockSpeed, then narrowing as the speed grows, never below kLeastLockShare (the same
    // for every truck).
    static float LockShare(float speed);
    static constexpr float kFullLockSpeed = 10 / 3.6f;
    static constexpr float kLeastLockShare = 0.28f;
    // Degrees of lock at `speed` for this truck.
    float LockAt(float speed) const;

    // The vehicle the driving input goes to: the player vehicle enabled last, or nullptr.
    static VehicleController* Player();
    static void SetPlayer(VehicleController* vehicle);

    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;

  private:
    float Ratio(int gear) const;
    // The wheels on this body that are active and enabled now (valid until the next call).
    const std::vector<VehicleWheel*>& Wheels();
    // The overrun brake of every trailer hitched to this body: `share` of the deceleration the
    // truck's own brakes give it at full pedal.
    void BrakeTrailers(float share);

    // The gear being changed to and the physics steps left until it is in.
    void BeginGearChange(int gear);
    void HoldOnAGrade(Rigidbody& body, const std::vector<VehicleWheel*>& wheels, bool pedals, float dt);
    void CountGearChange();
    static constexpr int kNoGear = -100;
    int pendingGear_ = kNoGear;
    int gearStepsLeft_ = 0;

    float rpm_ = 0;
    float steer_ = 0;
    std::vector<Ref<VehicleWheel>> wheels_;
    bool wheelsFound_ = false;
    std::vector<VehicleWheel*> liveWheels_;
    std::vector<Ref<HitchJoint>> hitches_;  // those under this object, found with the wheels
};

void RegisterVehicleTypes();

}  // namespace eng
