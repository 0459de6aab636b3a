// Components that tie ads to panels and buttons: the menu's ad loading panel, banner panels, the
// ad test scene's handlers and the rewarded button readiness check.
#include <ostream>
#include <string>
#include <vector>

#include "ads/ads_adp_rec.h"
#include "ads/reward_ready_check.h"
#include "ads/scene_ad_triggers.h"
#include "ads_rig.h"
#include "platform/engine/time.h"
#include "platform/ui/widgets.h"

using namespace eng;
using namespace ads_test;

namespace {

// Checks the components that turn panels and buttons into ad requests, using the manager's request
// log as the main evidence. Each test builds an object, clears the log and then activates the
// object or calls a handler, so the log holds only what that step asked for. The loading panel
// tests step game time across the panel's waits, while the readiness tests follow a poll that runs
// in real time. Several tests leave out or destroy the facade to check that the components cope
// without it.
const std::vector<std::string> kPanelLayout = {"banner hide 0", "banner hide 1", "banner hide 2",
                                               "banner hide 3", "banner show 2", "banner show 3"};
// All four banners are hidden before the wanted pair is shown, and the comparisons include that
// order. The panel layout differs only in the pair shown at the end.
const std::vector<std::string> kNormalLayout = {"banner hide 0", "banner hide 1", "banner hide 2",
                                                "banner hide 3", "banner show 0", "banner show 1"};

// Chains request lists in the order given, so a test can spell out a whole sequence, such as the
// panel layout, an interstitial and then the normal layout.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class LoadingPanel : public AdsRig {
  protected:
    void SetUp() override {
        BuildSettled();
        panel = &engine.CreateObject("Ads_Loading_Panel");
        // Deactivated before the trigger is added, so the trigger first runs when a test shows the
        // panel and not during the setup.
        panel->SetActive(false);
        trigger = &panel->AddComponent<ADS_ADP_REC>();
        // Drops the requests made while the facade was starting up.
        manager->requests.clear();
    }
    // Frames of game time (the waits count game seconds).
    void Game(double seconds) {
        // The small allowance keeps rounding in the summed frame times from adding an extra frame.
        // The loop ends only if game time moves, so it must not be used with a time scale of 0.
        const double end = engine.time().time + seconds - 1e-9;
        while (engine.time().time < end)
            Frame();
    }
    GameObject* panel = nullptr;
    ADS_ADP_REC* trigger = nullptr;
};

TEST_F(LoadingPanel, WithoutInterTheLayoutSwitchesForOneAndAHalfSeconds) {
    panel->SetActive(true);
    EXPECT_EQ(manager->requests, kPanelLayout);
    // The two steps bracket the wait: the panel is still up at 1.45 s and gone at 1.55 s.
    Game(1.45);
    EXPECT_TRUE(panel->activeSelf());
    Game(0.1);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(manager->requests, Join({kPanelLayout, kNormalLayout}));
}

TEST_F(LoadingPanel, WithInterAnInterstitialFollowsAfterOneSecondAndTheFlagClears) {
    trigger->isinter = true;
    panel->SetActive(true);
    // At 0.95 s only the layout has changed; at 1.05 s the interstitial has been asked for. The
    // panel closes within the next second, which also clears the flag and restores the banners.
    Game(0.95);
    EXPECT_EQ(manager->requests, kPanelLayout);
    Game(0.1);
    EXPECT_EQ(manager->requests, Join({kPanelLayout, {"interstitial 0"}}));
    EXPECT_EQ(Net().ShowCount(AdFormat::Interstitial), 1);
    Game(1);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(trigger->isinter);
    EXPECT_EQ(manager->requests, Join({kPanelLayout, {"interstitial 0"}, kNormalLayout}));
}

