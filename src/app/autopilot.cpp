#include "app/autopilot.h"

#include <algorithm>
#include <cmath>

#include "level/game_manager.h"
#include "level/level_extras.h"
#include "platform/engine/engine.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_input.h"

using namespace eng;

namespace app {

namespace {
constexpr float kReachRadius = 6.0f;     // a route point counts as passed this close
constexpr float kCruiseSpeed = 13.0f;    // m/s on straight road
constexpr float kCornerSpeed = 6.0f;     // m/s through a sharp turn
constexpr float kFullLockAngle = 25.0f;  // degrees off course that give full steering

float SignedAngle(const Vector3& from, const Vector3& to) {
    float cross = from.z * to.x - from.x * to.z;
    float dot = from.x * to.x + from.z * to.z;
    return std::atan2(cross, dot) * kRad2Deg;
}
}  // namespace

Autopilot::Autopilot(Engine& engine) {
    engine.AddSystem(Phase::Input, [this] { Drive(); });
}

void Autopilot::SetEnabled(bool on) {
    enabled_ = on;
    if (!on) VehicleInput::Reset();
}

void Autopilot::Drive() {
    if (!enabled_) return;
    DrivingInput input;
    Game_Manager* gm = Game_Manager::_Instance.get();
    VehicleController* truck = VehicleController::Player();
    LevelRoute* route = nullptr;
    if (gm && gm->Level_Number >= 0 && static_cast<size_t>(gm->Level_Number) < gm->Levels.size()) {
        if (GameObject* level = gm->Levels[static_cast<size_t>(gm->Level_Number)].get())
            route = level->GetComponent<LevelRoute>();
    }
    Rigidbody* body = truck ? truck->GetComponent<Rigidbody>() : nullptr;
    Transform* parent = truck ? truck->transform().parent() : nullptr;
    bool onLift = parent && parent->gameObject().CompareTag("UpLift");
    // Cut scenes switch the truck off or hold it kinematic; lifts carry it: wait with the brake on.
    if (!route || !truck || !body || body->isKinematic || onLift || route->waypoints.size() < 2) {
        input.brake = onLift ? 1.0f : 0.0f;
        VehicleInput::Set(input);
        return;
    }
    if (route_.get() != route) {
        route_ = route;
        target_ = 1;
    }
    const auto& points = route->waypoints;
    Transform& t = truck->transform();
    Vector3 pos = t.position();
    Vector3 fwd = t.forward();
    // Move on past points that are reached or already behind (after a teleport or a lift).
    while (target_ + 1 < points.size() && points[target_]) {
        Vector3 to = points[target_]->position() - pos;
        to.y = 0;
        bool behind = Vector3::Dot(to, fwd) < 0 && to.magnitude() < 3 * kReachRadius;
        if (to.magnitude() > kReachRadius && !behind) break;
        ++target_;
    }
    if (!points[target_]) {
        VehicleInput::Set(input);
        return;
    }
    Vector3 to = points[target_]->position() - pos;
    to.y = 0;
    float angle = SignedAngle(fwd, to);
    // Look one point further ahead to slow down before a corner, not in it.
    float nextTurn = 0;
    if (target_ + 1 < points.size() && points[target_ + 1]) {
        Vector3 leg = points[target_ + 1]->position() - points[target_]->position();
        nextTurn = std::fabs(SignedAngle(to, leg));
        if (to.magnitude() > 25) nextTurn = 0;
    }
    float turn = std::max(std::fabs(angle), nextTurn);
    float wanted = kCruiseSpeed - (kCruiseSpeed - kCornerSpeed) * std::clamp(turn / 60.0f, 0.0f, 1.0f);
    if (target_ + 1 == points.size()) wanted = std::min(wanted, 8.0f);
    Vector3 v = body->velocity();
    float speed = Vector3::Dot(v, fwd);
    input.steer = std::clamp(angle / kFullLockAngle, -1.0f, 1.0f);
    if (speed < wanted)
        input.throttle = std::clamp((wanted - speed) / 3.0f, 0.3f, 1.0f);
    else if (speed > wanted + 1.5f)
        input.brake = std::clamp((speed - wanted) / 4.0f, 0.2f, 1.0f);
    VehicleInput::Set(input);
}

}  // namespace app
