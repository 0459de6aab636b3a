#pragma once
// Lock overlay on a level button: while the level's reward lock is closed it covers the button,
// and a rewarded ad opens it. Also remembers that the level now played was opened that way.
#include "platform/engine/game_object.h"

class Reward_Button_Lvls : public eng::Component {
    ENG_COMPONENT(Reward_Button_Lvls)
  public:
    // Inline, so level play reads the flag from this header alone without linking the menu.
    inline static bool IsFrom_Rewaded = false;

    int Btn_Num = 0;

    void Start() override;
    void Reward_Lvl_Show();
    void Reward_Lvl_ShowGiven();

  private:
    void SetParentInteractable(bool on);
};