TEST_F(LoadingPanel, ClosedEarlyItAsksForNothingAndKeepsTheFlag) {
    trigger->isinter = true;
    panel->SetActive(true);
    Game(0.5);
    // Hiding the panel restores the normal layout at once and ends the pending wait, so the 3 s
    // that follow add nothing. The flag is cleared only by a full run, so the next show still
    // brings the interstitial.
    panel->SetActive(false);
    Game(3);
    EXPECT_EQ(manager->requests, Join({kPanelLayout, kNormalLayout}));
    EXPECT_TRUE(trigger->isinter);
    panel->SetActive(true);
    Game(1.1);
    EXPECT_EQ(std::count(manager->requests.begin(), manager->requests.end(), "interstitial 0"), 1);
}

TEST_F(LoadingPanel, SettingTheFlagWhileUpChangesNothingUntilTheNextShow) {
    panel->SetActive(true);
    // The flag takes effect when the panel is shown. This run has already started without it and
    // closes after 1.5 s with no interstitial; the following show is the first to use it.
    trigger->isinter = true;
    panel->SetActive(true);  // already active: not shown again
    Game(2);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(std::count(manager->requests.begin(), manager->requests.end(), "interstitial 0"), 0);
    panel->SetActive(true);
    Game(1.1);
    EXPECT_EQ(std::count(manager->requests.begin(), manager->requests.end(), "interstitial 0"), 1);
}

TEST_F(LoadingPanel, WhilePausedThePanelStaysUpAndNoInterstitialIsAskedFor) {
    trigger->isinter = true;
    panel->SetActive(true);
    Time::setTimeScale(0);
    // Real time has to be advanced here, because the waits count game time and that stands still
    // at scale 0.
    Advance(5);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(manager->requests, kPanelLayout);
}

TEST_F(LoadingPanel, WithoutAFacadeItStillClosesItself) {
    object->SetActive(false);  // the facade's object goes; Instance is its component
    Destroy(*object);
    // Gives the engine a frame to carry out the destruction before Instance is checked.
    Frame();
    ASSERT_FALSE(AdsController::Instance);
    trigger->isinter = true;
    panel->SetActive(true);
    // Covers the longer run with an interstitial. The panel has to close and clear its flag
    // although there is nobody to send requests to.
    Game(2.1);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(trigger->isinter);
}

class BannerPanel : public AdsRig {};

TEST_F(BannerPanel, ShowingItSwapsThePairsAndAsksForAnInterstitial) {
    BuildSettled();
    GameObject& panel = engine.CreateObject("Panel");
    panel.SetActive(false);
    panel.AddComponent<Banner_Ads>();
    manager->requests.clear();
    panel.SetActive(true);
    // Unlike the loading panel, it hides only the first pair and asks for the interstitial in the
    // same call, without a wait. Hiding the panel then goes through the full normal layout.
    EXPECT_EQ(manager->requests, (std::vector<std::string>{"banner hide 0", "banner hide 1", "banner show 2",
                                                           "banner show 3", "interstitial 0"}));
    manager->requests.clear();
    panel.SetActive(false);
    EXPECT_EQ(manager->requests, kNormalLayout);
}

// --- the ad test scene's handlers

struct HandlerRow {
    // The handler's name as registered in the component's type; it also serves as the test name.
    const char* op;
    int arg;  // -1: no argument
    std::vector<std::string> requests;
    std::vector<std::string> lines;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const HandlerRow& r, std::ostream* os) {
    *os << r.op << "(" << r.arg << ")";
}

class TestButtons : public AdsRig, public ::testing::WithParamInterface<HandlerRow> {};

TEST_P(TestButtons, ForwardToTheFacade) {
    const HandlerRow& row = GetParam();
    BuildSettled();
    GameObject& go = engine.CreateObject("AdsTesting");
    auto& testing = go.AddComponent<Testingads>();
    // The handler is looked up by name, so a renamed or unregistered one fails the assertion
    // instead of being called through a null pointer.
    const OpInfo* op = testing.type().Op(row.op);
    ASSERT_NE(op, nullptr);
    manager->requests.clear();
    const size_t mark = Mark();
    Arg a;
    // A negative value in the row selects a call without an argument; the number itself then has
    // no meaning.
    a.kind = row.arg < 0 ? ArgKind::None : ArgKind::Int;
    a.i = row.arg;
    op->call(testing, a);
    // The line saying that an ad opened arrives a frame after the request, so the lines are
    // compared only after this frame.
    Frame();
    EXPECT_EQ(manager->requests, row.requests);
    EXPECT_EQ(InfoSince(mark), row.lines);
}

