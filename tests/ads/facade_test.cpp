// The ads facade: its failure table row by row, the `_All` priority walk, the rewarded fallback,
// the screen handlers around a full-screen ad and the published instance.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ads_rig.h"
#include "support/error_lines.h"

using namespace eng;
using namespace ads_test;

namespace {

// Counts how often the two actions of a request run. The lambdas it hands out keep a pointer to
// this object, so it has to stay in place and outlive each `Advance` that could still run them.
struct Actions {
    int rewards = 0;
    int failures = 0;
    AdsController::Action reward() {
        return [this] { ++rewards; };
    }
    AdsController::Action failed() {
        return [this] { ++failures; };
    }
};

// The state of slot 0 when the request is made: `Ready` leaves what the settled build has loaded,
// `Empty` makes the row destroy the ad of the three full-screen formats first.
enum class Slots { Ready, Empty };

// One line of the failure table. The rows are filled by position, so a new or moved field shifts
// the values after it in the whole table, and the neighbouring integer counts would still compile
// when swapped.
struct FacadeRow {
    const char* name;
    // Edits the options before anything is built. A null setup leaves the defaults.
    std::function<void(FacadeOptions&)> setup;
    Slots slots;
    std::function<void(AdsController&, Actions&)> request;
    std::vector<std::string> lines;   // debug lines, in order
    std::vector<std::string> errors;  // error lines, in order
    int rewards;
    int failures;
    // Compared as a list, so both the formats and their order count. It is collected right after
    // the request, before time moves on.
    std::vector<AdFormat> loads;  // loads the request asked for
    int shows;                    // full-screen ads put on screen
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const FacadeRow& r, std::ostream* os) {
    *os << r.name;
}

class FacadeFailures : public AdsRig, public ::testing::WithParamInterface<FacadeRow> {};

// Runs one row in a fixed order: build, empty the slots if asked, take the snapshots, make the
// request, collect its loads, let a second pass, compare. The comparisons are differences against
// the snapshots, so start-up traffic does not count.
TEST_P(FacadeFailures, Row) {
    // The error lines are announced before the rig exists, so a line written at any point of the
    // row is already expected. Their order and number are checked separately at the end.
    for (const auto& e : GetParam().errors)
        testing_support::ExpectErrorLine(e);
    const FacadeRow& row = GetParam();
    FacadeOptions o;
    // Calling an empty `std::function` throws `std::bad_function_call`, so rows that give
    // `nullptr` have to be skipped here.
    if (row.setup) row.setup(o);
    BuildSettled(o);
    // An empty slot is made by destroying a loaded ad, not by a failing load. The ad unit stays in
    // its list, which sets these rows apart from the ones with an empty list.
    if (row.slots == Slots::Empty) {
        manager->DestroyInterstitialAd(0);
        manager->DestroyRewardedlAd(0);
        manager->DestroyRewarded_InterstitalAd(0);
    }
    // Taken after the destroys above, so whatever those calls log or ask for is not charged to the
    // request.
    const size_t mark = Mark();
    const size_t loadsBefore = Net().Loads().size();
    const size_t showsBefore = Net().Shows().size();
    Actions actions;
    row.request(*facade, actions);
    // Read before the clock moves. A load that is asked for later, for example by an ad that
    // closes, would otherwise be mixed with the loads of the request itself.
    std::vector<AdFormat> loads;
    for (size_t i = loadsBefore; i < Net().Loads().size(); ++i)
        loads.push_back(Net().Loads()[i].format);
    Advance(1);  // answers to those loads arrive; nothing of them may run an action

    EXPECT_EQ(InfoSince(mark), row.lines);
    EXPECT_EQ(ErrorsSince(mark), row.errors);
    EXPECT_EQ(actions.rewards, row.rewards);
    EXPECT_EQ(actions.failures, row.failures);
    EXPECT_EQ(loads, row.loads);
    // Counted after the second has passed, unlike the loads. The cast turns the `size_t`
    // difference into the `int` the row holds, which avoids a signed and unsigned comparison.
    EXPECT_EQ(static_cast<int>(Net().Shows().size() - showsBefore), row.shows);
}

// This and the next two setups ask for zero ad units of one format, which leaves that format's
// list empty while the others keep their defaults.
const auto kNoInterstitials = [](FacadeOptions& o) { o.interstitials = 0; };
const auto kNoRewarded = [](FacadeOptions& o) { o.rewarded = 0; };
const auto kNoRewardedInterstitials = [](FacadeOptions& o) { o.rewardedInterstitials = 0; };
// The Max row expects this text five times, once for each call it makes, compared letter for
// letter.
const char* kMax = "Max SDK is removed from project, Please Add";

// The rows go from empty unit lists, through empty slots, to the priority walk, the two other
// networks and banner slots out of range. The row name becomes the test name, so it must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, FacadeFailures,
    ::testing::Values(FacadeRow{"EmptyInterstitialList",
                                kNoInterstitials,
                                Slots::Ready,
                                [](AdsController& f, Actions&) { f.ShowInterstitialAd_Admob(); },
                                {"_InterstitialAdUnit is Null"},
                                {},
                                0,
                                0,
                                {},
                                0},
                      FacadeRow{"EmptyInterstitialListCountdown",
                                kNoInterstitials,
                                Slots::Ready,
                                [](AdsController& f, Actions&) { f.ShowInterstitialAd_Loading_Admob(); },
                                {"_InterstitialAdUnit is Null"},
                                {},
                                0,
                                0,
                                {},
                                0},
                      FacadeRow{"EmptyRewardedList",
                                kNoRewarded,
                                Slots::Ready,
                                [](AdsController& f, Actions& a) {
                                    // With no ad unit at all the request ends in a debug line and
                                    // runs neither action. That differs from a unit whose slot is
                                    // empty, where the failure action does run.
                                    f.ShowRewardedAd_Admob(a.reward(), a.failed());
                                },
                                {"_RewardedAdUnit is Null"},
                                {},
                                0,
                                0,
                                {},
                                0},
                      FacadeRow{"EmptyRewardedListCountdown",
                                kNoRewarded,
                                Slots::Ready,
                                [](AdsController& f, Actions& a) {
                                    // The countdown variant is refused with the same line as the
                                    // direct one, and the row shows nothing within the second that
                                    // follows the request.
                                    f.ShowRewardedAd_Loading_Admob(a.reward(), a.failed());
                                },
                                {"_RewardedAdUnit is Null"},
                                {},
                                0,
                                0,
                                {},
                                0},
                      FacadeRow{"EmptyRewardedInterstitialListCountdown",
                                kNoRewardedInterstitials,
                                Slots::Ready,
                                [](AdsController& f, Actions& a) {
                                    // The expected line is matched character by character, so the
                                    // spelling of the list's name in it is part of what is
                                    // checked.
                                    f.ShowRewardedInterstitial_Loading_Admob(a.reward(), a.failed());
                                },
                                {"_RewardedInterstitalAdUnit is Null"},
                                {},
                                0,
                                0,
                                {},
                                0},
                      FacadeRow{"NoReadyInterstitial",
                                nullptr,
                                Slots::Empty,
                                [](AdsController& f, Actions&) { f.ShowInterstitialAd_Admob(); },
                                {},
                                {},
                                0,
                                0,
                                {AdFormat::Interstitial},
                                0},
                      FacadeRow{"NoReadyRewarded",
                                nullptr,
                                Slots::Empty,
                                [](AdsController& f, Actions& a) {
                                    // With neither rewarded format ready, the fallback ends at the
                                    // rewarded interstitial. That format is the one load asked
                                    // for, not `Rewarded`, and the failure action runs once, not
                                    // once per format tried.
                                    f.ShowRewardedAd_Admob(a.reward(), a.failed());
                                },
                                {},
                                {},
                                0,
                                1,
                                {AdFormat::RewardedInterstitial},
                                0},
                      FacadeRow{"NoReadyRewardedInterstitial",
                                nullptr,
                                Slots::Empty,
                                [](AdsController& f, Actions& a) {
                                    // Asking for the rewarded interstitial directly gives the same
                                    // outcome as the fallback above: one load of that format and
                                    // one failure.
                                    f.ShowRewardedInterstitialAd_Admob(a.reward(), a.failed());
                                },
                                {},
                                {},
                                0,
                                1,
                                {AdFormat::RewardedInterstitial},
                                0},
                      FacadeRow{"NoReadyAdAllInterstitial",
                                nullptr,
                                Slots::Empty,
                                [](AdsController& f, Actions&) { f.ShowInterstitialAd_All(); },
                                {},
                                {},
                                0,
                                0,
                                {},
                                0},
                      FacadeRow{
                          "NoReadyAdAllRewarded",
                          nullptr,
                          Slots::Empty,
                          [](AdsController& f, Actions& a) { f.ShowRewardedAd_All(a.reward(), a.failed()); },
                          {},
                          {},
                          0,
                          0,
                          {},
                          0},
                      FacadeRow{"NoReadyAdAllRewardedInterstitial",
                                nullptr,
                                Slots::Empty,
                                [](AdsController& f, Actions& a) {
                                    // The `_All` requests stay silent when nothing is ready: no
                                    // load, no line and no failure action. A caller that waits for
                                    // `failed` here gets no answer, unlike with the `_Admob` call.
                                    f.ShowRewardedInterstitialAd_All(a.reward(), a.failed());
                                },
                                {},
                                {},
                                0,
                                0,
                                {},
                                0},
                      FacadeRow{"OtherNetworkThenAdMob",
                                [](FacadeOptions& o) {
                                    // The priority list is set through `configure` because the
                                    // facade does not exist yet when `setup` runs; `setup` can
                                    // only edit the options.
                                    o.configure = [](AdmobManager&, AdsController& f) {
                                        // The first entry is not AdMob and writes the error line,
                                        // but the walk goes on to the second one, which shows its
                                        // ad: one error and one show.
                                        f.adPriority = {static_cast<AdNetwork>(1), AdNetwork::AdMob};
                                    };
                                },
                                Slots::Ready,
                                [](AdsController& f, Actions&) { f.ShowInterstitialAd_All(); },
                                {},
                                {"No Ad Network is available"},
                                0,
                                0,
                                {},
                                1},
                      FacadeRow{"AdMobThenOtherNetworkNothingReady",
                                [](FacadeOptions& o) {
                                    o.configure = [](AdmobManager&, AdsController& f) {
                                        // The same walk with AdMob first. AdMob has nothing ready
                                        // and is passed over without a line, then the entry after
                                        // it writes the error, so the row ends with one error and
                                        // no show.
                                        f.adPriority = {AdNetwork::AdMob, static_cast<AdNetwork>(3)};
                                    };
                                },
                                Slots::Empty,
                                [](AdsController& f, Actions&) { f.ShowInterstitialAd_All(); },
                                {},
                                {"No Ad Network is available"},
                                0,
                                0,
                                {},
                                0},
                      FacadeRow{"AdMobTwice",
                                [](FacadeOptions& o) {
                                    o.configure = [](AdmobManager&, AdsController& f) {
                                        // The list names the same network twice, yet a single
                                        // request gives one show and no debug line. Once an ad is
                                        // on screen the second entry must not lead to another
                                        // visible attempt.
                                        f.adPriority = {AdNetwork::AdMob, AdNetwork::AdMob};
                                    };
                                },
                                Slots::Ready,
                                [](AdsController& f, Actions&) { f.ShowInterstitialAd_All(); },
                                {},
                                {},
                                0,
                                0,
                                {},
                                1},
                      FacadeRow{"EmptyPriority",
                                [](FacadeOptions& o) {
                                    o.configure = [](AdmobManager&, AdsController& f) {
                                        // An empty list differs from a list of unusable networks:
                                        // there is no entry to complain about, so even the error
                                        // line is absent.
                                        f.adPriority.clear();
                                    };
                                },
                                Slots::Ready,
                                [](AdsController& f, Actions& a) {
                                    // All three walks run on the same empty list. The zero counts
                                    // cover the two rewarded requests together, so neither of them
                                    // may run its reward or its failure action.
                                    f.ShowInterstitialAd_All();
                                    f.ShowRewardedAd_All(a.reward(), a.failed());
                                    f.ShowRewardedInterstitialAd_All(a.reward(), a.failed());
                                },
                                {},
                                {},
                                0,
                                0,
                                {},
                                0},
                      FacadeRow{"Max",
                                nullptr,
                                Slots::Ready,
                                [](AdsController& f, Actions& a) {
                                    // Five calls give five identical lines. The failure action is
                                    // not run, so the debug line is the one trace of such a
                                    // request.
                                    f.ShowInterstitialAd_Max();
                                    f.ShowRewardedAd_Max(a.reward(), a.failed());
                                    f.ShowBannerAd_Max(0);
                                    f.HideAllBanners_Max();
                                    f.Test_ShowReward_Max();
                                },
                                {kMax, kMax, kMax, kMax, kMax},
                                {},
                                0,
                                0,
                                {},
                                0},
                      FacadeRow{"PavoAds",
                                nullptr,
                                Slots::Ready,
                                [](AdsController& f, Actions& a) {
                                    // These six calls leave no trace at all: no line, no load and
                                    // neither action, in contrast to the Max calls.
                                    f.ShowInterstitialAd_PavoAds();
                                    f.ShowInterstitialAd_Loading_PavoAds();
                                    f.ShowRewardedAd_PavoAds(a.reward(), a.failed());
                                    f.ShowRewardedAd_Loading_PavoAds(a.reward(), a.failed());
                                    f.ShowBannerAd_PavoAds(0);
                                    f.Test_ShowReward_PavoAds();
                                },
                                {},
                                {},
                                0,
                                0,
                                {},
                                0},
                      FacadeRow{"BannerSlotOutsideTheList",
                                nullptr,
                                Slots::Ready,
                                [](AdsController& f, Actions&) {
                                    // The default build has banner slots 0 to 3, so 9 lies above
                                    // the range and -1 below it. The bounds check has to cover
                                    // both ends; a negative index compared as signed against the
                                    // size alone would pass.
                                    f.ShowBannerAd_Admob(9);
                                    f.ShowBannerAd_Admob(-1);
                                    f.HideBannerAd_Admob(9);
                                },
                                {},
                                {},
                                0,
                                0,
                                {},
                                0}),
    [](const auto& p) { return std::string(p.param.name); });

