// Scripted sessions and autoplay, through the same code the executable runs.
#include <gtest/gtest.h>

#include <sstream>

#include "ads/admob_manager.h"
#include "app/autoplay.h"
#include "app/script_runner.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/device/diagnostics.h"
#include "support/game_fixture.h"

namespace {

// Sessions reach the menu with "advance 7": the splash's two seconds are game time, and the cold
// start's app-open ad (four seconds on screen) pauses the game under it.

// Each session is a fresh process as far as the game's class-level state goes.
class Session : public testing_support::GameFixture {
  protected:
    // Some tests also call this by hand between two runs, to start another session from fresh
    // state within one test.
    void SetUp() override {
        GameFixture::SetUp();
        AdmobManager::_isInitialized.reset();
    }
    app::RuntimeOptions Options() const { return SessionOptions(dir_.path()); }
    int Run(const std::string& script) {
        // Both streams are emptied first, so the checks after a run see only its own output and
        // errors.
        out_.str({});
        err_.str({});
        std::istringstream in(script);
        // The name given here is the one that error messages put in front of the line number, as
        // in "test.txt:5: ".
        return app::RunScript(in, "test.txt", Options(), out_, err_);
    }
    std::ostringstream out_, err_;
};

TEST(SplitWords, SplitsAsAShellDoes) {
    // The cases cover quotes of one kind kept inside the other, a backslash that joins "x y" into
    // one word, and a "#" that begins a comment only at the start of a word: "A.b#c" stays whole.
    // A pair of quotes with nothing between them still counts as a word, while a line with only a
    // comment gives none.
    struct Case {
        std::string line;
        std::vector<std::string> words;
    } cases[] = {
        {"  frames   10 ", {"frames", "10"}},
        {"expect event \"USER CLICKED LEVEL 0 NUMBER\"", {"expect", "event", "USER CLICKED LEVEL 0 NUMBER"}},
        {"pref-set Name text 'a \"b\" c'", {"pref-set", "Name", "text", "a \"b\" c"}},
        {"set A.b x\\ y", {"set", "A.b", "x y"}},
        {"boot # cold start", {"boot"}},
        {"get A.b#c", {"get", "A.b#c"}},
        {"# only a comment", {}},
        {"say \"\"", {"say", ""}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words;
        std::string error;
        EXPECT_TRUE(app::SplitWords(c.line, words, error)) << c.line;
        EXPECT_EQ(words, c.words) << c.line;
    }
    std::vector<std::string> words;
    std::string error;
    // A quote left open is an error for both kinds, not a word that runs to the end of the line.
    EXPECT_FALSE(app::SplitWords("expect log \"open", words, error));
    EXPECT_FALSE(app::SplitWords("expect log 'open", words, error));
}

TEST_F(Session, BadLinesStopWithStatusTwoNamingTheLine) {
    // Each message is only a fragment to look for in the error text. Some lines are well formed
    // but impossible at that moment: "device ram=1024" comes after boot, "hit Prob" has no vehicle
    // in the menu, and GP_Manager has no component there.
    struct Case {
        std::string badLine;
        std::string message;
    } cases[] = {
        {"jump 3", "unknown command"},
        {"get No_Such_Type.x", "unknown component type"},
        {"get SceneLoad.noSuchField", "has no field"},
        {"call FPSSettings.NoSuchOp", "has no operation"},
        {"frames ten", "not a frame count"},
        {"call Main_Menu.ActivateMainMenuPanelsFun", "needs a"},
        {"press Nowhere/At/All", "no object at"},
        {"set FPSSettings.DeviceRam lots", "does not fit"},
        {"expect log \"unclosed", "unclosed double quote"},
        {"get GP_Manager.Complete_Panel", "no GP_Manager component"},
        {"ads fill=2", "expected a share from 0 to 1"},
        {"ads colour=red", "unknown ads setting"},
        {"device ram=1024", "before boot"},
        {"hit Prob", "no player vehicle"},
        {"get Main_Menu.MainMenuPanels.0.NoSuchThing", "no property or component"},
    };
    for (const auto& c : cases) {
        SetUp();
        // The bad line is always the fifth: boot, advance, a blank line and a comment come before
        // it. Blank and comment lines therefore have to be counted, or the reported number would
        // not match the player's script.
        int status = Run("boot\nadvance 7\n\n# the menu\n" + c.badLine + "\nframes 1\n");
        // Status 2 stands for a line that could not be run, as opposed to 1 for an expectation
        // that did not hold.
        EXPECT_EQ(status, 2) << c.badLine;
        EXPECT_NE(err_.str().find("test.txt:5: "), std::string::npos) << c.badLine << ": " << err_.str();
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << c.badLine << ": " << err_.str();
    }
}

TEST_F(Session, ExpectMismatchStopsWithStatusOneAndBothValues) {
    // One frame after boot the Splash preference is 1, so expecting 2 fails on the third line.
    EXPECT_EQ(Run("boot\nframes 1\nexpect pref Splash 2\nframes 1\n"), 1);
    EXPECT_NE(err_.str().find("test.txt:3:"), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find("expected 2, actual 1"), std::string::npos) << err_.str();
    SetUp();
    // The splash takes two seconds of game time, so a single frame after boot the game is still in
    // scene 0.
    EXPECT_EQ(Run("boot\nframes 1\nexpect scene 1\n"), 1);
    EXPECT_NE(err_.str().find("expected 1, actual 0"), std::string::npos) << err_.str();
    SetUp();
    // The same two queries with the right values pass, which shows that the failures above came
    // from the values and not from the commands.
    EXPECT_EQ(Run("boot\nframes 1\nexpect pref Splash 1\nexpect scene 0\n"), 0) << err_.str();
}

TEST_F(Session, QueriesPrintOneJsonObjectALine) {
    ASSERT_EQ(Run("boot\nframes 1\nscene\npref Splash\nadvance 7\nscene # now the menu\n"), 0) << err_.str();
    // The whole output is compared, so boot, frames and advance must print nothing. The numbers 3,
    // 4 and 6 are the script's own lines, with "advance 7" as the fifth, and the trailing comment
    // is dropped from the reported command.
    EXPECT_EQ(out_.str(),
              "{\"line\": 3, \"cmd\": \"scene\", \"value\": {\"index\":0,\"name\":\"Startup\"}}\n"
              "{\"line\": 4, \"cmd\": \"pref Splash\", \"value\": 1}\n"
              "{\"line\": 6, \"cmd\": \"scene\", \"value\": {\"index\":1,\"name\":\"Menu\"}}\n");
}

TEST_F(Session, SetBeforeBootOverridesTheSceneDataAfterBootTheLiveComponent) {
    EXPECT_EQ(
        Run("set AdsController.DebugMode true\nboot\nframes 1\nexpect get AdsController.DebugMode true\n"
            "set AdsController.DebugMode false\nexpect get AdsController.DebugMode false\n"),
        0)
        << err_.str();
    SetUp();
    // Without the early `set` the same expectation fails, so the true seen in the first session
    // came from the override and not from the scene data.
    EXPECT_EQ(Run("boot\nframes 1\nexpect get AdsController.DebugMode true\n"), 1)
        << "the shipped value is false";
}

TEST_F(Session, GetWalksIntoReferencesObjectsAndComponents) {
    // A path starts at a component type and goes on through a field, a list index and a property:
    // `MainMenuPanels.0` is an object, and adding `.name` reads one value from it. The `object`
    // command takes a hierarchy path instead.
    ASSERT_EQ(Run("boot\nadvance 7\nget Main_Menu.MainMenuPanels.0\nget Main_Menu.MainMenuPanels.0.name\n"
                  "object Canvas/Panels\n"),
              0)
        << err_.str();
    std::string out = out_.str();
    // Only the beginning of the object is matched, so further components after the RectTransform
    // do not matter.
    EXPECT_NE(
        out.find("\"value\": {\"active\":true,\"activeInHierarchy\":true,\"components\":[\"RectTransform\""),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("\"cmd\": \"get Main_Menu.MainMenuPanels.0.name\", \"value\": \"PrivacyPolicy\""),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\"children\":[\"PrivacyPolicy\",\"DataPermission\""), std::string::npos) << out;
}

// The `pref-set` lines come before boot and so stand for what an earlier run left behind. Both
// values must still be there in the menu, which shows that start-up does not replace them with
// defaults.
TEST_F(Session, PrefSetIsWhatAnEarlierRunSavedAndTheMenuReadsIt) {
    // A returning player with both modes' first levels unlocked twice over.
    EXPECT_EQ(Run("pref-set Mode1 int 4\npref-set Points int 900\nboot\nadvance 7\nexpect pref Mode1 4\n"
                  "expect pref Points 900\n"),
              0)
        << err_.str();
}

// The shipped game asks for its own unit ids, which the network fills at its fill rate; test mode
// is a setting of the session. A setting that cannot change the session says so.
TEST_F(Session, ReleaseModeFillsAtTheNetworksRateAndTestModeIsASetting) {
    struct Case {
        const char* name;
        const char* settings;
        // How often the app-open ad must have been shown by the time the menu is reached; the
        // script itself checks this number.
        int appOpenShows;
        // Whether the unit ids requested in this case must be test ids; it applies to each load of
        // the session.
        bool testIds;
        const char* note;  // part of the line that says a setting has no effect; empty: none
    };
    const Case cases[] = {
        {"release, nothing fills", "ads fill=0", 0, false, ""},
        {"release, everything fills", "ads fill=1", 1, false, ""},
        {"test mode fills whatever the rate", "ads test_mode=1 fill=0", 1, true,
         "fill has no effect in test mode"},
        {"test mode at the default rate", "ads test_mode=1", 1, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh process each time: the last session's frame settings switched the logger off.
        eng::ads::AdNetwork::Get().Reset();
        AdmobManager::_isInitialized.reset();
        eng::Diagnostics::Get().Clear();
        // Removing the folder keeps a case from starting with preferences or a consent status
        // stored by the one before.
        std::filesystem::remove_all(dir_.path());
        // The settings line comes before boot because test mode can no longer be changed
        // afterwards. With "test_mode=1 fill=0" the ad still shows once, while "fill=0" alone
        // gives no show.
        const int status =
            Run(std::string(c.settings) + "\nboot\nadvance 7\nexpect scene 1\n" +
                "expect ads-state formats.AppOpen.shows " + std::to_string(c.appOpenShows) + "\nlog\n");
        EXPECT_EQ(status, 0) << err_.str();
        for (const auto& load : eng::ads::AdNetwork::Get().Loads())
            EXPECT_EQ(eng::ads::IsTestUnitId(load.unitId), c.testIds) << load.unitId;
        // The loop above passes trivially when nothing was loaded, so this makes sure that there
        // were requests to look at.
        EXPECT_FALSE(eng::ads::AdNetwork::Get().Loads().empty());
        // Checks both directions: a case with a note must produce a settings line, and a case
        // without one must not.
        EXPECT_EQ(eng::Diagnostics::Get().Contains("ads setting: "), *c.note != 0);
        if (*c.note) {
            EXPECT_TRUE(eng::Diagnostics::Get().Contains(c.note));
        }
    }
}

TEST_F(Session, SettingsThatCannotTakeEffectSaySo) {
    // Consent given in an earlier session: the consent settings change nothing.
    eng::ads::AdNetwork::Get().Configure(dir_.path());
    // The status is stored after the network has been pointed at this test's folder, the same one
    // that the session below runs on.
    eng::ads::AdNetwork::Get().StoreConsentStatus(eng::ads::ConsentStatus::Obtained);
    // Cleared after the preparation, so the message looked for below can only come from the
    // session.
    eng::Diagnostics::Get().Clear();
    // A setting without effect is reported but is no error: the script runs on and ends with 0,
    // unlike the late `test_mode` below, which stops with 2.
    EXPECT_EQ(Run("ads consent_required=1\nboot\n"), 0) << err_.str();
    EXPECT_TRUE(eng::Diagnostics::Get().Contains("consent_required and form_error have no effect"));
    // The facade has taken its test mode once the game has booted.
    EXPECT_EQ(Run("boot\nads test_mode=1\n"), 2);
    EXPECT_NE(err_.str().find("test_mode is set before boot"), std::string::npos) << err_.str();
}

TEST_F(Session, TheShippedBadLineScriptStopsAtItsFourthLine) {
    std::ostringstream out, err;
    EXPECT_EQ(
        app::RunScriptFile(std::string(TRUCK_SOURCE_DIR) + "/data/scripts/bad_line.txt", Options(), out, err),
        2);
    // Searched for anywhere in the text, because the script is opened by its full path and a
    // directory may stand before the file name.
    EXPECT_NE(err.str().find("bad_line.txt:4: "), std::string::npos) << err.str();
}

TEST_F(Session, TheTypicalRoadScriptPasses) {
    std::ostringstream out, err;
    int status = app::RunScriptFile(std::string(TRUCK_SOURCE_DIR) + "/data/scripts/typical_road.txt",
                                    Options(), out, err);
    // Zero covers the script's own expectations too: a mismatch would give 1 and a line that
    // cannot be run would give 2.
    EXPECT_EQ(status, 0) << err.str();
}

TEST(ParseLevelList, AcceptsRangesAndListsWithinTheTwentyLevels) {
    std::vector<int> levels;
    std::string error;
    // Both ends of a range are included, so "0-19" yields 20 levels.
    ASSERT_TRUE(app::ParseLevelList("0-19", levels, error));
    EXPECT_EQ(levels.size(), 20u);
    ASSERT_TRUE(app::ParseLevelList("3,0,5-7", levels, error));
    // The order is kept as written, with 3 before 0. The vector still held the 20 levels of the
    // previous call, so a successful parse replaces its content and does not append.
    EXPECT_EQ(levels, (std::vector<int>{3, 0, 5, 6, 7}));
    // The rejected forms include the first number past the last level, a range that runs
    // backwards, and empty items left by a trailing or doubled comma.
    for (const char* bad : {"", "20", "-1", "5-3", "1-x", "a", "0-19,", "1,,2"})
        EXPECT_FALSE(app::ParseLevelList(bad, levels, error)) << bad;
}

TEST_F(Session, AutoplayReportsALockedLevelAndFails) {
    app::GameRuntime game(Options());
    std::ostringstream out;
    app::Autoplay player(game, out);
    app::AutoplayOptions options;
    // Nothing has been completed in this folder yet, so level 5 is not open; asking for it must
    // fail visibly instead of being skipped.
    options.levels = {5};
    EXPECT_EQ(player.Run(options), 1);
    EXPECT_NE(out.str().find("level 5: locked"), std::string::npos) << out.str();
}

TEST_F(Session, AutoplayCompletesAllTwentyLevels) {
    app::GameRuntime game(Options());
    std::ostringstream out;
    app::Autoplay player(game, out);
    // Default options play the full set. Level 5, locked in the test above, completes here, so the
    // levels finished earlier in the run must have opened it.
    EXPECT_EQ(player.Run({}), 0) << out.str();
    for (int level = 0; level < 20; ++level)
        EXPECT_NE(out.str().find("level " + std::to_string(level) + ": complete"), std::string::npos)
            << out.str();
    EXPECT_NE(out.str().find("20 of 20 levels completed"), std::string::npos);
    // The last line's balance is what the store holds, and every level paid something.
    EXPECT_NE(out.str().find("balance " + std::to_string(game.prefs().GetInt("Points")) + "\n"),
              std::string::npos);
    EXPECT_EQ(out.str().find("points +0,"), std::string::npos) << out.str();
}

}  // namespace
