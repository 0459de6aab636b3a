#pragma once
// A body that the physics world moves, in three dimensions, under gravity (y is up).
//
// Fields are plain so game code can write `body->isKinematic = true;`; the world reads them at the
// start of every fixed step. Velocity, forces and moves can be used before the world has made the
// body (the first fixed step after the object becomes active): they are kept and applied then.
// The body tells the world when it is enabled, disabled or destroyed.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/registry.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

class btRigidBody;

namespace eng {

class PhysicsWorld;

class Rigidbody : public Component {
    ENG_COMPONENT(Rigidbody)
  public:
    float mass = 1;             // kilograms, spread over the solid colliders of the body by volume
    float drag = 0;             // linear damping: v shrinks by 1 / (1 + drag * dt) each step
    float angularDrag = 0.05f;  // the same for turning
    bool isKinematic = false;   // moved only by its transform (or MovePosition); pushes, is never pushed
    bool freezeRotation = false;
    bool useGravity = true;
    // The body sleeps from the moment it enters the world until something touches it: a prop
    // stands where the level put it, on a slope too, until the truck knocks it.
    bool startAsleep = false;
    // Where the mass sits, in the object's own space, unless worked out from the colliders.
    bool automaticCenterOfMass = true;
    Vector3 centerOfMass;

    // Velocity in metres per second, world axes.
    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    // Turning in degrees per second about world axes.
    Vector3 angularVelocity() const;
    void SetAngularVelocity(Vector3 degreesPerSecond);
    // Turn rate about world up in degrees per second (positive turns +z toward +x, like yaw).
    float angularVelocityY() const { return angularVelocity().y; }
    void SetAngularVelocityY(float degreesPerSecond);

    // Forces in newtons, summed and applied over the next fixed step.
    void AddForce(Vector3 force);
    void AddForceAtPosition(Vector3 force, Vector3 worldPosition);
    void AddRelativeForce(Vector3 localForce);  // along the body's own axes (x right, z forward)
    void AddTorque(Vector3 torque);             // newton-metres about world axes
    void AddTorqueY(float torque) { AddTorque({0, torque, 0}); }
    // A change of momentum (newton-seconds) applied at the start of the next fixed step.
    void AddImpulse(Vector3 impulse);

    // For kinematic bodies: where the body goes during the next fixed step (the transform follows
    // after it). On a dynamic body these place it there at once, keeping its velocity.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);

    // Where the body's object is, and its rotation.
    Vector3 position() const;
    Quaternion rotation() const;
    // Velocity of a point fixed to the body (wheels, hitches).
    Vector3 GetPointVelocity(Vector3 worldPoint) const;
    Vector3 worldCenterOfMass() const;
    // True while the world has a body for it (active, enabled, after its first fixed step).
    bool simulated() const { return body_ != nullptr; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    friend class PhysicsWorld;
    struct PointForce {
        Vector3 force, point;
    };

    btRigidBody* body_ = nullptr;  // owned by the world; cleared when the world drops the body
    Vector3 comOffset_;            // body origin (centre of mass) in the object's frame, scaled
    // Kept until the body exists.
    Vector3 pendingVelocity_;
    Vector3 pendingAngularVelocity_;  // degrees per second
    // Summed until the next fixed step.
    Vector3 force_;
    Vector3 torque_;
    Vector3 impulse_;
    std::vector<PointForce> pointForces_;
    bool hasMovePosition_ = false, hasMoveRotation_ = false;
    Vector3 movePosition_;
    Quaternion moveRotation_;
};

}  // namespace eng
