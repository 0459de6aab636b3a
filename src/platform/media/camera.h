#pragma once
// A view into the scene for the window front-end to draw from.
#include "platform/engine/registry.h"

namespace eng {

class Camera : public Component {
    ENG_COMPONENT(Camera)
  public:
    float fieldOfView = 60;       // vertical, degrees
    float orthographicSize = 10;  // half the view height, for flat views
    float depth = 0;              // cameras draw in order of depth, lowest first

    // The first active and enabled camera on an object tagged "MainCamera", searching the loaded
    // scenes in the engine's order (kept-alive objects first); null when there is none.
    static Camera* main();
};

}  // namespace eng
