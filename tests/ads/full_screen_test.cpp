// Interstitials, rewarded ads and rewarded interstitials in the ad unit manager: the failure table
// row by row, the reload policy, the showing flags, the reward and the revenue events.
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ads_rig.h"
#include "platform/analytics_sdk/analytics_service.h"
#include "services/firebase_analytics_handler.h"

using namespace eng;
using namespace ads_test;

namespace {

// Runs the ad manager against the rig's simulated network and checks what each call leaves behind:
// debug lines, loads, shows, callbacks and flags. The first half is a parameterised table whose
// rows each supply a request and the exact traces it may leave, measured from marks taken just
// before it. The second half uses a fixture that counts the manager's close event and steps time
// by hand through retries, reloads and overlapping requests. The revenue tests add an analytics
// handler to that fixture and compare the events it sends. Settings that shape the first loads
// must be made before the facade is built, those for later loads or shows after it has settled.
const std::string kLow = "LowRAM so returning without destroy banner";

// Builds the expected text with the error type's own ToString, so a row pins the code and the
// message without repeating how they are laid out.
std::string ErrorText(int code, const std::string& message) {
    eng::ads::AdError e;
    e.code = code;
    e.message = message;
    return e.ToString();
}

// Declared ahead because the row's callbacks take the fixture by reference while the fixture is
// itself parameterised by the row.
class FullScreenFailures;

// The expectations are exact: a line or load that is extra, missing or out of order fails the row.
// An empty setup or prepare is skipped.
struct FullScreenRow {
    const char* name;
    std::function<void(FullScreenFailures&, FacadeOptions&)> setup;  // before the facade wakes
    std::function<void(FullScreenFailures&)> prepare;                // once every first load is in
    // Called without a null check, unlike setup and prepare, so a row must supply it.
    std::function<void(FullScreenFailures&)> request;
    std::vector<std::string> lines;  // debug lines of the request and the second after it
    int rewards;
    // Runs of the failure action handed to the request. A refusal that only writes a line leaves
    // this at 0.
    int failures;
    std::vector<AdFormat> loads;  // full-screen loads the request asked for
    // Counts shows of every format over the request and the second after it, without the app-open
    // filter applied to the loads.
    int shows;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const FullScreenRow& r, std::ostream* os) {
    *os << r.name;
}

// The table's lambdas are not members, so these public wrappers are their way to the manager, the
// phone and the format settings. The two counters live here so that one total covers all the
// requests of a row.
class FullScreenFailures : public AdsRig, public ::testing::WithParamInterface<FullScreenRow> {
  public:
    AdmobManager& M() { return *manager; }
    eng::FakeDeviceInfo& Phone() { return Device(); }
    eng::ads::FormatSettings& Format(AdFormat f) { return Settings(f); }
    // The action captures the fixture pointer, so it must not outlive the test. It can be handed
    // to several requests of a row, and each run adds one.
    AdmobManager::Action Reward() {
        return [this] { ++rewards; };
    }
    AdmobManager::Action Failed() {
        return [this] { ++failures; };
    }
    int rewards = 0;
    int failures = 0;
};

TEST_P(FullScreenFailures, Row) {
    const FullScreenRow& row = GetParam();
    FacadeOptions o;
    if (row.setup) row.setup(*this, o);
    BuildSettled(o);
    if (row.prepare) row.prepare(*this);
    // The marks are taken after prepare, so whatever it causes stays out of the row. In
    // AnotherAdShowing the interstitial put up by prepare is therefore not one of the expected 0
    // shows.
    const size_t mark = Mark();
    const size_t loadsBefore = Net().Loads().size();
    const size_t showsBefore = Net().Shows().size();
    row.request(*this);
    // Collected before time moves on, so a reload or retry that comes during the following second
    // does not count as something the request asked for.
    std::vector<AdFormat> loads;
    for (size_t i = loadsBefore; i < Net().Loads().size(); ++i)
        if (Net().Loads()[i].format != AdFormat::AppOpen) loads.push_back(Net().Loads()[i].format);
    // Gives answers and callbacks that are still on their way one second to arrive before lines,
    // rewards and failures are compared.
    Advance(1);
    EXPECT_EQ(InfoSince(mark), row.lines);
    EXPECT_EQ(rewards, row.rewards);
    EXPECT_EQ(failures, row.failures);
    EXPECT_EQ(loads, row.loads);
    EXPECT_EQ(static_cast<int>(Net().Shows().size() - showsBefore), row.shows);
}

// Sets both the memory size and the manager's switch. The configure hook is assigned, not chained,
// so a hook already in the options would be replaced.
const auto kLowRam = [](FullScreenFailures& rig, FacadeOptions& o) {
    rig.Phone().systemMemoryMB = 512;
    o.configure = [](AdmobManager& m, AdsController&) { m.StopShowingAdsOnLowEndDevices = true; };
};
// With a count of zero per format even slot 0 has no unit, which leads to the "is Null" lines
// rather than the out of bound ones.
const auto kNoUnits = [](FullScreenFailures&, FacadeOptions& o) {
    o.interstitials = o.rewarded = o.rewardedInterstitials = 0;
};
// Run after the first loads are in: the units stay configured but their ads are gone, so a show
// finds a valid slot with nothing in it.
const auto kEmptySlots = [](FullScreenFailures& rig) {
    rig.M().DestroyInterstitialAd(0);
    rig.M().DestroyRewardedlAd(0);
    rig.M().DestroyRewarded_InterstitalAd(0);
};
// Leaves an interstitial playing when the request starts, which makes the manager refuse further
// shows.
const auto kInterstitialOnScreen = [](FullScreenFailures& rig) { rig.M().ShowInterstitialAd(0); };

INSTANTIATE_TEST_SUITE_P(
    Table, FullScreenFailures,
    ::testing::Values(
        FullScreenRow{"LowRam",
                      kLowRam,
                      nullptr,
                      [](FullScreenFailures& rig) {
                          AdmobManager& m = rig.M();
                          // Load, show and destroy for three formats make nine calls, and each
                          // must write the low memory line exactly once. The reward and failure
                          // actions stay unused, so a caller on such a phone gets no callback at
                          // all.
                          m.RequestAndLoadInterstitialAd(0);
                          m.RequestAndLoadRewardedAd(0);
                          m.RequestAndLoadRewarded_InterstitalAd(0);
                          m.ShowInterstitialAd(0);
                          m.ShowRewardedAd(0, rig.Reward(), rig.Failed());
                          m.ShowRewardedInterstitalAd(0, rig.Reward(), rig.Failed());
                          m.DestroyInterstitialAd(0);
                          m.DestroyRewardedlAd(0);
                          m.DestroyRewarded_InterstitalAd(0);
                      },
                      std::vector<std::string>(9, kLow),
                      0,
                      0,
                      {},
                      0},
        FullScreenRow{
            "NoUnitsShow",
            kNoUnits,
            nullptr,
            [](FullScreenFailures& rig) {
                // A missing unit is reported by a line alone. The failure actions passed here are
                // not run, unlike the case of a unit whose ad is not ready.
                rig.M().ShowInterstitialAd(0);
                rig.M().ShowRewardedAd(0, rig.Reward(), rig.Failed());
                rig.M().ShowRewardedInterstitalAd(0, rig.Reward(), rig.Failed());
            },
            {"_InterstitialAdUnit is Null", "_RewardedAdUnit is Null", "_RewardedInterstitalAdUnit is Null"},
            0,
            0,
            {},
            0},
        FullScreenRow{"NoUnitsLoad",
                      kNoUnits,
                      nullptr,
                      [](FullScreenFailures& rig) {
                          // Three calls but two lines: loading an interstitial without units is
                          // silent, while the two rewarded formats each report it.
                          rig.M().RequestAndLoadInterstitialAd(0);
                          rig.M().RequestAndLoadRewardedAd(0);
                          rig.M().RequestAndLoadRewarded_InterstitalAd(0);
                      },
                      {"_RewardedAdUnit is Null", "_RewardedInterstitalAdUnit is Null"},
                      0,
                      0,
                      {},
                      0},
        FullScreenRow{
            "NoUnitsDestroy",
            kNoUnits,
            nullptr,
            [](FullScreenFailures& rig) {
                // Here all three formats write a line, the interstitial included, although its
                // load with no units writes none.
                rig.M().DestroyInterstitialAd(0);
                rig.M().DestroyRewardedlAd(0);
                rig.M().DestroyRewarded_InterstitalAd(0);
            },
            {"_InterstitialAdUnit is Null", "_RewardedAdUnit is Null", "_RewardedInterstitalAdUnit is Null"},
            0,
            0,
            {},
            0},
        FullScreenRow{"AnotherAdShowing",
                      nullptr,
                      kInterstitialOnScreen,
                      [](FullScreenFailures& rig) {
                          // All three are refused, the last one although it is the format already
                          // on screen. Being refused for this reason does not run the failure
                          // action, hence 0 failures.
                          rig.M().ShowRewardedAd(0, rig.Reward(), rig.Failed());
                          rig.M().ShowRewardedInterstitalAd(0, rig.Reward(), rig.Failed());
                          rig.M().ShowInterstitialAd(0);
                      },
                      {"AnyFullScreenAdShowing == true", "AnyFullScreenAdShowing == true",
                       "AnyFullScreenAdShowing == true"},
                      0,
                      0,
                      {},
                      0},
        FullScreenRow{
            "SlotOutsideShow",
            nullptr,
            nullptr,
            [](FullScreenFailures& rig) {
                // The formats answer a bad index differently. The interstitial names the slot, the
                // rewarded ad at -1 writes nothing but runs its failure action, and the rewarded
                // interstitial at 3 does both, which makes two lines and two failures.
                rig.M().ShowInterstitialAd(5);
                rig.M().ShowRewardedAd(-1, rig.Reward(), rig.Failed());
                rig.M().ShowRewardedInterstitalAd(3, rig.Reward(), rig.Failed());
            },
            {"Interstitial Ad 5 is Out of bound", "Rewarded_Interstitalad is not ready yet, failed."},
            0,
            2,
            {},
            0},
        FullScreenRow{"SlotOutsideLoad",
                      nullptr,
                      nullptr,
                      [](FullScreenFailures& rig) {
                          // Four calls give two lines. Lines are compared in order and the
                          // interstitial one comes first, so it belongs to the load; the rewarded
                          // interstitial load and the destroy at the end are silent.
                          rig.M().RequestAndLoadInterstitialAd(5);
                          rig.M().RequestAndLoadRewardedAd(5);
                          rig.M().RequestAndLoadRewarded_InterstitalAd(5);
                          rig.M().DestroyInterstitialAd(5);
                      },
                      {"_interstitialAd 5 is Out of bound", "Rewarded Ad 5 is Out of bound"},
                      0,
                      0,
                      {},
                      0},
        FullScreenRow{"SlotNotReadyShow",
                      nullptr,
                      kEmptySlots,
                      [](FullScreenFailures& rig) {
                          // Showing an empty slot asks for a new ad, so three shows give three
                          // loads and nothing on screen. Only the interstitial writes a line; the
                          // two rewarded formats run their failure action instead.
                          rig.M().ShowInterstitialAd(0);
                          rig.M().ShowRewardedAd(0, rig.Reward(), rig.Failed());
                          rig.M().ShowRewardedInterstitalAd(0, rig.Reward(), rig.Failed());
                      },
                      {"Interstitial ad 0 is not ready yet."},
                      0,
                      2,
                      {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial},
                      0},
        FullScreenRow{"SlotNotReadyWithoutFailureAction",
                      nullptr,
                      kEmptySlots,
                      [](FullScreenFailures& rig) { rig.M().ShowRewardedAd(0, rig.Reward(), {}); },
                      {},
                      0,
                      0,
                      {AdFormat::Rewarded},
                      0},
        FullScreenRow{
            "LoadFails",
            [](FullScreenFailures& rig, FacadeOptions&) {
                // An answer after 0.5 s falls inside the one second the row waits. The first retry
                // comes 2 s after the failure, at about 2.5 s, so each format reports its failure
                // once.
                for (auto f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial})
                    rig.Format(f).loadLatency = 0.5;
            },
            [](FullScreenFailures& rig) {
                // Set only after settling, so the first loads still succeed and just the requested
                // ones fail.
                for (auto f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial})
                    rig.Format(f).loadError = "Timeout";
            },
            [](FullScreenFailures& rig) {
                // The first two formats print the whole error, code 2 included, while the rewarded
                // interstitial prints only its message.
                rig.M().RequestAndLoadInterstitialAd(0);
                rig.M().RequestAndLoadRewardedAd(0);
                rig.M().RequestAndLoadRewarded_InterstitalAd(0);
            },
            {"Interstitial ad 0 failed to load an ad with error : " + ErrorText(2, "Timeout"),
             "Rewarded ad failed to load an ad with error : " + ErrorText(2, "Timeout"),
             "RewardedInterstital ad failed to load with error: Timeout"},
            0,
            0,
            {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial},
            0},
        FullScreenRow{
            "NeitherAdNorError",
            [](FullScreenFailures& rig, FacadeOptions&) {
                // The latency again puts the answers inside the second that the row observes.
                for (auto f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial})
                    rig.Format(f).loadLatency = 0.5;
            },
            [](FullScreenFailures& rig) {
                // Makes the network answer with neither an ad nor an error, a third outcome the
                // load callbacks must handle apart from success and failure.
                for (auto f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial})
                    rig.Format(f).answerEmpty = true;
            },
            [](FullScreenFailures& rig) {
                rig.M().RequestAndLoadInterstitialAd(0);
                rig.M().RequestAndLoadRewardedAd(0);
                rig.M().RequestAndLoadRewarded_InterstitalAd(0);
            },
            {"Unexpected error: Interstitial ad  0 load event fired with null ad and null error.",
             "Unexpected error: Rewarded load event fired with null ad and null error.",
             "RewardedInterstital ad failed to load."},
            0,
            0,
            {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial},
            0},
        FullScreenRow{
            "PaidWithoutValue",
            nullptr,
            [](FullScreenFailures& rig) { rig.Format(AdFormat::Interstitial).paidValuePresent = false; },
            [](FullScreenFailures& rig) { rig.M().ShowInterstitialAd(0); },
            {"AdValue is null in OnAdPaid callback."},
            0,
            0,
            {},
            1}),
    [](const auto& p) { return std::string(p.param.name); });

