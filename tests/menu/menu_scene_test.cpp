// The shipped menu scene: it holds what the menu components rely on, and a fresh install walks
// through the profile steps to the main panel, earns points in three levels and buys a truck,
// all by pressing the scene's own buttons.
#include <set>

#include "ads/ads_adp_rec.h"
#include "level/game_manager.h"
#include "level/gp_manager.h"
#include "level/vehicle_parts.h"
#include "menu/alert_message.h"
#include "menu/reward_button_lvls.h"
#include "menu/sound_settings.h"
#include "menu_rig.h"
#include "platform/engine/scene_file.h"

using namespace eng;

namespace {

// Reads the two shipped scene files directly instead of calling EnterMenu, so the tests see the
// panels and overlays before the menu entry has opened any of them. A failed check here points at
// the scene data or its loading, not at a running menu.
class ShippedMenu : public menu_test::MenuSession {
  protected:
    // The two ASSERTs at the end are fatal inside SetUp, so GoogleTest skips the test body when
    // either component is missing. That is why the tests can use `menu` and `profile` without a
    // null check.
    void SetUp() override {
        MenuSession::SetUp();
        SceneLoader loader(std::filesystem::path(TRUCK_SOURCE_DIR) / "data");
        scene = loader.Load("scenes/menu.json", "Menu", 1);
        // Needed only for the comparison of the two vehicle lists.
        gameplay = loader.Load("scenes/game_play.json", "Game_Play", 2);
        for (const auto& go : scene->objects()) {
            if (auto* m = go->GetComponent<Main_Menu>()) menu = m;
            if (auto* p = go->GetComponent<Player_Profile_Selection>()) profile = p;
        }
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(profile, nullptr);
    }
    // The scenes own every object. `menu` and `profile` below are borrowed pointers into `scene`,
    // valid only as long as it is kept, so a test must not replace or reset it while it still uses
    // them.
    std::unique_ptr<Scene> scene, gameplay;
    Main_Menu* menu = nullptr;
    Player_Profile_Selection* profile = nullptr;
};

TEST_F(ShippedMenu, HoldsEveryPanelAndDisplayTheMenuUses) {
    EXPECT_TRUE(menu->Is_Level_locked);
    EXPECT_TRUE(menu->Is_Vehilces_Locked);
    // Panels are addressed by index throughout these tests, and 8 is the main panel, so nine
    // entries are the fewest that reach it.
    ASSERT_GE(menu->MainMenuPanels.size(), 9u);
    // Catches one object filling two slots. If slots 3 and 5 held the same panel, opening it would
    // make ActivePanel() return -2, although only one panel is on screen.
    std::set<const GameObject*> distinct;
    for (const auto& p : menu->MainMenuPanels) {
        ASSERT_TRUE(p);
        EXPECT_FALSE(p->activeSelf()) << p->path() << ": the entry opens the first panel";
        distinct.insert(p.get());
    }
    EXPECT_EQ(distinct.size(), menu->MainMenuPanels.size());
    // An overlay saved as active would already cover the menu when the scene opens, before any
    // routine has asked for it.
    for (const Ref<GameObject>& overlay :
         {menu->LoadingPanel, menu->Loading_Panel, menu->Ads_Loading_Panel, menu->Not_Enough_Cashh_Panel}) {
        ASSERT_TRUE(overlay);
        EXPECT_FALSE(overlay->activeSelf()) << overlay->path();
    }
    // Two fields with nearly the same name that must stay two objects; wiring both to one panel in
    // the scene would go unnoticed without this line.
    EXPECT_NE(menu->LoadingPanel.get(), menu->Loading_Panel.get());
    // The first-session test reads the player's chosen pictures and names through these
    // components, so the component has to sit on the listed object itself, not on a child of it.
    for (const Ref<GameObject>& withImage : {menu->CountryMain, menu->AvatarMain, menu->CompanyMain})
        EXPECT_NE(withImage->GetComponent<Image>(), nullptr);
    for (const Ref<GameObject>& withText : {menu->NameOfPlayer, menu->NameOfCompany})
        EXPECT_NE(withText->GetComponent<Text>(), nullptr);
    EXPECT_TRUE(menu->Total_Points_Text && menu->Cars_Points_Text && menu->OWNED_Text && menu->buy_btn &&
                menu->select_btn && menu->Buy_Btn_AD);
    EXPECT_EQ(menu->lvls_sprite.size(), 10u);

    EXPECT_GE(profile->CountryFlag.size(), 8u);
    EXPECT_GE(profile->PlayerAvatar.size(), 6u);
    EXPECT_GE(profile->CompanyLogo.size(), 6u);
    for (const auto* group : {&profile->CountryFlag, &profile->PlayerAvatar, &profile->CompanyLogo}) {
        // The lists hold the selection markers, not the pictures. The picture is the Image on a
        // marker's parent, so the check climbs one level, and a marker moved elsewhere in the
        // hierarchy fails even if it is still listed.
        for (const auto& marker : *group) {
            const Transform* parent = marker->transform().parent();
            ASSERT_NE(parent, nullptr);
            const Image* image = parent->gameObject().GetComponent<Image>();
            ASSERT_NE(image, nullptr);
            EXPECT_TRUE(image->sprite) << marker->path();
        }
    }
    EXPECT_TRUE(profile->PlayerName && profile->ComplanyName && profile->country && profile->player &&
                profile->company);

    EXPECT_NE(menu->Ads_Loading_Panel->GetComponent<ADS_ADP_REC>(), nullptr);
}

// Both halves matter for each of the 20 buttons: it cannot be pressed as saved, and it carries a
// lock that knows which button it belongs to.
TEST_F(ShippedMenu, LevelButtonsStartLockedUnderTheirRewardLocks) {
    ASSERT_EQ(menu->levelbuttons.size(), 20u);
    for (int n = 0; n < 20; ++n) {
        SCOPED_TRACE(n);
        const Button& b = *menu->levelbuttons[static_cast<size_t>(n)];
        EXPECT_FALSE(b.interactable);
        EXPECT_NE(b.GetComponent<Image>(), nullptr);
        const Reward_Button_Lvls* lock = nullptr;
        // Looks at direct children only, so a lock nested one level deeper counts as missing.
        for (const Transform* child : b.transform().children())
            if (auto* l = child->gameObject().GetComponent<Reward_Button_Lvls>()) lock = l;
        ASSERT_NE(lock, nullptr);
        // Lock numbers count from 0 in list order: the fourth button's lock carries 3. Reordering
        // the buttons in the scene without renumbering their locks fails here.
        EXPECT_EQ(lock->Btn_Num, n);
        EXPECT_NE(lock->GetComponent<Button>(), nullptr);
    }
}

// The menu saves the browsed vehicle as an index, not a name, so an index has to mean the same
// vehicle in both scenes. Inserting a truck into one list shifts each later entry and fails the
// name comparison.
TEST_F(ShippedMenu, VehiclesAreTheGameplaySceneVehiclesWithTheirPrices) {
    const Game_Manager* gm = nullptr;
    for (const auto& go : gameplay->objects())
        if (auto* g = go->GetComponent<Game_Manager>()) gm = g;
    ASSERT_NE(gm, nullptr);
    ASSERT_GE(menu->Vehicles.size(), 5u);
    ASSERT_EQ(menu->Vehicles.size(), gm->Vehicles.size());
    // More displays than vehicles are allowed, but each vehicle needs one at its own index; the
    // loop below relies on that when it reads Vehicle_Spec[i].
    ASSERT_GE(menu->Vehicle_Spec.size(), menu->Vehicles.size());
    for (size_t i = 0; i < menu->Vehicles.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(menu->Vehicles[i]->name(), gm->Vehicles[i]->name());
        ASSERT_NE(menu->Vehicles[i]->GetComponent<VehicleProperty>(), nullptr);
        EXPECT_EQ(menu->Vehicles[i]->GetComponent<VehicleProperty>()->Price,
                  gm->Vehicles[i]->GetComponent<VehicleProperty>()->Price);
        // Exactly the selected vehicle and its display are saved as active. If a second one were
        // on, a helper such as ActiveOf in the vehicle tests would report -2.
        const bool shown = static_cast<int>(i) == menu->Selected_Car_No_Int;
        EXPECT_EQ(menu->Vehicles[i]->activeSelf(), shown);
        EXPECT_EQ(menu->Vehicle_Spec[i]->activeSelf(), shown);
    }
    EXPECT_EQ(menu->Vehicles[0]->GetComponent<VehicleProperty>()->Price, 0) << "the truck every player owns";
}

// The sliders do their work through a binding stored in the scene file, which the compiler cannot
// check, so the bound method is compared by its label.
TEST_F(ShippedMenu, SettingsAlertAndSoundsAreWired) {
    const AudioManager_BG* sound = nullptr;
    const AlertMessage* alert = nullptr;
    for (const auto& go : scene->objects()) {
        if (auto* s = go->GetComponent<AudioManager_BG>()) sound = s;
        if (auto* a = go->GetComponent<AlertMessage>()) alert = a;
    }
    ASSERT_NE(sound, nullptr);
    for (const Ref<Slider>& s : {sound->Bg_Slider, sound->Sound_Effect_Slider}) {
        ASSERT_TRUE(s);
        // Exactly one binding: with none the slider would change nothing, and with two each move
        // would run the update twice.
        ASSERT_EQ(s->onValueChanged.calls.size(), 1u);
        EXPECT_EQ(s->onValueChanged.calls[0].Label(), "AudioManager_BG.Update_Sound");
    }
    EXPECT_FALSE(sound->BAckground_Audio.empty());
    EXPECT_FALSE(sound->Sound_Effect_Audio.empty());
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->alertPanel && alert->titleText && alert->messageText && alert->dialogueBoxRect &&
                alert->canvasRect && alert->yesButton && alert->noButton && alert->okayButton);
    EXPECT_FALSE(alert->alertPanel->activeSelf());
    // The rectangle must be that of the canvas object itself, not of some panel inside it.
    EXPECT_NE(alert->canvasRect->GetComponent<Canvas>(), nullptr);
}