// --- the rewarded road

class Rewarded : public AdsRig {};

// Follows the fallback when slot 0 has no rewarded ad but a rewarded interstitial is ready. One
// call has to do two things: ask for the missing rewarded ad, so the slot fills again, and show
// the other format at once.
TEST_F(Rewarded, OnlyTheRewardedInterstitialReadyIsShownAfterARewardedLoadIsAsked) {
    BuildSettled();
    manager->DestroyRewardedlAd(0);
    Actions a;
    std::vector<std::string> order;
    // Two seconds of watching end inside the three the test waits later, so the reward has arrived
    // by the second check.
    Net().settings().For(AdFormat::RewardedInterstitial).watchSeconds = 2;
    const size_t loadsBefore = Net().Loads().size();
    const size_t showsBefore = Net().Shows().size();
    facade->ShowRewardedAd_Admob(a.reward(), a.failed());
    ASSERT_EQ(Net().Loads().size(), loadsBefore + 1);
    EXPECT_EQ(Net().Loads().back().format, AdFormat::Rewarded);
    ASSERT_EQ(Net().Shows().size(), showsBefore + 1);
    EXPECT_EQ(Net().Shows().back().format, AdFormat::RewardedInterstitial);
    // No time passes between the load and the show, so both may carry the same time stamp. That is
    // why this compares with greater or equal.
    EXPECT_GE(Net().Shows().back().time, Net().Loads().back().time) << "the load went out first";
    EXPECT_EQ(a.rewards, 0) << "no reward before the SDK reports one";
    Advance(3);
    EXPECT_EQ(a.rewards, 1);
    EXPECT_EQ(a.failures, 0);
    // Long enough for the rewarded load asked for above to be answered. Its arrival must not pay a
    // second time.
    Advance(20);
    EXPECT_EQ(a.rewards, 1);
}

