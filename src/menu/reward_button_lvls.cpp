/*
 * Covers a level's button while its stored lock is 0 and opens it through a rewarded ad. Start
 * decides from the preferences whether the overlay stays, Reward_Lvl_Show asks for the ad, and
 * Reward_Lvl_ShowGiven stores the opening and marks the level in the two class-wide fields.
 */
#include "menu/reward_button_lvls.h"

#include "ads/ads_controller.h"
#include "core/keys.h"
#include "platform/engine/engine.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/widgets.h"

using namespace eng;

void Reward_Button_Lvls::Describe(TypeBuilder<Reward_Button_Lvls>& t) {
    t.classField("IsFrom_Rewaded", &Reward_Button_Lvls::IsFrom_Rewaded);
    t.classField("Rewaded_Level", &Reward_Button_Lvls::Rewaded_Level);
    t.field("Btn_Num", &Reward_Button_Lvls::Btn_Num)
        .op("Reward_Lvl_Show", &Reward_Button_Lvls::Reward_Lvl_Show)
        .op("Reward_Lvl_ShowGiven", &Reward_Button_Lvls::Reward_Lvl_ShowGiven);
}

void Reward_Button_Lvls::SetParentInteractable(bool on) {
    Transform* parent = transform().parent();
    if (!parent) return;
    if (auto* button = parent->gameObject().GetComponent<Button>()) button->interactable = on;
}

void Reward_Button_Lvls::Start() {
    if (auto* own = GetComponent<Button>()) {
        Ref<Reward_Button_Lvls> self = this;
        // The listener holds a Ref and tests it, since the component may be gone by the time of a
        // click.
        own->onClick.AddListener([self] {
            if (self) self->Reward_Lvl_Show();
        });
    }
    // These fields are shared by all overlays, so each Start wipes the mark of an earlier reward.
    IsFrom_Rewaded = false;
    Rewaded_Level = -1;
    // Locks 0 and 10 are opened before this overlay reads its own, so the overlays with those
    // numbers hide whichever starts first.
    PlayerPrefs::SetInt(keys::LevelLockKey(0), 1);
    PlayerPrefs::SetInt(keys::LevelLockKey(10), 1);
    bool open = PlayerPrefs::GetInt(keys::LevelLockKey(Btn_Num)) != 0;
    SetParentInteractable(open);
    // Overlay and button are opposites: a stored 1 hides the overlay and enables the button
    // beneath it.
    gameObject().SetActive(!open);
}

void Reward_Button_Lvls::Reward_Lvl_Show() {
    if (!AdsController::Instance) return;
    // A level already open costs no ad (a second tap after the reward, in the same frame).
    if (PlayerPrefs::GetInt(keys::LevelLockKey(Btn_Num)) != 0) return;
    Ref<Reward_Button_Lvls> self = this;
    AdsController::Instance->ShowRewardedAd_Admob([self] {
        if (self) self->Reward_Lvl_ShowGiven();
    });
}

void Reward_Button_Lvls::Reward_Lvl_ShowGiven() {
    SetParentInteractable(true);
    gameObject().SetActive(false);
    IsFrom_Rewaded = true;
    Rewaded_Level = Btn_Num;
    PlayerPrefs::SetInt(keys::LevelLockKey(Btn_Num), 1);
}
