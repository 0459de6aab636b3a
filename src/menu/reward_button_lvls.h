#pragma once
// Lock overlay on a level button: while the level's reward lock is closed it covers the button,
// and a rewarded ad opens it. Also remembers that the level now played was opened that way.
#include "core/shared_flags.h"
#include "platform/engine/game_object.h"

// IsFrom_Rewaded comes from Reward_Button_Lvls_Shared, which level play reads.
class Reward_Button_Lvls : public eng::Component, public Reward_Button_Lvls_Shared {
    ENG_COMPONENT(Reward_Button_Lvls)
  public:
    int Btn_Num = 0;

    void Start() override;
    void Reward_Lvl_Show();
    void Reward_Lvl_ShowGiven();

  private:
    void SetParentInteractable(bool on);
};
