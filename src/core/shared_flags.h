#pragma once
// Class-wide state that level play and the menu share. It lives here, below both, so neither
// includes the other: `Reward_Button_Lvls` derives from it, so `Reward_Button_Lvls::IsFrom_Rewaded`
// names this one flag, and level play reads it without the menu's headers.

struct Reward_Button_Lvls_Shared {
    // True after a level was unlocked by a rewarded ad, until the next lock overlay starts: a
    // completion while it is true awards nothing and unlocks nothing.
    inline static bool IsFrom_Rewaded = false;
};
