// Scripted sessions and autoplay, through the same code the executable runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "ads/admob_manager.h"
#include "app/register_types.h"
#include "app/session_options.h"
#include "harness/autoplay.h"
#include "harness/script_runner.h"
#include "menu/reward_button_lvls.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/device/diagnostics.h"
#include "platform/engine/registry.h"
#include "support/error_lines.h"
#include "support/game_fixture.h"

namespace {

// Sessions reach the menu with "advance 7": the splash's two seconds are game time, and the cold
// start's app-open ad (four seconds on screen) pauses the game under it.

// Each session is a fresh process as far as the game's class-level state goes.
class Session : public testing_support::GameFixture {
  protected:
    // Tests also call this by hand between two runs of one test, so that the next script starts as
    // a new process would.
    void SetUp() override {
        GameFixture::SetUp();
        // This optional is static and outlives a session. Left set by an earlier run, it would
        // fail scripts that expect null right after boot.
        AdmobManager::_isInitialized.reset();
    }
    // Every run in a test works on the same folder, so what one session stores there can be read
    // by the next unless the test removes it.
    app::RuntimeOptions Options() const { return SessionOptions(dir_.path()); }
    // Runs a script held in memory and returns its status: 0 when it passes, 1 when an expect
    // fails, 2 when a line cannot be carried out. Both streams are emptied first, so a test sees
    // the output of its latest run alone. The name test.txt is what error lines put before the
    // line number.
    int Run(const std::string& script) {
        out_.str({});
        err_.str({});
        std::istringstream in(script);
        return app::RunScript(in, "test.txt", Options(), out_, err_);
    }
    std::ostringstream out_, err_;
};

// The rows fix the quoting rules. Single quotes keep double quotes as text, a backslash keeps the
// next space inside the word, and an empty pair of quotes still gives one empty word. A # opens a
// comment at the start of a word but is plain text inside one, so A.b#c stays whole.
TEST(SplitWords, SplitsAsAShellDoes) {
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
        // A line holding just a comment counts as success with no words; false is kept for lines
        // that cannot be split.
        EXPECT_TRUE(app::SplitWords(c.line, words, error)) << c.line;
        EXPECT_EQ(words, c.words) << c.line;
    }
    std::vector<std::string> words;
    std::string error;
    // A quote still open at the end of the line is refused for both kinds of quote.
    EXPECT_FALSE(app::SplitWords("expect log \"open", words, error));
    EXPECT_FALSE(app::SplitWords("expect log 'open", words, error));
}

// Each row pairs a line that cannot be carried out with a part of the message it must give. The
// rows cover unknown names, arguments of the wrong form, and commands that need something the menu
// scene lacks or that come too late, after boot.
TEST_F(Session, BadLinesStopWithStatusTwoNamingTheLine) {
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
        // Each row boots its own game, so the state is set up anew inside the loop.
        SetUp();
        int status = Run("boot\nadvance 7\n\n# the menu\n" + c.badLine + "\nframes 1\n");
        EXPECT_EQ(status, 2) << c.badLine;
        EXPECT_NE(err_.str().find("test.txt:5: "), std::string::npos) << c.badLine << ": " << err_.str();
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << c.badLine << ": " << err_.str();
    }
}

// A failed expectation gives status 1, apart from the 2 of a bad line, so a caller can tell a game
// that behaved differently from a script that is wrong. The message carries the line number and
// both values.
TEST_F(Session, ExpectMismatchStopsWithStatusOneAndBothValues) {
    EXPECT_EQ(Run("boot\nframes 1\nexpect pref Splash 2\nframes 1\n"), 1);
    EXPECT_NE(err_.str().find("test.txt:3:"), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find("expected 2, actual 1"), std::string::npos) << err_.str();
    SetUp();
    EXPECT_EQ(Run("boot\nframes 1\nexpect scene 1\n"), 1);
    EXPECT_NE(err_.str().find("expected 1, actual 0"), std::string::npos) << err_.str();
    SetUp();
    // The same two queries with the values the game really holds after one frame, to show that the
    // failures above came from the values and not from the commands.
    EXPECT_EQ(Run("boot\nframes 1\nexpect pref Splash 1\nexpect scene 0\n"), 0) << err_.str();
}

