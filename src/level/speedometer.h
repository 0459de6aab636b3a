#pragma once
// The dashboard on the driving canvas: the player vehicle's speed in km/h and its gear.
#include "platform/engine/game_object.h"
#include "platform/ui/widgets.h"

class Speedometer : public eng::Component {
    ENG_COMPONENT(Speedometer)
  public:
    eng::Ref<eng::Text> SpeedText;  // "37 km/h"
    eng::Ref<eng::Text> GearText;   // "R", "N", "1" .. "6"

    void Update() override;
};