// --- after the table

class FullScreen : public AdsRig {
  protected:
    // Goes up once for each close event of the manager, whatever the format. A failed show raises
    // that event too.
    int closed = 0;
    AdsController& Settle(FacadeOptions o = {}) {
        // The caller's hook is copied before configure is overwritten and is then called first.
        // Capturing it by value keeps it valid when the new hook runs during the build.
        auto base = o.configure;
        o.configure = [this, base](AdmobManager& m, AdsController& f) {
            if (base) base(m, f);
            m.FullScreenAd_Closed += [this] { ++closed; };
        };
        return BuildSettled(o);
    }
};

// A failed load is asked for again after 2, 4, 8 ... seconds of real time, at most 64 apart, and
// the slot fills once the network answers with an ad.
TEST_F(FullScreen, AFailedLoadIsAskedForAgainAfterAGrowingWait) {
    Settle();
    // Changed after settling, so slot 0 holds a good ad at this point and the request below has to
    // let it go before its own load fails.
    Settings(AdFormat::Interstitial).loadError = "Timeout";
    manager->RequestAndLoadInterstitialAd(0);
    EXPECT_FALSE(manager->_interstitialAd[0]) << "the held ad went first";
    std::vector<double> asked;
    // The baseline includes the request just made, so asked records retries only, each as seconds
    // since start.
    int loads = Net().LoadCount(AdFormat::Interstitial);
    const double start = Now();
    // Waits of 2, 4, 8, 16, 32 and 64 s add up to 126, so 200 s leaves room for the six retries
    // required below and for a last gap at the full 64 s.
    while (Now() < start + 200) {
        Frame();
        if (Net().LoadCount(AdFormat::Interstitial) != loads) {
            loads = Net().LoadCount(AdFormat::Interstitial);
            asked.push_back(Now() - start);
        }
    }
    ASSERT_GE(asked.size(), 6u);
    for (size_t i = 1; i < asked.size(); ++i) {
        const double gap = asked[i] - asked[i - 1];
        // A floor for the gap, not its exact length: 2 s for i = 1, 8 s for i = 3 and 64 s from i
        // = 6 on. The 0.1 absorbs frame rounding.
        EXPECT_GE(gap, std::min(2.0 * std::pow(2.0, static_cast<double>(i) - 1), 64.0) - 0.1) << i;
        // A gap runs from request to request, so it also holds the time until the failure arrives;
        // the 1.5 s leaves room for that.
        EXPECT_LE(gap, 64.0 + 1.5) << i;
    }
    EXPECT_NEAR(asked.back() - asked[asked.size() - 2], 64, 1.5) << "the wait stops growing at 64 s";
    Settings(AdFormat::Interstitial).loadError.clear();
    // Covers the longest possible wait of 64 s and leaves 2 s for the answer.
    Advance(66);
    EXPECT_TRUE(manager->InterstitialReady(0)) << "a retry that gets an ad fills the slot";
}

