#include "harness/autopilot.h"

#include <algorithm>
#include <cmath>

#include "level/game_manager.h"
#include "level/level_extras.h"
#include "platform/engine/engine.h"
#include "platform/media/animator.h"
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
constexpr float kLiftSpeed = 3.0f;       // m/s onto a lift's deck
constexpr float kStuckSpeed = 0.3f;      // m/s: slower than this while trying to go is being stuck
constexpr double kStuckTime = 2.5;       // game seconds stuck before backing off
constexpr double kBackOffTime = 2.0;     // game seconds of backing off

float SignedAngle(const Vector3& from, const Vector3& to) {
    float cross = from.z * to.x - from.x * to.z;
    float dot = from.x * to.x + from.z * to.z;
    return std::atan2(cross, dot) * kRad2Deg;
}
}  // namespace

Autopilot::Autopilot(Engine& engine, bool digital) : engine_(engine), digital_(digital) {
    engine.AddSystem(Phase::Input, [this] { Drive(); });
}

void Autopilot::SetEnabled(bool on) {
    enabled_ = on;
    pending_.clear();
    nextDecision_ = -1;
    keys_ = {};
    if (!on) VehicleInput::Reset();
}

void Autopilot::Drive() {
    if (!enabled_) return;
    if (!digital_) {
        VehicleInput::Set(Decide());
        return;
    }
    const double now = engine_.time().time;
    if (nextDecision_ < 0 || now >= nextDecision_ - 1e-9) {
        pending_.push_back({now, ToKeys(Decide())});
        nextDecision_ = now + kDecisionInterval;
    }
    while (!pending_.empty() && pending_.front().at + kReactionDelay <= now + 1e-9) {
        keys_ = pending_.front().input;
        pending_.pop_front();
    }
    VehicleInput::Set(keys_);
}

DrivingInput Autopilot::ToKeys(const DrivingInput& wanted) {
    DrivingInput k;
    // A small correction is a key held for part of the time: straight unless it matters.
    k.steer = wanted.steer > 0.2f ? 1.0f : wanted.steer < -0.2f ? -1.0f : 0.0f;
    k.throttle = wanted.throttle > 0.15f ? 1.0f : wanted.throttle < -0.15f ? -1.0f : 0.0f;
    k.brake = wanted.brake > 0.1f ? 1.0f : 0.0f;
    if (k.brake > 0) k.throttle = 0;
    return k;
}

DrivingInput Autopilot::Decide() {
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
    // A lift goes on moving after its zone lets the truck go: stay braked until it stands.
    if (truck && route && !onLift)
        for (Transform* child : route->transform().children()) {
            if (!child->gameObject().CompareTag("UpLift")) continue;
            const Animator* anim = child->gameObject().GetComponent<Animator>();
            Vector3 off = child->position() - truck->transform().position();
            off.y = 0;
            if (anim && anim->enabled() && anim->motionTime() < anim->motionPeriod && off.magnitude() < 16)
                onLift = true;
        }
    // Cut scenes switch the truck off or hold it kinematic; lifts carry it: wait with the brake on.
    if (!route || !truck || !body || body->isKinematic || onLift || route->waypoints.size() < 2) {
        input.brake = onLift ? 1.0f : 0.0f;
        stuckFor_ = 0;
        lastDecide_ = engine_.time().time;
        return input;
    }
    if (route_.get() != route) {
        route_ = route;
        target_ = 1;
        lifts_.clear();
        // A new level: nothing of the last one's driving carries over.
        stuckFor_ = 0;
        lastDecide_ = engine_.time().time;
        recoverUntil_ = -1;
        backOffs_ = 0;
        for (Transform* child : route->transform().children())
            if (child->gameObject().CompareTag("UpLift")) lifts_.emplace_back(child);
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
    if (!points[target_]) return input;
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
    // Roll onto a lift at walking pace, so the brakes hold the truck on its deck.
    for (const Ref<Transform>& lift : lifts_) {
        if (!lift) continue;
        Vector3 toLift = lift->position() - pos;
        toLift.y = 0;
        if (Vector3::Dot(toLift, fwd) > 0 && toLift.magnitude() < 30) wanted = std::min(wanted, kLiftSpeed);
    }
    Vector3 v = body->velocity();
    float speed = Vector3::Dot(v, fwd);
    input.steer = std::clamp(angle / kFullLockAngle, -1.0f, 1.0f);
    // Held up against something (a prop frozen in place, a post): back off a little, turning the
    // other way, and try again, as a driver would.
    const double now = engine_.time().time;
    if (now < recoverUntil_) {
        // Backing with the wheel turned toward the route swings the nose away from what is in
        // the way; every other try goes the other way round, so no try repeats the last.
        input.throttle = -1;
        input.steer = (backOffs_ % 2 ? -1.0f : 1.0f) * (input.steer >= 0 ? 1.0f : -1.0f);
        return input;
    }
    if (std::fabs(speed) < kStuckSpeed)
        stuckFor_ += std::clamp(now - lastDecide_, 0.0, 0.5);
    else
        stuckFor_ = 0;
    lastDecide_ = now;
    if (stuckFor_ > kStuckTime) {
        stuckFor_ = 0;
        recoverUntil_ = now + kBackOffTime;
        ++backOffs_;
    }
    if (speed < wanted)
        input.throttle = std::clamp((wanted - speed) / 3.0f, 0.3f, 1.0f);
    else if (speed > wanted + 1.5f)
        input.brake = std::clamp((speed - wanted) / 4.0f, 0.2f, 1.0f);
    return input;
}

}  // namespace app
