#pragma once
// The brake button and the traffic marker (a vehicle's price is core/vehicle_property.h).
#include "core/vehicle_property.h"
#include "platform/engine/game_object.h"

class Brake : public eng::Component {
    ENG_COMPONENT(Brake)
  public:
    void brake_down();
    void brake_up();
    // The button going away (the driving controls hidden in a cut scene) lets go of the brake.
    void OnDisable() override;

  private:
    eng::Routine Release();
    bool braking_ = false;
};

class TrafficData : public eng::Component {
    ENG_COMPONENT(TrafficData)
};