TEST_F(Rewarded, TheRewardRunsOnceAndOnlyAfterTheSdkReportsIt) {
    BuildSettled();
    Net().settings().For(AdFormat::Rewarded).watchSeconds = 4;
    Actions a;
    facade->ShowRewardedAd_Admob(a.reward(), a.failed());
    EXPECT_TRUE(manager->isShowingRewarded);
    // The ad takes 4 seconds. At 3.9 there is no reward yet, and 0.2 later, at 4.1, it has been
    // paid and the showing flag is down again.
    Advance(3.9);
    EXPECT_EQ(a.rewards, 0);
    Advance(0.2);
    EXPECT_EQ(a.rewards, 1);
    EXPECT_FALSE(manager->isShowingRewarded);
    Advance(10);
    EXPECT_EQ(a.rewards, 1);
    EXPECT_EQ(a.failures, 0);
}

TEST_F(Rewarded, AViewerWhoDoesNotFinishEarnsNothing) {
    BuildSettled();
    // Changed after the build because it affects how the ad plays, not how it loads; the ad
    // already in the slot follows it too.
    Net().settings().For(AdFormat::Rewarded).rewardEarned = false;
    Net().settings().For(AdFormat::Rewarded).watchSeconds = 2;
    Actions a;
    facade->ShowRewardedAd_Admob(a.reward(), a.failed());
    Advance(5);
    // Leaving early counts neither as a reward nor as a failure. `failed` is for an ad that could
    // not be shown, and this one was.
    EXPECT_EQ(a.rewards, 0);
    EXPECT_EQ(a.failures, 0);
    EXPECT_FALSE(manager->isShowingRewarded);
}