TEST(RetryWait, DoublesFromTwoSecondsUpToSixtyFour) {
    // The argument counts failures so far, from 1. Six failures reach the cap exactly, and 100
    // checks that the doubling stays capped at large counts.
    const std::pair<int, double> cases[] = {{1, 2}, {2, 4}, {3, 8}, {5, 32}, {6, 64}, {7, 64}, {100, 64}};
    for (const auto& [failures, wait] : cases)
        EXPECT_EQ(AdmobManager::RetryWait(failures), wait) << failures;
}

// While an interstitial is on the screen, a failed load of the other slot of its format waits for
// it to close before it is asked for again.
TEST_F(FullScreen, NoRetryWhileAnAdOfTheFormatIsOnScreen) {
    FacadeOptions two;
    two.interstitials = 2;
    Settle(two);
    ASSERT_TRUE(manager->InterstitialReady(0));
    // The ad must outlast the first checks: 1 + 20 s is still under 30, and the last 15 s bring it
    // to 36, past the close.
    Settings(AdFormat::Interstitial).watchSeconds = 30;
    manager->ShowInterstitialAd(0);
    ASSERT_TRUE(Net().FullScreenShowing());
    Settings(AdFormat::Interstitial).loadError = "Timeout";
    manager->RequestAndLoadInterstitialAd(1);
    Advance(1);
    // Taken once the load of slot 1 has failed. Its retry would be due 2 s after that failure, so
    // the 20 s that follow would show it if the ad on screen did not hold it back.
    const int loads = Net().LoadCount(AdFormat::Interstitial);
    Advance(20);
    EXPECT_TRUE(Net().FullScreenShowing());
    EXPECT_EQ(Net().LoadCount(AdFormat::Interstitial), loads) << "nothing asked for under the ad";
    Advance(15);
    EXPECT_FALSE(Net().FullScreenShowing());
    EXPECT_GT(Net().LoadCount(AdFormat::Interstitial), loads);
}

