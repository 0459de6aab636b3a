// Full-screen ads of the SDK stand-in: loads answer once after their latency, the network fills by
// its settings and seed, a shown ad plays for the headless viewer, pays, rewards and closes.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ads_sdk_rig.h"

using namespace eng;
using namespace eng::ads;

namespace {

// Drives interstitial, rewarded and app-open ads through a simulated network, moving time on in
// frames and checking what the callbacks recorded. A typical test adjusts the network's settings,
// starts a load, advances time until the answer is due, then inspects or shows the ad. The
// settings hold from one load to the next within a test, so a later step has to undo whatever an
// earlier one set. Show events also arrive on a later frame, which is why a Frame or Advance
// stands between Show and the checks on its events.
class FullScreenSdk : public ads_sdk_test::SdkTest {
  protected:
    // Outcome of one load. It owns the ad, so the ad lives as long as this record unless a test
    // releases it. `count` exposes a missing or repeated answer, and `at` stays -1 when the
    // callback ran off the main thread.
    struct Answer {
        std::unique_ptr<InterstitialAd> ad;
        std::optional<LoadAdError> error;
        double at = -1;
        int count = 0;
        std::thread::id thread;
    };
    // The callback keeps a reference to `out`, so the record must outlive the pending answer. The
    // call returns before the result is known, and the fields are filled in later while time
    // advances.
    void LoadInterstitial(const std::string& unit, Answer& out) {
        InterstitialAd::Load(unit, AdRequest{},
                             [this, &out](std::unique_ptr<InterstitialAd> ad, std::optional<LoadAdError> e) {
                                 out.ad = std::move(ad);
                                 out.error = e;
                                 // The engine's clock belongs to the main thread: an answer on the
                                 // SDK's own thread (option off) must not read it.
                                 if (std::this_thread::get_id() == engine.mainThreadId()) out.at = Now();
                                 ++out.count;
                                 out.thread = std::this_thread::get_id();
                             });
    }
};

TEST_F(FullScreenSdk, ALoadAnswersOnceAfterItsLatencyInRealTimeOnTheMainThread) {
    Settings(AdFormat::Interstitial).loadLatency = 0.5;
    Frame();
    const double asked = Now();
    Answer a;
    LoadInterstitial(kTestInterstitialUnitId, a);
    engine.time().timeScale = 0;  // a paused game does not hold answers back
    // 0.45 s is short of the 0.5 s latency and the further 0.1 s brings the total to 0.55 s, so
    // the answer has to fall between the two count checks.
    Advance(0.45);
    EXPECT_EQ(a.count, 0);
    Advance(0.1);
    ASSERT_EQ(a.count, 1);
    // One and a half steps of 1/60 s, which is 0.025 s, allow for an answer that lands on a frame
    // instead of at exactly 0.5 s.
    EXPECT_NEAR(a.at - asked, 0.5, 1.5 / 60);
    ASSERT_TRUE(a.ad);
    EXPECT_FALSE(a.error);
    EXPECT_EQ(a.thread, engine.mainThreadId());
    EXPECT_EQ(a.ad->unitId(), kTestInterstitialUnitId);
    EXPECT_TRUE(a.ad->CanShowAd());
    // Two more seconds give a repeated answer time to show up, which the count would reveal.
    Advance(2);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(Net().LoadCount(AdFormat::Interstitial), 1);
}

TEST_F(FullScreenSdk, WithTheOptionOffEventsArriveOnTheSdkThread) {
    MobileAds::SetRaiseAdEventsOnMainThread(false);
    Answer a;
    LoadInterstitial(kTestInterstitialUnitId, a);
    Advance(1);
    // The callback runs on another thread, so its work has to be finished before this thread reads
    // the fields it writes.
    Net().FlushEventThread();
    ASSERT_EQ(a.count, 1);
    EXPECT_NE(a.thread, engine.mainThreadId());
    a.ad->Destroy();
}

TEST_F(FullScreenSdk, TestIdsAlwaysFillButTheAppsOwnIdsFollowTheFillRate) {
    // A rate of 0 refuses the app's own id, so the test id can fill here only through its
    // exemption.
    Settings(AdFormat::Interstitial).fillRate = 0;
    Answer test, own;
    LoadInterstitial(kTestInterstitialUnitId, test);
    LoadInterstitial("ca-app-pub-1111111111111111/2222222222", own);
    Advance(1);
    EXPECT_TRUE(test.ad);
    ASSERT_TRUE(own.error);
    EXPECT_EQ(own.error->code, kErrorNoFill);
    EXPECT_FALSE(own.ad);

    // The fill rate is still 0. With the exemption off it applies to the test id too, and the same
    // request that filled above now fails.
    Settings(AdFormat::Interstitial).testIdsAlwaysFill = false;
    Answer again;
    LoadInterstitial(kTestInterstitialUnitId, again);
    Advance(1);
    EXPECT_TRUE(again.error) << "a setting may say otherwise";
    test.ad->Destroy();
}

// The fill of own ids at 50% is a seeded draw: the same seed gives the same sequence.
TEST_F(FullScreenSdk, FillIsRepeatableForASeed) {
    // Sets the seed and then calls Configure before any load. Two runs with seed 7 can match only
    // if the sequence of draws starts over each time, not if it carries on from the previous run.
    auto fills = [this](uint64_t seed) {
        Net().settings().seed = seed;
        Settings(AdFormat::Interstitial).fillRate = 0.5;
        Net().Configure("");
        // The callbacks push into a plain local vector, so they have to run on the thread that
        // calls Advance.
        MobileAds::SetRaiseAdEventsOnMainThread(true);
        std::vector<bool> out;
        for (int i = 0; i < 16; ++i) {
            InterstitialAd::Load("own-unit", AdRequest{}, [&out](std::unique_ptr<InterstitialAd> ad, auto) {
                out.push_back(ad != nullptr);
                // Destroying the ad before its pointer goes away keeps it from ending as one that
                // was merely dropped.
                if (ad) ad->Destroy();
            });
        }
        // The callbacks hold a reference to `out`, so all sixteen answers must be in before the
        // lambda returns it.
        Advance(1);
        return out;
    };
    const auto first = fills(7);
    const auto second = fills(7);
    const auto other = fills(8);
    ASSERT_EQ(first.size(), 16u);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    // Guards against a fill rate that is ignored: with no draw taking place, all 16 loads would
    // fill or none would. Fair draws agree 16 times in a row in only 2 of 65536 cases, and with a
    // fixed seed the result does not vary between runs.
    const auto filled = std::count(first.begin(), first.end(), true);
    EXPECT_GT(filled, 0);
    EXPECT_LT(filled, 16);
}

TEST_F(FullScreenSdk, LoadErrorsAndEmptyAnswersAreSettings) {
    Settings(AdFormat::Interstitial).loadError = "Network unreachable";
    Answer failed;
    LoadInterstitial(kTestInterstitialUnitId, failed);
    Advance(1);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->message, "Network unreachable");
    EXPECT_NE(failed.error->ToString().find("Network unreachable"), std::string::npos);

