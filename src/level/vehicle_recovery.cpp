/*
 * Puts a truck that has tipped over or fallen below the road back on its route, at the cost of a
 * life. FixedUpdate counts the physics steps in a row that the selected vehicle is stranded and
 * calls Recover when the wait is over. Recover picks a place from the checkpoints, sets truck and
 * trailers down at rest, shows a notice and charges the life through Vehicle_collision. The
 * trailers go back to local poses learnt when the vehicle was first seen, so these must be read
 * before driving shifts them.
 */
#include "level/vehicle_recovery.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "level/checkpoints.h"
#include "level/game_manager.h"
#include "level/gp_manager.h"
#include "level/level_extras.h"
#include "level/vehicle_collision.h"
#include "platform/engine/time.h"
#include "platform/physics/rigidbody.h"

using namespace eng;

void VehicleRecovery::Describe(TypeBuilder<VehicleRecovery>& t) {
    t.field("recoverAfter", &VehicleRecovery::recoverAfter)
        .field("noticeSeconds", &VehicleRecovery::noticeSeconds)
        .field("belowTheLevel", &VehicleRecovery::belowTheLevel)
        .field("notice", &VehicleRecovery::notice)
        .op("Recover", &VehicleRecovery::Recover);
}

namespace {

// Rounds up to whole physics steps, at least one: with a 0.02 s step, 0.05 s gives 3. The small
// amount taken off keeps a float error from adding a step, so a quotient of 150.00001 stays 150.
int Steps(float seconds) {
    const float step = Time::fixedDeltaTime();
    return step > 0 ? std::max(1, static_cast<int>(std::ceil(seconds / step - 1e-4f))) : 1;
}

GameObject* PlayedLevel() {
    Game_Manager* gm = Game_Manager::_Instance.get();
    if (!gm || gm->Level_Number < 0 || static_cast<size_t>(gm->Level_Number) >= gm->Levels.size())
        return nullptr;
    return gm->Levels[static_cast<size_t>(gm->Level_Number)].get();
}

// The lowest point of the level's road, from its route.
float LowestRoad() {
    // Stays infinite when there is no level, route or waypoint, and Stranded then skips the height
    // test.
    float low = std::numeric_limits<float>::infinity();
    if (GameObject* level = PlayedLevel())
        if (auto* route = level->GetComponent<LevelRoute>())
            for (const auto& p : route->waypoints)
                if (p) low = std::min(low, p->position().y);
    return low;
}

}  // namespace

GameObject* VehicleRecovery::Vehicle() const {
    Game_Manager* gm = Game_Manager::_Instance.get();
    return gm ? gm->Vehicle_Selected.get() : nullptr;
}

void VehicleRecovery::LearnTrailers(GameObject& vehicle) {
    // The trailers' places on the truck as the scene built them, before any is hitched and driven.
    learnt_ = &vehicle;
    // Emptied even when the new vehicle has no trailers, so poses of the previous vehicle are
    // never applied to this one.
    trailers_.clear();
    if (auto* lives = vehicle.GetComponent<Vehicle_collision>())
        if (GameObject* holder = lives->Trailer.get())
            for (Transform* t : holder->transform().children())
                trailers_.push_back({Ref<Transform>(t), t->localPosition(), t->localRotation()});
}

void VehicleRecovery::Start() {
    if (notice) notice->SetActive(false);
    if (GameObject* v = Vehicle()) LearnTrailers(*v);
}

bool VehicleRecovery::Stranded(const Transform& t) const {
    // Leaning 60 degrees or more: on its side, or over on its roof.
    if (Vector3::Dot(t.up(), Vector3::up()) < 0.5f) return true;
    const float low = LowestRoad();
    // With the lowest waypoint at 10 and belowTheLevel at 5, the truck counts as fallen once it is
    // under 5.
    return std::isfinite(low) && t.position().y < low - belowTheLevel;
}

