#pragma once
// What the garage knows of a truck besides its model: its price in the shop. The menu and level play
// both read it, so it sits below them.
#include "platform/engine/game_object.h"

class VehicleProperty : public eng::Component {
    ENG_COMPONENT(VehicleProperty)
  public:
    int Price = 0;
};