    // The error has to be cleared first, otherwise the next load could fail with it and not reach
    // the empty answer under test.
    Settings(AdFormat::Interstitial).loadError.clear();
    // An empty answer calls back once with neither an ad nor an error, so a caller cannot take a
    // missing error to mean that an ad is present.
    Settings(AdFormat::Interstitial).answerEmpty = true;
    Answer empty;
    LoadInterstitial(kTestInterstitialUnitId, empty);
    Advance(1);
    EXPECT_EQ(empty.count, 1);
    EXPECT_FALSE(empty.ad);
    EXPECT_FALSE(empty.error);

    Answer noId;
    Settings(AdFormat::Interstitial).answerEmpty = false;
    // An empty unit id is still answered through the callback, and with the invalid-request code,
    // which keeps it distinct from a no-fill.
    LoadInterstitial("", noId);
    Advance(1);
    ASSERT_TRUE(noId.error);
    EXPECT_EQ(noId.error->code, kErrorInvalidRequest);
}

// Log of one ad's show. `at` gets a time for "opened" and "closed" only, so in a normal run at[0]
// is the opening and at[1] the closing, whatever was logged between them.
struct Played {
    std::vector<std::string> events;
    std::optional<AdValue> paid;
    std::vector<double> at;
};

// Subscribes before Show so that no event is missed. The handlers copy `now` but refer to `p`,
// which must still exist whenever an event is raised. A failure is logged with its message in the
// same list, so one comparison covers both the order and the reason.
void Watch(RewardedAd& ad, Played& p, const std::function<double()>& now) {
    ad.OnAdFullScreenContentOpened += [&p, now] { p.events.push_back("opened"), p.at.push_back(now()); };
    ad.OnAdPaid += [&p](std::optional<AdValue> v) { p.events.push_back("paid"), p.paid = v; };
    ad.OnAdFullScreenContentClosed += [&p, now] { p.events.push_back("closed"), p.at.push_back(now()); };
    ad.OnAdFullScreenContentFailed += [&p](const AdError& e) { p.events.push_back("failed: " + e.message); };
}