TEST_F(FullScreen, AShowForASlotStillLoadingAsksAgainAndKeepsTheLastAnswer) {
    Settle();
    manager->DestroyInterstitialAd(0);
    // The slot is now empty with one load under way. The show below sends a second one, so two
    // answers will compete for the slot.
    manager->RequestAndLoadInterstitialAd(0);
    const size_t mark = Mark();
    manager->ShowInterstitialAd(0);
    EXPECT_EQ(InfoSince(mark), (std::vector<std::string>{"Interstitial ad 0 is not ready yet."}));
    EXPECT_EQ(Net().ShowCount(AdFormat::Interstitial), 0);
    // Read before either answer arrives, so the one extra destroy found later is the first answer
    // being replaced by the second.
    const int destroyed = Net().DestroyCount(AdFormat::Interstitial);
    Advance(2);
    ASSERT_TRUE(manager->_interstitialAd[0]);
    const auto lastAnswer = manager->_interstitialAd[0]->id();
    EXPECT_EQ(Net().DestroyCount(AdFormat::Interstitial), destroyed + 1)
        << "the first answer went through the SDK";
    EXPECT_EQ(Net().DroppedCount(AdFormat::Interstitial), 0);
    // One more second checks that the slot has come to rest and the ad in it is not replaced
    // again.
    Advance(1);
    EXPECT_EQ(manager->_interstitialAd[0]->id(), lastAnswer);
}