TEST_F(Session, QueriesPrintOneJsonObjectALine) {
    ASSERT_EQ(Run("boot\nframes 1\nscene\npref Splash\nadvance 7\nscene # now the menu\n"), 0) << err_.str();
    // The whole output is compared, which also proves that boot, frames and advance print nothing.
    // Line numbers are those of the script, so the last object says 6, and the trailing comment is
    // not part of its cmd.
    EXPECT_EQ(out_.str(),
              "{\"line\": 3, \"cmd\": \"scene\", \"value\": {\"index\":0,\"name\":\"Startup\"}}\n"
              "{\"line\": 4, \"cmd\": \"pref Splash\", \"value\": 1}\n"
              "{\"line\": 6, \"cmd\": \"scene\", \"value\": {\"index\":1,\"name\":\"Menu\"}}\n");
}

TEST_F(Session, SetBeforeBootOverridesTheSceneDataAfterBootTheLiveComponent) {
    // The first set is kept until the scene is loaded and wins over the scene's own value; the
    // second, after boot, changes the component that is already running.
    EXPECT_EQ(
        Run("set AdsController.DebugMode true\nboot\nframes 1\nexpect get AdsController.DebugMode true\n"
            "set AdsController.DebugMode false\nexpect get AdsController.DebugMode false\n"),
        0)
        << err_.str();
    SetUp();
    // The same query without the set must fail with status 1. That proves the true seen above came
    // from the script, and that the override did not carry over to the next session.
    EXPECT_EQ(Run("boot\nframes 1\nexpect get AdsController.DebugMode true\n"), 1)
        << "the shipped value is false";
}

TEST_F(Session, GetWalksIntoReferencesObjectsAndComponents) {
    // A dotted path is followed step by step: the component type, its field, an index into the
    // list, then a property of the object found there. A path that ends on an object prints the
    // object's description, one that ends on a plain property prints just the value.
    ASSERT_EQ(Run("boot\nadvance 7\nget Main_Menu.MainMenuPanels.0\nget Main_Menu.MainMenuPanels.0.name\n"
                  "object Canvas/Panels\n"),
              0)
        << err_.str();
    std::string out = out_.str();
    EXPECT_NE(
        out.find("\"value\": {\"active\":true,\"activeInHierarchy\":true,\"components\":[\"RectTransform\""),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("\"cmd\": \"get Main_Menu.MainMenuPanels.0.name\", \"value\": \"PrivacyPolicy\""),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\"children\":[\"PrivacyPolicy\",\"DataPermission\""), std::string::npos) << out;
}

// Class-wide fields: read (and the plain ones set) with no component of the class in the scene.
TEST_F(Session, ClassWideFieldsAreReadWithoutAComponent) {
    // The order matters: the first group reads the fields while the start-up scene is showing, the
    // second after the menu has loaded and initialisation has finished. Setting an optional field
    // to null empties it again, which the last reads confirm. A path may also go through a
    // class-wide instance into that component's own fields.
    ASSERT_EQ(Run("boot\n"
                  "expect get AdmobManager._isInitialized null\n"  // not asked for yet
                  "expect get Reward_Button_Lvls.IsFrom_Rewaded false\n"
                  "expect get Main_Menu.instance null\n"  // no menu in the start-up scene
                  "expect get AudioManager_BG.Background_Pref Background_Pref\n"
                  "expect get Control_Sound.Sound_Effect_Pref Sound_Effect_Pref\n"
                  "expect get GoogleMobileAdsConsentController.Showform 0\n"
                  "expect get AdsController.Instance.DebugMode false\n"
                  "advance 13\n"  // past the splash and its app-open ad
                  "expect get AdmobManager._isInitialized true\n"
                  "expect get Main_Menu.instance.Is_Vehilces_Locked true\n"
                  "set Reward_Button_Lvls.IsFrom_Rewaded true\n"
                  "expect get Reward_Button_Lvls.IsFrom_Rewaded true\n"
                  "set AdmobManager._isInitialized null\n"
                  "get AdmobManager._isInitialized\n"
                  "get AdsController.Instance\n"),
              0)
        << err_.str();
    const std::string out = out_.str();
    EXPECT_NE(out.find("\"cmd\": \"get AdmobManager._isInitialized\", \"value\": null"), std::string::npos)
        << out;
    EXPECT_NE(out.find("\"cmd\": \"get AdsController.Instance\", \"value\": {\"enabled\":true"),
              std::string::npos)
        << out;
    // The script left this static field true. It is put back here so that a later test in the same
    // process, or a repeat of this one, finds the false it expects.
    Reward_Button_Lvls::IsFrom_Rewaded = false;

    // Refusals at class level give status 2 like any other bad line: a reference that can be read
    // but not set, a word that is no boolean, a field that does not exist.
    for (const char* refused : {"set AdsController.Instance x", "set AudioManager_BG.FirstPlay x",
                                "set Reward_Button_Lvls.IsFrom_Rewaded maybe", "get Timer.NoSuchField"}) {
        SetUp();
        EXPECT_EQ(Run(std::string("boot\n") + refused + "\n"), 2) << refused;
    }
}

