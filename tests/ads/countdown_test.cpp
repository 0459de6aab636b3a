// The loading countdown overlay: the count in real time, the time scale each routine family sets
// and puts back, the loads it asks for, the early end and what it shows at zero.
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "ads_rig.h"
#include "platform/engine/time.h"
#include "platform/ui/widgets.h"

using namespace eng;
using namespace ads_test;

namespace {

// Runs the loading countdown on the simulated network and follows its overlay, the time scale, the
// loads it requests and the ad it shows at zero. WithOverlay connects the overlay objects before
// the facade wakes and, unless told not to, lets the first loads settle; a test then starts a
// count and steps frames, either through Watch or for a set time. The default count is five real
// seconds, so a test that advances 2.5 s is in the middle and one at 5.5 s is past the end. Two
// parameterized suites put the same time scale rules to each entry of kFamilies.
class Countdown : public AdsRig {
  protected:
    // The facade with its overlay: panel, background and display, as the prefab has them.
    AdsController& WithOverlay(FacadeOptions o = {}, bool settle = true) {
        panel = &engine.CreateObject("Timer_Panel");
        background = &engine.CreateObject("BackGround", &panel->transform());
        GameObject& label = engine.CreateObject("CountdownDisplay", &panel->transform());
        display = &label.AddComponent<Text>();
        // Kept and called after the overlay is connected, so a test's own configure can still
        // change any of these fields.
        auto base = o.configure;
        o.configure = [this, base](AdmobManager& m, AdsController& f) {
            f._LoadingAdStuff._Timer_Panel = panel;
            f._LoadingAdStuff._BackGround = background;
            f._LoadingAdStuff._CountdownDisplay = display;
            if (base) base(m, f);
        };
        Build(o);
        Frame();  // Start: the panel goes away
        if (settle) Advance(6);
        return *facade;
    }
    _loadingAdStuff& Overlay() { return facade->_LoadingAdStuff; }

    // Each distinct display text with the real time it appeared, frame by frame, until the panel
    // goes (or `limit` seconds).
    std::vector<std::pair<std::string, double>> Watch(double limit = 10) {
        // Begins with the text already on display, so the count has to be started before Watch is
        // called.
        std::vector<std::pair<std::string, double>> seen{{display->text, Now()}};
        const double end = Now() + limit;
        // The text is read after the frame and before the panel is looked at again, so a last text
        // set in the frame that closes the panel is still recorded.
        while (panel->activeSelf() && Now() < end) {
            Frame();
            if (display->text != seen.back().first) seen.emplace_back(display->text, Now());
        }
        return seen;
    }