// Written by each MAX handler in the table; those rows expect this line and no request.
const char* kMaxLine = "Max SDK is removed from project, Please Add";

// The Loading handlers expect neither a request nor a line, so calling them must have no visible
// effect.
INSTANTIATE_TEST_SUITE_P(
    Handlers, TestButtons,
    ::testing::Values(
        HandlerRow{"ShowBanner_Admob", 2, {"banner show 2"}, {}},
        HandlerRow{"HideBanner_Admob", 1, {"banner hide 1"}, {}},
        HandlerRow{"DestroyBanner_Admob", 3, {"banner destroy 3"}, {"_Banner Destroy Called"}},
        HandlerRow{"ShowInterStitial_Admob", -1, {"interstitial 0"}, {}},
        HandlerRow{"ShowInterStitialLoading_Admob", -1, {}, {}},
        HandlerRow{"ShowRewarded_Admob", -1, {"rewarded 0"}, {"Rewarded ad full screen content opened."}},
        HandlerRow{"ShowRewardedLoading_Admob", -1, {}, {}},
        HandlerRow{"ShowRewardedInterstitial_Admob",
                   -1,
                   {"rewarded interstitial 0"},
                   {"Rewarded interstitial ad full screen content opened."}},
        HandlerRow{"ShowRewardedInterstitialLoading_Admob", -1, {}, {}},
        HandlerRow{"REWARD", -1, {}, {"REWARDED"}}, HandlerRow{"ShowBanner_MAX", 0, {}, {kMaxLine}},
        HandlerRow{"HideBanner_MAX", 0, {}, {kMaxLine}},
        HandlerRow{"ShowInterStitial_MAX", -1, {}, {kMaxLine}},
        HandlerRow{"ShowRewarded_MAX", -1, {}, {kMaxLine}}),
    [](const auto& p) { return std::string(p.param.op); });

TEST_F(TestButtons, ARewardedButtonWritesRewardedOnceTheSdkPaysEvenWithDebugOff) {
    // With debug off the line about the ad opening is suppressed, which leaves REWARDED as the
    // only line expected.
    BuildSettled({.debug = false});
    GameObject& go = engine.CreateObject("AdsTesting");
    auto& testing = go.AddComponent<Testingads>();
    const size_t mark = Mark();
    testing.ShowRewarded_Admob();
    // The reward is still missing after 14 s and present after 16 s, so it follows the watching
    // and not the button press.
    Advance(14);
    EXPECT_EQ(Count(InfoSince(mark), "REWARDED"), 0u);
    Advance(2);
    EXPECT_EQ(InfoSince(mark), (std::vector<std::string>{"REWARDED"}));
}

TEST_F(TestButtons, WithoutAFacadeNothingHappens) {
    GameObject& go = engine.CreateObject("AdsTesting");
    auto& testing = go.AddComponent<Testingads>();
    // No facade was built in this test, so each handler has to return without a line, a load or a
    // crash.
    testing.ShowBanner_Admob(0);
    testing.ShowRewarded_Admob();
    testing.ShowInterStitial_MAX();
    Advance(1);
    EXPECT_TRUE(eng::Log::Get().Lines().empty());
    EXPECT_TRUE(Net().Loads().empty());
}

// --- rewarded button readiness

class ReadyCheck : public AdsRig {
  protected:
    // A rewarded button with two decorations, one of them nested.
    void MakeButton(bool setButton) {
        button = &engine.CreateObject("RewardButton");
        // Kept inactive while it is assembled, so the check starts only when a test shows the
        // button, with its children and its field already in place.
        button->SetActive(false);
        btn = &button->AddComponent<Button>();
        badge = &engine.CreateObject("AdBadge", &button->transform());
        glow = &engine.CreateObject("Glow", &badge->transform());
        check = &button->AddComponent<RewardReadyCheck>();
        // Left empty on request, to test that the check then finds the button on its own object.
        if (setButton) check->RewardedBtn = btn;
    }
    GameObject* button = nullptr;
    GameObject* badge = nullptr;
    GameObject* glow = nullptr;
    Button* btn = nullptr;
    RewardReadyCheck* check = nullptr;
};