// No input runs without end or passes for an empty script: each of these stops at once with status 2.
TEST_F(Session, InputBeyondTheReadersLimitsStopsWithStatus2) {
    // Each script breaks one limit on its second line, most by the smallest step beyond it: one
    // byte, one second or one frame too many. The value 1e308 is still a finite number, so it has
    // to be caught by the range check and not by the number parser.
    const struct {
        std::string script;
        const char* says;
    } cases[] = {
        {"boot\n" + std::string(app::kMaxScriptLineBytes + 1, 'x') + "\n",
         "test.txt:2: a line longer than 4096"},
        {"boot\nadvance 1e308\n", "more than the 86400 seconds"},
        {"boot\nadvance 86401\n", "more than the 86400 seconds"},
        {"boot\ndrive 1e9\n", "more than the 3600 seconds"},
        {"boot\nframes 1000001\n", "more than the 1000000 frames"},
    };
    for (const auto& c : cases) {
        // The trace is cut to 40 characters because the first script is thousands of bytes long
        // and would swamp the failure message.
        SCOPED_TRACE(c.script.substr(0, 40));
        SetUp();
        EXPECT_EQ(Run(c.script), 2);
        EXPECT_NE(err_.str().find(c.says), std::string::npos) << err_.str();
    }
    // At the limits they run.
    SetUp();
    // The long line is a comment a few bytes under the cap: it is read in full, gives no words and
    // lets the script go on. Fractions of a second are accepted by both advance and drive.
    EXPECT_EQ(Run("boot\n" + std::string(app::kMaxScriptLineBytes - 6, '#') + "\nadvance 0.5\ndrive 0.5\n"),
              0)
        << err_.str();
}

TEST_F(Session, AScriptThatIsAFolderOrEndlessIsAnErrorWithStatus2) {
    // These calls bypass Run, so they bring their own streams.
    std::ostringstream out, err;
    EXPECT_EQ(app::RunScriptFile(dir_.path().string(), Options(), out, err), 2);
    EXPECT_NE(err.str().find("is a folder, not a script"), std::string::npos) << err.str();
    // One endless line: read no further than the cap.
    std::ostringstream out2, err2;
    EXPECT_EQ(app::RunScriptFile("/dev/zero", Options(), out2, err2), 2);
    EXPECT_NE(err2.str().find("/dev/zero:1: a line longer than"), std::string::npos) << err2.str();
}

// Every class-wide field the registry knows prints, whether or not its class has a live component.
TEST_F(Session, EveryClassWideFieldPrints) {
    // The script is built from the registry before any game has booted, so the types have to be
    // registered here first.
    app::RegisterAllTypes();
    std::string script = "boot\nadvance 3\n";
    int fields = 0;
    for (const eng::TypeInfo* type : eng::TypeRegistry::Get().All())
        for (const auto& f : type->classFields) {
            script += "get " + type->name + "." + f.name + "\n";
            ++fields;
        }
    // A lower bound, so that a registry that came back empty or nearly so cannot pass with a
    // script that asks for next to nothing.
    EXPECT_GE(fields, 25);
    ASSERT_EQ(Run(script), 0) << err_.str();
    const std::string out = out_.str();
    // Each get prints one line and the boot and advance print none, so the number of line ends
    // must equal the number of fields.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), fields) << out;
}

