/*
 * Runs the menu scene from stored preferences: which panel opens, which levels and vehicles are
 * unlocked, what is bought and which level loads next. Start puts the stored values in order, then
 * either goes straight on to the next level or opens a panel. Button handlers write their results
 * to PlayerPrefs, and Update redraws the points and the garage's buttons from there each frame, so
 * no handler has to refresh them. Selected_Car_No_Int is only the vehicle on show; the confirmed
 * one is under keys::kVehicleNo and changes through SelectFun. Loading overlays are timed
 * coroutines that swap banner layouts and may show an interstitial.
 */
#include "menu/main_menu.h"

#include "ads/ads_adp_rec.h"
#include "ads/ads_controller.h"
#include "core/ads_hooks.h"
#include "core/keys.h"
#include "core/stored_counts.h"
#include "core/stored_reads.h"
#include "core/vehicle_property.h"
#include "menu/alert_message.h"
#include "platform/analytics_sdk/analytics_service.h"
#include "platform/device/log.h"
#include "platform/device/platform.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/prefs/prefs_store.h"
#include "services/analytics_events.h"

using namespace eng;

Ref<Main_Menu> Main_Menu::instance;

// The strings StartCoroutine and Invoke use further down ("INTER", "loadInter", "load",
// "WITHOUTINTER", "SHOWPANEL_", "Next_Scene") are also registered here, so a rename has to be made
// in both places.
void Main_Menu::Describe(TypeBuilder<Main_Menu>& t) {
    t.classField("instance", &Main_Menu::instance);
    t.field("Is_Level_locked", &Main_Menu::Is_Level_locked)
        .field("Is_Vehilces_Locked", &Main_Menu::Is_Vehilces_Locked)
        .field("LoadingPanel", &Main_Menu::LoadingPanel)
        .field("MainMenuPanels", &Main_Menu::MainMenuPanels)
        .field("Vehicles", &Main_Menu::Vehicles)
        .field("Vehicle_Spec", &Main_Menu::Vehicle_Spec)
        .field("levelbuttons", &Main_Menu::levelbuttons)
        .field("Next_Level_Int", &Main_Menu::Next_Level_Int)
        .field("Selected_Car_No_Int", &Main_Menu::Selected_Car_No_Int)
        .field("Not_Enough_Cashh_Panel", &Main_Menu::Not_Enough_Cashh_Panel)
        .field("Loading_Panel", &Main_Menu::Loading_Panel)
        .field("Ads_Loading_Panel", &Main_Menu::Ads_Loading_Panel)
        .field("Buy_Btn_AD", &Main_Menu::Buy_Btn_AD)
        .field("Total_Points_Text", &Main_Menu::Total_Points_Text)
        .field("Cars_Points_Text", &Main_Menu::Cars_Points_Text)
        .field("OWNED_Text", &Main_Menu::OWNED_Text)
        .field("buy_btn", &Main_Menu::buy_btn)
        .field("select_btn", &Main_Menu::select_btn)
        .field("lvls_sprite", &Main_Menu::lvls_sprite)
        .field("CountryMain", &Main_Menu::CountryMain)
        .field("AvatarMain", &Main_Menu::AvatarMain)
        .field("CompanyMain", &Main_Menu::CompanyMain)
        .field("NameOfPlayer", &Main_Menu::NameOfPlayer)
        .field("NameOfCompany", &Main_Menu::NameOfCompany)
        .op("Main_Menu_Buttons", &Main_Menu::Main_Menu_Buttons)
        .op("ActivateMainMenuPanelsFun", &Main_Menu::ActivateMainMenuPanelsFun)
        .op("DeactivateAllMainMenuPanelFun", &Main_Menu::DeactivateAllMainMenuPanelFun)
        .op("OpenUrl", &Main_Menu::OpenUrl)
        .op("Links", &Main_Menu::Links)
        .op("SHOWINTER", &Main_Menu::SHOWINTER)
        .op("SHOWloadInter", &Main_Menu::SHOWloadInter)
        .op("SHOWload", &Main_Menu::SHOWload)
        .op("SHOWPANELWITHOUTINTER", &Main_Menu::SHOWPANELWITHOUTINTER)
        .op("SHOWPANEL", &Main_Menu::SHOWPANEL)
        .op("INTER", &Main_Menu::INTER)
        .op("loadInter", &Main_Menu::loadInter)
        .op("load", &Main_Menu::load)
        .op("WITHOUTINTER", &Main_Menu::WITHOUTINTER)
        .op("SHOWPANEL_", &Main_Menu::SHOWPANEL_)
        .op("LevelSelect", &Main_Menu::LevelSelect)
        .op("Next_Scene", &Main_Menu::Next_Scene)
        .op("Levels_Lock", &Main_Menu::Levels_Lock)
        .op("Vehicle_Selection", &Main_Menu::Vehicle_Selection)
        .op("BuyFun", &Main_Menu::BuyFun)
        .op("SelectFun", &Main_Menu::SelectFun)
        .op("Rewaded_Show_Vehicles", &Main_Menu::Rewaded_Show_Vehicles)
        .op("Reward_Given_Vehicles", &Main_Menu::Reward_Given_Vehicles);
}

