/*
 * Gives game code one interface to a body whether or not Bullet is simulating it. While body_ is
 * set, reads come from Bullet; otherwise they come from the pending velocities and the transform.
 * Forces, torques and impulses are only summed or queued here, for the world to apply in its fixed
 * step. Angular velocities are in degrees per second on this side and radians in Bullet.
 */
#include "platform/physics/rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include "platform/engine/game_object.h"
#include "platform/physics/physics_world.h"

namespace eng {

namespace {
constexpr float kDegToRad = 0.0174532925f;
constexpr float kRadToDeg = 57.2957795f;
btVector3 ToBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
}  // namespace

void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("freezeRotation", &Rigidbody::freezeRotation)
        .field("useGravity", &Rigidbody::useGravity)
        .field("startAsleep", &Rigidbody::startAsleep)
        .field("automaticCenterOfMass", &Rigidbody::automaticCenterOfMass)
        .field("centerOfMass", &Rigidbody::centerOfMass);
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->Register(*this);
}
void Rigidbody::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->Unregister(*this);
}
void Rigidbody::OnDestroy() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->Unregister(*this);
}

Vector3 Rigidbody::velocity() const {
    return body_ ? FromBt(body_->getLinearVelocity()) : pendingVelocity_;
}

void Rigidbody::SetVelocity(Vector3 v) {
    // Stored in every case, so a velocity set before the body exists isn't lost. A kinematic body
    // gets no further than this.
    pendingVelocity_ = v;
    if (body_ && !isKinematic) {
        body_->setLinearVelocity(ToBt(v));
        // A sleeping body would not move with its new velocity until something woke it.
        body_->activate(true);
    }
}

Vector3 Rigidbody::angularVelocity() const {
    return body_ ? FromBt(body_->getAngularVelocity()) * kRadToDeg : pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vector3 degreesPerSecond) {
    pendingAngularVelocity_ = freezeRotation ? Vector3::zero() : degreesPerSecond;
    if (body_ && !freezeRotation && !isKinematic)
        body_->setAngularVelocity(ToBt(degreesPerSecond * kDegToRad));
}

void Rigidbody::SetAngularVelocityY(float degreesPerSecond) {
    // Keeps the current x and z spin, and passes through SetAngularVelocity so the frozen and
    // kinematic rules apply here too.
    Vector3 w = angularVelocity();
    SetAngularVelocity({w.x, degreesPerSecond, w.z});
}

void Rigidbody::AddForce(Vector3 force) {
    force_ += force;
}

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 worldPosition) {
    // Kept apart from force_ because each one also turns the body, depending on where it acts.
    pointForces_.push_back({force, worldPosition});
}

void Rigidbody::AddRelativeForce(Vector3 localForce) {
    // Turned by the rotation at the time of the call; later turning of the body doesn't change the
    // stored force.
    AddForce(rotation() * localForce);
}

void Rigidbody::AddTorque(Vector3 torque) {
    torque_ += torque;
}

void Rigidbody::AddImpulse(Vector3 impulse) {
    impulse_ += impulse;
}

void Rigidbody::MovePosition(Vector3 position) {
    // A kinematic body only notes its target, and a later call replaces an earlier one. Other
    // bodies are moved at once through their transform.
    if (isKinematic) {
        hasMovePosition_ = true;
        movePosition_ = position;
    } else {
        transform().SetPosition(position);
    }
}

void Rigidbody::MoveRotation(Quaternion rotation) {
    if (isKinematic) {
        hasMoveRotation_ = true;
        moveRotation_ = rotation.normalized();
    } else {
        transform().SetRotation(rotation);
    }
}

Vector3 Rigidbody::position() const {
    if (!body_) return transform().position();
    const btTransform& w = body_->getWorldTransform();
    // Bullet's origin is the center of mass, so the turned offset is taken off: a center at (5, 2,
    // 0) with offset (0, 0.5, 0) and no rotation gives (5, 1.5, 0).
    return FromBt(w.getOrigin()) - rotation() * comOffset_;
}

Quaternion Rigidbody::rotation() const {
    if (!body_) return transform().rotation();
    btQuaternion q = body_->getWorldTransform().getRotation();
    return Quaternion(q.x(), q.y(), q.z(), q.w());
}

Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint) const {
    // Bullet expects the point relative to the center of mass, in world axes.
    if (body_)
        return FromBt(body_->getVelocityInLocalPoint(ToBt(worldPoint) - body_->getCenterOfMassPosition()));
    Vector3 r = worldPoint - transform().position();
    // Without a body the spin is taken about the transform's position: 90 degrees per second about
    // up, 2 m along x, adds about 3.14 m/s along -z.
    return pendingVelocity_ + Vector3::Cross(pendingAngularVelocity_ * kDegToRad, r);
}

Vector3 Rigidbody::worldCenterOfMass() const {
    return body_ ? FromBt(body_->getCenterOfMassPosition()) : transform().position();
}

}  // namespace eng
