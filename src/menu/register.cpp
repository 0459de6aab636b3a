#include "menu/register.h"

#include "menu/reward_button_lvls.h"

void RegisterMenuTypes() { eng::TypeRegistry::Get().Ensure<Reward_Button_Lvls>(); }
