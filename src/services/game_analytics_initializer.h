#pragma once
// Named for the second analytics service the game was laid out for; it has nothing to start yet.
#include "platform/engine/game_object.h"

class GameAnalyticsInitializer : public eng::Component {
    ENG_COMPONENT(GameAnalyticsInitializer)
  public:
    void Start() override;
};