TEST_F(FullScreenSdk, TheHeadlessViewerWatchesEarnsTheRewardOnceAndCloses) {
    Settings(AdFormat::Rewarded).watchSeconds = 3;
    Settings(AdFormat::Rewarded).paidValueMicros = 750;
    std::unique_ptr<RewardedAd> ad;
    RewardedAd::Load(kTestRewardedUnitId, AdRequest{},
                     [&](std::unique_ptr<RewardedAd> a, auto) { ad = std::move(a); });
    Advance(2);
    ASSERT_TRUE(ad);
    Played p;
    Watch(*ad, p, [this] { return Now(); });
    int rewards = 0;
    ad->Show([&](Reward) {
        ++rewards;
        // The reward goes into the same list as the ad's events, which lets the test check that it
        // comes before "closed".
        p.events.push_back("reward");
    });
    EXPECT_TRUE(p.events.empty()) << "nothing is raised inside Show";
    EXPECT_FALSE(ad->CanShowAd()) << "an ad shows once";
    Frame();
    EXPECT_EQ(p.events, (std::vector<std::string>{"opened", "paid"}));
    ASSERT_TRUE(p.paid);
    // The amount is in micros, so 750 stands for 0.00075 USD.
    EXPECT_EQ(*p.paid, (AdValue{750, "USD"}));
    // This is a copy of the state at this moment, so the check after closing has to ask for the
    // screen again.
    auto screen = Net().Screen();
    ASSERT_TRUE(screen.fullScreen);
    EXPECT_EQ(screen.fullScreen->format, AdFormat::Rewarded);
    EXPECT_EQ(screen.fullScreen->area, (PixelRect{0, 0, 2400, 1080}));
    EXPECT_GT(screen.fullScreen->closeButton.x, 2000) << "the close control sits top right";
    EXPECT_TRUE(screen.fullScreen->rewarded);
    Advance(3);
    EXPECT_EQ(p.events, (std::vector<std::string>{"opened", "paid", "reward", "closed"}));
    EXPECT_EQ(rewards, 1);
    // The viewing time is measured from the opening event, not from the Show call, which came a
    // frame earlier.
    EXPECT_NEAR(p.at[1] - p.at[0], 3, 1.5 / 60);
    EXPECT_FALSE(Net().Screen().fullScreen);
    EXPECT_EQ(Net().ShowCount(AdFormat::Rewarded), 1);

    ad->Show([&](Reward) { ++rewards; });
    // Four seconds exceed the 3 s viewing time, so a second showing would have had time to pay out
    // and raise the reward count to 2.
    Advance(4);
    EXPECT_EQ(p.events.back(), "failed: The ad has already been shown.");
    EXPECT_EQ(rewards, 1);
    ad->Destroy();
}