TEST_F(ReadyCheck, AnEmptyFieldHoldsBackTheButtonOnItsOwnObject) {
    MakeButton(false);
    button->SetActive(true);
    // There is no facade here, so no ad can be ready and the button has to be held back from the
    // first poll.
    EXPECT_EQ(check->RewardedBtn.get(), btn);
    EXPECT_FALSE(btn->interactable);
    EXPECT_TRUE(badge->activeSelf()) << "an unavailable button keeps what it shows";
    EXPECT_TRUE(glow->activeSelf());
    // The list holds the button's own transform first and then its descendants, with the nested
    // glow last.
    ASSERT_EQ(check->heirarchy.size(), 3u);
    EXPECT_EQ(check->heirarchy[0].get(), &button->transform());
    EXPECT_EQ(check->heirarchy[2].get(), &glow->transform());
}

TEST_F(ReadyCheck, ItPollsInRealTimeWhilePausedAndOpensAtTheFirstPollAfterTheAdIsReady) {
    // Set before the build so that it applies to the first rewarded loads.
    Settings(AdFormat::Rewarded).loadLatency = 1.0;
    Build();
    MakeButton(true);
    // With game time stopped, a poll that counted game seconds would not come round again and the
    // button would stay closed.
    Time::setTimeScale(0);
    button->SetActive(true);
    const double shown = Now();
    while (!btn->interactable && Now() < shown + 20)
        Frame();
    // The tolerance of 1.5/60 is 0.025 s, enough for the poll to land on a neighbouring frame but
    // far too small to accept the poll at 2 s.
    const double opened = Now() - shown;
    // The staged rewarded loads go out 2 s after the SDK starts and answer a second later;
    // polls at 0, 2, 4 s: the button opens at the 4 s poll.
    EXPECT_NEAR(opened, 4, 1.5 / 60);
    EXPECT_TRUE(btn->interactable);
    EXPECT_TRUE(badge->activeSelf());
    EXPECT_TRUE(glow->activeSelf());
}

TEST_F(ReadyCheck, WithNoFillTheButtonStaysHeldBack) {
    // Failing from the first load on means the slot never holds an ad; the 10 s then cover several
    // polls.
    Settings(AdFormat::Rewarded).loadError = "No fill.";
    BuildSettled();
    MakeButton(true);
    button->SetActive(true);
    Advance(10);
    EXPECT_FALSE(btn->interactable);
    EXPECT_TRUE(badge->activeSelf());
}

TEST_F(ReadyCheck, HidingAndShowingTheButtonWaitsForReadinessAgain) {
    BuildSettled();
    MakeButton(true);
    button->SetActive(true);
    EXPECT_TRUE(btn->interactable) << "the first poll runs as it is shown";
    EXPECT_TRUE(badge->activeSelf());
    button->SetActive(false);
    // The ad is taken away while the button is hidden, when it is still marked as interactable.
    // Showing it again must undo that instead of trusting the earlier result.
    manager->DestroyRewardedlAd(0);
    button->SetActive(true);
    // Shorter than the 2 s between polls, so the outcome comes from the check made as the button
    // is shown.
    Advance(0.5);
    EXPECT_FALSE(btn->interactable);
    EXPECT_TRUE(badge->activeSelf());
}

TEST_F(ReadyCheck, WithoutAFacadeItKeepsPolling) {
    MakeButton(true);
    button->SetActive(true);
    // Several polls pass with no facade to ask, and they must neither open the button nor end the
    // polling.
    Advance(5);
    EXPECT_FALSE(btn->interactable);
    BuildSettled();
    // One full poll interval, enough for the running check to notice the facade and its loaded ad
    // without the button being shown again.
    Advance(2);
    EXPECT_TRUE(btn->interactable);
}

}  // namespace
