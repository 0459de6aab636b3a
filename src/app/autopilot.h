#pragma once
// Drives the player's truck along the level's route with the driving input a player would give:
// throttle, steering and brake, slowing for turns, waiting through cut scenes and lifts.
#include <cstddef>

#include "platform/engine/ref.h"

class LevelRoute;
namespace eng {
class Engine;
}

namespace app {

class Autopilot {
  public:
    // Installs itself as an input system of the engine; it drives while enabled.
    explicit Autopilot(eng::Engine& engine);
    void SetEnabled(bool on);
    bool enabled() const { return enabled_; }
    // Index of the route point being driven to (for reports and tests).
    size_t target() const { return target_; }

  private:
    void Drive();

    bool enabled_ = true;
    size_t target_ = 1;
    // The route being followed, to notice a new level. A weak reference: a level loaded again
    // gets a new route object, which may sit at the old one's address.
    eng::Ref<LevelRoute> route_;
};

}  // namespace app
