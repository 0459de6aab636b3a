// The shipped scene data: the ads facade in the start-up scene, its start-up sequence in a headless
// session, and the ad test scene with a button for every handler.
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/admob_manager.h"
#include "ads/ads_controller.h"
#include "ads/scene_ad_triggers.h"
#include "menu/main_menu.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/device/log.h"
#include "platform/engine/scene_file.h"
#include "platform/ui/widgets.h"
#include "support/game_fixture.h"

using namespace eng;

namespace {

// Runs the game's own data files in a headless session and checks that the ads facade in them is
// wired as the code expects. Tests that read the debug log go through Boot, which adopts the
// start-up scene with an optional in-memory change; the others load the scenes as they are. The
// facade is reached through AdsController::Instance, which outlives scene changes, and what
// happened is read from the shared ad network and the log. Network settings such as fill rates
// have to be set before the scene is started, since the first loads follow soon after.
class ShippedAds : public testing_support::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The flag is static and would carry over from the previous test in the same process,
        // making a cold start look already initialised.
        AdmobManager::_isInitialized.reset();  // every session is a fresh process
    }
    static std::filesystem::path Data() { return std::filesystem::path(TRUCK_SOURCE_DIR) / "data"; }

    // The start-up scene as shipped, with the facade's DebugMode switched on when `debug`. The
    // scene's frame settings switch the logger off as they wake; a session that reads the log
    // switches it back on.
    void Boot(bool debug) {
        // Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this function,
        // so tests check AdsController::Instance themselves before using it.
        Start();
        std::ifstream in(Data() / "scenes" / "startup.json");
        nlohmann::json scene = nlohmann::json::parse(in);
        bool found = false;
        for (auto& o : scene["objects"]) {
            // Objects without a prefab yield the default text and are skipped, where a plain
            // lookup would fail on the missing key.
            if (o.value("prefab", "") != "prefabs/ads.json") continue;
            if (debug)
                o["overrides"] = nlohmann::json::array(
                    {{{"path", ""}, {"fields", {{"AdsController", {{"DebugMode", true}}}}}}});
            found = true;
        }
        // Without this a renamed prefab would leave the debug switch unapplied, and the log checks
        // would fail for no visible reason.
        ASSERT_TRUE(found) << "the start-up scene holds the ads facade";
        SceneLoader loader(Data());
        // Loads the edited text and not the file, so the change stays in memory. The loader is
        // rooted at the data folder, from which the scene's prefab paths resolve.
        engine().AdoptScene(loader.LoadText(scene.dump(), "scenes/startup.json", "Startup", 0));
        Log::Get().SetEnabled(true);
    }

    static std::vector<std::string> Info() {
        std::vector<std::string> out;
        for (const auto& l : Log::Get().Lines())
            if (l.level == LogLevel::Info) out.push_back(l.text);
        return out;
    }
    // `expected` appears in `lines` in this order, other lines in between allowed.
    static ::testing::AssertionResult InOrder(const std::vector<std::string>& lines,
                                              const std::vector<std::string>& expected) {
        // Moves forward only. Each match uses up its line, so a text expected twice has to occur
        // twice: A, A, C is found in A, B, A, C at positions 0, 2 and 3.
        size_t at = 0;
        for (const auto& e : expected) {
            while (at < lines.size() && lines[at] != e)
                ++at;
            if (at == lines.size()) {
                std::string all;
                for (const auto& l : lines)
                    all += "\n  " + l;
                return ::testing::AssertionFailure()
                       << "missing, or out of order: \"" << e << "\" in:" << all;
            }
            // Steps past the matched line; otherwise a repeated expectation would match the same
            // line again.
            ++at;
        }
        return ::testing::AssertionSuccess();
    }
};

// Every button that pays out through a rewarded ad waits for one: disabled, with its label
// hidden, until the first rewarded slot is ready.
struct RewardedButtons {
    const char* name;
    int scene;
    // Not used for scene 2, where the test enters a level and opens no menu panel.
    int panel;  // the menu panel to open first
    std::vector<std::string> buttons;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const RewardedButtons& r, std::ostream* os) {
    *os << r.name;
}

