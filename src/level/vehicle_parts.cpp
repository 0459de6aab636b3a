#include "level/vehicle_parts.h"

#include "level/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/physics/rigidbody.h"

using namespace eng;

void Brake::Describe(TypeBuilder<Brake>& t) {
    t.op("brake_down", &Brake::brake_down).op("brake_up", &Brake::brake_up).op("Release", &Brake::Release);
}

namespace {
Rigidbody* VehicleBody() {
    Game_Manager* gm = Game_Manager::_Instance.get();
    if (!gm || !gm->Vehicle_Selected) return nullptr;
    return gm->Vehicle_Selected->GetComponent<Rigidbody>();
}

void SetDrag(float linear, float angular) {
    if (Rigidbody* body = VehicleBody()) {
        body->drag = linear;
        body->angularDrag = angular;
    }
}
}  // namespace

void Brake::brake_down() {
    braking_ = true;
    SetDrag(5, 5);
    StartCoroutine(Release(), "Release");
}

void Brake::brake_up() {
    braking_ = false;
    SetDrag(0.05f, 0.1f);
}

void Brake::OnDisable() {
    // Its release routine stops with the object; without this the truck would crawl on at the
    // braking drag after the cut scene until the brake was pressed again.
    if (braking_) brake_up();
}

Routine Brake::Release() {
    co_await WaitForSeconds{2};
    braking_ = false;
    SetDrag(0.05f, 0.1f);
}

void TrafficData::Describe(TypeBuilder<TrafficData>&) {}
