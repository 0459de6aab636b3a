#pragma once
// The brake button, a vehicle's price for the shop, and the traffic marker.
#include "platform/engine/game_object.h"

class Brake : public eng::Component {
    ENG_COMPONENT(Brake)
  public:
    void brake_down();
    void brake_up();

  private:
    eng::Routine Release();
};

class VehicleProperty : public eng::Component {
    ENG_COMPONENT(VehicleProperty)
  public:
    int Price = 0;
};

class TrafficData : public eng::Component {
    ENG_COMPONENT(TrafficData)
};