TEST_F(Session, SetTakesWholeSecondsForTimeFields) {
    EXPECT_EQ(Run("boot\nframes 1\nset AdmobManager.TIMEOUT 2\nexpect get AdmobManager.TIMEOUT 2\n"), 0)
        << err_.str();
    // Fractions, negative numbers and words are all refused, and the message names the field the
    // value does not fit.
    for (const char* refused :
         {"set AdmobManager.TIMEOUT 2.5", "set AdmobManager.TIMEOUT -1", "set AdmobManager.TIMEOUT two"}) {
        SetUp();
        EXPECT_EQ(Run(std::string("boot\nframes 1\n") + refused + "\n"), 2) << refused;
        EXPECT_NE(err_.str().find("does not fit AdmobManager.TIMEOUT"), std::string::npos) << err_.str();
    }
}

// The app-open ad's four-hour lifetime runs on the session's clock: a headless session passes it.
TEST_F(Session, AnAppOpenAdExpiresAfterFourHoursOfSessionTime) {
    app::RuntimeOptions options = Options();
    options.fps = 2;  // four hours of frames, quickly
    // The first return to the foreground comes soon after the load and must show the ad. The
    // advance of 14460 seconds is four hours (14400) plus one minute, so at the second return the
    // ad has passed its expiry time and the log must say so.
    std::istringstream in(
        "set AdsController.DebugMode true\nkeep-log\nboot\nadvance 10\n"
        // Loaded at the start of the session's date: 1 January 2026, 09:00, plus four hours.
        "app background\nframes 2\napp foreground\nframes 2\nexpect log \"Showing app open ad.\"\n"
        "advance 14460\napp background\nframes 2\napp foreground\nframes 2\n"
        "expect log \"DateTime.Now > _expireTime\"\n");
    EXPECT_EQ(app::RunScript(in, "test.txt", options, out_, err_), 0) << err_.str();
}

// `--ads` and the script's `ads` command speak the network's one vocabulary: every setting it
// has is reachable from both.
TEST(AdsSettings, EveryNetworkSettingIsReachableFromTheCommandLineAndScripts) {
    auto& net = eng::ads::AdNetwork::Get();
    // The names come from the network itself, so a setting added there without support in
    // ApplyAdsSetting fails here with no change to the test.
    for (const std::string& name : eng::ads::AdNetwork::SettingNames()) {
        bool accepted = false;
        std::string error;
        // One sample for each kind of value: flag or number, share, larger number, consent status,
        // size and free text. A setting passes if it takes one of them; after that the short
        // circuit stops further values from being applied.
        for (const char* value : {"1", "0.5", "100", "Required", "640x360", "some text"})
            accepted = accepted || app::ApplyAdsSetting(name + "=" + value, error);
        EXPECT_TRUE(accepted) << name << ": " << error;
    }
    // The loop left the network with whatever samples it accepted, so the checks below need a
    // fresh start.
    net.Reset();
    std::string error;
    // Pairs are applied from left to right. The interstitial rate is first 0.25, then fill=0.5
    // sets the rate of all formats and replaces it, and last the rewarded rate alone becomes 0.
    // Hence 0.5, 0 and 0.5 for interstitial, rewarded and banner.
    ASSERT_TRUE(
        app::ApplySettingList("interstitial.fillRate=0.25,consent.formResult=Required,appOpen."
                              "paidValuePresent=0,initStatusAbsent=1,"
                              "fill=0.5,rewarded.fillRate=0",
                              app::ApplyAdsSetting, error))
        << error;
    const auto& s = net.settings();
    EXPECT_DOUBLE_EQ(s.For(eng::ads::AdFormat::Interstitial).fillRate, 0.5) << "the later shorthand wins";
    EXPECT_DOUBLE_EQ(s.For(eng::ads::AdFormat::Rewarded).fillRate, 0);
    EXPECT_DOUBLE_EQ(s.For(eng::ads::AdFormat::Banner).fillRate, 0.5);
    EXPECT_EQ(s.consent.formResult, eng::ads::ConsentStatus::Required);
    EXPECT_FALSE(s.For(eng::ads::AdFormat::AppOpen).paidValuePresent);
    // A setting with a format in front touches that format alone: the app-open flag is off while
    // the interstitial one keeps its default.
    EXPECT_TRUE(s.For(eng::ads::AdFormat::Interstitial).paidValuePresent);
    EXPECT_TRUE(s.initStatusAbsent);

    struct Refused {
        const char* pair;
        const char* message;
    } refused[] = {
        {"interstitial.fillRate=1.5", "interstitial.fillRate=1.5: expected a share from 0 to 1"},
        {"latency=-1", "expected seconds"},
        {"consent.formResult=maybe", "expected Unknown, NotRequired, Required"},
        {"appOpen.colour=red", "unknown ads setting \"appOpen.colour\""},
        {"screen=10x10", "WIDTHxHEIGHT"},
        {"reward=perhaps", "expected 0 or 1"},
    };
    EXPECT_FALSE(app::ApplyAdsSetting("colour=red", error));
    EXPECT_NE(error.find("FORMAT one of banner, interstitial"), std::string::npos) << error;
    for (const auto& r : refused) {
        // This has to be a copy. A reference to the live settings would change along with them,
        // and the comparison after the refused pair would hold whatever happened.
        const eng::ads::NetworkSettings before = net.settings();
        EXPECT_FALSE(app::ApplyAdsSetting(r.pair, error)) << r.pair;
        EXPECT_NE(error.find(r.message), std::string::npos) << r.pair << ": " << error;
        EXPECT_DOUBLE_EQ(net.settings().For(eng::ads::AdFormat::Banner).fillRate,
                         before.For(eng::ads::AdFormat::Banner).fillRate);
    }
    // The network is one object for the whole process, so the settings are cleared before the next
    // test.
    net.Reset();
}

