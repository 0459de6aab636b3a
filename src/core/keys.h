#pragma once
// Names of every saved-state key. Stored games depend on these exact spellings (case-sensitive,
// no prefix, no version): renaming one loses that value for every player.
#include <string>
#include <string_view>

namespace keys {

// Progress and selection.
inline constexpr char kMode1[] = "Mode1";           // int: unlocked level buttons of the first mode
inline constexpr char kMode2[] = "Mode2";           // int: unlocked level buttons of the second mode
inline constexpr char kLevel[] = "level";           // int: level chosen to play
inline constexpr char kNextLevel[] = "Next_Level";  // int flag: left a finished level via next-level
inline constexpr char kSplash[] = "Splash";         // int flag: menu entered straight from the splash
inline constexpr char kVehicleNo[] = "Vehicle_no";  // int: vehicle last shown in the browser
inline constexpr char kCarno[] = "Carno";           // int: vehicle last confirmed with select
inline constexpr char kPoints[] = "Points";         // int: point balance

// Player profile.
inline constexpr char kCountryFlag[] = "CountryFlag";    // int
inline constexpr char kPlayerAvatar[] = "PlayerAvatar";  // int
inline constexpr char kCompanyLogo[] = "CompanyLogo";    // int
inline constexpr char kName[] = "Name";                  // text
inline constexpr char kCompany[] = "Company";            // text

// Sound settings. AudioManager_BG::FirstPlay / Background_Pref / Sound_Effect_Pref and
// Control_Sound::Background_Pref / Sound_Effect_Pref take their values from these.
inline constexpr char kFirstPlay[] = "FirstPlay";                // int: -1 once defaults were stored
inline constexpr char kBackgroundPref[] = "Background_Pref";     // float: music volume 0..1
inline constexpr char kSoundEffectPref[] = "Sound_Effect_Pref";  // float: effects volume 0..1

// Graphics: text "low", "medium" or "high"; empty or absent lets the game pick for the machine.
inline constexpr char kGraphics[] = "Graphics";

// int flag "vehicle owned": the vehicle's scene object name followed by "IsUnlock".
std::string VehicleUnlockKey(std::string_view vehicleObjectName);
// int flag "reward lock of level n open": "Level" followed by n in plain decimal.
std::string LevelLockKey(int level);

}  // namespace keys
