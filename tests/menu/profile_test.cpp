// The profile steps: each step's panel, routine and event, the choice groups with their stored
// pre-selection, and the summary and main-panel profile.
#include <algorithm>

#include "menu_rig.h"
#include "platform/ui/text_metrics.h"

using namespace eng;

namespace {

// Takes the profile panels through their handlers and buttons and checks what they store, show,
// log and request. A choice is kept in the preferences as an index into its group, and the group's
// one active marker shows it. The acceptedflag step stores the typed names and fills the summary
// pictures, and SaveProfile then fills the card on the main panel. Entry reads the same
// preferences, so tests of a returning player write them before EnterMenu.
class ProfileSteps : public menu_test::MenuSession {
  protected:
    void SetUp() override {
        MenuSession::SetUp();
        WithAds();
    }

    // Which loading routine a step started, told apart by what it does at once and a frame later.
    std::string RoutineStarted() {
        GameObject& loading = *Menu().LoadingPanel;
        // Tells something only if the overlay was closed before the step. The wait below therefore
        // lasts 2.5 game seconds, past the 2.0 at which the interstitial routines close it, so
        // that the next step can be judged too.
        const bool onAtOnce = loading.activeSelf();
        const std::vector<std::string> adsAtOnce = TakeAds();
        Frames(1);
        const bool onNextFrame = loading.activeSelf();
        const std::vector<std::string> adsNextFrame = TakeAds();
        GameSeconds(2.5);  // let it finish (an interstitial pauses the menu while it shows)
        TakeAds();
        const std::vector<std::string> panelLayout{"banners 2 3"};
        // INTER opens the overlay and asks for banners 2 and 3 within the call, loadInter opens it
        // without banners, and SHOWPANEL_ does both but only on the next frame. Since TakeAds
        // empties its list, the two samples never share a request.
        if (onAtOnce && adsAtOnce == panelLayout) return "INTER";
        if (onAtOnce && adsAtOnce.empty()) return "loadInter";
        if (!onAtOnce && adsAtOnce.empty() && onNextFrame && adsNextFrame == panelLayout) return "SHOWPANEL_";
        return "unknown";
    }
    // Position of the one marker that is on, -1 for none and -2 for several, so an expected index
    // also proves that the other markers are off.
    static int ActiveMarker(const std::vector<Ref<GameObject>>& group) {
        int found = -1;
        for (size_t i = 0; i < group.size(); ++i) {
            if (!group[i]->activeSelf()) continue;
            if (found != -1) return -2;
            found = static_cast<int>(i);
        }
        return found;
    }
    // The object must carry an Image; the result is used without a check.
    static std::string SpriteOf(const Ref<GameObject>& go) {
        return go->GetComponent<Image>()->sprite.name();
    }
};

// The handler is looked up by name in the type registry, the panel is an index into the menu's
// panels, and the routine is one of the words RoutineStarted returns.
struct Step {
    const char* handler;
    int panel;
    const char* routine;
    const char* event;
};

TEST_F(ProfileSteps, EachStepOpensItsPanelStartsItsRoutineAndLogsItsEvent) {
    const Step steps[] = {
        {"AcceptedPrivacy", 1, "loadInter", "USER Accepted PrivacyPolicy"},
        {"AcceptedData", 2, "SHOWPANEL_", "USER Accepted Data Permission"},
        {"AcceptedPlayerName", 3, "INTER", "USER Input His Name"},
        {"AcceptedAvatar", 4, "SHOWPANEL_", "USER Select His Avatar"},
        {"AcceptedCompanyName", 5, "INTER", "USER Input Company Name"},
        {"AcceptedCompany", 6, "SHOWPANEL_", "USER Select Company Logo"},
        {"acceptedflag", 7, "INTER", "USER Select Flag of His Country"},
        {"Back_Avatar", 3, "INTER", "USER Go Back To Select Avatar"},
        {"Back_flag", 5, "INTER", "USER Go Back To Select Flag"},
        {"Back_Company", 6, "INTER", "USER Go Back To Select Company"},
        {"SaveProfile", 8, "INTER", "USER Save His Profile Data"},
    };
    // With 1 stored the menu opens on panel 0, the first profile step; with 0, as in later tests,
    // it goes straight to the main panel, 8.
    PlayerPrefs::SetInt(keys::kSplash, 1);
    EnterMenu();
    ASSERT_EQ(ActivePanel(), 0);
    // Entry may have left requests and events of its own; they are dropped so that each step is
    // compared with its own output only.
    TakeAds();
    TakeEvents();
    const TypeInfo& type = TypeRegistry::Get().Ensure<Player_Profile_Selection>();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.handler);
        type.Op(s.handler)->call(Profile(), Arg{});
        // Panel and event must be there right after the call, so they are checked before
        // RoutineStarted lets frames run.
        EXPECT_EQ(ActivePanel(), s.panel);
        EXPECT_EQ(TakeEvents(), (std::vector<std::string>{s.event}));
        EXPECT_EQ(RoutineStarted(), s.routine);
    }
}

