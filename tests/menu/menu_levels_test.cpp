// Level choice and the level locks from the saved unlock counts.
#include <filesystem>
#include <map>
#include <set>

#include "level/game_manager.h"
#include "menu_rig.h"

using namespace eng;

namespace {

class MenuLevels : public menu_test::MenuSession {
  protected:
    // Ads are set up here but the menu is not entered, because several tests must write their
    // saved values or restart the session first.
    void SetUp() override {
        MenuSession::SetUp();
        WithAds();
    }
};

TEST_F(MenuLevels, ChoosingALevelStoresItShowsTheLoadingScreenAndLoadsTheGameplay) {
    Main_Menu& menu = EnterMenu();
    TakeAds();
    TakeEvents();
    // Entering the menu may have counted loads of its own, so the checks compare against this
    // number instead of a fixed one.
    const int loadsBefore = engine().sceneLoadCount();

    menu.LevelSelect(12);

    EXPECT_EQ(PlayerPrefs::GetInt(keys::kLevel), 12);
    EXPECT_EQ(Durable().GetInt(keys::kLevel), 12) << "flushed at once";
    EXPECT_TRUE(menu.Loading_Panel->activeSelf());
    EXPECT_EQ(TakeAds(), (std::vector<std::string>{"interstitial"}));
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"USER CLICKED LEVEL 12 NUMBER"}));
    // 2.95 s and then 3.05 s bracket the three-second delay.
    Seconds(2.95);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Menu");
    Seconds(0.1);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Game_Play");
    EXPECT_EQ(engine().sceneLoadCount(), loadsBefore + 1);
    ASSERT_TRUE(Game_Manager::_Instance);
    // The chosen number reaches the gameplay through the saved level, which is why it must be
    // stored before the scene loads.
    EXPECT_EQ(Game_Manager::_Instance->Level_Number, 12);
}

// The first choice is due at 3 s and the second at 4 s. At 3.1 s the scene has loaded once,
// already with level 4, because the saved level was overwritten meanwhile. The last wait runs to
// 5.1 s, past the moment the second load was due.
TEST_F(MenuLevels, TwoQuickChoicesLoadTheSceneOnceWithTheLaterLevel) {
    Main_Menu& menu = EnterMenu();
    const int loadsBefore = engine().sceneLoadCount();
    menu.LevelSelect(3);
    Seconds(1);
    menu.LevelSelect(4);
    Seconds(2.1);
    ASSERT_EQ(SceneManager::ActiveSceneName(), "Game_Play");
    EXPECT_EQ(engine().sceneLoadCount(), loadsBefore + 1);
    EXPECT_EQ(Game_Manager::_Instance->Level_Number, 4);
    Seconds(2);
    EXPECT_EQ(engine().sceneLoadCount(), loadsBefore + 1) << "the second choice's load was cancelled";
}

TEST_F(MenuLevels, NextSceneCancelsPendingLoadsAndLoadsAtTheEndOfTheFrame) {
    Main_Menu& menu = EnterMenu();
    menu.LevelSelect(1);
    menu.LevelSelect(2);
    EXPECT_TRUE(menu.IsInvoking("Next_Scene"));
    // Called directly, it drops both scheduled calls and only requests the load; the scene changes
    // when the frame has run.
    menu.Next_Scene();
    EXPECT_FALSE(menu.IsInvoking("Next_Scene"));
    EXPECT_TRUE(engine().sceneLoadPending());
    Frames(1);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Game_Play");
}

TEST_F(MenuLevels, LevelButtonsCallTheChoiceWithTheirNumbers) {
    Main_Menu& menu = EnterMenu();
    ASSERT_EQ(menu.levelbuttons.size(), 20u);
    for (int n = 0; n < 20; ++n) {
        SCOPED_TRACE(n);
        const Event& click = menu.levelbuttons[static_cast<size_t>(n)]->onClick;
        // The click sound, then the choice.
        ASSERT_EQ(click.calls.size(), 2u);
        EXPECT_EQ(click.calls[0].Label(), "AudioSource.Play");
        EXPECT_EQ(click.calls[1].Label(), "Main_Menu.LevelSelect");
        // The argument is the zero-based button index, the same number that LevelSelect stores as
        // the level.
        EXPECT_EQ(click.calls[1].argument.i, n);
    }
}

