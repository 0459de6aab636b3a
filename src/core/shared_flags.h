#pragma once
// Class-wide state that level play and the menu share. It lives here, below both, so neither
// includes the other: `Reward_Button_Lvls` derives from it, so `Reward_Button_Lvls::IsFrom_Rewaded`
// names this one flag, and level play reads it without the menu's headers.

struct Reward_Button_Lvls_Shared {
    // True after a level was unlocked by a rewarded ad, until the next lock overlay starts: a
    // completion of that level while it is true awards nothing and unlocks nothing.
    inline static bool IsFrom_Rewaded = false;
    // The level whose lock the ad opened: only that level plays without award (-1: none).
    inline static int Rewaded_Level = -1;

    // A completion of `level` awards nothing: it is the level a rewarded ad just opened.
    static bool PlaysWithoutAward(int level) { return IsFrom_Rewaded && Rewaded_Level == level; }
};