TEST_F(FullScreen, ALoadForASlotHoldingAReadyAdDestroysItFirst) {
    Settle();
    ASSERT_TRUE(manager->RewardedReady(0));
    const int destroyed = Net().DestroyCount(AdFormat::Rewarded);
    manager->RequestAndLoadRewardedAd(0);
    // Checked without advancing time: the slot is emptied and the old ad destroyed within the call
    // itself, not when the new answer comes.
    EXPECT_FALSE(manager->_rewardedAd[0]);
    EXPECT_EQ(Net().DestroyCount(AdFormat::Rewarded), destroyed + 1);
}

TEST_F(FullScreen, ClosingARewardedAdAfterTheRewardReloadsTheSameSlot) {
    Settle();
    // Three seconds of watching fit into the 3.5 s below, so reward, close and the reload request
    // all happen in that one step.
    Settings(AdFormat::Rewarded).watchSeconds = 3;
    int rewards = 0, failures = 0;
    const int loads = Net().LoadCount(AdFormat::Rewarded);
    manager->ShowRewardedAd(
        0, [&] { ++rewards; }, [&] { ++failures; });
    EXPECT_TRUE(manager->isShowingRewarded);
    Advance(3.5);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(manager->isShowingRewarded);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Net().LoadCount(AdFormat::Rewarded), loads + 1);
    // The most recent load carries the unit id of slot 0, which shows that the reload goes to the
    // slot just used.
    EXPECT_EQ(Net().Loads().back().unitId, manager->RewardedAdId[0]);
}