TEST_F(FullScreenSdk, AViewerWhoClosesEarlyGetsNoRewardAndShowErrorsFailToOpen) {
    // With the automatic viewer off, no timer ends the ad. It stays on screen until PressClose is
    // called.
    Net().settings().headlessViewer = false;
    std::unique_ptr<RewardedAd> ad;
    RewardedAd::Load(kTestRewardedUnitId, AdRequest{},
                     [&](std::unique_ptr<RewardedAd> a, auto) { ad = std::move(a); });
    Advance(2);
    ASSERT_TRUE(ad);
    Played p;
    Watch(*ad, p, [this] { return Now(); });
    int rewards = 0;
    ad->Show([&](Reward) { ++rewards; });
    Advance(5);
    EXPECT_TRUE(Net().Screen().fullScreen) << "the window's player closes it, not a timer";
    EXPECT_TRUE(Net().PressClose());
    // PressClose only reports that there was an ad to close. The "closed" event is checked after
    // the next frame.
    Frame();
    EXPECT_EQ(p.events.back(), "closed");
    EXPECT_EQ(rewards, 0);
    // The ad has already left the screen, so there is nothing to press and the call returns false.
    EXPECT_FALSE(Net().PressClose());

    Settings(AdFormat::Rewarded).showError = "Renderer crashed";
    std::unique_ptr<RewardedAd> second;
    RewardedAd::Load(kTestRewardedUnitId, AdRequest{},
                     [&](std::unique_ptr<RewardedAd> a, auto) { second = std::move(a); });
    Advance(2);
    Played q;
    Watch(*second, q, [this] { return Now(); });
    second->Show([&](Reward) { ++rewards; });
    Advance(1);
    // The failure must be the only event: an ad that fails to open is neither paid for nor closed,
    // and its reward callback does not run.
    EXPECT_EQ(q.events, (std::vector<std::string>{"failed: Renderer crashed"}));
    EXPECT_FALSE(Net().Screen().fullScreen);
    ad->Destroy();
    second->Destroy();
}

TEST_F(FullScreenSdk, DestroyedAndDroppedAdsAreCountedApart) {
    std::unique_ptr<AppOpenAd> a, b;
    AppOpenAd::Load(kTestAppOpenUnitId, AdRequest{},
                    [&](std::unique_ptr<AppOpenAd> ad, auto) { a = std::move(ad); });
    AppOpenAd::Load(kTestAppOpenUnitId, AdRequest{},
                    [&](std::unique_ptr<AppOpenAd> ad, auto) { b = std::move(ad); });
    Advance(1);
    ASSERT_TRUE(a && b);
    a->Destroy();
    EXPECT_FALSE(a->CanShowAd());
    // This ad was destroyed first, so letting go of it adds nothing to the dropped count. The next
    // reset releases an ad that was not destroyed, and that one is counted as dropped, giving one
    // of each.
    a.reset();
    b.reset();
    EXPECT_EQ(Net().DestroyCount(AdFormat::AppOpen), 1);
    EXPECT_EQ(Net().DroppedCount(AdFormat::AppOpen), 1);
}

TEST_F(FullScreenSdk, AnAdThatCannotShowSaysSoAndFailsToOpen) {
    // The load itself still succeeds with this setting. The ad arrives but reports that it cannot
    // be shown, and showing it anyway raises the failure event.
    Settings(AdFormat::Interstitial).canShow = false;
    Answer a;
    LoadInterstitial(kTestInterstitialUnitId, a);
    Advance(1);
    ASSERT_TRUE(a.ad);
    EXPECT_FALSE(a.ad->CanShowAd());
    std::string failed;
    a.ad->OnAdFullScreenContentFailed += [&](const AdError& e) { failed = e.message; };
    a.ad->Show();
    Frame();
    EXPECT_EQ(failed, "The ad is not ready to be shown.");
    a.ad->Destroy();
}

