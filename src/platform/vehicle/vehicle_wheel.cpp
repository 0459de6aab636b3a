#include "platform/vehicle/vehicle_wheel.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/physics/physics_world.h"

namespace eng {

void VehicleWheel::Describe(TypeBuilder<VehicleWheel>& t) {
    t.field("radius", &VehicleWheel::radius)
        .field("suspensionTravel", &VehicleWheel::suspensionTravel)
        .field("springRate", &VehicleWheel::springRate)
        .field("damperRate", &VehicleWheel::damperRate)
        .field("grip", &VehicleWheel::grip)
        .field("corneringStiffness", &VehicleWheel::corneringStiffness)
        .field("rollingResistance", &VehicleWheel::rollingResistance)
        .field("steers", &VehicleWheel::steers)
        .field("driven", &VehicleWheel::driven)
        .field("handbrake", &VehicleWheel::handbrake);
}

void VehicleWheel::Start() {
    rest_ = transform().localRotation();
}

void VehicleWheel::OnEnable() {
    wheelCount_ = 0;  // the set of wheels on the body may have changed
}

Vector3 VehicleWheel::DrawPosition() const {
    const Transform* parent = transform().parent();
    const Vector3 up = parent ? parent->up() : Vector3::up();
    const float travel = std::max(suspensionTravel, 0.0f);
    const float hang = grounded_ ? travel - std::clamp(compression_, 0.0f, travel) : travel;
    return transform().position() - up * hang;
}

void VehicleWheel::FixedUpdate() {
    Rigidbody* body = GetComponentInParent<Rigidbody>();
    PhysicsWorld* world = PhysicsWorld::Current();
    const float dt = Time::deltaTime();
    grounded_ = false;
    load_ = 0;
    if (!body || !world || !body->simulated() || body->isKinematic || !(dt > 0)) return;

    const Quaternion bodyRot = body->rotation();
    const Vector3 up = bodyRot * Vector3::up();
    RaycastHit hit;
    if (!FindGround(*world, *body, up, hit)) return;
    UpdateSuspension(*body, hit, up);
    Vector3 fwd, side;
    if (!TyreAxes(bodyRot, hit.normal, fwd, side)) return;
    MeasureSlip(*body, hit, fwd, side);
    ApplyForces(*body, hit, up, fwd, side, UpdateFriction(*body, hit.normal, up, dt));
    UpdateWheelTransform(dt);
}

bool VehicleWheel::FindGround(PhysicsWorld& world, const Rigidbody& body, const Vector3& up,
                              RaycastHit& hit) {
    const Vector3 top = transform().position();
    const float reach = std::max(suspensionTravel, 0.0f) + std::max(radius, 0.01f);
    if (!world.Raycast(top, -up, reach, hit, &body)) {
        compression_ = 0;
        return false;
    }
    compression_ = reach - hit.distance;
    grounded_ = true;
    return true;
}

void VehicleWheel::UpdateSuspension(const Rigidbody& body, const RaycastHit& hit, const Vector3& up) {
    // Spring and damper, with a stiff bump stop past the travel. The damper works on how fast
    // the wheel's place closes on the ground (no kick on first touch).
    Vector3 closing = body.GetPointVelocity(hit.point);
    if (hit.rigidbody) closing -= hit.rigidbody->GetPointVelocity(hit.point);
    float over = std::max(compression_ - suspensionTravel, 0.0f);
    float rate = -Vector3::Dot(closing, up);
    float spring = springRate * compression_ + springRate * 20 * over + damperRate * rate;
    load_ = std::max(spring, 0.0f);
}

bool VehicleWheel::TyreAxes(const Quaternion& bodyRot, const Vector3& normal, Vector3& fwd,
                            Vector3& side) const {
    const Quaternion steer = Quaternion::AngleAxis(steers ? steerAngle : 0.0f, Vector3::up());
    fwd = bodyRot * (steer * Vector3::forward());
    fwd = (fwd - normal * Vector3::Dot(fwd, normal)).normalized();
    side = Vector3::Cross(normal, fwd).normalized();  // to the right of the tyre
    return !(fwd == Vector3::zero() || side == Vector3::zero());
}

void VehicleWheel::MeasureSlip(const Rigidbody& body, const RaycastHit& hit, const Vector3& fwd,
                               const Vector3& side) {
    Vector3 v = body.GetPointVelocity(hit.point);
    // On a moving deck the tyre grips relative to what it stands on.
    if (hit.rigidbody) v -= hit.rigidbody->GetPointVelocity(hit.point);
    forwardSpeed_ = Vector3::Dot(v, fwd);
    sideSpeed_ = Vector3::Dot(v, side);
}

VehicleWheel::TyreForce VehicleWheel::UpdateFriction(const Rigidbody& body, const Vector3& normal,
                                                     const Vector3& up, float dt) {
    // Each wheel holds back at most its share of the body in one step, so it never overshoots.
    if (wheelCount_ <= 0)
        wheelCount_ = std::max<int>(
            1, static_cast<int>(body.gameObject().GetComponentsInChildren<VehicleWheel>().size()));
    const float share = std::max(body.mass, 1.0f) / static_cast<float>(wheelCount_);
    const float grounding = std::clamp(Vector3::Dot(normal, up), 0.0f, 1.0f);
    const float limit = std::max(grip, 0.0f) * load_ * grounding;

    // Across: slip angle times stiffness, at most what the grip allows.
    float slip = std::atan2(sideSpeed_, std::max(std::fabs(forwardSpeed_), 2.0f));
    float lateral = -corneringStiffness * load_ * slip;
    float stopSide = share * std::fabs(sideSpeed_) / dt;
    lateral = std::clamp(lateral, -stopSide, stopSide);

    // Along: drive, then brakes and rolling resistance that only ever slow the wheel (by at most
    // half of what is left each step, so a stop never overshoots into backing up).
    const float r = std::max(radius, 0.01f);
    float along = driveTorque / r;
    float holdBack = std::max(brakeTorque, 0.0f) / r + rollingResistance * load_;
    float stopAlong = 0.5f * share * std::fabs(forwardSpeed_) / dt;
    if (holdBack >= limit && std::fabs(forwardSpeed_) > 0.5f) {
        // Locked: the tyre slides, and a sliding tyre pushes against the way it slides.
        float slideSpeed = std::hypot(forwardSpeed_, sideSpeed_);
        along = -limit * forwardSpeed_ / slideSpeed;
        lateral = -limit * sideSpeed_ / slideSpeed;
    } else {
        float resist = std::min(holdBack, stopAlong);
        along -= forwardSpeed_ > 0 ? resist : forwardSpeed_ < 0 ? -resist : 0;
        if (std::fabs(forwardSpeed_) < 1e-3f && std::fabs(driveTorque) <= holdBack * r)
            along = 0;  // standing still against the brakes
    }

    // The friction circle: past the grip the tyre slides and pushes less.
    float total = std::hypot(along, lateral);
    if (total > limit && total > 0) {
        along *= limit / total;
        lateral *= limit / total;
    }
    return {along, lateral};
}

void VehicleWheel::ApplyForces(Rigidbody& body, const RaycastHit& hit, const Vector3& up, const Vector3& fwd,
                               const Vector3& side, TyreForce tyre) {
    Vector3 force = up * load_ + fwd * tyre.along + side * tyre.lateral;
    body.AddForceAtPosition(force, hit.point);
    if (hit.rigidbody && hit.rigidbody != &body && !hit.rigidbody->isKinematic)
        hit.rigidbody->AddForceAtPosition(-force, hit.point);
}

void VehicleWheel::UpdateWheelTransform(float dt) {
    spin_ = std::fmod(spin_ + forwardSpeed_ / std::max(radius, 0.01f) * dt * 57.2957795f, 360.0f);
    transform().SetLocalRotation(Quaternion::AngleAxis(steers ? steerAngle : 0.0f, Vector3::up()) *
                                 (rest_ * Quaternion::AngleAxis(spin_, Vector3::right())));
}

}  // namespace eng