TEST_F(FullScreen, AnAdThatFailsToShowClearsItsFlagAndIsLoadedAgainWithoutAReward) {
    Settle();
    Settings(AdFormat::RewardedInterstitial).showError = "Surface lost";
    int rewards = 0;
    const int loads = Net().LoadCount(AdFormat::RewardedInterstitial);
    manager->ShowRewardedInterstitalAd(0, [&] { ++rewards; }, {});
    // The flag goes up with the call, before the network has said whether the ad opened. The
    // failure arrives a frame later and has to lower it, or later shows would be taken for
    // overlapping ones.
    EXPECT_TRUE(manager->isShowingRewardedInterstitial);
    const size_t mark = Mark();
    Frame();
    EXPECT_FALSE(manager->isShowingRewardedInterstitial);
    // A failed show counts as a close, and it asks for a new ad in the same frame.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Net().LoadCount(AdFormat::RewardedInterstitial), loads + 1);
    EXPECT_EQ(InfoSince(mark),
              (std::vector<std::string>{
                  "Rewarded interstitial ad failed to open full screen content with error : " +
                  ErrorText(0, "Surface lost")}));
    // Long enough for a late reward to turn up if the failed ad were still being played.
    Advance(20);
    EXPECT_EQ(rewards, 0);
}

TEST_F(FullScreen, OpenedAndClosedLinesPerFormat) {
    Settle();
    // One second of watching lets each ad open and close within its own 2 s step, so every mark
    // covers exactly one format.
    for (auto f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial})
        Settings(f).watchSeconds = 1;
    size_t mark = Mark();
    manager->ShowInterstitialAd(0);
    Advance(2);
    // The interstitial reports only its close, with a trailing space that is part of the text. The
    // other two formats report opening as well.
    EXPECT_EQ(InfoSince(mark), (std::vector<std::string>{"Interstitial ad 0 full screen content closed. "}));
    mark = Mark();
    // Empty actions are accepted: the ad plays through without anyone to tell about the reward.
    manager->ShowRewardedAd(0, {}, {});
    Advance(2);
    EXPECT_EQ(InfoSince(mark), (std::vector<std::string>{"Rewarded ad full screen content opened.",
                                                         "Rewarded ad full screen content closed."}));
    mark = Mark();
    manager->ShowRewardedInterstitalAd(0, {}, {});
    Advance(2);
    EXPECT_EQ(InfoSince(mark),
              (std::vector<std::string>{"Rewarded interstitial ad full screen content opened.",
                                        "Rewarded interstitial ad full screen content closed."}));
}

TEST_F(FullScreen, WhileOneFullScreenAdShowsNoOtherFormatShowsTheAppOpenIncluded) {
    Settle();
    manager->ShowRewardedAd(0, {}, {});
    const size_t mark = Mark();
    manager->ShowAppOpenAdIfAvailable();
    manager->ShowInterstitialAd(0);
    // One line for the app-open request and one for the interstitial. The single recorded show is
    // the rewarded ad, so neither refused request reached the network.
    EXPECT_EQ(InfoSince(mark), (std::vector<std::string>(2, "AnyFullScreenAdShowing == true")));
    EXPECT_EQ(Net().Shows().size(), 1u);
}

