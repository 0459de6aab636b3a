/*
 * Keeps a camera on an arm behind and above a focus transform, re-placed each LateUpdate. Place
 * reads the focus, updates the reversing state, eases the yaw, derives the arm's end, eases the
 * position toward it, pulls it in front of scenery and aims it. The yaw, the reversing flag and
 * the camera's own transform carry over between frames, so each placement starts from the last.
 * Enabled cameras also register in a shared list, which Find searches.
 */
#include "platform/vehicle/orbit_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/math/angles.h"
#include "platform/math/quaternion.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicle_controller.h"

namespace eng {

namespace {

// Enable order; the first live one is the driving camera.
std::vector<Ref<OrbitCamera>>& Cameras() {
    static std::vector<Ref<OrbitCamera>> cameras;
    return cameras;
}

// The target's heading about world up, from its forward in the ground plane.
float YawOf(const Transform& t) {
    const Vector3 f = t.forward();
    // Looking straight up or down leaves no ground direction for atan2, so the Euler yaw stands
    // in. Otherwise forward (1, 0, 0) gives 90 degrees and (0, 0, 1) gives 0.
    if (std::fabs(f.x) < 1e-6f && std::fabs(f.z) < 1e-6f) return t.eulerAngles().y;
    return std::atan2(f.x, f.z) * kRad2Deg;
}

}  // namespace

OrbitCamera* OrbitCamera::Find() {
    for (const Ref<OrbitCamera>& c : Cameras()) {
        if (OrbitCamera* cam = c.get(); cam && cam->isActiveAndEnabled()) return cam;
    }
    return nullptr;
}

void OrbitCamera::OnEnable() {
    auto& list = Cameras();
    // Removing itself first prevents duplicates and sends a re-enabled camera to the back of the
    // order; dead references go in the same pass.
    std::erase_if(list, [this](const Ref<OrbitCamera>& c) { return !c || c.get() == this; });
    list.emplace_back(this);
}

void OrbitCamera::OnDisable() {
    std::erase_if(Cameras(), [this](const Ref<OrbitCamera>& c) { return !c || c.get() == this; });
}

const Transform* OrbitCamera::Focus() const {
    // An explicit target wins even while its object is inactive; only the player fallback checks
    // for that.
    if (target) return target.get();
    if (const VehicleController* player = VehicleController::Player();
        player && player->gameObject().activeInHierarchy())
        return &player->transform();
    return nullptr;
}

// The sum is not wrapped: heading 170 with orbitX 20 while reversing gives 370, which Place folds
// to 10.
float OrbitCamera::WantedYaw(const Transform& t) const {
    return YawOf(t) + orbitX + (reversing_ ? 180.0f : 0.0f);
}

// With the target at the origin, yaw 0, distance 10, height 5 and pitch 30, the arm ends near (0,
// 10, -8.66): the pitch lifts it 5 and height adds 5 more. Trailer values act as minimums, so they
// never shorten the arm.
Vector3 OrbitCamera::ArmEnd(const Transform& t, float yaw) const {
    float dist = distance, up = height;
    if (trailerDistance > 0 || trailerHeight > 0) {
        const PhysicsWorld* world = PhysicsWorld::Current();
        const Rigidbody* body = t.gameObject().GetComponentInParent<Rigidbody>();
        if (world && body && world->IsTowing(*body)) {
            dist = std::max(dist, trailerDistance);
            up = std::max(up, trailerHeight);
        }
    }
    // Clamped here too, since DesiredPosition can run before Place has corrected the stored
    // orbitY.
    const float pitch = Clamp(orbitY, minOrbitY, maxOrbitY);
    const Vector3 look = Quaternion::Euler(pitch, yaw, 0) * Vector3::forward();
    return t.position() - look * dist + Vector3::up() * up;
}

Vector3 OrbitCamera::LookPoint(const Transform& t) const {
    return t.position() + Vector3::up() * lookHeight;
}

Vector3 OrbitCamera::DesiredPosition() const {
    const Transform* focus = Focus();
    if (!focus) return transform().position();
    return ArmEnd(*focus, WantedYaw(*focus));
}

Vector3 OrbitCamera::Unblocked(const Transform& t, Vector3 at) const {
    const PhysicsWorld* world = PhysicsWorld::Current();
    if (!world) return at;
    const Vector3 from = LookPoint(t);
    const Vector3 arm = at - from;
    const float length = arm.magnitude();
    if (length < 1e-4f) return at;
    const Vector3 dir = arm / length;
    // The truck and what it tows never block the view of themselves.
    const Rigidbody* self = t.gameObject().GetComponentInParent<Rigidbody>();
    float start = 0;
    for (int tries = 0; tries < 6; ++tries) {
        RaycastHit hit;
        // The ray runs past the camera by clearance, so scenery just behind it counts too: with
        // length 10 and clearance 0.3, a hit at 10.1 puts the camera at 9.8.
        if (!world->Raycast(from + dir * start, dir, length + clearance - start, hit, self)) break;
        const Rigidbody* rb = hit.rigidbody;
        // Checked both ways, as the focus may be the towing body or the towed one.
        const bool ours = rb && self && (world->TowerOf(*rb) == self || world->TowerOf(*self) == rb);
        // A hit right at the look point is the ground the truck stands on, not a view blocker.
        const bool underfoot = start + hit.distance < 1.0f;
        if (!ours && !underfoot) return from + dir * std::max(start + hit.distance - clearance, 0.0f);
        // Restarts slightly beyond the skipped surface so the next ray does not hit it again.
        start += hit.distance + 0.05f;
    }
    // Reached when nothing blocks, or after six skipped hits.
    return at;
}

void OrbitCamera::UpdateReversing(const Transform& t) {
    if (!(reverseSpeed > 0)) {
        reversing_ = false;
        return;
    }
    const Rigidbody* body = t.gameObject().GetComponentInParent<Rigidbody>();
    if (!body) return;
    // With reverseSpeed 2, the view turns round below -2 and returns above 1; speeds in between
    // keep the current side, so it does not flicker.
    const float along = Vector3::Dot(body->velocity(), t.forward());
    // Turning round takes a clear reverse; turning back, any drive forward.
    if (!reversing_ && along < -reverseSpeed)
        reversing_ = true;
    else if (reversing_ && along > 0.5f * reverseSpeed)
        reversing_ = false;
}

void OrbitCamera::SnapToTarget() {
    if (Focus()) Place(true);
}

void OrbitCamera::LateUpdate() {
    if (Focus()) Place(false);
}

void OrbitCamera::Place(bool snap) {
    // Orbit input can push the pitch past its limits; keep the stored value inside them too.
    orbitY = Clamp(orbitY, minOrbitY, maxOrbitY);
    // Callers must have checked that Focus() is not null.
    const Transform& t = *Focus();
    // Must precede WantedYaw, which reads the flag set here.
    UpdateReversing(t);
    const float wanted = WantedYaw(t);
    const float dt = Time::deltaTime();
    // The first placement takes the wanted yaw directly rather than swinging in from 0.
    if (snap || !haveYaw_ || !(followRate > 0)) {
        followYaw_ = wanted;
    } else {
        // Exponential easing: the same path whatever the frame rate.
        followYaw_ += DeltaAngle(followYaw_, wanted) * (1.0f - std::exp(-followRate * dt));
    }
    followYaw_ = std::remainder(followYaw_, 360.0f);
    haveYaw_ = true;
    const Vector3 goal = ArmEnd(t, followYaw_);
    Vector3 at = goal;
    if (!snap && smoothing > 0) {
        const float follow = 1.0f - std::exp(-smoothing * dt);
        at = Vector3::LerpUnclamped(transform().position(), goal, follow);
    }
    // Runs after the easing, because an eased position can lie behind scenery even when the goal
    // does not.
    at = Unblocked(t, at);
    transform().SetPosition(at);
    const Vector3 focus = LookPoint(t);
    // When the camera sits on the look point there is no direction to face, so the old rotation
    // stays.
    if ((focus - at).sqrMagnitude() > 1e-8f) transform().LookAt(focus);
}

void OrbitCamera::Describe(TypeBuilder<OrbitCamera>& t) {
    t.field("target", &OrbitCamera::target)
        .field("distance", &OrbitCamera::distance)
        .field("height", &OrbitCamera::height)
        .field("minOrbitY", &OrbitCamera::minOrbitY)
        .field("maxOrbitY", &OrbitCamera::maxOrbitY)
        .field("orbitX", &OrbitCamera::orbitX)
        .field("orbitY", &OrbitCamera::orbitY)
        .field("smoothing", &OrbitCamera::smoothing)
        .field("followRate", &OrbitCamera::followRate)
        .field("reverseSpeed", &OrbitCamera::reverseSpeed)
        .field("trailerDistance", &OrbitCamera::trailerDistance)
        .field("trailerHeight", &OrbitCamera::trailerHeight)
        .field("lookHeight", &OrbitCamera::lookHeight)
        .field("clearance", &OrbitCamera::clearance)
        .op("SnapToTarget", &OrbitCamera::SnapToTarget);
}

}  // namespace eng
