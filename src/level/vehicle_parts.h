#pragma once
// The brake button, a vehicle's price for the shop, and the traffic marker.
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

class VehicleProperty : public eng::Component {
    ENG_COMPONENT(VehicleProperty)
  public:
    int Price = 0;
};

class TrafficData : public eng::Component {
    ENG_COMPONENT(TrafficData)
};
