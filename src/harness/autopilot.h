#pragma once
// Drives the player's truck along the level's route with the driving input a player would give:
// throttle, steering and brake, slowing for turns, waiting through cut scenes and lifts.
//
// Digital mode drives the way a keyboard can: steering left, straight or right, throttle and
// brake each on or off; it decides at most ten times a second and every decision reaches the
// truck 0.15 s after it was made, as a person's reaction would.
#include <cstddef>
#include <deque>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/engine/transform.h"
#include "platform/vehicle/vehicle_input.h"

class LevelRoute;
namespace eng {
class Engine;
}

namespace app {

class Autopilot {
  public:
    static constexpr double kDecisionInterval = 0.1;  // game seconds between keyboard decisions
    static constexpr double kReactionDelay = 0.15;    // game seconds from a decision to the keys

    // Installs itself as an input system of the engine; it drives while enabled.
    explicit Autopilot(eng::Engine& engine, bool digital = false);
    void SetEnabled(bool on);
    void SetDigital(bool on) { digital_ = on; }
    bool enabled() const { return enabled_; }
    bool digital() const { return digital_; }
    // Index of the route point being driven to (for reports and tests).
    size_t target() const { return target_; }

  private:
    void Drive();
    // What a driver with a pedal and a wheel would do now.
    eng::DrivingInput Decide();
    // The same as keys: -1/0/+1 and on/off, with some memory so it does not chatter.
    eng::DrivingInput ToKeys(const eng::DrivingInput& wanted);

    eng::Engine& engine_;
    bool enabled_ = true;
    bool digital_ = false;
    size_t target_ = 1;
    // The route being followed, to notice a new level. A weak reference: a level loaded again
    // gets a new route object, which may sit at the old one's address.
    eng::Ref<LevelRoute> route_;
    std::vector<eng::Ref<eng::Transform>> lifts_;  // of the route's level
    double stuckFor_ = 0, lastDecide_ = 0, recoverUntil_ = -1;
    int backOffs_ = 0;

    struct Pending {
        double at;
        eng::DrivingInput input;
    };
    double nextDecision_ = -1;
    std::deque<Pending> pending_;
    eng::DrivingInput keys_;  // what the keys are doing now
};

}  // namespace app
