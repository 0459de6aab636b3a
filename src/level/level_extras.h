#pragma once
// Small pieces the level scenes are built from: trigger gates that run bound calls, effects that
// remove themselves, and the route the autopilot drives.
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/ui/events.h"

// Runs its bound calls when something enters its trigger zone (checkpoint gates).
class TriggerEvent : public eng::Component {
    ENG_COMPONENT(TriggerEvent)
  public:
    eng::Event onEnter;
    void OnTriggerEnter(eng::Collider& other) override;
};

// Destroys its object `lifetime` real seconds after it starts (copies of impact effects): an
// impact's effect ends even when the impact failed the level and stopped game time.
class TimedSelfDestroy : public eng::Component {
    ENG_COMPONENT(TimedSelfDestroy)
  public:
    float lifetime = 1.5f;
    void Start() override;
    void Expire();

  private:
    eng::Routine ExpireLater();
};

// The road of a level, start to finish, for the autopilot; and how long a run may take.
class LevelRoute : public eng::Component {
    ENG_COMPONENT(LevelRoute)
  public:
    std::vector<eng::Ref<eng::Transform>> waypoints;
    float timeLimit = 240;
};