TEST_F(Rewarded, ARewardedRequestWithOnlyARewardAndNoAdRunsNothing) {
    // Set before the build, so the first loads fail and both slots are empty from the start. Set
    // afterwards, the ads already loaded would be shown.
    Net().settings().For(AdFormat::Rewarded).loadError = "no fill";
    Net().settings().For(AdFormat::RewardedInterstitial).loadError = "no fill";
    BuildSettled();
    int rewards = 0;
    // The failure action is left out, so the path that would run it has to check for an empty one
    // and skip it.
    facade->ShowRewardedAd_Admob([&] { ++rewards; });
    Advance(20);
    EXPECT_EQ(rewards, 0);
}

// --- screen handlers

class Screen : public AdsRig {};

TEST_F(Screen, AFullScreenAdDimsTheScreenAndTakesTheBannersAwayUntilItCloses) {
    GameObject& black = engine.CreateObject("Black");
    // Switched off first, so finding it active later proves that the show turned it on.
    black.SetActive(false);
    BuildSettled({.configure = [&](AdmobManager& m, AdsController& f) {
        f.BlackBackgroundImage = &black;
        m.HideBannerWhenShowingFullScreenAd = true;
    }});
    Net().settings().For(AdFormat::Interstitial).watchSeconds = 2;
    facade->ShowBannerAd_Admob(0);
    // Gives the banner time to arrive. The check after it stops the test if no banner is up, since
    // an empty screen later would then prove nothing.
    Advance(1);
    ASSERT_EQ(Net().Screen().banners.size(), 1u);
    facade->ShowInterstitialAd_Admob();
    // Checked without moving the clock: dimming the screen and removing the banners belong to the
    // show call itself, not to a later frame.
    EXPECT_TRUE(black.activeSelf());
    EXPECT_TRUE(Net().Screen().banners.empty());
    // Three seconds cover the two the ad plays. The banner comes back without a new request for
    // it.
    Advance(3);
    EXPECT_FALSE(black.activeSelf());
    EXPECT_EQ(Net().Screen().banners.size(), 1u);
    EXPECT_FALSE(manager->isShowingInterstitial);
}

