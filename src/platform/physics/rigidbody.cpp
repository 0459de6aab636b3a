#include "platform/physics/rigidbody.h"

#include <box2d/box2d.h>

#include "platform/engine/game_object.h"
#include "platform/physics/plane.h"

namespace eng {

using plane::FromB2;
using plane::ToB2;

void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("freezeRotation", &Rigidbody::freezeRotation)
        .field("useGravity", &Rigidbody::useGravity);
}

Vector3 Rigidbody::velocity() const {
    return body_ ? FromB2(body_->GetLinearVelocity()) : pendingVelocity_;
}

void Rigidbody::SetVelocity(Vector3 v) {
    pendingVelocity_ = {v.x, 0, v.z};
    if (body_) body_->SetLinearVelocity(ToB2(v));
}

float Rigidbody::angularVelocityY() const {
    return body_ ? plane::YawOfAngle(body_->GetAngularVelocity()) : pendingAngularVelocityY_;
}

void Rigidbody::SetAngularVelocityY(float degreesPerSecond) {
    pendingAngularVelocityY_ = degreesPerSecond;
    if (body_ && !freezeRotation) body_->SetAngularVelocity(-degreesPerSecond * kDeg2Rad);
}

void Rigidbody::AddForce(Vector3 force) {
    force_ += Vector3{force.x, 0, force.z};
}

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 worldPosition) {
    pointForces_.push_back({{force.x, 0, force.z}, worldPosition});
}

void Rigidbody::AddRelativeForce(Vector3 localForce) {
    float angle = body_ ? body_->GetAngle() : plane::AngleOf(transform().rotation());
    AddForce(FromB2(b2Mul(b2Rot(angle), ToB2(localForce))));
}

void Rigidbody::AddTorqueY(float torque) {
    torqueY_ += torque;
}

void Rigidbody::AddImpulse(Vector3 impulse) {
    impulse_ += Vector3{impulse.x, 0, impulse.z};
}

void Rigidbody::MovePosition(Vector3 position) {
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
    Vector3 p = transform().position();
    return body_ ? FromB2(body_->GetPosition(), p.y) : p;
}

Quaternion Rigidbody::rotation() const {
    Quaternion q = transform().rotation();
    return body_ ? plane::WithAngle(q, body_->GetAngle()) : q;
}

Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint) const {
    if (body_) return FromB2(body_->GetLinearVelocityFromWorldPoint(ToB2(worldPoint)));
    b2Vec2 r = ToB2(worldPoint) - ToB2(transform().position());
    float w = -pendingAngularVelocityY_ * kDeg2Rad;
    return pendingVelocity_ + FromB2(b2Cross(w, r));
}

Vector3 Rigidbody::worldCenterOfMass() const {
    Vector3 p = transform().position();
    return body_ ? FromB2(body_->GetWorldCenter(), p.y) : p;
}

}  // namespace eng
