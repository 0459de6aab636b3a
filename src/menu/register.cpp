/*
 * Registers the menu's component types with the engine's type registry, one Ensure call for each,
 * so a new menu component needs its header and its line here.
 */
#include "menu/register.h"

#include "menu/alert_message.h"
#include "menu/auto_type_text.h"
#include "menu/graphics_settings.h"
#include "menu/main_menu.h"
#include "menu/player_profile_selection.h"
#include "menu/reward_button_lvls.h"
#include "menu/sound_settings.h"

void RegisterMenuTypes() {
    auto& r = eng::TypeRegistry::Get();
    r.Ensure<Reward_Button_Lvls>();
    r.Ensure<Main_Menu>();
    r.Ensure<Player_Profile_Selection>();
    r.Ensure<AlertMessage>();
    r.Ensure<AutoTypeText>();
    r.Ensure<AudioManager_BG>();
    r.Ensure<Control_Sound>();
    r.Ensure<Graphics_Settings>();
}