// --- a whole first session -------------------------------------------------------------------

class FirstSession : public menu_test::MenuSession {
  protected:
    // Presses one button and checks the panel before any time passes, so the switch has to happen
    // within the press itself. The wait comes afterwards: the longest overlay routine closes after
    // 2.0 game seconds, so 2.5 leaves the next step a clear screen.
    void Step(const std::string& button, int panelAfter) {
        SCOPED_TRACE(button);
        PressPanel(button);
        EXPECT_EQ(ActivePanel(), panelAfter);
        GameSeconds(2.5);  // the step's loading overlay comes and goes (an ad pauses it)
    }
    // Puts the text straight into the label, with no keyboard or input field events, so the step
    // that follows must read the label's text when its button is pressed.
    void Type(const std::string& label, const std::string& text) {
        Panel(label).GetComponent<Text>()->text = text;
    }
    // Ends the running level by calling the manager instead of driving it, then presses `button`
    // on the completion panel. The ASSERTs return from this helper only: a wrong scene is recorded
    // as a failure, but the calling test carries on.
    void FinishLevel(const char* button) {
        ASSERT_EQ(SceneManager::ActiveSceneName(), "Game_Play");
        ASSERT_TRUE(GP_Manager::_Instance);
        GP_Manager::_Instance->Complete();
        Frames(1);
        Press(Find(std::string("HUD/Complete_Panel/") + button));
    }
    // Goes through the whole log, so an error from the menu entry counts as well as one from a
    // later step.
    std::vector<std::string> MenuErrors() {
        std::vector<std::string> out;
        for (const LogLine& l : Log::Get().Lines())
            if (l.level == LogLevel::Error) out.push_back(l.text);
        return out;
    }
};