// A second request while a full-screen ad is on screen: two taps on "Unlock (ad)", two level
// choices. The ad on screen is neither destroyed nor reloaded, and pays once.
struct SecondRequestCase {
    const char* name;
    AdFormat format;
    // Goes through the facade, with the reward action first and the failure action second. The
    // interstitial case ignores both.
    std::function<void(AdsController&, AdmobManager::Action, AdmobManager::Action)> request;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const SecondRequestCase& r, std::ostream* os) {
    *os << r.name;
}

// Inherits Settle and the close counter, and adds the format as a parameter.
class SecondRequest : public FullScreen, public ::testing::WithParamInterface<SecondRequestCase> {};

TEST_P(SecondRequest, LeavesTheAdOnScreenAlone) {
    const SecondRequestCase& c = GetParam();
    Settle();
    int rewards = 0, failures = 0;
    auto reward = [&] { ++rewards; };
    auto failed = [&] { ++failures; };
    c.request(*facade, reward, failed);
    ASSERT_EQ(Net().ShowCount(c.format), 1);
    // Taken while the first ad is on screen, so a destroy or load caused by the second request
    // shows as a difference.
    const int loads = Net().LoadCount(c.format), destroyed = Net().DestroyCount(c.format);
    const size_t mark = Mark();
    c.request(*facade, reward, failed);
    Advance(1);
    EXPECT_EQ(Net().DestroyCount(c.format), destroyed);
    EXPECT_EQ(Net().LoadCount(c.format), loads);
    // The refused request does not run its failure action, so the caller learns nothing from it; a
    // line is the only trace.
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(Count(InfoSince(mark), "AnyFullScreenAdShowing == true"), 1u);
    Advance(20);  // the viewer watches to the end
    // The same reward action was passed twice, yet it runs once for the ad that played. The
    // interstitial never receives it, hence 0.
    EXPECT_EQ(rewards, c.format == AdFormat::Interstitial ? 0 : 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Net().LoadCount(c.format), loads + 1) << "one reload, after the close";
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SecondRequest,
    ::testing::Values(SecondRequestCase{"Interstitial", AdFormat::Interstitial,
                                        [](AdsController& f, auto, auto) { f.ShowInterstitialAd_Admob(); }},
                      SecondRequestCase{
                          "Rewarded", AdFormat::Rewarded,
                          [](AdsController& f, auto r, auto x) { f.ShowRewardedAd_Admob(r, x); }},
                      SecondRequestCase{"RewardedInterstitial", AdFormat::RewardedInterstitial,
                                        [](AdsController& f, auto r, auto x) {
                                            f.ShowRewardedInterstitialAd_Admob(r, x);
                                        }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FullScreen, ALoadAnsweringWhileTheSlotsAdIsOnScreenDoesNotTakeItsPlace) {
    Settle();
    manager->DestroyInterstitialAd(0);
    // Changing the latency between the two requests sets the order of the answers: the first comes
    // after 0.1 s, the second after 2 s.
    Settings(AdFormat::Interstitial).loadLatency = 0.1;
    manager->RequestAndLoadInterstitialAd(0);
    Settings(AdFormat::Interstitial).loadLatency = 2;
    manager->RequestAndLoadInterstitialAd(0);  // a second load out for the empty slot
    // By 0.3 s only the first answer is in, so the ad can be shown while the second load is still
    // out.
    Advance(0.3);
    ASSERT_TRUE(manager->InterstitialReady(0));
    const auto shown = manager->_interstitialAd[0]->id();
    manager->ShowInterstitialAd(0);
    const int destroyed = Net().DestroyCount(AdFormat::Interstitial);
    Advance(2);  // the second answer arrives while the first ad plays
    ASSERT_TRUE(manager->isShowingInterstitial);
    ASSERT_TRUE(manager->_interstitialAd[0]);
    EXPECT_EQ(manager->_interstitialAd[0]->id(), shown) << "the ad on screen keeps its slot";
    // The late ad is the one destroyed, because replacing the slot's content would take away the
    // ad being watched.
    EXPECT_EQ(Net().DestroyCount(AdFormat::Interstitial), destroyed + 1) << "the newcomer, not the one shown";
    EXPECT_EQ(Net().DroppedCount(AdFormat::Interstitial), 0);
}

TEST_F(FullScreen, TheAppOpenAdOnScreenIsNeitherReloadedNorDestroyed) {
    Settle();
    manager->ShowAppOpenAdIfAvailable();
    ASSERT_TRUE(manager->isShowingAppopen);
    const int loads = Net().LoadCount(AdFormat::AppOpen), dropped = Net().DroppedCount(AdFormat::AppOpen);
    // Both calls must do nothing while the ad is up. The counts below would change if either one
    // acted on the ad being shown.
    manager->LoadAppOpenAd();
    manager->DestroyAppOpenAd();
    Advance(1);
    EXPECT_EQ(Net().LoadCount(AdFormat::AppOpen), loads);
    EXPECT_EQ(Net().DestroyCount(AdFormat::AppOpen), 0);
    EXPECT_EQ(Net().DroppedCount(AdFormat::AppOpen), dropped);
    Advance(5);
    EXPECT_FALSE(manager->isShowingAppopen);
    EXPECT_EQ(Net().LoadCount(AdFormat::AppOpen), loads + 1) << "the close asks for the next one";
}

// --- revenue events

class Revenue : public FullScreen {
  protected:
    void SetUp() override {
        // The analytics service is one shared instance, so it is cleared before and after each
        // test to keep events from leaking between them. The handler is added but not initialised,
        // which is left to the test.
        AnalyticsService::Get().Reset();
        GameObject& services = engine.CreateObject("Services");
        handler = &services.AddComponent<FirebaseAnalyticsHandler>();
    }
    void TearDown() override { AnalyticsService::Get().Reset(); }
    FirebaseAnalyticsHandler* handler = nullptr;
};

TEST_F(Revenue, EachFormatSendsItsPaidEventWithTheSlotsUnitId) {
    // Without this call the handler drops events, as the last test of this file checks.
    handler->InitializeFirebase_Analytics();
    Settings(AdFormat::Rewarded).paidValueMicros = 750;
    // The value 2147483648 does not fit a signed 32-bit integer, and the event is expected to
    // carry it as -2147483648.
    Settings(AdFormat::Interstitial).paidValueMicros = 0x80000000LL;  // bit 31 set: negative
    Settings(AdFormat::RewardedInterstitial).currency = "JPY";
    for (auto f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial})
        Settings(f).fillRate = 1;  // the app's own ids, every request filled
    // Turning test mode off makes the manager use the configured unit ids, the "own-" names
    // expected in the events.
    Settle({.testMode = false});
    for (auto f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial})
        Settings(f).watchSeconds = 1;
    manager->ShowRewardedAd(0, {}, {});
    Advance(2);
    manager->ShowInterstitialAd(0);
    Advance(2);
    manager->ShowRewardedInterstitalAd(0, {}, {});
    Advance(2);
    std::vector<std::vector<std::string>> sent;
    for (const auto& e : AnalyticsService::Get().Events())
        sent.push_back({e.name, e.params.at(0).first, e.params.at(0).second});
    // Three shows give four events, in the order played: the rewarded interstitial sends a show
    // event before its paid event, the other two formats send only the paid one.
    const std::vector<std::vector<std::string>> expected = {
        {"adValue.CurrencyCode = USD", ", adValue.Value = 750",
         ", Formate = Rewarded video, Rewarded Ad Id = own-rewarded"},
        {"adValue.CurrencyCode = USD", ", adValue.Value = -2147483648",
         ", Formate = Interstitial, Interstitial Ad Id = own-interstitial"},
        {"Ad Action = Show", ", Ad Type = RewardedInterstitial",
         ", RewardedInterstitial Ad Id = own-rewarded-interstitial"},
        {"adValue.CurrencyCode = JPY", ", adValue.Value = 9000",
         ", Formate = RewardedInterstitial, RewardedInterstitial Ad Id = own-rewarded-interstitial"},
    };
    EXPECT_EQ(sent, expected);
}

TEST_F(Revenue, EventsBeforeTheHandlerIsInitialisedAreDropped) {
    Settle();
    // The handler exists in the scene but was not initialised, so the events of this show are
    // discarded.
    manager->ShowRewardedInterstitalAd(0, {}, {});
    Advance(1);
    EXPECT_TRUE(AnalyticsService::Get().Events().empty());
}

}  // namespace