TEST_F(ProfileSteps, AFreshInstallPreSelectsTheFirstChoiceOfEachGroup) {
    EnterMenu();
    Player_Profile_Selection& p = Profile();
    // Other tests rely on these sizes: they choose flag 7, avatar 5 and logo 5 as valid indices.
    ASSERT_GE(p.CountryFlag.size(), 8u);
    ASSERT_GE(p.PlayerAvatar.size(), 6u);
    ASSERT_GE(p.CompanyLogo.size(), 6u);
    EXPECT_EQ(ActiveMarker(p.CountryFlag), 0);
    EXPECT_EQ(ActiveMarker(p.PlayerAvatar), 0);
    EXPECT_EQ(ActiveMarker(p.CompanyLogo), 0);
    // Pre-selecting a choice must not create a profile: the name keys stay absent until the flag
    // step stores them.
    EXPECT_FALSE(PlayerPrefs::HasKey(keys::kName));
    EXPECT_FALSE(PlayerPrefs::HasKey(keys::kCompany));
}

TEST_F(ProfileSteps, StoredChoicesArePreSelectedAndOutOfRangeOnesSelectNothing) {
    struct Case {
        int country, avatar, logo;
        int expectCountry, expectAvatar, expectLogo;
    };
    // An index outside its group leaves every marker off and does not fall back to the first. The
    // middle case has one far too high, one negative and one just past the end, since logo 5 is
    // the last.
    const Case cases[] = {{3, 2, 5, 3, 2, 5}, {42, -1, 6, -1, -1, -1}, {7, 5, 0, 7, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.country) + "/" + std::to_string(c.avatar) + "/" +
                     std::to_string(c.logo));
        PlayerPrefs::SetInt(keys::kCountryFlag, c.country);
        PlayerPrefs::SetInt(keys::kPlayerAvatar, c.avatar);
        PlayerPrefs::SetInt(keys::kCompanyLogo, c.logo);
        // Loads the scene again in the same session, so the entry reads the values just written.
        EnterMenu();
        EXPECT_EQ(ActiveMarker(Profile().CountryFlag), c.expectCountry);
        EXPECT_EQ(ActiveMarker(Profile().PlayerAvatar), c.expectAvatar);
        EXPECT_EQ(ActiveMarker(Profile().CompanyLogo), c.expectLogo);
    }
}

TEST_F(ProfileSteps, ChoosingStoresTheIndexWithoutFlushAndShowsOnlyItsMarker) {
    EnterMenu();
    Player_Profile_Selection& p = Profile();
    p.CountrySelect(3);
    p.PlayerSelect(4);
    p.CompanySelect(1);
    EXPECT_EQ(ActiveMarker(p.CountryFlag), 3);
    EXPECT_EQ(ActiveMarker(p.PlayerAvatar), 4);
    EXPECT_EQ(ActiveMarker(p.CompanyLogo), 1);
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kCountryFlag), 3);
    // A fresh read of the file: the choices above live only in memory until something saves the
    // preferences.
    PrefsStore disk = Durable();
    EXPECT_FALSE(disk.HasKey(keys::kCountryFlag));
    EXPECT_FALSE(disk.HasKey(keys::kPlayerAvatar));
    EXPECT_FALSE(disk.HasKey(keys::kCompanyLogo));
    // Choosing outside the group still switches off the marker that was on, 3, and turns on no
    // other.
    p.CountrySelect(99);
    EXPECT_EQ(ActiveMarker(p.CountryFlag), -1);
}

TEST_F(ProfileSteps, TheChoiceButtonsPassTheirIndex) {
    EnterMenu();
    // Press expects an active button, so the panel that holds it is opened first. The number in
    // the button's name is the index it passes.
    Menu().ActivateMainMenuPanelsFun(6);
    PressPanel("Flag/Flag_5");
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kCountryFlag), 5);
    Frames(1);
    Menu().ActivateMainMenuPanelsFun(3);
    PressPanel("Avatar/Avatar_2");
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kPlayerAvatar), 2);
    Frames(1);
    Menu().ActivateMainMenuPanelsFun(5);
    PressPanel("CompanyLogo/Logo_4");
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kCompanyLogo), 4);
}