// One session from first start to first purchase, where each part depends on what the previous one
// saved. A failure early on usually brings others after it, so read the first one.
TEST_F(FirstSession, ProfileStepsThenThreeLevelsThenATruck) {
    WithAds();
    PlayerPrefs::SetInt(keys::kSplash, 1);  // as the splash leaves it
    Main_Menu& menu = EnterMenu();
    ASSERT_EQ(ActivePanel(), 0);
    // Drops what the entry logged, so the list compared further down starts with the privacy step.
    TakeEvents();

    Step("PrivacyPolicy/Accept", 1);
    Step("DataPermission/Accept", 2);
    Type("PlayerName/NameInput/Text", "Ann");
    Step("PlayerName/Next", 3);
    // Picking a picture keeps the panel up, so it is a plain press; only the Next button goes
    // through Step.
    PressPanel("Avatar/Avatar_3");
    Step("Avatar/Next", 4);
    Type("CompanyName/CompanyInput/Text", "Ann Haulage");
    Step("CompanyName/Next", 5);
    PressPanel("CompanyLogo/Logo_2");
    Step("CompanyLogo/Next", 6);
    PressPanel("Flag/Flag_1");
    Step("Flag/Next", 7);
    // Button names count from 0 and sprite names from 1: Avatar_3 gives avatar_4, and Logo_2 gives
    // logo_3 below.
    EXPECT_EQ(Panel("Summary/Avatar").GetComponent<Image>()->sprite.name(), "avatar_4");
    Step("Summary/Save", 8);

    EXPECT_EQ(menu.NameOfPlayer->GetComponent<Text>()->text, "Ann");
    EXPECT_EQ(menu.NameOfCompany->GetComponent<Text>()->text, "Ann Haulage");
    EXPECT_EQ(menu.AvatarMain->GetComponent<Image>()->sprite.name(), "avatar_4");
    EXPECT_EQ(menu.CompanyMain->GetComponent<Image>()->sprite.name(), "logo_3");
    EXPECT_EQ(menu.CountryMain->GetComponent<Image>()->sprite.name(), "flag_gb");
    // Eight events for the eight steps. Typing a name and picking a picture log nothing
    // themselves; only the button that leaves the panel does.
    EXPECT_EQ(TakeEvents(),
              (std::vector<std::string>{"USER Accepted PrivacyPolicy", "USER Accepted Data Permission",
                                        "USER Input His Name", "USER Select His Avatar",
                                        "USER Input Company Name", "USER Select Company Logo",
                                        "USER Select Flag of His Country", "USER Save His Profile Data"}));
    // The message calls front() on the list, which is fine because GoogleTest evaluates it only
    // when the check fails, and then the list has an entry.
    EXPECT_TRUE(MenuErrors().empty()) << MenuErrors().front();

    // Into the first level with the truck every player owns.
    Step("MainPanel/Play", 9);
    Step("Garage/Select", 10);
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kCarno), 0);
    Step("Modes/Mode1", 11);
    // Game time throughout: the interstitials on the way pause the game while they show.
    PressPanel("Mode1Levels/Level_1");
    GameSeconds(3.1);
    FinishLevel("Next");
    // The next-level button leads straight through the menu into the following level.
    GameSeconds(3.2);
    // The stored level counts from 0, so 1 is the second level.
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kLevel), 1);
    FinishLevel("Next");
    GameSeconds(3.2);
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kLevel), 2);
    FinishLevel("Home");
    GameSeconds(1.7);
    ASSERT_EQ(SceneManager::ActiveSceneName(), "Menu");
    EXPECT_EQ(ActivePanel(), 8);
    // The three levels pay 100, 150 and 200, which makes the 450 the garage shows next.
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kPoints), 100 + 150 + 200);
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kMode1), 4);

    // Spend the points on the second truck.
    Main_Menu& back = Menu();
    // `menu` belonged to the scene that was left for the first level, so from here on only `back`
    // may be used.
    Step("MainPanel/Play", 9);
    EXPECT_EQ(back.Total_Points_Text->text, "450");
    PressPanel("Garage/Next");
    // The price text is refreshed once per frame, so without this frame it would still show the
    // previous truck.
    Frames(1);
    EXPECT_EQ(back.Cars_Points_Text->text, "400");
    PressPanel("Garage/Buy");
    // Durable() reads the file, not the values in memory, so this shows the purchase was flushed
    // at once: 450 - 400 leaves 50.
    EXPECT_EQ(Durable().GetInt("BisonIsUnlock"), 1);
    EXPECT_EQ(Durable().GetInt(keys::kPoints), 50);
    Frames(1);
    EXPECT_TRUE(back.OWNED_Text->gameObject().activeInHierarchy());
    Step("Garage/Select", 10);
    // Confirming the choice is flushed too, under a key separate from the browsed index checked on
    // the next line.
    EXPECT_EQ(Durable().GetInt(keys::kCarno), 1);
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kVehicleNo), 1);
}