TEST_F(Screen, HideAllBannersAllHidesEverySlot) {
    BuildSettled();
    // The default build has four banner slots, so this puts a banner in each one.
    for (int i = 0; i < 4; ++i)
        facade->ShowBannerAd_Admob(i);
    Advance(1);
    EXPECT_EQ(Net().Screen().banners.size(), 4u);
    facade->HideAllBanners_ALL();
    EXPECT_TRUE(Net().Screen().banners.empty());
    // Comparing with a vector of four also checks that the list keeps its length: hiding clears
    // the entries but does not remove them.
    EXPECT_EQ(manager->_bannerShowing, std::vector<bool>(4, false));
}

// --- the published instance

class Instance : public AdsRig {};

TEST_F(Instance, ASecondFacadeDestroysItsObjectAndTheManagerStartsOnce) {
    Build();
    Advance(1);
    // The second `Build` points the rig's `facade` and `object` at the new ones, so the first
    // facade has to be kept here.
    AdsController* first = facade;
    const int appOpenLoads = Net().LoadCount(AdFormat::AppOpen);
    const int inits = Net().InitializeCalls();
    Build();
    GameObject* second = object;
    // Runs a frame before the scenes are searched, so the second object's removal can take effect.
    Frame();
    EXPECT_EQ(AdsController::Instance.get(), first);
    EXPECT_EQ(Net().LoadCount(AdFormat::AppOpen), appOpenLoads) << "the second manager never started";
    EXPECT_EQ(Net().InitializeCalls(), inits);
    bool found = false;
    // The pointer is only compared, not followed, because the object behind it may be gone by now.
    for (Scene* s : engine.loadedScenes())
        for (GameObject* root : s->rootObjects())
            found = found || root == second;
    EXPECT_FALSE(found);
    EXPECT_EQ(first->gameObject().scene(), &engine.persistentScene()) << "the first one outlives scene loads";
}

