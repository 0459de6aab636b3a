#pragma once
// One wheel of a vehicle, on a child object of the body it carries: a ray from the wheel's place
// down the body's up axis finds the ground; a spring and damper hold the body up; the tyre pushes
// along and across the ground within its grip, so a truck holds its line until it is pushed
// harder than the tyres hold and then slides.
//
// The wheel object's position is the top of the suspension travel (the wheel centre at full
// compression). The vehicle controller sets steerAngle, driveTorque and brakeTorque every fixed
// step; wheels with no controller (a trailer's) just roll and hold. The object turns with the
// steering and spins with the road.
#include "platform/engine/registry.h"
#include "platform/math/vector3.h"
#include "platform/physics/rigidbody.h"

namespace eng {

class PhysicsWorld;
struct RaycastHit;

class VehicleWheel : public Component {
    ENG_COMPONENT(VehicleWheel)
  public:
    float radius = 0.5f;
    float suspensionTravel = 0.35f;  // metres
    float springRate = 20000;        // newtons per metre of compression
    float damperRate = 1800;         // newton-seconds per metre
    float grip = 1.0f;               // friction coefficient of the tyre on the road
    // Sideways force per newton of load per radian of slip, before the grip runs out.
    float corneringStiffness = 10;
    float rollingResistance = 0.015f;  // share of the load that holds a rolling wheel back
    bool steers = false;
    bool driven = false;
    bool handbrake = false;  // locked by the handbrake

    // Written by the controller before each fixed step.
    float steerAngle = 0;   // degrees, positive turns toward +x (right)
    float driveTorque = 0;  // newton-metres, positive drives forward
    float brakeTorque = 0;  // newton-metres, always against the rolling

    // What the wheel found in the last fixed step.
    bool grounded() const { return grounded_; }
    float compression() const { return compression_; }    // metres
    float load() const { return load_; }                  // newtons
    float forwardSpeed() const { return forwardSpeed_; }  // metres per second at the contact
    float sideSlip() const { return sideSpeed_; }         // metres per second across the tyre
    float spinAngle() const { return spin_; }             // degrees
    // Where the wheel is drawn: the object sits at the top of the suspension's travel, the wheel
    // hangs below it along the body's up by what the spring has not taken up (all of the travel
    // in the air). Turned with the steering and the spin, as the object is.
    Vector3 DrawPosition() const;

    void Start() override;
    void OnEnable() override;
    void FixedUpdate() override;

  private:
    // The tyre's push on the ground, along its heading and to its right (newtons).
    struct TyreForce {
        float along = 0, lateral = 0;
    };
    // One fixed step in stages: find the ground, spring, tyre axes and slip, friction, push, turn.
    bool FindGround(PhysicsWorld& world, const Rigidbody& body, const Vector3& up, RaycastHit& hit);
    void UpdateSuspension(const Rigidbody& body, const RaycastHit& hit, const Vector3& up);
    bool TyreAxes(const Quaternion& bodyRot, const Vector3& normal, Vector3& fwd, Vector3& side) const;
    void MeasureSlip(const Rigidbody& body, const RaycastHit& hit, const Vector3& fwd, const Vector3& side);
    TyreForce UpdateFriction(const Rigidbody& body, const Vector3& normal, const Vector3& up, float dt);
    void ApplyForces(Rigidbody& body, const RaycastHit& hit, const Vector3& up, const Vector3& fwd,
                     const Vector3& side, TyreForce tyre);
    void UpdateWheelTransform(float dt);

    Quaternion rest_;  // the wheel object's own rotation without steering and spin
    bool grounded_ = false;
    float compression_ = 0;
    float load_ = 0;
    float forwardSpeed_ = 0, sideSpeed_ = 0;
    float spin_ = 0;
    int wheelCount_ = 0;  // wheels sharing the body, counted once
};

}  // namespace eng