TEST_F(FullScreenSdk, InitialisationAnswersWithAStatusOrWithout) {
    std::vector<bool> answers;
    MobileAds::Initialize([&](std::optional<InitializationStatus> s) { answers.push_back(s.has_value()); });
    Advance(1);
    // The second call still gets its answer, but the status in it is absent, so a caller has to
    // test the optional before reading it.
    Net().settings().initStatusAbsent = true;
    MobileAds::Initialize([&](std::optional<InitializationStatus> s) { answers.push_back(s.has_value()); });
    Advance(1);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    EXPECT_EQ(Net().InitializeCalls(), 2);
}

TEST_F(FullScreenSdk, AHandlerThatAsksForMoreIsAnsweredWhenNothingElseWasPending) {
    std::unique_ptr<InterstitialAd> ad;
    MobileAds::Initialize([&](std::optional<InitializationStatus>) {
        // This load is requested while the initialisation answer is being delivered. Work queued
        // from inside a handler must still be picked up by later frames, even if the queue was
        // otherwise empty.
        InterstitialAd::Load(kTestInterstitialUnitId, AdRequest{},
                             [&](std::unique_ptr<InterstitialAd> a, auto) { ad = std::move(a); });
    });
    // The two latencies run one after the other, so the wait has to cover both.
    Advance(3);
    ASSERT_TRUE(ad);
    ad->Destroy();
}

TEST_F(FullScreenSdk, AnswersQueuedInAnEngineThatIsGoneAreDropped) {
    std::vector<std::string> answered;
    {
        // The clock is declared before the engine that uses it, so it is destroyed after it. No
        // step is taken in this block, which leaves the load unanswered when the engine goes.
        ManualClock other;
        Engine gone(other);
        InterstitialAd::Load(kTestInterstitialUnitId, AdRequest{}, [&](auto ad, auto) {
            answered.push_back("old");
            if (ad) ad->Destroy();
        });
    }
    Engine fresh(clock);
    InterstitialAd::Load(kTestInterstitialUnitId, AdRequest{}, [&](auto ad, auto) {
        answered.push_back("new");
        if (ad) ad->Destroy();
    });
    // 120 steps of 1/60 s make 2 s. `answered` outlives both engines, so a leftover answer from
    // the first would be recorded as "old".
    for (int i = 0; i < 120; ++i) {
        clock.Advance(1.0 / 60);
        fresh.Step();
    }
    EXPECT_EQ(answered, (std::vector<std::string>{"new"}));
}

TEST_F(FullScreenSdk, SettingsCanBeSetByName) {
    EXPECT_TRUE(Net().SetSetting("rewarded.fillRate", "0.25"));
    EXPECT_DOUBLE_EQ(Settings(AdFormat::Rewarded).fillRate, 0.25);
    EXPECT_TRUE(Net().SetSetting("appOpen.showError", "boom"));
    EXPECT_EQ(Settings(AdFormat::AppOpen).showError, "boom");
    EXPECT_TRUE(Net().SetSetting("consent.formResult", "Required"));
    EXPECT_EQ(Net().settings().consent.formResult, ConsentStatus::Required);
    // 4294967297 is 2^32 + 1, so a value cut to 32 bits would come back as 1.
    EXPECT_TRUE(Net().SetSetting("interstitial.paidValueMicros", "4294967297"));
    EXPECT_EQ(Settings(AdFormat::Interstitial).paidValueMicros, 4294967297LL);
    EXPECT_FALSE(Net().SetSetting("rewarded.fillRate", "lots"));
    EXPECT_DOUBLE_EQ(Settings(AdFormat::Rewarded).fillRate, 0.25) << "a bad value changes nothing";
    // An unknown name is refused with false, just as an unreadable value is.
    EXPECT_FALSE(Net().SetSetting("rewarded.colour", "red"));
    // Settings of one format are listed with that format as a prefix, while those of the whole
    // network have none.
    const auto names = AdNetwork::SettingNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "banner.loadLatency"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "headlessViewer"), names.end());
}

}  // namespace
