// Menu entry: which panel opens and which banners show for each way into the menu, the automatic
// hand-over to the next level, and what the entry leaves in the saved state.
#include <filesystem>
#include <optional>

#include "menu_rig.h"

using namespace eng;

namespace {

class MenuEntry : public menu_test::MenuSession {
  protected:
    // A new session on an empty data folder.
    void FreshInstall() {
        // The running session ends before its files are deleted, so it is no longer using them.
        // Only the folder's contents go, the folder itself stays. Analytics is reached through a
        // global accessor and is emptied separately, and the ads are drained last so that the
        // entry starts with an empty record.
        game_.reset();
        for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
            std::filesystem::remove_all(e.path());
        AnalyticsService::Get().Clear();
        Start();
        WithAds();
        TakeAds();
    }
};

// One way into the menu: the values saved beforehand and what the entry must do with them. In the
// table a row has either a panel with its banner pair or a chosen level, never both.
struct StartPath {
    const char* name;
    std::vector<std::pair<const char*, int>> saved;
    int panel;            // panel the entry opens; -1: none (a level is chosen at once)
    const char* banners;  // the entry's banner pair, if any
    std::optional<int> chosenLevel;
    int splashAfter;
};

// With Next_Level set, the saved level plus one is chosen, so 4 gives 5 and 0 gives 1. Levels 9
// and 19 end their modes, and -1 and 25 are outside the twenty levels; all four open panel 0
// instead. Without the flag, Splash decides between panel 0 and panel 8.
TEST_F(MenuEntry, EachStartPathOpensItsPanelOrTheNextLevel) {
    const StartPath paths[] = {
        {"fresh install, cold start", {{keys::kSplash, 1}}, 0, "banners 2 3", {}, 0},
        {"return by home", {{keys::kMode1, 3}, {keys::kLevel, 2}}, 8, "banners 0 1", {}, 0},
        {"next after level 4", {{keys::kNextLevel, 1}, {keys::kLevel, 4}}, -1, nullptr, 5, 0},
        {"next after level 0", {{keys::kNextLevel, 1}, {keys::kLevel, 0}}, -1, nullptr, 1, 0},
        {"next after level 17", {{keys::kNextLevel, 1}, {keys::kLevel, 17}}, -1, nullptr, 18, 0},
        {"next after the first mode's last level",
         {{keys::kNextLevel, 1}, {keys::kLevel, 9}},
         0,
         "banners 2 3",
         {},
         0},
        {"next after the second mode's last level",
         {{keys::kNextLevel, 1}, {keys::kLevel, 19}},
         0,
         "banners 2 3",
         {},
         0},
        {"next with level -1", {{keys::kNextLevel, 1}, {keys::kLevel, -1}}, 0, "banners 2 3", {}, 0},
        {"next with level 25", {{keys::kNextLevel, 1}, {keys::kLevel, 25}}, 0, "banners 2 3", {}, 0},
        {"cold start while Next_Level is 1",
         {{keys::kSplash, 1}, {keys::kNextLevel, 1}, {keys::kLevel, 2}},
         -1,
         nullptr,
         3,
         1},
    };
    for (const StartPath& p : paths) {
        SCOPED_TRACE(p.name);
        // Each path gets an empty folder, since a key left by the path before, such as Next_Level,
        // would change which branch the entry takes.
        FreshInstall();
        for (const auto& [key, value] : p.saved)
            PlayerPrefs::SetInt(key, value);
        engine().time().timeScale = 0;  // as a paused level left it
        Main_Menu& menu = EnterMenu();

        EXPECT_EQ(engine().time().timeScale, 1);
        // Next_Level reads 0 after each path, including those that found no next level, so one
        // finished level cannot trigger the hand-over twice.
        EXPECT_EQ(PlayerPrefs::GetInt(keys::kNextLevel), 0);
        EXPECT_EQ(PlayerPrefs::GetInt(keys::kSplash), p.splashAfter);
        EXPECT_EQ(ActivePanel(), p.panel);
        std::vector<std::string> events = TakeEvents();
        ASSERT_FALSE(events.empty());
        // The entry event comes last: when a level is chosen automatically, its click event is
        // logged before it.
        EXPECT_EQ(events.back(), "User_Entered_MainMenu");
        if (p.chosenLevel) {
            EXPECT_EQ(menu.Next_Level_Int, *p.chosenLevel);
            EXPECT_EQ(Durable().GetInt(keys::kLevel), *p.chosenLevel) << "the choice is flushed";
            EXPECT_TRUE(menu.Loading_Panel->activeSelf());
            EXPECT_EQ(TakeAds(), (std::vector<std::string>{"interstitial"}));
            EXPECT_EQ(events, (std::vector<std::string>{
                                  "USER CLICKED LEVEL " + std::to_string(*p.chosenLevel) + " NUMBER",
                                  "User_Entered_MainMenu"}));
            // 2.9 s and then 3.1 s bracket the three-second delay before the gameplay scene loads.
            Seconds(2.9);
            EXPECT_EQ(SceneManager::ActiveSceneName(), "Menu");
            Seconds(0.2);
            EXPECT_EQ(SceneManager::ActiveSceneName(), "Game_Play");
        } else {
            EXPECT_FALSE(menu.Loading_Panel->activeSelf());
            EXPECT_EQ(TakeAds(), (std::vector<std::string>{p.banners}));
            EXPECT_EQ(events, (std::vector<std::string>{"User_Entered_MainMenu"}));
            // Longer than that delay, so a load scheduled by mistake would have happened by now.
            Seconds(3.5);
            EXPECT_EQ(SceneManager::ActiveSceneName(), "Menu");
        }
    }
}

// The hand-over takes precedence over Splash and leaves it at 1. Level 2 leads to level 3 first;
// the next entry, with Next_Level back at 0, then finds Splash still set, opens panel 0 and clears
// it.
TEST_F(MenuEntry, AColdStartIntoTheNextLevelKeepsTheSplashFlagForTheFollowingEntry) {
    FreshInstall();
    PlayerPrefs::SetInt(keys::kSplash, 1);
    PlayerPrefs::SetInt(keys::kNextLevel, 1);
    PlayerPrefs::SetInt(keys::kLevel, 2);
    EnterMenu();
    Seconds(3.1);
    ASSERT_EQ(SceneManager::ActiveSceneName(), "Game_Play");
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kLevel), 3);

    EnterMenu();
    EXPECT_EQ(ActivePanel(), 0);
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kSplash), 0);
}