// What the settings do to a session: an initialisation without a status, a player who says no.
TEST_F(Session, AdsSettingsShapeTheSession) {
    // Initialisation that ends without a status must leave the optional field empty, neither true
    // nor false.
    EXPECT_EQ(Run("ads initStatusAbsent=1\nboot\nadvance 3\nexpect get AdmobManager._isInitialized null\n"),
              0)
        << err_.str();
    SetUp();
    eng::ads::AdNetwork::Get().Reset();
    EXPECT_EQ(Run("boot\nadvance 3\nexpect get AdmobManager._isInitialized true\n"), 0) << err_.str();
    SetUp();
    eng::ads::AdNetwork::Get().Reset();
    // A new player (the earlier runs stored their consent status) for whom consent is required,
    // and who answers the form with no: the SDK is never initialised.
    std::filesystem::remove(dir_.path() / "ads_consent.json");
    EXPECT_EQ(Run("ads consent.required=1 consent.formResult=Required\nboot\nadvance 3\n"
                  "expect get AdmobManager._isInitialized null\n"),
              0)
        << err_.str();
    // A null flag alone could also mean that the session never got as far as asking. One form
    // shown and the status Required in the store prove that the player was asked and the refusal
    // was kept.
    EXPECT_EQ(eng::ads::AdNetwork::Get().ConsentFormsShown(), 1);
    EXPECT_EQ(eng::ads::AdNetwork::Get().storedConsentStatus(), eng::ads::ConsentStatus::Required);
    eng::ads::AdNetwork::Get().Reset();
}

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
        int appOpenShows;
        bool testIds;
        const char* note;  // part of the line that says a setting has no effect; empty: none
    };
    // The third row is the telling one: a fill rate of 0 would leave nothing to show, yet in test
    // mode the ad still appears once, and the log says the fill setting did nothing.
    const Case cases[] = {
        {"release, nothing fills", "ads fill=0", 0, false, ""},
        {"release, everything fills", "ads fill=1", 1, false, ""},
        {"test mode fills whatever the rate", "ads test_mode=1 fill=0", 1, true,
         "fill has no effect in test mode"},
        {"test mode at the default rate", "ads test_mode=1", 1, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The note is written as an error line, so it is announced before the session that writes
        // it.
        if (*c.note) testing_support::ExpectErrorLine(c.note);
        // A fresh process each time: the last session's frame settings switched the logger off.
        eng::ads::AdNetwork::Get().Reset();
        AdmobManager::_isInitialized.reset();
        // The log is searched for both presence and absence. Without this, the note from the third
        // row would still be there when the fourth row checks that there is none.
        eng::Diagnostics::Get().Clear();
        std::filesystem::remove_all(dir_.path());
        const int status =
            Run(std::string(c.settings) + "\nboot\nadvance 7\nexpect scene 1\n" +
                "expect ads-state formats.AppOpen.shows " + std::to_string(c.appOpenShows) + "\nlog\n");
        EXPECT_EQ(status, 0) << err_.str();
        // The kind of unit id must match the mode for every ad requested, not just for the one
        // that was shown.
        for (const auto& load : eng::ads::AdNetwork::Get().Loads())
            EXPECT_EQ(eng::ads::IsTestUnitId(load.unitId), c.testIds) << load.unitId;
        // Keeps the loop above from passing on an empty list. Requests are recorded even at a fill
        // rate of 0, so this holds for all the rows.
        EXPECT_FALSE(eng::ads::AdNetwork::Get().Loads().empty());
        // Checks both directions: the note appears when a setting has no effect, and no such line
        // appears when the settings do work.
        EXPECT_EQ(eng::Diagnostics::Get().Contains("ads setting: "), *c.note != 0);
        if (*c.note) {
            EXPECT_TRUE(eng::Diagnostics::Get().Contains(c.note));
        }
    }
}

