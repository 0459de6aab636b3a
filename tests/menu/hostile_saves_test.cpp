// Stored numbers the game counts and indexes with, set to what a damaged or hand-edited save may
// hold. The menu and a level must come up playable whatever they hold, with no arithmetic past the
// range of an int (the sanitizer build catches that). The table is the one the reliability probe
// tried: every int key the game reads, at the edges of an int and of the game's own ranges.
#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>

#include "level/game_manager.h"
#include "menu_rig.h"
#include "support/error_lines.h"

using namespace eng;

namespace {

const char* const kIntKeys[] = {keys::kMode1,        keys::kMode2,       keys::kLevel,
                                keys::kNextLevel,    keys::kSplash,      keys::kVehicleNo,
                                keys::kCarno,        keys::kPoints,      keys::kCountryFlag,
                                keys::kPlayerAvatar, keys::kCompanyLogo, keys::kFirstPlay};
const int kHostileInts[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, 10, 11, 20, INT_MAX};
// At once, where each boot costs a level: the game's own edges too.
const int kHostileIntsAtOnce[] = {INT_MIN, INT_MIN + 1, -11, -1, 0,           1,      9,
                                  10,      11,          19,  20, INT_MAX - 1, INT_MAX};
const float kHostileFloats[] = {std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                -1.0f,
                                1e30f,
                                -0.0f};

class HostileSaves : public menu_test::MenuSession {
  protected:
    void SetUp() override {
        MenuSession::SetUp();
        testing_support::AllowErrorLine("which no count can be");
        testing_support::AllowErrorLine("Game_Manager:");
    }
    void Fresh() {
        game_.reset();
        std::filesystem::remove(dir_.path() / "prefs.json");
        Start();
    }
    // The menu comes up with both modes' first level open, and the garage on a truck it has.
    void ExpectAPlayableMenu() {
        Main_Menu& menu = EnterMenu();
        menu.Levels_Lock();
        ASSERT_GE(menu.levelbuttons.size(), 20u);
        EXPECT_TRUE(menu.levelbuttons[0]->interactable);
        EXPECT_TRUE(menu.levelbuttons[10]->interactable);
        EXPECT_GE(PlayerPrefs::GetInt(keys::kMode1), 1);
        EXPECT_GE(PlayerPrefs::GetInt(keys::kMode2), 1);
        EXPECT_GE(menu.Selected_Car_No_Int, 0);
        EXPECT_LT(static_cast<size_t>(menu.Selected_Car_No_Int), menu.Vehicles.size());
    }
};

TEST_F(HostileSaves, EveryStoredIntAtEveryEdgeLeavesAPlayableMenu) {
    for (const char* key : kIntKeys)
        for (const int value : kHostileInts) {
            SCOPED_TRACE(std::string(key) + " = " + std::to_string(value));
            Fresh();
            PlayerPrefs::SetInt(key, value);
            ExpectAPlayableMenu();
        }
}

TEST_F(HostileSaves, AllOfThemAtOnceStillPlayALevel) {
    for (const int value : kHostileIntsAtOnce) {
        SCOPED_TRACE(value);
        Fresh();
        for (const char* key : kIntKeys)
            PlayerPrefs::SetInt(key, value);
        for (const float f : kHostileFloats)
            PlayerPrefs::SetFloat(keys::kBackgroundPref, f);
        ExpectAPlayableMenu();
        Menu().LevelSelect(0);
        Seconds(3.2);
        ASSERT_EQ(SceneManager::ActiveSceneName(), "Game_Play");
        ASSERT_TRUE(Game_Manager::_Instance);
        EXPECT_GE(Game_Manager::_Instance->Level_Number, 0);
        EXPECT_LT(Game_Manager::_Instance->Level_Number, 20);
        Seconds(1);
    }
}

TEST_F(HostileSaves, StoredVolumesOfAnyFloatStayWithinTheSliders) {
    for (const float f : kHostileFloats) {
        SCOPED_TRACE(f);
        Fresh();
        PlayerPrefs::SetInt(keys::kFirstPlay, -1);
        PlayerPrefs::SetFloat(keys::kBackgroundPref, f);
        PlayerPrefs::SetFloat(keys::kSoundEffectPref, f);
        EnterMenu();
        Frames(2);
        int sliders = 0;
        for (const auto& go : engine().activeScene()->objects())
            if (const Slider* slider = go->GetComponent<Slider>()) {
                ++sliders;
                EXPECT_GE(slider->value(), slider->minValue) << go->name();
                EXPECT_LE(slider->value(), slider->maxValue) << go->name();
            }
        EXPECT_GE(sliders, 2);
    }
}

// A negative unlock count locked every level of its mode; it now opens the first, said once.
TEST_F(HostileSaves, ANegativeUnlockCountOpensTheFirstLevelAndIsSaid) {
    testing_support::ExpectErrorLine("\"Mode1\" holds -2147483648, which no count can be; it reads as 0");
    PlayerPrefs::SetInt(keys::kMode1, INT_MIN);
    Main_Menu& menu = EnterMenu();
    EXPECT_TRUE(menu.levelbuttons[0]->interactable);
    EXPECT_FALSE(menu.levelbuttons[1]->interactable);
    EXPECT_EQ(Durable().GetInt(keys::kMode1), 1);
}

}  // namespace