namespace {

void Track(const std::string& name) {
    AnalyticsService::Get().LogEvent(name);
}

void SetActive(const Ref<GameObject>& go, bool on) {
    // An unassigned reference is skipped, so a scene without some optional panel or button still
    // runs.
    if (go) go->SetActive(on);
}

template <class T>
void SetActive(const Ref<T>& c, bool on) {
    // Switches the whole object that carries the component, not just the component. For a
    // Ref<GameObject> the plain overload above is chosen, as a non-template wins an equal match.
    if (c) c->gameObject().SetActive(on);
}

// Hide every banner, then show slots a and b: (0, 1) is the menu's ordinary layout, (2, 3) the
// layout under loading overlays and prompts.
void BannerPair(int a, int b) {
    // Without an ads controller the banners are left alone and the menu carries on.
    if (!AdsController::Instance) return;
    AdsController& ads = *AdsController::Instance;
    ads.HideAllBanners_Admob();
    ads.ShowBannerAd_Admob(a);
    ads.ShowBannerAd_Admob(b);
}

void Interstitial() {
    // Does nothing without a controller. Callers do not wait for an answer, so their timing is the
    // same with or without an ad.
    if (AdsController::Instance) AdsController::Instance->ShowInterstitialAd_Admob();
}

// Asks the ad loading panel's trigger to follow its panel layout with an interstitial.
void RequestPanelInterstitial(const Ref<GameObject>& panel) {
    if (!panel) return;
    // Callers set this flag before they activate the panel, so it is already in place when the
    // panel wakes.
    if (auto* trigger = panel->GetComponent<ADS_ADP_REC>()) trigger->isinter = true;
}

// A link as the log may show it: control characters would break the line.
std::string Printable(std::string_view text) {
    std::string out;
    for (char c : text)
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    return out;
}

void OpenWebAddress(const std::string& url, const char* from) {
    // Both OpenUrl and Links come through here, so no address reaches the system's link opener
    // without this test.
    if (!IsWebAddress(url)) {
        Log::Get().Error(std::string("Main_Menu.") + from + ": refused to open '" + Printable(url) +
                         "': only http and https addresses are opened");
        return;
    }
    if (Platform::Links().OpenURL(url)) return;
    // Nothing on this machine opens links: the player is told where the page is instead.
    if (AlertMessage::Instance)
        AlertMessage::Instance->ShowAlert_Ok("No browser",
                                             "This device cannot open the page. You can read it at " + url);
}

}  // namespace