class ShippedRewardedButtons : public ShippedAds, public ::testing::WithParamInterface<RewardedButtons> {
  protected:
    // Clickable, and its label (when it has one) shown.
    std::pair<bool, bool> State(const std::string& path) {
        GameObject& go = Find(path);
        // A missing button is reported by the EXPECT but does not stop the function, which is why
        // the result below tests b again before using it.
        const Button* b = go.GetComponent<Button>();
        EXPECT_NE(b, nullptr) << path;
        const Transform& t = go.transform();
        // A button without children has no label to hide and counts as shown. Otherwise the first
        // child is taken as the label.
        const bool label = t.childCount() == 0 || t.GetChild(0)->gameObject().activeSelf();
        return {b && b->interactable && go.activeInHierarchy(), label};
    }
};

// Holds rewarded ads back first, then lets one load, and compares the buttons in both states. Only
// the clickable half of the pair changes; the label is shown throughout.
TEST_P(ShippedRewardedButtons, WaitForARewardedAd) {
    const RewardedButtons& c = GetParam();
    auto& rewarded = ads::AdNetwork::Get().settings().For(ads::AdFormat::Rewarded);
    // Set before the facade exists, so that not even the first load can succeed.
    rewarded.loadError = "No fill";
    Start();
    AddAdsFacade();
    if (c.scene == 2) {
        EnterLevel(0);
    } else {
        ASSERT_TRUE(engine().LoadSceneNow(1));
        Frames(1);
        Main_Menu& menu = *Find("MainMenu").GetComponent<Main_Menu>();
        menu.ActivateMainMenuPanelsFun(c.panel);
        // Comes after the panel is opened, so the choice applies to the garage already on display.
        menu.Vehicle_Selection(1);  // a truck not owned yet, so its ad unlock shows
    }
    Seconds(5);
    for (const std::string& path : c.buttons) {
        ASSERT_TRUE(Find(path).activeInHierarchy()) << path;
        // Not pressable, its label still there: the interface greys it ("Unlock (ad)", not a blank square).
        EXPECT_EQ(State(path), (std::pair{false, true})) << path;
    }
    rewarded.loadError.clear();
    // Asks for the ad directly, so the test does not depend on when the next automatic repeat
    // falls due.
    AdsController::Instance->_admobManager->RequestAndLoadRewardedAd(0);
    Seconds(1.5);
    ASSERT_TRUE(AdsController::Instance->_admobManager->RewardedReady(0));
    // The buttons learn of a ready ad by polling, so they may lag behind the manager by one
    // interval.
    Seconds(2);  // the next readiness poll
    for (const std::string& path : c.buttons)
        EXPECT_EQ(State(path), (std::pair{true, true})) << path;
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, ShippedRewardedButtons,
    ::testing::Values(RewardedButtons{"Garage", 1, 9, {"Canvas/Panels/Garage/BuyAd"}},
                      RewardedButtons{"LevelLocks",
                                      1,
                                      11,
                                      {"Canvas/Panels/Mode1Levels/Level_2/RewardLock",
                                       "Canvas/Panels/Mode1Levels/Level_10/RewardLock"}},
                      RewardedButtons{
                          "Hud", 2, 0, {"HUD/ControlChangeAd", "HUD/Horn1Ad", "HUD/Horn2Ad", "HUD/Horn3Ad"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ShippedAds, TheBlackBackgroundAndTheCountdownCoverTheWholeScreen) {
    Start();
    ASSERT_TRUE(engine().LoadSceneNow(0));
    ASSERT_TRUE(AdsController::Instance);
    AdsController& f = *AdsController::Instance;
    for (GameObject* go : {f.BlackBackgroundImage.get(), f._LoadingAdStuff._BackGround.get()}) {
        ASSERT_TRUE(go);
        // The panels ship switched off, so they are turned on before their rectangles are
        // measured.
        f._LoadingAdStuff._Timer_Panel->SetActive(true);
        go->SetActive(true);
        const app::ScreenRect r = ScreenRectOf(*go, 1920, 1080);
        EXPECT_EQ(r.x, 0) << go->path();
        EXPECT_EQ(r.y, 0) << go->path();
        EXPECT_EQ(r.w, 1920) << go->path();
        EXPECT_EQ(r.h, 1080) << go->path();
    }
}

TEST_F(ShippedAds, NoBannerIsOnScreenWithAFullScreenAdFromTheColdStartOn) {
    // With every format filling, the run does not depend on chance, and both a full-screen ad and
    // the banners are sure to have something to show.
    for (auto& f : ads::AdNetwork::Get().settings().formats)
        f.fillRate = 1;
    Start();
    ASSERT_TRUE(game().Boot());
    int framesWithAd = 0;
    for (int frame = 0; frame < 60 * 10; ++frame) {
        // One frame at a time over 600 frames, so that an overlap lasting a single frame is still
        // seen.
        Frames(1);
        const ads::ScreenState screen = ads::AdNetwork::Get().Screen();
        if (!screen.fullScreen) continue;
        ++framesWithAd;
        EXPECT_TRUE(screen.banners.empty())
            << "a banner over the " << ads::FormatName(screen.fullScreen->format) << " ad, frame " << frame;
    }
    // Guards the loop above, which would pass without checking anything if no full-screen ad
    // appeared.
    EXPECT_GT(framesWithAd, 0) << "the cold start shows its app-open ad";
    EXPECT_FALSE(ads::AdNetwork::Get().Screen().banners.empty()) << "the banners come up after it";
}

TEST_F(ShippedAds, AHeadlessStartShowsTheStartUpSequenceInTheDebugLog) {
    // The game's own unit ids fill at the network's rate; here every load fills.
    for (auto& f : ads::AdNetwork::Get().settings().formats)
        f.fillRate = 1;
    Boot(true);
    ASSERT_TRUE(AdsController::Instance);
    // Long enough for the app-open ad to be shown and closed and for the staged loads to be
    // answered, which the readiness checks at the end rely on.
    Seconds(6);
    // Other systems log between these lines, so only the order is checked. The first loaded
    // app-open ad is shown and closed before the second load is reported.
    EXPECT_TRUE(InOrder(Info(), {
                                    "Loading app open ad.",
                                    "No ad request before the consent step allows it.",
                                    "Google Mobile Ads gathering consent.",
                                    "Gathering consent.",
                                    "Consent information updated.",
                                    "Google Mobile Ads consent updated.",
                                    "Google Mobile Ads Initializing.",
                                    "Loading app open ad.",
                                    "Google Mobile Ads initialization complete.",
                                    "Loading app open ad.",
                                    "App open ad loaded ",
                                    "Showing app open ad.",
                                    "App open ad full screen content opened.",
                                    "App open ad full screen content closed.",
                                    "App open ad loaded ",
                                }));
    EXPECT_EQ(ads::AdNetwork::Get().ShowCount(ads::AdFormat::AppOpen), 1)
        << "the first ad on screen, at the splash";
    AdmobManager& m = *AdsController::Instance->_admobManager;
    EXPECT_TRUE(m.InterstitialReady(0));
    EXPECT_TRUE(m.RewardedReady(0));
    EXPECT_TRUE(m.RewardedInterstitialReady(0));
}

TEST_F(ShippedAds, TheFacadeShipsInReleaseModeWithItsRecordsAndOutlivesSceneLoads) {
    Start();
    ASSERT_TRUE(engine().LoadSceneNow(0));
    ASSERT_TRUE(AdsController::Instance);
    AdsController& f = *AdsController::Instance;
    EXPECT_FALSE(f.TestMode) << "a release build asks for the game's own unit ids";
    EXPECT_FALSE(f.DebugMode);
    EXPECT_EQ(f.adPriority, std::vector<AdNetwork>{AdNetwork::AdMob});
    ASSERT_TRUE(f._admobManager);
    AdmobManager& m = *f._admobManager;
    EXPECT_TRUE(m._consentController);
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(m._BannerAdUnit.size(), 4u);
    EXPECT_EQ(m._BannerAdUnit[0]._AdPosition, ads::AdPosition::Top);
    EXPECT_EQ(m._BannerAdUnit[1]._AdPosition, ads::AdPosition::Bottom);
    int collapsible = 0;
    for (const auto& u : m._BannerAdUnit) {
        // The comparison adds 1 for each match, so the sum is the number of collapsible banners,
        // and exactly one is allowed.
        collapsible += u.adSize == BannerAdSize::collapsible;
        EXPECT_FALSE(u.ANDROID.empty());
    }
    EXPECT_EQ(collapsible, 1);
    EXPECT_EQ(m._InterstitialAdUnit.size(), 1u);
    EXPECT_EQ(m._RewardedAdUnit.size(), 1u);
    EXPECT_EQ(m._RewardedInterstitalAdUnit.size(), 1u);
    EXPECT_FALSE(m._AppOpenAdUnit.ANDROID.empty());
    EXPECT_EQ(m._BannerAdId[0], m._BannerAdUnit[0].ANDROID) << "the records' own ids";
    EXPECT_FALSE(ads::IsTestUnitId(m._BannerAdId[0]));
    ASSERT_TRUE(f.BlackBackgroundImage);
    EXPECT_FALSE(f.BlackBackgroundImage->activeSelf());
    ASSERT_TRUE(f._LoadingAdStuff._Timer_Panel && f._LoadingAdStuff._BackGround &&
                f._LoadingAdStuff._CountdownDisplay);
    Frames(1);
    EXPECT_FALSE(f._LoadingAdStuff._Timer_Panel->activeSelf());
    EXPECT_EQ(f.gameObject().scene(), &engine().persistentScene());

    // Kept from the first start so that the second copy's effect can be told apart: the count must
    // not move when the scene is loaded again.
    const int inits = ads::AdNetwork::Get().InitializeCalls();
    ASSERT_TRUE(engine().LoadSceneNow(engine().BuildIndexOf("Ads_Test")));
    ASSERT_TRUE(engine().LoadSceneNow(0));  // a second copy of the facade arrives and goes
    Frames(2);
    // Compares addresses: the first facade has to be the survivor, since its state and any
    // references to it would be lost with a replacement.
    EXPECT_EQ(AdsController::Instance.get(), &f);
    EXPECT_EQ(ads::AdNetwork::Get().InitializeCalls(), inits);
}

TEST_F(ShippedAds, WithDebugOffTheStartWritesNoAdsDebugLine) {
    Boot(false);
    Seconds(6);
    // This line is written even with DebugMode off. Finding it shows that the log was recording,
    // so the missing ads lines below mean something.
    ASSERT_TRUE(Log::Get().Contains("Consent information updated.")) << "the log is on";
    for (const std::string& line : Info()) {
        EXPECT_EQ(line.find("Google Mobile Ads"), std::string::npos) << line;
        EXPECT_EQ(line.find("app open"), std::string::npos) << line;
    }
    EXPECT_EQ(ads::AdNetwork::Get().ShowCount(ads::AdFormat::AppOpen), 1) << "the ads themselves still run";
}

TEST_F(ShippedAds, TheAdTestSceneHasAButtonForEveryHandlerAndItsRewardedButtonPays) {
    Boot(false);
    Seconds(6);
    const int index = engine().BuildIndexOf("Ads_Test");
    // Pins the scene's place in the build list, so inserting a scene before it fails here.
    EXPECT_EQ(index, 3);
    ASSERT_TRUE(engine().LoadSceneNow(index));

    std::set<std::string> bound;
    Button* rewarded = nullptr;
    for (const auto& go : engine().activeScene()->objects()) {
        auto* b = go->GetComponent<Button>();
        if (!b) continue;
        // One button may hold several calls, including ones to other types, so each call is looked
        // at and only those to Testingads are collected.
        for (const auto& call : b->onClick.calls) {
            if (call.typeName != "Testingads") continue;
            bound.insert(call.method);
            if (call.method == "ShowRewarded_Admob") rewarded = b;
        }
    }
    std::set<std::string> handlers;
    for (const auto& op : TypeRegistry::Get().Find("Testingads")->ops)
        handlers.insert(op.name);
    // Equal sets check both directions: a handler without a button fails, and so does a button
    // bound to a name that is not registered. Two buttons for one handler would pass.
    EXPECT_EQ(bound, handlers);

    ASSERT_NE(rewarded, nullptr);
    // Emptied just before the press, so the count below covers this press alone.
    Log::Get().Clear();
    rewarded->Press();
    // Leaves time for the ad to be shown and closed before the reward line is counted; exactly one
    // is expected.
    Seconds(16);
    EXPECT_EQ(Log::Get().Count("REWARDED"), 1u);
}

}  // namespace