TEST_F(Session, SettingsThatCannotTakeEffectSaySo) {
    testing_support::ExpectErrorLine("consent_required and form_error have no effect");
    // Consent given in an earlier session: the consent settings change nothing.
    eng::ads::AdNetwork::Get().Configure(dir_.path());
    // The status is stored after the network has been pointed at the folder this test's sessions
    // use, and before boot, so the session starts as one for a player who has already answered.
    eng::ads::AdNetwork::Get().StoreConsentStatus(eng::ads::ConsentStatus::Obtained);
    eng::Diagnostics::Get().Clear();
    EXPECT_EQ(Run("ads consent_required=1\nboot\n"), 0) << err_.str();
    EXPECT_TRUE(eng::Diagnostics::Get().Contains("consent_required and form_error have no effect"));
    // The facade has taken its test mode once the game has booted.
    EXPECT_EQ(Run("boot\nads test_mode=1\n"), 2);
    // Unlike a consent setting without effect, which is logged while the script goes on with
    // status 0, a test mode that comes after boot stops the script.
    EXPECT_NE(err_.str().find("test_mode is set before boot"), std::string::npos) << err_.str();
}

TEST_F(Session, TheShippedBadLineScriptStopsAtItsFourthLine) {
    std::ostringstream out, err;
    // The path is built from the source folder, so the test does not depend on the directory it is
    // started from.
    EXPECT_EQ(
        app::RunScriptFile(std::string(TRUCK_SOURCE_DIR) + "/data/scripts/bad_line.txt", Options(), out, err),
        2);
    EXPECT_NE(err.str().find("bad_line.txt:4: "), std::string::npos) << err.str();
}

TEST_F(Session, TheTypicalRoadScriptPasses) {
    std::ostringstream out, err;
    // The script carries its own expectations; status 0 means that all of them held to its end,
    // and the error text is shown if one did not.
    int status = app::RunScriptFile(std::string(TRUCK_SOURCE_DIR) + "/data/scripts/typical_road.txt",
                                    Options(), out, err);
    EXPECT_EQ(status, 0) << err.str();
}