TEST_F(MenuEntry, FreshInstallStoresModeCountsAndOwnershipDurably) {
    FreshInstall();
    PlayerPrefs::SetInt(keys::kSplash, 1);
    EnterMenu();
    // Reads the stored state rather than the live one, so values that were set but never flushed
    // would fail here.
    PrefsStore disk = Durable();
    EXPECT_EQ(disk.GetInt(keys::kMode1), 1);
    EXPECT_EQ(disk.GetInt(keys::kMode2), 1);
    EXPECT_EQ(disk.GetInt("RoverIsUnlock"), 1);
    for (const char* other : {"BisonIsUnlock", "TitanIsUnlock", "AtlasIsUnlock", "GoliathIsUnlock"}) {
        // A missing key could also read as 0, so its presence is checked as well: the locked
        // vehicles must be written explicitly.
        EXPECT_TRUE(disk.HasKey(other)) << other;
        EXPECT_EQ(disk.GetInt(other), 0) << other;
    }
    EXPECT_TRUE(PlayerPrefs::HasKey(keys::kVehicleNo));
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kVehicleNo), 0);
}

TEST_F(MenuEntry, StoredCountsAreKeptAndZeroCountsAreRaisedToOne) {
    FreshInstall();
    PlayerPrefs::SetInt(keys::kMode1, 6);
    // A stored 0 differs from a missing key, yet it must be raised too, or the second mode would
    // have no open level.
    PlayerPrefs::SetInt(keys::kMode2, 0);
    EnterMenu();
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kMode1), 6);
    EXPECT_EQ(Durable().GetInt(keys::kMode2), 1);
}

TEST_F(MenuEntry, WithoutAnAdsFacadeTheEntryStillOpensItsPanel) {
    // The session is started again without WithAds, so there is no ads instance and the entry has
    // to do without its banner calls.
    game_.reset();
    Start();
    PlayerPrefs::SetInt(keys::kSplash, 1);
    EnterMenu();
    EXPECT_FALSE(AdsController::Instance);
    EXPECT_EQ(ActivePanel(), 0);
}

TEST_F(MenuEntry, TheMenuIsPublishedWhenCreated) {
    Main_Menu& menu = EnterMenu(false);
    // The static pointer must refer to the very component that EnterMenu returned, not to another
    // one.
    EXPECT_EQ(Main_Menu::instance.get(), &menu);
    EXPECT_EQ(Player_Profile_Selection::instance->gameObject().name(), "MainMenu");
}

}  // namespace
