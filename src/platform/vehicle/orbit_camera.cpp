/*
 * Keeps a camera behind and above a vehicle, turning with its heading. On LateUpdate, if Focus
 * finds something to follow, Place clamps the pitch, takes the goal from DesiredPosition, moves
 * there at once or by a smoothed share, and turns to face the focus. SnapToTarget takes the same
 * path without smoothing. Enabled cameras join a shared list, which Find searches from the front.
 */
#include "platform/vehicle/orbit_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/math/angles.h"
#include "platform/math/quaternion.h"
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
    // Pointing almost straight up or down leaves no ground heading to measure, so the Euler yaw
    // stands in.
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
    // Removing itself first prevents a duplicate and sends a re-enabled camera to the back.
    std::erase_if(list, [this](const Ref<OrbitCamera>& c) { return !c || c.get() == this; });
    list.emplace_back(this);
}

void OrbitCamera::OnDisable() {
    std::erase_if(Cameras(), [this](const Ref<OrbitCamera>& c) { return !c || c.get() == this; });
}

const Transform* OrbitCamera::Focus() const {
    if (target) return target.get();
    if (const VehicleController* player = VehicleController::Player();
        player && player->gameObject().activeInHierarchy())
        return &player->transform();
    return nullptr;
}

Vector3 OrbitCamera::DesiredPosition() const {
    const Transform* focus = Focus();
    if (!focus) return transform().position();
    const Transform& t = *focus;
    const float yaw = YawOf(t) + orbitX;
    const float pitch = Clamp(orbitY, minOrbitY, maxOrbitY);
    const Vector3 look = Quaternion::Euler(pitch, yaw, 0) * Vector3::forward();
    // With both orbit angles 0, distance 10 and height 5, a target at the origin facing +z gives
    // (0, 5, -10).
    return t.position() - look * distance + Vector3::up() * height;
}

void OrbitCamera::SnapToTarget() {
    if (Focus()) Place(true);
}

void OrbitCamera::LateUpdate() {
    if (Focus()) Place(false);
}

// Needs a non-null Focus(), which both callers check first.
void OrbitCamera::Place(bool snap) {
    // Orbit input can push the pitch past its limits; keep the stored value inside them too.
    orbitY = Clamp(orbitY, minOrbitY, maxOrbitY);
    const Vector3 goal = DesiredPosition();
    Vector3 at = goal;
    if (!snap && smoothing > 0) {
        // Frame-rate independent: smoothing 5 over 0.02 s closes about 9.5 % of the gap, and two
        // half steps toward a still goal close as much as one whole step.
        const float follow = 1.0f - std::exp(-smoothing * Time::deltaTime());
        at = Vector3::LerpUnclamped(transform().position(), goal, follow);
    }
    transform().SetPosition(at);
    const Vector3 focus = Focus()->position();
    // At the focus itself there is no direction to look in, so the rotation stays.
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
        .op("SnapToTarget", &OrbitCamera::SnapToTarget);
}

}  // namespace eng