void VehicleRecovery::FixedUpdate() {
    // Runs ahead of the early return below, so the notice also times out while the vehicle is
    // hidden or held.
    if (noticeSteps_ > 0 && --noticeSteps_ == 0 && notice) notice->SetActive(false);
    GameObject* vehicle = Vehicle();
    if (vehicle && learnt_.get() != vehicle) LearnTrailers(*vehicle);
    const Rigidbody* body =
        vehicle && vehicle->activeInHierarchy() ? vehicle->GetComponent<Rigidbody>() : nullptr;
    const GP_Manager* outcome = GP_Manager::_Instance.get();
    // A kinematic body is being held by a cut scene or the finish, and a failed level needs no
    // rescue. Either one, like a single step upright, sets the count back to zero, so only an
    // unbroken spell leads to a recovery.
    if (!body || !body->enabled() || body->isKinematic || (outcome && outcome->failed()) ||
        !Stranded(vehicle->transform())) {
        strandedSteps_ = 0;
        return;
    }
    if (++strandedSteps_ >= Steps(recoverAfter)) Recover();
}

void VehicleRecovery::Recover() {
    // Also a registered operation, callable without being stranded; the count starts over either
    // way.
    strandedSteps_ = 0;
    GameObject* vehicle = Vehicle();
    if (!vehicle) return;
    Transform& truck = vehicle->transform();
    // Where: the last gate passed, facing the one to pass next; before the first, the start.
    Vector3 at = truck.position();
    Vector3 toward;
    bool placed = false;
    if (Checkpoint_Manager* ck = Checkpoint_Manager::instPath.get(); ck && !ck->CkPointChilds.empty()) {
        // The clamp keeps the index valid once the last gate is passed: with 5 gates, temp 5
        // becomes 4, so the truck goes to gate 3 facing gate 4. With temp 0 there is no gate
        // behind and the level's starting point is used.
        const size_t next =
            static_cast<size_t>(std::clamp(ck->temp, 0, static_cast<int>(ck->CkPointChilds.size()) - 1));
        Transform* ahead = ck->CkPointChilds[next].get();
        Transform* behind = next > 0 ? ck->CkPointChilds[next - 1].get() : nullptr;
        if (!behind) {
            Game_Manager* gm = Game_Manager::_Instance.get();
            if (gm && gm->Level_Number >= 0 &&
                static_cast<size_t>(gm->Level_Number) < gm->Starting_point.size())
                if (GameObject* start = gm->Starting_point[static_cast<size_t>(gm->Level_Number)].get())
                    behind = &start->transform();
        }
        if (behind) {
            at = behind->position();
            toward = ahead && ahead != behind ? ahead->position() - at : behind->forward();
            placed = true;
        }
    }
    toward.y = 0;
    // Only the heading counts, so height is removed. If no place was found, or the two points lie
    // one above the other, the truck keeps its own heading; if that is vertical too, the world's
    // forward is used.
    if (!placed || toward.sqrMagnitude() < 1e-6f) toward = truck.forward();
    toward.y = 0;
    if (toward.sqrMagnitude() < 1e-6f) toward = Vector3::forward();
    const Quaternion facing = Quaternion::LookRotation(toward.normalized(), Vector3::up());

    // Set down a little above the road, at rest; the trailer straight behind, at rest too.
    truck.SetPositionAndRotation(at + Vector3::up() * 0.5f, facing);
    if (auto* body = vehicle->GetComponent<Rigidbody>()) {
        body->SetVelocity({});
        body->SetAngularVelocity({});
    }
    // Done after the truck has moved, because the stored poses are local and follow it. Inactive
    // trailers are left alone.
    for (const Rest& r : trailers_) {
        Transform* t = r.trailer.get();
        if (!t || !t->gameObject().activeInHierarchy()) continue;
        t->SetLocalPosition(r.position);
        t->SetLocalRotation(r.rotation);
        if (auto* body = t->gameObject().GetComponent<Rigidbody>()) {
            body->SetVelocity({});
            body->SetAngularVelocity({});
        }
    }
    ++recoveries_;
    if (notice) {
        notice->SetActive(true);
        // A recovery while the notice is still showing starts its time afresh.
        noticeSteps_ = Steps(noticeSeconds);
    }
    if (auto* lives = vehicle->GetComponent<Vehicle_collision>()) {
        lives->PlayCollisionSound();
        // Last, since losing the final life fails the level, and by then the truck already stands
        // in its new place.
        lives->ReduceLife();
    }
}
