#pragma once
// A body that the physics world moves. Physics runs in the ground plane: world x and z are the
// plane, the height (y) stays with the transform, and the only rotation it drives is yaw.
//
// Fields are plain so game code can write `body->isKinematic = true;`; the world reads them at the
// start of every fixed step. Velocity, forces and moves can be used before the world has made the
// body (the first fixed step after the object becomes active): they are kept and applied then.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/registry.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

class b2Body;

namespace eng {

class PhysicsWorld;

class Rigidbody : public Component {
    ENG_COMPONENT(Rigidbody)
  public:
    float mass = 1;             // kilograms, spread over the solid colliders of the body
    float drag = 0;             // linear damping
    float angularDrag = 0.05f;  // angular damping
    bool isKinematic = false;   // moved only by its transform (or MovePosition); pushes, is never pushed
    bool freezeRotation = false;
    bool useGravity = true;  // no effect in the ground plane; kept for scene data

    // Velocity in the plane (y is always 0), metres per second.
    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    // Turn rate about world up in degrees per second (positive turns +z toward +x, like yaw).
    float angularVelocityY() const;
    void SetAngularVelocityY(float degreesPerSecond);

    // Forces in newtons, summed and applied over the next fixed step; the y part is ignored.
    void AddForce(Vector3 force);
    void AddForceAtPosition(Vector3 force, Vector3 worldPosition);
    void AddRelativeForce(Vector3 localForce);  // along the body's own axes (x right, z forward)
    void AddTorqueY(float torque);              // newton-metres about world up, same sense as yaw
    // A change of momentum (newton-seconds) applied at the start of the next fixed step.
    void AddImpulse(Vector3 impulse);

    // For kinematic bodies: where the body goes during the next fixed step (the transform follows
    // after it). On a dynamic body these place it there at once, keeping its velocity.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);

    // Where the body is: plane position with the transform's height, and its rotation.
    Vector3 position() const;
    Quaternion rotation() const;
    // Velocity of a point fixed to the body (wheels, hitches), in the plane.
    Vector3 GetPointVelocity(Vector3 worldPoint) const;
    Vector3 worldCenterOfMass() const;
    // True while the world has a body for it (active, enabled, after its first fixed step).
    bool simulated() const { return body_ != nullptr; }

  private:
    friend class PhysicsWorld;
    struct PointForce {
        Vector3 force, point;
    };

    b2Body* body_ = nullptr;  // owned by the world; cleared when the world drops the body
    // Kept until the body exists.
    Vector3 pendingVelocity_;
    float pendingAngularVelocityY_ = 0;
    // Summed until the next fixed step.
    Vector3 force_;
    float torqueY_ = 0;
    Vector3 impulse_;
    std::vector<PointForce> pointForces_;
    bool hasMovePosition_ = false, hasMoveRotation_ = false;
    Vector3 movePosition_;
    Quaternion moveRotation_;
};

}  // namespace eng