    GameObject* panel = nullptr;
    GameObject* background = nullptr;
    Text* display = nullptr;
};

TEST_F(Countdown, TheDisplayCountsFiveToZeroInRealSecondsWhileTheGameIsPaused) {
    WithOverlay();
    EXPECT_FALSE(panel->activeSelf()) << "put away before the first frame";
    // Empties the slot so that the count has something to load and the ad shown at zero is one
    // that came during it.
    manager->DestroyInterstitialAd(0);
    const double start = Now();
    facade->ShowInterstitialAd_Loading_Admob();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(background->activeSelf());
    // Game time stands still from here on, so the count can reach zero only by real time.
    EXPECT_EQ(Time::timeScale(), 0.0f);
    // A total since the start of the test, with the start-up loads in it.
    EXPECT_EQ(Net().LoadCount(AdFormat::Interstitial), 3) << "the empty slot is loaded during the count";
    const auto seen = Watch();
    std::vector<std::string> texts;
    for (const auto& [text, at] : seen)
        texts.push_back(text);
    EXPECT_EQ(texts, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
    // Starts at 1 because the "5" is up at once. Text i is due i seconds after the start, so "4"
    // at 1 s and "0" at 5 s, within 1.5 frames or 0.025 s.
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_NEAR(seen[i].second - start, static_cast<double>(i), 1.5 / 60);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(Net().ShowCount(AdFormat::Interstitial), 1) << "loaded during the count, shown at zero";
}

TEST_F(Countdown, ACountOfZeroAsksForTheAdInTheFrameOfTheRequest) {
    WithOverlay({.configure = [](AdmobManager&, AdsController& f) { f._LoadingAdStuff._CountdownTime = 0; }});
    // No frame is run after this call, so the checks below show that a zero count finishes inside
    // it.
    facade->ShowInterstitialAd_Loading_Admob();
    EXPECT_EQ(display->text, "0");
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(Net().ShowCount(AdFormat::Interstitial), 1);
}

// A loaded ad is noticed at a tick and not at the start, so "5" stays for a full second and the
// display then goes straight to "0".
TEST_F(Countdown, ShowWhenLoadedWithTheAdAlreadyThereEndsAtTheFirstTick) {
    WithOverlay(
        {.configure = [](AdmobManager&, AdsController& f) { f._LoadingAdStuff.ShowWhenLoaded = true; }});
    const double start = Now();
    facade->ShowInterstitialAd_Loading_Admob();
    const auto seen = Watch();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, "5");
    EXPECT_EQ(seen[1].first, "0");
    EXPECT_NEAR(seen[1].second - start, 1, 1.5 / 60);
    EXPECT_EQ(Net().ShowCount(AdFormat::Interstitial), 1);
}

TEST_F(Countdown, ShowWhenLoadedEndsAtTheFirstTickAfterTheLoad) {
    // Set before the facade is built, so the start-up loads are this slow as well; the settling
    // time covers them.
    Settings(AdFormat::Rewarded).loadLatency = 1.5;
    WithOverlay(
        {.configure = [](AdmobManager&, AdsController& f) { f._LoadingAdStuff.ShowWhenLoaded = true; }});
    // Both rewarded kinds are emptied, so no ad is ready when the count begins. The 1 s tick finds
    // nothing loaded and the 2 s tick ends the count.
    manager->DestroyRewardedlAd(0);
    manager->DestroyRewarded_InterstitalAd(0);
    int rewards = 0;
    const double start = Now();
    facade->ShowRewardedAd_Loading_Admob([&] { ++rewards; });
    const auto seen = Watch();
    EXPECT_EQ(seen.back().first, "0");
    EXPECT_NEAR(seen.back().second - start, 2, 1.5 / 60) << "loaded at 1.5 s, noticed at the 2 s tick";
    EXPECT_EQ(Net().ShowCount(AdFormat::Rewarded), 1);
    Advance(20);
    EXPECT_EQ(rewards, 1);
}

TEST_F(Countdown, WithoutBackgroundTheBackgroundStaysAway) {
    WithOverlay(
        {.configure = [](AdmobManager&, AdsController& f) { f._LoadingAdStuff.ShowBackground = false; }});
    // Put away by hand, as it was created active and hiding the panel does not change its own
    // flag.
    background->SetActive(false);
    facade->ShowInterstitialAd_Loading_All();
    // 120 frames are 2 s, within the five-second count. Looking after each frame also catches a
    // background that appears only briefly.
    for (int i = 0; i < 120; ++i) {
        Frame();
        EXPECT_FALSE(background->activeSelf());
    }
}

// --- the time scale, per routine family

struct Family {
    const char* name;
    // Starts a count on a settled facade and runs no frames itself, so the test decides how far
    // the count gets.
    std::function<void(AdsController&)> start;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const Family& r, std::ostream* os) {
    *os << r.name;
}

// The scale when the count starts, whether the count pauses the game, and the scale expected in
// the middle and after the end. For example {0, true, 0, 0} is a paused game that has to stay
// paused.
struct ScaleCase {
    float before;
    bool pause;
    float during;
    float after;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const ScaleCase& r, std::ostream* os) {
    *os << "time scale " << r.before << (r.pause ? ", paused" : "");
}

class TimeScale : public Countdown, public ::testing::WithParamInterface<std::tuple<Family, ScaleCase>> {
  protected:
    // PauseTimeScale is set through configure, so it is in place before the facade wakes.
    void WithPause(bool pause) {
        WithOverlay({.configure = [pause](AdmobManager&, AdsController& f) {
            f._LoadingAdStuff.PauseTimeScale = pause;
        }});
    }
};

TEST_P(TimeScale, IsSetForTheCountAndPutBackAfterIt) {
    const auto& [family, c] = GetParam();
    WithPause(c.pause);
    // Set after the settling time and right before the start, so it is the scale the count finds.
    Time::setTimeScale(c.before);
    family.start(*facade);
    EXPECT_TRUE(panel->activeSelf());
    // Half-way through the count. The next 3 s bring it to 5.5 s, half a second past the end.
    Advance(2.5);
    EXPECT_EQ(Time::timeScale(), c.during);
    Advance(3);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(Time::timeScale(), c.after);
}

// The names become part of the test names, so they have to be unique and made of letters and
// digits. The last two entries start their routine directly, and the arguments pick the overload
// with or without callbacks. Nine families times four scale cases make 36 tests.
const Family kFamilies[] = {
    {"AdmobInterstitial", [](AdsController& f) { f.ShowInterstitialAd_Loading_Admob(); }},
    {"AdmobRewarded", [](AdsController& f) { f.ShowRewardedAd_Loading_Admob([] {}); }},
    {"AdmobRewardedInterstitial", [](AdsController& f) { f.ShowRewardedInterstitial_Loading_Admob([] {}); }},
    {"AllInterstitial", [](AdsController& f) { f.ShowInterstitialAd_Loading_All(); }},
    {"AllRewarded", [](AdsController& f) { f.ShowRewardedAd_Loading_All([] {}, {}); }},
    {"AllRewardedInterstitial",
     [](AdsController& f) { f.ShowRewardedInterstitialAd_Loading_All([] {}, {}); }},
    {"TestAllRewarded", [](AdsController& f) { f.Test_ShowRewardedAd_Loading_All(); }},
    {"PavoAds", [](AdsController& f) { f.StartCoroutine(f.Countdown_PavoAds(0), "Countdown_PavoAds"); }},
    {"PavoAdsRewarded",
     [](AdsController& f) { f.StartCoroutine(f.Countdown_PavoAds(0, [] {}, {}), "Countdown_PavoAds"); }},
};

// Every family gives the game back the scale it had: a paused game stays paused, and a count that
// does not pause leaves a paused game paused.
INSTANTIATE_TEST_SUITE_P(
    Families, TimeScale,
    ::testing::Combine(::testing::ValuesIn(kFamilies),
                       ::testing::Values(ScaleCase{1, true, 0, 1}, ScaleCase{0, true, 0, 0},
                                         ScaleCase{0, false, 0, 0}, ScaleCase{1, false, 1, 1})),
    [](const auto& p) {
        // Puts the name together from family, scale and pause, for example
        // AllRewarded_Paused_PauseOff. The four cases differ in scale or pause, so no name comes
        // up twice.
        const ScaleCase& c = std::get<1>(p.param);
        return std::string(std::get<0>(p.param).name) + (c.before == 0 ? "_Paused" : "_Running") +
               (c.pause ? "_PauseOn" : "_PauseOff");
    });

class FrozenDuringTheCount : public Countdown,
                             public ::testing::WithParamInterface<std::tuple<Family, bool>> {};

// A failure or a pause during the count (both stop time) outlasts it: the count does not
// un-freeze the game, whether it paused the game itself or not.
TEST_P(FrozenDuringTheCount, TheGameStaysFrozen) {
    const auto& [family, pause] = GetParam();
    WithOverlay({.configure = [pause](AdmobManager&, AdsController& f) {
        f._LoadingAdStuff.PauseTimeScale = pause;
    }});
    family.start(*facade);
    Advance(2.5);
    // With pausing on, this writes 0 over the count's own 0. The value alone cannot tell the two
    // apart, yet the game has to stay frozen after the count.
    Time::setTimeScale(0);  // as a failure does
    Advance(3);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

// Nine families, each with pausing on and off: 18 tests.
INSTANTIATE_TEST_SUITE_P(Families, FrozenDuringTheCount,
                         ::testing::Combine(::testing::ValuesIn(kFamilies), ::testing::Bool()),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param).name) +
                                    (std::get<1>(p.param) ? "_PauseOn" : "_PauseOff");
                         });