// The README's list of script commands is the command table itself.
TEST(ScriptCommands, TheReadmeListIsTheCommandTable) {
    std::ifstream in(std::string(TRUCK_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(in);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of building a string.
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string begin =
        "<!-- script commands: made from the command table; "
        "tests/harness/script_runner_test.cpp checks it -->\n";
    const std::string end = "<!-- end of script commands -->";
    const size_t from = readme.find(begin), to = readme.find(end);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // The start marker includes its line end, so the text compared begins on the line after it and
    // runs up to the end marker. It must match the generated table exactly, and on a mismatch the
    // message holds the text to paste in.
    EXPECT_EQ(readme.substr(from + begin.size(), to - from - begin.size()), app::ScriptCommandsMarkdown())
        << "paste this between the markers in README.md:\n"
        << app::ScriptCommandsMarkdown();
}

// The README's map of features to files names files that exist.
TEST(Readme, EveryPathItNamesExists) {
    std::ifstream in(std::string(TRUCK_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(in);
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int paths = 0;
    // Finds each path that opens with a backtick and src/. The search goes on one character past
    // the last hit, so it moves forward every time and ends at npos.
    for (size_t at = readme.find("`src/"); at != std::string::npos; at = readme.find("`src/", at + 1)) {
        const size_t end = readme.find('`', at + 1);
        ASSERT_NE(end, std::string::npos);
        // Takes what lies between the two backticks. With the first at 10 and the second at 20, it
        // copies 9 characters from position 11.
        const std::string path = readme.substr(at + 1, end - at - 1);
        // A quoted text with a space or a star is a command or a pattern, not one path, so it is
        // neither checked nor counted.
        if (path.find(' ') != std::string::npos || path.find('*') != std::string::npos) continue;
        ++paths;
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(TRUCK_SOURCE_DIR) / path)) << path;
    }
    // Guards against a change in the README's format that would leave the loop with nothing to
    // check.
    EXPECT_GT(paths, 30);
}

TEST_F(Session, EveryCommandOfTheTableIsDispatchedAndHelpPrintsTheTable) {
    // Help works without a boot, and its output is the generated text and nothing else.
    ASSERT_EQ(Run("help\n"), 0) << err_.str();
    const std::string help = out_.str();
    EXPECT_EQ(help, app::ScriptHelp());
    // Ties the table to the code that carries out the commands, so an entry without a handler is
    // noticed. The two commands skipped below take a varying number of words, as in "ads
    // test_mode=1 fill=0", so six words need not be a usage error for them.
    for (const auto& c : app::ScriptCommands()) {
        // The command's name is the first word of its usage. For a command without arguments find
        // gives npos, and substr then returns the whole usage.
        const std::string name = c.usage.substr(0, c.usage.find(' '));
        EXPECT_NE(help.find("  " + c.usage), std::string::npos) << c.usage;
        // Too many words: every command answers with its own usage, so none is left to an if-chain.
        if (name == "ads" || name == "expect") continue;
        SetUp();
        EXPECT_EQ(Run("boot\n" + name + " a b c d e f\n"), 2) << name;
        EXPECT_NE(err_.str().find("usage: " + name), std::string::npos) << name << ": " << err_.str();
    }
}

TEST(ParseLevelList, AcceptsRangesAndListsWithinTheTwentyLevels) {
    std::vector<int> levels;
    std::string error;
    ASSERT_TRUE(app::ParseLevelList("0-19", levels, error));
    EXPECT_EQ(levels.size(), 20u);
    // The vector still holds twenty levels from the call before, so this also shows that the
    // parser replaces the list and does not append to it. The order given is kept, and a range
    // includes both its ends.
    ASSERT_TRUE(app::ParseLevelList("3,0,5-7", levels, error));
    EXPECT_EQ(levels, (std::vector<int>{3, 0, 5, 6, 7}));
    // Refused are an empty list, numbers outside 0 to 19, a range that runs backwards, text, and
    // an empty entry between commas or after the last one.
    for (const char* bad : {"", "20", "-1", "5-3", "1-x", "a", "0-19,", "1,,2"})
        EXPECT_FALSE(app::ParseLevelList(bad, levels, error)) << bad;
}

TEST_F(Session, AutoplayReportsALockedLevelAndFails) {
    app::GameRuntime game(Options());
    std::ostringstream out;
    app::Autoplay player(game, out);
    app::AutoplayOptions options;
    // A new player has not unlocked level 5, so autoplay must report it and fail, not play it
    // anyway.
    options.levels = {5};
    EXPECT_EQ(player.Run(options), 1);
    EXPECT_NE(out.str().find("level 5: locked"), std::string::npos) << out.str();
}

TEST_F(Session, AutoplayCompletesAllTwentyLevels) {
    app::GameRuntime game(Options());
    std::ostringstream out;
    app::Autoplay player(game, out);
    // Empty options stand for all the levels. Since a new player finds level 5 locked, this can
    // succeed only if the levels are opened by play during the run.
    EXPECT_EQ(player.Run({}), 0) << out.str();
    for (int level = 0; level < 20; ++level)
        EXPECT_NE(out.str().find("level " + std::to_string(level) + ": complete"), std::string::npos)
            << out.str();
    EXPECT_NE(out.str().find("20 of 20 levels completed"), std::string::npos);
    // The last line's balance is what the store holds, and every level paid something.
    EXPECT_NE(out.str().find("balance " + std::to_string(game.prefs().GetInt("Points")) + "\n"),
              std::string::npos);
    // The comma closes the number, so only a reward of exactly zero matches; a line with +100 does
    // not.
    EXPECT_EQ(out.str().find("points +0,"), std::string::npos) << out.str();
}

}  // namespace