TEST_F(Instance, DebugModeOffWritesNoDebugLineButErrorsStillShow) {
    // Both error lines are expected even though debug mode is off: the switch silences debug lines
    // and leaves errors alone.
    testing_support::ExpectErrorLine("No Ad Network is available");
    testing_support::ExpectErrorLine("Import Firebase RemoteConfig");
    Build({.debug = false,
           .configure = [](AdmobManager&, AdsController& f) { f.adPriority = {static_cast<AdNetwork>(2)}; }});
    // The rig is built here without settling, so this wait lets the start-up work run. Its lines
    // count too, since the check at the end reads from the very beginning.
    Advance(6);
    facade->ShowInterstitialAd_Max();
    facade->ShowInterstitialAd_Admob();
    facade->ShowInterstitialAd_All();
    // Follows the walk on purpose: the final comparison wants the network error first and the
    // RemoteConfig error second.
    manager->JsonDataUpdate();
    for (int i = 0; i < 4; ++i)
        facade->ShowBannerAd_Admob(i);
    Advance(20);
    // Only the lines that are always written: the consent companion's.
    for (const std::string& line : InfoSince(0))
        EXPECT_TRUE(line == "Gathering consent." || line == "Consent information updated.") << line;
    // Covers the whole run, so a third error line or a repeated one fails the test as well.
    EXPECT_EQ(ErrorsSince(0),
              (std::vector<std::string>{"No Ad Network is available", "Import Firebase RemoteConfig"}));
}

}  // namespace