TEST_F(Countdown, TwoCountsAtOnceGiveTheRunningGameItsScaleBack) {
    WithOverlay();
    facade->ShowInterstitialAd_Loading_Admob();
    Advance(1.5);
    // Starts at 1.5 s with the scale at 0. Putting back the value it found would leave the game
    // frozen at its end.
    facade->ShowInterstitialAd_Loading_All();  // found the game paused by the first count
    // Now 5.5 s in: the first count ended at 5 s, while the second runs on until 6.5 s.
    Advance(4);
    EXPECT_EQ(Time::timeScale(), 1.0f) << "the first count's end";
    // At 7.5 s both counts are over.
    Advance(2);
    EXPECT_EQ(Time::timeScale(), 1.0f) << "the second count's end keeps the game running";
}

TEST_F(Countdown, AFailureUnderTwoCountsOutlastsBoth) {
    WithOverlay();
    facade->ShowInterstitialAd_Loading_Admob();
    Advance(1.5);
    facade->ShowInterstitialAd_Loading_All();
    Advance(1);
    // Comes at 2.5 s, with both counts running and the scale already 0. The 6 s that follow pass
    // both ends, at 5 s and 6.5 s, and neither may start the game again.
    Time::setTimeScale(0);
    Advance(6);
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

// --- loads at the start and the show at zero

TEST_F(Countdown, TheRewardedCountLoadsTheRewardedSlotOrElseTheRewardedInterstitial) {
    WithOverlay();
    manager->DestroyRewardedlAd(0);
    manager->DestroyRewarded_InterstitalAd(0);
    size_t before = Net().Loads().size();
    facade->ShowRewardedAd_Loading_Admob([] {});
    // One load and not two, although both slots are empty: the rewarded slot goes first. No frame
    // has run, so the load is requested within the call itself.
    ASSERT_EQ(Net().Loads().size(), before + 1);
    EXPECT_EQ(Net().Loads().back().format, AdFormat::Rewarded);
    Advance(6);

    // The rewarded slot is loaded now: the rewarded interstitial slot is the one asked for.
    manager->DestroyRewarded_InterstitalAd(0);
    // Read again, as more loads may have been made while the first count ran out.
    before = Net().Loads().size();
    facade->ShowRewardedAd_Loading_Admob([] {});
    ASSERT_EQ(Net().Loads().size(), before + 1);
    EXPECT_EQ(Net().Loads().back().format, AdFormat::RewardedInterstitial);
}

TEST_F(Countdown, TheAllRewardedCountLoadsBothEmptySlots) {
    WithOverlay();
    manager->DestroyRewardedlAd(0);
    manager->DestroyRewarded_InterstitalAd(0);
    const size_t before = Net().Loads().size();
    // Unlike the Admob count above, this one does not stop at the first empty slot: it requests
    // the rewarded load and then the rewarded interstitial one, in the same call.
    facade->ShowRewardedAd_Loading_All([] {}, {});
    ASSERT_EQ(Net().Loads().size(), before + 2);
    EXPECT_EQ(Net().Loads()[before].format, AdFormat::Rewarded);
    EXPECT_EQ(Net().Loads()[before + 1].format, AdFormat::RewardedInterstitial);
}

TEST_F(Countdown, TheRewardedInterstitialCountEndsInTheRewardedShowLogic) {
    WithOverlay();
    int rewards = 0;
    // The callback goes with whichever ad is shown in the end, here the rewarded one, and runs
    // once.
    facade->ShowRewardedInterstitial_Loading_Admob([&] { ++rewards; });
    Advance(5.5);
    EXPECT_EQ(Net().ShowCount(AdFormat::Rewarded), 1) << "a ready rewarded ad comes first";
    EXPECT_EQ(Net().ShowCount(AdFormat::RewardedInterstitial), 0);
    Advance(20);
    EXPECT_EQ(rewards, 1);
}

TEST_F(Countdown, ARewardedCountWhoseAdNeverLoadsFailsAndAsksForARewardedInterstitial) {
    // Both errors are set before the facade is built, so the start-up loads fail too and neither
    // slot is ever filled.
    Settings(AdFormat::Rewarded).loadError = "No fill.";
    Settings(AdFormat::RewardedInterstitial).loadError = "No fill.";
    WithOverlay();
    int rewards = 0, failures = 0;
    facade->ShowRewardedAd_Loading_Admob([&] { ++rewards; }, [&] { ++failures; });
    // Read after the count has started, so loads requested at its start are not among the two
    // expected below.
    const int riLoads = Net().LoadCount(AdFormat::RewardedInterstitial);
    Advance(5.5);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(rewards, 0);
    // The count's own ask at its end, and the retry of the load that failed while it ran.
    EXPECT_EQ(Net().LoadCount(AdFormat::RewardedInterstitial), riLoads + 2);
}

TEST_F(Countdown, TheAllCountsShowNothingAndRunNothingWithoutAnAd) {
    Settings(AdFormat::Interstitial).loadError = "No fill.";
    WithOverlay();
    facade->ShowInterstitialAd_Loading_All();
    // Runs past zero at 5 s, so the missing show is the count's result and not a count still under
    // way.
    Advance(6);
    EXPECT_EQ(Net().ShowCount(AdFormat::Interstitial), 0);
}

TEST_F(Countdown, TheAllRewardedTestButtonPaysThroughTheAllWalk) {
    WithOverlay();
    const size_t mark = Mark();
    facade->Test_ShowRewardedAd_Loading_All();
    // Covers the five-second count and then the time the ad needs to pay. The line is logged once
    // for the whole run.
    Advance(25);
    EXPECT_EQ(Count(InfoSince(mark), "Reward Given All"), 1u);
}

}  // namespace