TEST_F(ProfileSteps, TheFlagStepFillsTheSummaryAndStoresTheNames) {
    EnterMenu();
    Player_Profile_Selection& p = Profile();
    p.CountrySelect(2);
    p.PlayerSelect(4);
    p.CompanySelect(1);
    p.PlayerName->text = "Ann";
    p.ComplanyName->text = "Haulers & Co";
    p.acceptedflag();
    // The chosen indices count from 0 but the numbered picture names from 1: avatar 4 shows
    // "avatar_5" and logo 1 shows "logo_2".
    EXPECT_EQ(SpriteOf(p.country), "flag_de");
    EXPECT_EQ(SpriteOf(p.player), "avatar_5");
    EXPECT_EQ(SpriteOf(p.company), "logo_2");
    EXPECT_EQ(PlayerPrefs::GetString(keys::kName), "Ann");
    EXPECT_EQ(PlayerPrefs::GetString(keys::kCompany), "Haulers & Co");
    EXPECT_FALSE(Durable().HasKey(keys::kName)) << "not flushed";
}

TEST_F(ProfileSteps, SavingWithoutTheFlagStepShowsTheNamesOfAnEarlierLaunch) {
    PlayerPrefs::SetString(keys::kName, "Old Name");
    PlayerPrefs::SetString(keys::kCompany, "Old Co");
    PlayerPrefs::SetInt(keys::kPlayerAvatar, 3);
    EnterMenu();
    Main_Menu& menu = Menu();
    EXPECT_EQ(menu.NameOfPlayer->GetComponent<Text>()->text, "Old Name")
        << "the saved profile from the start";
    // Without acceptedflag the name boxes are not stored again, so the card is filled from the
    // preferences alone. Avatar 3 gives "avatar_4", and the flag, never stored, counts as index 0
    // and gives "flag_us".
    Profile().SaveProfile();
    EXPECT_EQ(menu.NameOfPlayer->GetComponent<Text>()->text, "Old Name");
    EXPECT_EQ(menu.NameOfCompany->GetComponent<Text>()->text, "Old Co");
    EXPECT_EQ(SpriteOf(menu.AvatarMain), "avatar_4");
    EXPECT_EQ(SpriteOf(menu.CountryMain), "flag_us");
    EXPECT_EQ(ActivePanel(), 8);
}

// Home from a level (or a level that failed to load) opens the main panel straight away: its card
// shows the saved profile, not the scene's "Driver" and "Company".
TEST_F(ProfileSteps, TheMainPanelShowsTheSavedProfileAfterHome) {
    PlayerPrefs::SetString(keys::kName, "Maximilian Alexander");
    PlayerPrefs::SetString(keys::kCompany, "Long Haul Logistics");
    PlayerPrefs::SetInt(keys::kCountryFlag, 2);
    // Skips the profile steps, so no handler runs and the entry itself has to fill the card.
    PlayerPrefs::SetInt(keys::kSplash, 0);
    EnterMenu();
    ASSERT_EQ(ActivePanel(), 8);
    Main_Menu& menu = Menu();
    EXPECT_EQ(menu.NameOfPlayer->GetComponent<Text>()->text, "Maximilian Alexander");
    EXPECT_EQ(menu.NameOfCompany->GetComponent<Text>()->text, "Long Haul Logistics");
    EXPECT_EQ(SpriteOf(menu.CountryMain), "flag_de");
}

// Whatever the name boxes take (20 characters for the driver, 24 for the company) shows whole on
// the card: smaller when it must, never below the card's smallest size, never cut at the box.
TEST_F(ProfileSteps, TheCardShowsLongNamesWhole) {
    struct Case {
        const char* player;
        const char* company;
    };
    // The second pair is the hardest to fit: wide letters and no space at which a line could
    // break.
    const Case cases[] = {
        {"Maximilian Alexander", "Long Haul Logistics Intl"},
        {"WWWWWWWWWWWWWWWWWWWW", "MMMMMMMMMMMMMMMMMMMMMMMM"},
        {"Maximilian-Alexander", "Transportunternehmen Ost"},
    };
    for (const Case& c : cases) {
        PlayerPrefs::SetString(keys::kName, c.player);
        PlayerPrefs::SetString(keys::kCompany, c.company);
        PlayerPrefs::SetInt(keys::kSplash, 0);
        EnterMenu();
        ASSERT_EQ(ActivePanel(), 8);
        for (GameObject* label : {Menu().NameOfPlayer.get(), Menu().NameOfCompany.get()}) {
            const Text& t = *label->GetComponent<Text>();
            const Rect box = label->GetComponent<RectTransform>()->rect();
            const int size = t.shownFontSize();
            EXPECT_GE(size, 18) << t.text;
            const std::vector<std::string> lines = t.VisibleLines();
            // A line break may take the place of a space, so spaces are removed from both the
            // joined lines and the full text before they are compared. Any other missing character
            // means the name was cut.
            std::string shown, whole;
            for (const std::string& line : lines) {
                EXPECT_LE(TextMetrics::Get().Width(line, size), box.width) << t.text << ": " << line;
                shown += line;
            }
            for (char ch : t.text)
                if (ch != ' ') whole += ch;
            shown.erase(std::remove(shown.begin(), shown.end(), ' '), shown.end());
            EXPECT_EQ(shown, whole) << "cut on the card";
            // The height taken is lines times line height times spacing; the small margin absorbs
            // float rounding.
            EXPECT_LE(static_cast<float>(lines.size()) * TextMetrics::Get().LineHeight(size) * t.lineSpacing,
                      box.height + 1e-3f)
                << t.text << " at " << size;
        }
    }
}

