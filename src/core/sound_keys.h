#pragma once
// Class-level key names the two sound components carry. The components derive from these, so
// `AudioManager_BG::Background_Pref` and `Control_Sound::Background_Pref` name the same stored key.
#include "core/keys.h"

struct AudioManager_BG_Keys {
    static constexpr const char* FirstPlay = keys::kFirstPlay;
    static constexpr const char* Background_Pref = keys::kBackgroundPref;
    static constexpr const char* Sound_Effect_Pref = keys::kSoundEffectPref;
};

struct Control_Sound_Keys {
    static constexpr const char* Background_Pref = keys::kBackgroundPref;
    static constexpr const char* Sound_Effect_Pref = keys::kSoundEffectPref;
};
