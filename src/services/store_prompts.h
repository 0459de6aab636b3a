#pragma once
// Stand-ins for the update prompt and the start-up permission request. The game asks for neither
// yet; the components exist so the scenes that carry them load.
#include "platform/engine/game_object.h"

class InAppUpdate : public eng::Component {
    ENG_COMPONENT(InAppUpdate)
};

class AttPermissionRequest : public eng::Component {
    ENG_COMPONENT(AttPermissionRequest)
  public:
    void Awake() override;
};
