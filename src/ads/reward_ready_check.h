#pragma once
// Holds a rewarded button back, disabled and with its decorations hidden, until the first
// rewarded ad of the ad unit manager can show. Polls in real time, so it also works while paused.
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/ui/widgets.h"

class RewardReadyCheck : public eng::Component {
    ENG_COMPONENT(RewardReadyCheck)
  public:
    eng::Ref<eng::Button> RewardedBtn;  // empty in the data: the button on this object
    float RecheckTime = 2;              // seconds of real time between polls
    // The button's object and everything under it, depth first, its own object first.
    std::vector<eng::Ref<eng::Transform>> heirarchy;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    eng::Routine CheckIfRewardReady();
};