// With no stored name, entry leaves the text that the scene itself gives the card.
TEST_F(ProfileSteps, AFirstLaunchKeepsTheCardsDefaults) {
    EnterMenu();
    EXPECT_EQ(Menu().NameOfPlayer->GetComponent<Text>()->text, "Driver");
}

// The boxes have to be filled at entry because acceptedflag stores whatever they hold: left blank,
// they would replace "Bob" with an empty name.
TEST_F(ProfileSteps, AReturningPlayerFindsTheStoredNamesInTheBoxesAndKeepsThemByPressingOn) {
    PlayerPrefs::SetString(keys::kName, "Bob");
    PlayerPrefs::SetString(keys::kCompany, "BobCo");
    EnterMenu();
    Player_Profile_Selection& p = Profile();
    EXPECT_EQ(p.PlayerName->text, "Bob");
    EXPECT_EQ(p.ComplanyName->text, "BobCo");
    Menu().ActivateMainMenuPanelsFun(2);
    // The hint is updated by the frame, not by opening the panel.
    Frames(1);
    EXPECT_FALSE(Panel("PlayerName/NameInput/Placeholder").activeSelf()) << "the hint gives way to the name";
    p.acceptedflag();
    p.SaveProfile();
    EXPECT_EQ(PlayerPrefs::GetString(keys::kName), "Bob");
    EXPECT_EQ(PlayerPrefs::GetString(keys::kCompany), "BobCo");
    EXPECT_EQ(Menu().NameOfPlayer->GetComponent<Text>()->text, "Bob");
}

TEST_F(ProfileSteps, ANameTheReturningPlayerClearsIsStoredEmpty) {
    PlayerPrefs::SetString(keys::kName, "Bob");
    PlayerPrefs::SetString(keys::kCompany, "BobCo");
    EnterMenu();
    Player_Profile_Selection& p = Profile();
    // An emptied box counts as the player's answer, so the flag step writes it over "Bob" instead
    // of keeping the old name.
    p.PlayerName->text.clear();
    p.ComplanyName->text = "NewCo";
    p.acceptedflag();
    EXPECT_EQ(PlayerPrefs::GetString(keys::kName), "");
    EXPECT_EQ(PlayerPrefs::GetString(keys::kCompany), "NewCo");
}

TEST_F(ProfileSteps, NoChoiceImageLeavesTheTargetImageAsItWas) {
    PlayerPrefs::SetInt(keys::kCountryFlag, 42);  // outside the group
    // The marker with this index loses its picture below. Flag and avatar thus cover the two ways
    // to have no image: no such marker, and a marker whose parent has no Image.
    PlayerPrefs::SetInt(keys::kPlayerAvatar, 2);
    EnterMenu();
    Player_Profile_Selection& p = Profile();
    Main_Menu& menu = Menu();
    // The second avatar marker's parent loses its image.
    Image* avatarImage = p.PlayerAvatar[2]->transform().parent()->gameObject().GetComponent<Image>();
    ASSERT_NE(avatarImage, nullptr);
    eng::Destroy(*avatarImage);
    // Lets the destruction take effect before the handlers look for the image.
    Frames(1);
    // A name that no choice uses tells an untouched picture from one that was replaced or emptied.
    for (const Ref<GameObject>& target : {p.country, p.player, menu.CountryMain, menu.AvatarMain})
        target->GetComponent<Image>()->sprite = Sprite("before");

    p.acceptedflag();
    p.SaveProfile();

    EXPECT_EQ(SpriteOf(p.country), "before");
    EXPECT_EQ(SpriteOf(p.player), "before");
    EXPECT_EQ(SpriteOf(menu.CountryMain), "before");
    EXPECT_EQ(SpriteOf(menu.AvatarMain), "before");
    // No logo was stored, so index 0 applies; the missing flag and avatar pictures do not stop the
    // copy of this one.
    EXPECT_EQ(SpriteOf(menu.CompanyMain), "logo_1") << "the logo choice still applies";
}

}  // namespace
