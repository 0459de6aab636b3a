#pragma once
// A level's countdown label in game time; "Time Over" once it runs out. It never ends the level.
#include <string>

#include "platform/engine/game_object.h"
#include "platform/ui/widgets.h"

class Timer : public eng::Component {
    ENG_COMPONENT(Timer)
  public:
    static eng::Ref<Timer> Instance;
    static bool TimeTicking;

    float totalTimeSec = 60;
    eng::Ref<eng::Text> TimeText;
    bool TimeOver = false;

    void Start() override;
    void Update() override;

    // "M:SS" of the seconds left, rounded to whole seconds (halves away from zero) before the split.
    static std::string Format(float seconds);
};