// Saved counts with the buttons they must open. A count of 0 means that the key is not written at
// all, so the menu entry supplies its own starting value of 1.
struct LockCase {
    const char* name;
    int mode1, mode2;
    std::set<int> open;
    std::vector<std::pair<int, int>> marks;  // button, sprite index
};

// The first count opens buttons from 0 and the second from 10. Mode2 = 3 opens 10, 11 and 12 and
// marks 12, the newest, with sprite 2. With Mode1 = 25 all twenty are open, but the newest would
// be button 24, which does not exist, so only the second mode's mark at button 11 remains.
TEST_F(MenuLevels, LevelLocksOpenTheSavedCountsAndMarkTheNewest) {
    const LockCase cases[] = {
        {"fresh install", 0, 0, {0, 10}, {{0, 0}, {10, 0}}},
        {"Mode1 = 4", 4, 1, {0, 1, 2, 3, 10}, {{3, 3}, {10, 0}}},
        {"Mode2 = 3", 1, 3, {0, 10, 11, 12}, {{0, 0}, {12, 2}}},
        {"Mode1 = 10", 10, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {{9, 9}, {10, 0}}},
        // Not clamped to its mode: the first count runs on into the second mode's buttons; the mark
        // of button 11 would need a twelfth sprite and is left out.
        {"Mode1 = 12", 12, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {{10, 0}}},
        {"Mode1 = 25",
         25,
         2,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
         {{11, 1}}},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The session ends before its file is removed, and a new one starts without the counts of
        // the case before.
        game_.reset();
        std::filesystem::remove(dir_.path() / "prefs.json");
        Start();
        if (c.mode1) PlayerPrefs::SetInt(keys::kMode1, c.mode1);
        if (c.mode2) PlayerPrefs::SetInt(keys::kMode2, c.mode2);
        Main_Menu& menu = EnterMenu();
        ASSERT_TRUE(menu.Is_Level_locked);
        ASSERT_EQ(menu.lvls_sprite.size(), 10u);
        std::map<int, int> marks(c.marks.begin(), c.marks.end());
        for (int i = 0; i < 20; ++i) {
            SCOPED_TRACE(i);
            const Button& b = *menu.levelbuttons[static_cast<size_t>(i)];
            EXPECT_EQ(b.interactable, c.open.count(i) == 1);
            const Sprite& shown = b.GetComponent<Image>()->sprite;
            if (marks.count(i)) {
                EXPECT_EQ(shown, menu.lvls_sprite[static_cast<size_t>(marks[i])]);
            } else {
                // Open buttons other than the newest are included: with Mode1 = 4, buttons 0 to 2
                // can be pressed but still show this sprite.
                EXPECT_EQ(shown.name(), "level_locked");
            }
        }
    }
}

TEST_F(MenuLevels, LevelLocksClearTheNextLevelFlagOnlyWhenSet) {
    Main_Menu& menu = EnterMenu();
    // Flushes what the entry left pending, so anything pending after the call below would come
    // from Levels_Lock itself.
    PlayerPrefs::Save();
    ASSERT_FALSE(Prefs().HasPendingChanges());
    menu.Levels_Lock();
    EXPECT_FALSE(Prefs().HasPendingChanges()) << "nothing written, nothing flushed";
    EXPECT_FALSE(PlayerPrefs::HasKey(keys::kNextLevel));

    PlayerPrefs::SetInt(keys::kNextLevel, 1);
    menu.Levels_Lock();
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kNextLevel), 0);
    EXPECT_EQ(Durable().GetInt(keys::kNextLevel), 0);
    // The flag is written back as 0 rather than deleted, so the key stays in the file.
    EXPECT_TRUE(Durable().HasKey(keys::kNextLevel));
}

TEST_F(MenuLevels, LocksOnlyEverOpenButtons) {
    Main_Menu& menu = EnterMenu();
    menu.levelbuttons[15]->interactable = true;  // opened some other way
    PlayerPrefs::SetInt(keys::kMode2, 2);
    // A count of 2 opens buttons 10 and 11. Button 15 lies beyond it but is not closed again,
    // while 12, which nothing opened, stays shut. To lock a button again, other code has to do it.
    menu.Levels_Lock();
    EXPECT_TRUE(menu.levelbuttons[15]->interactable);
    EXPECT_TRUE(menu.levelbuttons[11]->interactable);
    EXPECT_FALSE(menu.levelbuttons[12]->interactable);
}

}  // namespace