TEST_F(FirstSession, MusicStartsAtTheStoredVolume) {
    struct Case {
        const char* name;
        bool stored;
        float music, effects;
    };
    // The old session is dropped before its file is removed, and the new one starts after that, so
    // neither case inherits values from the one before.
    for (const Case& c : {Case{"first run", false, 1.0f, 1.0f}, Case{"later run", true, 0.3f, 0.7f}}) {
        SCOPED_TRACE(c.name);
        game_.reset();
        std::filesystem::remove(dir_.path() / "prefs.json");
        Start();
        // The first case leaves all three keys missing and expects full volume for both sources;
        // the second stores two different volumes, so a mix-up of music and effects would show.
        if (c.stored) {
            PlayerPrefs::SetInt(keys::kFirstPlay, -1);
            PlayerPrefs::SetFloat(keys::kBackgroundPref, c.music);
            PlayerPrefs::SetFloat(keys::kSoundEffectPref, c.effects);
        }
        PlayerPrefs::SetInt(keys::kSplash, 1);
        EnterMenu();
        EXPECT_FLOAT_EQ(Find("Audio/MenuMusic").GetComponent<AudioSource>()->volume, c.music);
        EXPECT_FLOAT_EQ(Find("Audio/ButtonClick").GetComponent<AudioSource>()->volume, c.effects);
    }
}

}  // namespace
