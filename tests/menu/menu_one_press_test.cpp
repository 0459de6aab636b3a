// Two taps in one frame on a menu panel are one choice: the first decides, on the shipped scene's
// own buttons (each runs all of its bindings: the handler, the panel switch, the click sound).
#include <algorithm>
#include <ostream>

#include "menu_rig.h"
#include "platform/device/platform.h"

using namespace eng;

namespace {

struct TwoTapsRow {
    const char* name;
    int panel;  // the panel the taps land on
    const char* first;
    const char* second;
    int panelAfter;
    std::vector<std::string> events;
    int interstitials;  // asked for in the 3.5 s after the taps
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const TwoTapsRow& r, std::ostream* os) {
    *os << r.name;
}

class TwoTaps : public menu_test::MenuSession, public ::testing::WithParamInterface<TwoTapsRow> {};

TEST_P(TwoTaps, TheFirstPressInAFrameDecides) {
    const TwoTapsRow& row = GetParam();
    WithAds();
    PlayerPrefs::SetInt(keys::kMode1, 3);
    PlayerPrefs::SetInt(keys::LevelLockKey(1), 1);  // level 2's reward lock is open
    Main_Menu& menu = EnterMenu();
    menu.ActivateMainMenuPanelsFun(row.panel);
    Seconds(2);  // the entry's overlays and ads settle
    TakeEvents();
    TakeAds();

    PressPanel(row.first);
    Panel(row.second).GetComponent<Button>()->Press();  // same frame
    EXPECT_EQ(ActivePanel(), row.panelAfter);
    EXPECT_EQ(TakeEvents(), row.events);
    EXPECT_EQ(Ui("ExitPrompt").activeSelf(), row.first == std::string("MainPanel/Exit"));
    EXPECT_EQ(Ui("Settings").activeSelf(), row.first == std::string("MainPanel/Settings"));
    if (row.panel == 11) {
        EXPECT_EQ(PlayerPrefs::GetInt(keys::kLevel), 0);
    }

    Seconds(3.5);
    const std::vector<std::string> ads = TakeAds();
    EXPECT_EQ(std::count(ads.begin(), ads.end(), "interstitial"), row.interstitials);
    // A later frame takes a tap again.
    if (row.panel != 11) {
        Ui("ExitPrompt").SetActive(false);
        Ui("Settings").SetActive(false);
        PressPanel(row.second);
        EXPECT_FALSE(TakeEvents().empty()) << row.second;
    } else {
        EXPECT_EQ(SceneManager::ActiveSceneName(), "Game_Play");
    }
}

// Rows where the first tap leaves the panel up, so nothing but the one-press rule stops the second.
INSTANTIATE_TEST_SUITE_P(
    Panels, TwoTaps,
    ::testing::Values(
        TwoTapsRow{"TwoLevels",
                   11,
                   "Mode1Levels/Level_1",
                   "Mode1Levels/Level_2",
                   11,
                   {"USER CLICKED LEVEL 0 NUMBER"},
                   1},
        TwoTapsRow{"LevelAndBack",
                   11,
                   "Mode1Levels/Level_1",
                   "Mode1Levels/Back",
                   11,
                   {"USER CLICKED LEVEL 0 NUMBER"},
                   1},
        TwoTapsRow{"ExitAndPlay", 8, "MainPanel/Exit", "MainPanel/Play", 8, {"USER CLICKED EXIT BUTTON"}, 0},
        TwoTapsRow{"SettingsAndExit", 8, "MainPanel/Settings", "MainPanel/Exit", 8, {}, 0}),
    [](const auto& p) { return std::string(p.param.name); });

class ExitPrompt : public menu_test::MenuSession {};

TEST_F(ExitPrompt, TakesOneAnswerAFrame) {
    PlatformFakes fakes = Platform::ResetToFakes();
    EnterMenu();
    PressPanel("MainPanel/Exit");
    Frames(1);
    TakeEvents();
    Press(Ui("ExitPrompt/Yes"));
    Ui("ExitPrompt/No").GetComponent<Button>()->Press();
    EXPECT_EQ(fakes.app.quitCalls, 1);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"USER CLICKED EXIT YES BUTTON"});
    EXPECT_TRUE(Ui("ExitPrompt").activeSelf());
}

}  // namespace

namespace {

// A tap that opens the next panel or a prompt, and a second tap of the same frame where that
// panel's button now is: the new panel has not been seen, so the second tap does nothing there.
struct NextPanelRow {
    const char* name;
    int panel;
    const char* first;
    const char* second;  // under Canvas/
    int panelAfter;
};
void PrintTo(const NextPanelRow& r, std::ostream* os) {
    *os << r.name;
}

class TapsAcrossPanels : public menu_test::MenuSession, public ::testing::WithParamInterface<NextPanelRow> {};

TEST_P(TapsAcrossPanels, APanelThatAppearedThisFrameTakesNoTapInIt) {
    const NextPanelRow& row = GetParam();
    PlatformFakes fakes = Platform::ResetToFakes();
    WithAds();
    Main_Menu& menu = EnterMenu();
    menu.ActivateMainMenuPanelsFun(row.panel);
    Seconds(2);
    PressPanel(row.first);
    Ui(row.second).GetComponent<Button>()->Press();  // same frame
    EXPECT_EQ(ActivePanel(), row.panelAfter);
    EXPECT_EQ(fakes.app.quitCalls, 0) << "nothing quits without the question seen";
    Seconds(3);  // the step's overlay and ad settle; the next tap is the player's own
    TakeEvents();
    Ui(row.second).GetComponent<Button>()->Press();
    EXPECT_FALSE(TakeEvents().empty()) << "a later frame takes the tap";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TapsAcrossPanels,
    ::testing::Values(NextPanelRow{"NameThenAvatarStep", 2, "PlayerName/Next", "Panels/Avatar/Next", 3},
                      NextPanelRow{"CompanyNameThenLogoStep", 4, "CompanyName/Next",
                                   "Panels/CompanyLogo/Next", 5},
                      NextPanelRow{"FlagThenSummarySave", 6, "Flag/Next", "Panels/Summary/Save", 7},
                      NextPanelRow{"ExitThenYes", 8, "MainPanel/Exit", "ExitPrompt/Yes", 8}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