bool IsWebAddress(std::string_view url) {
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    // Index of the first character after the scheme, where the host has to begin.
    size_t rest = 0;
    if (startsWithNoCase("https://"))
        rest = 8;
    else if (startsWithNoCase("http://"))
        rest = 7;
    else
        return false;
    if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') return false;
    for (char c : url) {
        // Space is 0x20 and is refused along with the control characters; bytes above 0x7F are let
        // through.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

// --- entry and refresh -----------------------------------------------------------------------

void Main_Menu::Awake() {
    instance = this;
}

void Main_Menu::Start() {
    // The time scale is global, so a level left while paused or slowed must not carry its speed
    // into the menu.
    Time::setTimeScale(1);
    // A count below 1 (absent, 0, or a negative number no game writes) opens the mode's first level.
    if (stored_reads::Count(keys::kMode1) == 0) {
        PlayerPrefs::SetInt(keys::kMode1, 1);
        PlayerPrefs::Save();
    }
    if (stored_reads::Count(keys::kMode2) == 0) {
        PlayerPrefs::SetInt(keys::kMode2, 1);
        PlayerPrefs::Save();
    }
    // Has to run before OpenOnConfirmedVehicle, which reads the ownership keys: on a first start
    // the first vehicle is not owned until this has stored it.
    InitialiseVehicleOwnership();
    OpenOnConfirmedVehicle();

    if (PlayerPrefs::GetInt(keys::kNextLevel) == 1) {
        const int L = PlayerPrefs::GetInt(keys::kLevel);
        // Two modes of ten levels, 0 to 9 and 10 to 19. Levels 9 and 19 have no successor in their
        // mode and take the other branch: 4 leads to 5, but 9 never leads into the second mode's
        // level 10.
        if ((L >= 0 && L <= 8) || (L >= 10 && L <= 18)) {
            // Left a level by its next button: straight on to the following level.
            Next_Level_Int = L + 1;
            LevelSelect(L + 1);
            PlayerPrefs::SetInt(keys::kNextLevel, 0);
        } else {
            // The mode's last level (or a number no mode has): back to the first profile step.
            ActivateMainMenuPanelsFun(0);
            BannerPair(2, 3);
            // Cleared on this path as well, or each later return to the menu would be taken for a
            // press of the next button.
            PlayerPrefs::SetInt(keys::kNextLevel, 0);
        }
    } else if (PlayerPrefs::GetInt(keys::kSplash) == 1) {
        ActivateMainMenuPanelsFun(0);
        BannerPair(2, 3);
        // The flag works once: the next time the menu opens, it goes to panel 8 instead.
        PlayerPrefs::SetInt(keys::kSplash, 0);
    } else {
        ActivateMainMenuPanelsFun(8);
        BannerPair(0, 1);
    }
    if (Is_Level_locked) Levels_Lock();
    Track(analytics_events::kUserEnteredMainMenu);
}

// Tells whether the index on show points at an assigned vehicle. The sign is tested before the
// cast, because a negative int would turn into a huge size_t. Code that dereferences the shown
// vehicle asks this first.
bool Main_Menu::ShownIndexValid() const {
    return Selected_Car_No_Int >= 0 && static_cast<size_t>(Selected_Car_No_Int) < Vehicles.size() &&
           Vehicles[static_cast<size_t>(Selected_Car_No_Int)];
}

std::string Main_Menu::OwnershipKey(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= Vehicles.size()) return {};
    const Ref<GameObject>& v = Vehicles[static_cast<size_t>(index)];
    // The key comes from the vehicle object's name, so renaming the object in the scene makes the
    // player's earlier purchase of it unfindable. An empty result means there is no such vehicle,
    // and the ownership setup skips it.
    return v ? keys::VehicleUnlockKey(v->name()) : std::string();
}

void Main_Menu::Update() {
    if (Total_Points_Text) Total_Points_Text->text = std::to_string(PlayerPrefs::GetInt(keys::kPoints));
    if (!ShownIndexValid()) return;
    const GameObject& shown = *Vehicles[static_cast<size_t>(Selected_Car_No_Int)];
    const VehicleProperty* property = shown.GetComponent<VehicleProperty>();
    // A vehicle without a VehicleProperty shows a price of 0, the same price BuyFun would charge.
    if (Cars_Points_Text) Cars_Points_Text->text = std::to_string(property ? property->Price : 0);
    const bool owned = PlayerPrefs::GetInt(OwnershipKey(Selected_Car_No_Int)) != 0;
    // Price and buying buttons show only for a vehicle not owned, the select button and the owned
    // label only for one that is. As this runs every frame, a purchase or a reward shows up
    // without any further call.
    SetActive(buy_btn, !owned);
    SetActive(select_btn, owned);
    SetActive(Cars_Points_Text, !owned);
    SetActive(OWNED_Text, owned);
    SetActive(Buy_Btn_AD, !owned);
}

// --- panels and generic buttons --------------------------------------------------------------

void Main_Menu::ActivateMainMenuPanelsFun(int PanelNo) {
    // Hiding comes before the number is checked, so a wrong number leaves no panel up and an error
    // in the log.
    DeactivateAllMainMenuPanelFun();
    if (PanelNo < 0 || static_cast<size_t>(PanelNo) >= MainMenuPanels.size() ||
        !MainMenuPanels[static_cast<size_t>(PanelNo)]) {
        Log::Get().Error("Main_Menu: there is no menu panel " + std::to_string(PanelNo));
        return;
    }
    MainMenuPanels[static_cast<size_t>(PanelNo)]->SetActive(true);
}

void Main_Menu::DeactivateAllMainMenuPanelFun() {
    for (const auto& panel : MainMenuPanels)
        SetActive(panel, false);
    // The garage's "not enough points" message goes with the garage: left up, it would cover the
    // next panel's buttons.
    SetActive(Not_Enough_Cashh_Panel, false);
}

void Main_Menu::Main_Menu_Buttons(std::string btn) {
    // The text has to match exactly, capitals included: "Yes" confirms the exit while "NO"
    // declines it. A text not listed here does nothing.
    if (btn == "Yes") {
        Platform::App().Quit();
        Track(analytics_events::kClickedExitYes);
    } else if (btn == "PLAY") {
        SetActive(Ads_Loading_Panel, true);
        Track(analytics_events::kClickedPlay);
    } else if (btn == "SELECT") {
        // The request goes in before the panel is activated; PLAY and the mode buttons show the
        // same panel without asking for an interstitial.
        RequestPanelInterstitial(Ads_Loading_Panel);
        SetActive(Ads_Loading_Panel, true);
        Track(analytics_events::kClickedSelect);
    } else if (btn == "MODE1") {
        SetActive(Ads_Loading_Panel, true);
        Track(analytics_events::kClickedMode1);
    } else if (btn == "MODE2") {
        SetActive(Ads_Loading_Panel, true);
        Track(analytics_events::kClickedMode2);
    } else if (btn == "EXIT") {
        // The exit prompt uses the layout for prompts, and NO puts the ordinary one back.
        BannerPair(2, 3);
        Track(analytics_events::kClickedExit);
    } else if (btn == "NO") {
        BannerPair(0, 1);
        Track(analytics_events::kClickedExitNo);
    } else if (btn == "BACK") {
        Track(analytics_events::kClickedBack);
        RequestPanelInterstitial(Ads_Loading_Panel);
        SetActive(Ads_Loading_Panel, true);
    }
}

void Main_Menu::OpenUrl(std::string Url) {
    OpenWebAddress(Url, "OpenUrl");
}

void Main_Menu::Links(std::string link) {
    OpenWebAddress(link, "Links");
}

// --- loading-overlay routines ----------------------------------------------------------------

void Main_Menu::SHOWINTER() {
    StartCoroutine("INTER");
}
void Main_Menu::SHOWloadInter() {
    StartCoroutine("loadInter");
}
void Main_Menu::SHOWload() {
    StartCoroutine("load");
}
void Main_Menu::SHOWPANELWITHOUTINTER() {
    StartCoroutine("WITHOUTINTER");
}
void Main_Menu::SHOWPANEL() {
    StartCoroutine("SHOWPANEL_");
}

Routine Main_Menu::INTER() {
    // A local of a coroutine lives in its frame, so this object exists across both waits and is
    // destroyed when the routine ends. It thus spans the overlay and the ad together.
    const core::FullScreenFlow flow;
    SetActive(LoadingPanel, true);
    BannerPair(2, 3);
    co_await WaitForSeconds{1};
    // Asked for one second in, with the overlay already up; the second wait keeps the overlay for
    // another second before the ordinary banners return.
    Interstitial();
    co_await WaitForSeconds{1};
    BannerPair(0, 1);
    SetActive(LoadingPanel, false);
}

Routine Main_Menu::loadInter() {
    // Same timing as INTER, but the banner layout is left as it was.
    const core::FullScreenFlow flow;
    SetActive(LoadingPanel, true);
    co_await WaitForSeconds{1};
    Interstitial();
    co_await WaitForSeconds{1};
    SetActive(LoadingPanel, false);
}

Routine Main_Menu::load() {
    SetActive(LoadingPanel, true);
    // The overlay alone for two seconds, without an ad or a change of banners.
    co_await WaitForSeconds{2};
    SetActive(LoadingPanel, false);
}

Routine Main_Menu::WITHOUTINTER() {
    co_await WaitForSeconds{0};
    SetActive(LoadingPanel, true);
    BannerPair(2, 3);
    co_await WaitForSeconds{1};
    // The panel layout stays: the prompt this covers keeps it.
    SetActive(LoadingPanel, false);
}

Routine Main_Menu::SHOWPANEL_() {
    co_await WaitForSeconds{0};
    SetActive(LoadingPanel, true);
    BannerPair(2, 3);
    co_await WaitForSeconds{1.3};
    // Unlike WITHOUTINTER, this one returns to the ordinary banners, as no prompt is left behind
    // the overlay.
    BannerPair(0, 1);
    SetActive(LoadingPanel, false);
}

// --- levels ----------------------------------------------------------------------------------

void Main_Menu::LevelSelect(int x) {
    // Stored before the load is scheduled, so the choice is already in the preferences when the
    // new scene starts.
    PlayerPrefs::SetInt(keys::kLevel, x);
    PlayerPrefs::Save();
    SetActive(Loading_Panel, true);
    // The load waits three seconds behind the loading panel, and the interstitial is requested
    // within that time.
    Invoke("Next_Scene", 3);
    Interstitial();
    Track(analytics_events::ClickedLevel(x));
}

void Main_Menu::Next_Scene() {
    // A second choice before the first load fired still loads the scene once.
    CancelInvoke("Next_Scene");
    SceneManager::LoadScene("Game_Play");
}

// Only ever unlocks: buttons beyond the count keep the state the scene gave them. Calling it again
// with the same counts changes nothing more.
void Main_Menu::Levels_Lock() {
    // Opens the first `count` buttons from `first` on and marks the newest of them. The loop runs on
    // past its mode's ten buttons when the count is larger.
    auto open = [this](int first, int count) {
        for (int i = 0; i < count; ++i) {
            // Added in long long, so a very large stored count cannot overflow the index; the loop
            // stops at the last button anyway.
            const long long at = static_cast<long long>(first) + i;
            if (at >= static_cast<long long>(levelbuttons.size())) break;
            if (const auto& b = levelbuttons[static_cast<size_t>(at)]) b->interactable = true;
        }
        // With first 10 and count 3, buttons 10, 11 and 12 open, 12 is the newest and it gets
        // sprite 2. Sprites are numbered within the mode, buttons across both.
        const long long newest = static_cast<long long>(first) + count - 1;
        if (count < 1) return;
        const int sprite = count - 1;
        // Without a button or a sprite for the newest level, the levels stay open and only the
        // mark is left out.
        if (newest >= static_cast<long long>(levelbuttons.size()) ||
            static_cast<size_t>(sprite) >= lvls_sprite.size())
            return;
        const auto& b = levelbuttons[static_cast<size_t>(newest)];
        if (!b) return;
        if (Image* image = b->GetComponent<Image>()) image->sprite = lvls_sprite[static_cast<size_t>(sprite)];
    };
    // The first mode's buttons start at index 0 and the second's at 10, so the order of
    // levelbuttons in the scene matters.
    open(0, stored_reads::Count(keys::kMode1));
    open(10, stored_reads::Count(keys::kMode2));
    // Start has already cleared this flag by the time it calls this method, so the block acts only
    // when the method is called from elsewhere.
    if (PlayerPrefs::GetInt(keys::kNextLevel) == 1) {
        PlayerPrefs::SetInt(keys::kNextLevel, 0);
        PlayerPrefs::Save();
    }
}

// --- vehicles --------------------------------------------------------------------------------

void Main_Menu::InitialiseVehicleOwnership() {
    if (Is_Vehilces_Locked) {
        for (size_t i = 0; i < Vehicles.size(); ++i) {
            const std::string key = OwnershipKey(static_cast<int>(i));
            // A key that exists is left alone, so purchases survive each new start of the menu.
            if (key.empty() || PlayerPrefs::HasKey(key)) continue;
            PlayerPrefs::SetInt(key, 0);
            PlayerPrefs::Save();
        }
        if (!PlayerPrefs::HasKey(keys::kVehicleNo)) PlayerPrefs::SetInt(keys::kVehicleNo, 0);
        // Every player owns the first vehicle, whatever its key held.
        if (const std::string first = OwnershipKey(0); !first.empty()) {
            // Written after the loop, which may just have stored 0 for this vehicle.
            PlayerPrefs::SetInt(first, 1);
            PlayerPrefs::Save();
        }
    } else {
        for (size_t i = 0; i < Vehicles.size(); ++i) {
            const std::string key = OwnershipKey(static_cast<int>(i));
            if (key.empty() || PlayerPrefs::HasKey(key)) continue;
            // With the lock off, a vehicle without a stored key is recorded as owned; a value
            // already stored stays as it is.
            PlayerPrefs::SetInt(key, 1);
            PlayerPrefs::Save();
        }
    }
}

// Moves the garage by value steps and shows the vehicle it lands on. With five vehicles, index 4
// plus 1 gives 5 and wraps to 0, and 0 minus 1 wraps to 4.
void Main_Menu::Vehicle_Selection(int value) {
    if (Vehicles.empty()) return;
    const long long last = static_cast<long long>(Vehicles.size()) - 1;
    long long index = Selected_Car_No_Int;
    // From an index outside the list nothing is hidden and no step is taken; the wrap below brings
    // it back into range.
    if (index >= 0 && index <= last) {
        SetActive(Vehicles[static_cast<size_t>(index)], false);
        // The spec list may be shorter than the vehicle list, so it gets its own bounds test.
        if (static_cast<size_t>(index) < Vehicle_Spec.size())
            SetActive(Vehicle_Spec[static_cast<size_t>(index)], false);
        index += value;
    }
    // Wrap to the other end, not modulo: any step past the last vehicle lands on the first.
    if (index > last)
        index = 0;
    else if (index < 0)
        index = last;
    Show(static_cast<int>(index));
    // Browsing chooses nothing: the level spawns what Select confirmed, so a truck looked at and
    // left unbought is never played.
}

// The index has to be within Vehicles, as it is not checked here. Nothing is hidden either: both
// callers switch off the earlier vehicle first, or two would stand in the garage.
void Main_Menu::Show(int index) {
    Selected_Car_No_Int = index;
    SetActive(Vehicles[static_cast<size_t>(index)], true);
    if (static_cast<size_t>(index) < Vehicle_Spec.size())
        SetActive(Vehicle_Spec[static_cast<size_t>(index)], true);
}

void Main_Menu::OpenOnConfirmedVehicle() {
    // The garage opens on the truck the next level spawns, so what it shows is what is played.
    const int confirmed = PlayerPrefs::GetInt(keys::kVehicleNo);
    // Keeps the scene's own vehicle when it is already the confirmed one, or when the stored
    // number points at nothing or at a vehicle not owned. Range and null are tested before the
    // ownership key is read.
    if (confirmed == Selected_Car_No_Int || confirmed < 0 ||
        static_cast<size_t>(confirmed) >= Vehicles.size() || !Vehicles[static_cast<size_t>(confirmed)] ||
        PlayerPrefs::GetInt(OwnershipKey(confirmed)) == 0)
        return;
    // Hides every vehicle rather than just the current one, so whatever the scene left active is
    // off before Show.
    for (size_t i = 0; i < Vehicles.size(); ++i) {
        SetActive(Vehicles[i], false);
        if (i < Vehicle_Spec.size()) SetActive(Vehicle_Spec[i], false);
    }
    Show(confirmed);
}

bool Main_Menu::ShownVehicleOwned() const {
    // False for an invalid index as well, so callers that need a real vehicle ask ShownIndexValid
    // too, as BuyFun does.
    return ShownIndexValid() && PlayerPrefs::GetInt(OwnershipKey(Selected_Car_No_Int)) != 0;
}

void Main_Menu::BuyFun() {
    // A vehicle is paid for once: a second tap in the same frame, or a tap on a vehicle already
    // owned, charges nothing.
    if (ShownIndexValid() && !ShownVehicleOwned()) {
        const int balance = PlayerPrefs::GetInt(keys::kPoints);
        const VehicleProperty* property =
            Vehicles[static_cast<size_t>(Selected_Car_No_Int)]->GetComponent<VehicleProperty>();
        const int price = property ? property->Price : 0;
        // A balance equal to the price is enough and leaves 0 points.
        if (balance < price) {
            SetActive(Not_Enough_Cashh_Panel, true);
        } else {
            PlayerPrefs::SetInt(OwnershipKey(Selected_Car_No_Int), 1);
            PlayerPrefs::Save();
            // Widened before the sign is turned, so negating cannot overflow an int. A price of
            // 300 is passed as -300.
            stored_counts::AddTo(keys::kPoints, -static_cast<long long>(price));
            PlayerPrefs::Save();
        }
    }
    // Counts presses of the button, not purchases: it is sent even when nothing was bought.
    Track(analytics_events::kClickedBuyVehicle);
}

void Main_Menu::SelectFun() {
    if (!ShownIndexValid()) return;
    if (PlayerPrefs::GetInt(OwnershipKey(Selected_Car_No_Int)) != 1) return;
    // The confirmed truck is the one the level spawns.
    PlayerPrefs::SetInt(keys::kVehicleNo, Selected_Car_No_Int);
    PlayerPrefs::SetInt(keys::kCarno, Selected_Car_No_Int);
    PlayerPrefs::Save();
}

void Main_Menu::Rewaded_Show_Vehicles() {
    if (!AdsController::Instance) return;
    if (ShownVehicleOwned()) return;  // no ad to watch for a vehicle the player has
    // The reward may arrive after the menu scene has gone. The callback therefore holds a Ref and
    // tests it, where a bare this could be left dangling.
    Ref<Main_Menu> self = this;
    AdsController::Instance->ShowRewardedAd_Admob([self] {
        if (self) self->Reward_Given_Vehicles();
    });
}

void Main_Menu::Reward_Given_Vehicles() {
    // Pays for the vehicle shown when the reward arrives, which may not be the one the ad was
    // asked for.
    if (!ShownIndexValid()) return;
    // Grants ownership without touching the points. For a vehicle already owned it stores the same
    // value again.
    PlayerPrefs::SetInt(OwnershipKey(Selected_Car_No_Int), 1);
    PlayerPrefs::Save();
}
