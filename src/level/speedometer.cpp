#include "level/speedometer.h"

#include <cmath>
#include <string>

#include "platform/vehicle/vehicle_controller.h"

using namespace eng;

void Speedometer::Describe(TypeBuilder<Speedometer>& t) {
    t.field("SpeedText", &Speedometer::SpeedText).field("GearText", &Speedometer::GearText);
}

void Speedometer::Update() {
    VehicleController* truck = VehicleController::Player();
    if (!truck) return;
    // Whole km/h, no sign: backing up reads as a speed too, the gear says which way.
    const int kmh = static_cast<int>(std::lround(std::fabs(truck->speedKmh())));
    if (SpeedText) SpeedText->text = std::to_string(kmh) + " km/h";
    if (GearText) GearText->text = truck->gearLabel();
}
