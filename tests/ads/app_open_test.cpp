// The app-open ad: its failure table row by row, the show at the splash, the returns to the
// foreground, the four-hour lifetime and its paid event.
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ads_rig.h"
#include "platform/analytics_sdk/analytics_service.h"
#include "services/firebase_analytics_handler.h"

using namespace eng;
using namespace ads_test;
using std::chrono::hours;

namespace {

// Drives the ad manager over the simulated ad network and compares log lines, load and show counts
// and what is on screen. Two clocks matter: Advance runs engine frames, in which loads are
// answered and ads close, while the ManualDateTime is moved by hand to pass an expiry time without
// running hours of frames. A table row supplies callbacks that one parameterized body runs around
// Build, reading the log position and counters after the preparation so that the request's own
// effects are compared. The tests after the table build the facade themselves and send it
// background and foreground notifications.
const std::string kLow = "LowRAM so returning without destroy banner";

// Builds the expected text with the SDK's own ToString, so the row holds the code and message and
// not a copy of the format.
std::string ShowError(const std::string& message) {
    eng::ads::AdError e;
    e.code = eng::ads::kErrorInternal;
    e.message = message;
    return e.ToString();
}

class AppOpenRig : public AdsRig {
  protected:
    // The date-time that expiry is measured against. Advancing it runs no frames, so loads and
    // shows under way stay where they are.
    ManualDateTime now;
};

// Declared ahead because the two types need each other: the row's callbacks take the fixture, and
// the fixture's base takes the row as its parameter type.
class AppOpenFailures;

// The callbacks run in the order setup, prepare, request, check. The test body skips setup,
// prepare or check when null, but calls request without asking, so a row has to supply it.
struct AppOpenRow {
    const char* name;
    std::function<void(AppOpenFailures&, FacadeOptions&)> setup;  // before the facade wakes
    std::function<void(AppOpenFailures&)> prepare;                // after 3 s: two app-open answers are in
    std::function<void(AppOpenFailures&)> request;
    // Compared as a whole and in order, so an extra, missing or moved info line fails the row.
    std::vector<std::string> lines;  // debug lines of the request and the 6 s after it
    // A difference taken around the request, so the loads made at start-up and in prepare are not
    // in it.
    int loads;                       // app-open loads the request led to
    int shows;                       // app-open ads put on screen
    std::function<void(AppOpenFailures&)> check;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const AppOpenRow& r, std::ostream* os) {
    *os << r.name;
}

// The row callbacks are free lambdas and cannot reach the rig's protected members, hence the
// public accessors here.
class AppOpenFailures : public AppOpenRig, public ::testing::WithParamInterface<AppOpenRow> {
  public:
    AdmobManager& Manager() { return *manager; }
    AdsController& Facade() { return *facade; }
    eng::ads::FormatSettings& AppOpen() { return Settings(AdFormat::AppOpen); }
    eng::FakeDeviceInfo& Phone() { return Device(); }
    // Runs a frame after the notification, so work left for the next frame is done before the
    // caller goes on.
    void Foreground() {
        Net().NotifyAppState(eng::ads::AppState::Foreground);
        Frame();
    }
    void Step(double s) { Advance(s); }
    ManualDateTime& Clock() { return now; }
    // Counts FullScreenAd_Closed. It is hooked up in the test body's configure, so a row that
    // replaces configure has to call the earlier one.
    int closedRaised = 0;
    GameObject* black = nullptr;
};

TEST_P(AppOpenFailures, Row) {
    const AppOpenRow& row = GetParam();
    black = &engine.CreateObject("Black");
    black->SetActive(false);
    FacadeOptions o;
    o.configure = [this](AdmobManager& m, AdsController& f) {
        f.BlackBackgroundImage = black;
        m.FullScreenAd_Closed += [this] { ++closedRaised; };
    };
    // Has to come before Build, because Build calls configure while the ads object is still
    // inactive; a later change to the options would have no effect.
    if (row.setup) row.setup(*this, o);
    Build(o);
    Advance(3);
    if (row.prepare) row.prepare(*this);
    // Log position and counters are read after prepare, so what a row does to reach its starting
    // state is not held against its request.
    const size_t mark = Mark();
    const int loads = Net().LoadCount(AdFormat::AppOpen);
    const int shows = Net().ShowCount(AdFormat::AppOpen);
    row.request(*this);
    // Long enough for a reload to be answered and for an ad on screen to close; the row with the
    // interstitial expects its closing line within this time.
    Advance(6);
    EXPECT_EQ(InfoSince(mark), row.lines);
    EXPECT_EQ(Net().LoadCount(AdFormat::AppOpen) - loads, row.loads);
    EXPECT_EQ(Net().ShowCount(AdFormat::AppOpen) - shows, row.shows);
    if (row.check) row.check(*this);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AppOpenFailures,
    ::testing::Values(
        AppOpenRow{"LowRam",
                   [](AppOpenFailures&, FacadeOptions& o) {
                       // Copied before configure is overwritten. Without the call to it, the black
                       // background and the closed counter would not be connected.
                       auto base = o.configure;
                       o.configure = [base](AdmobManager& m, AdsController& f) {
                           base(m, f);
                           m.StopShowingAdsOnLowEndDevices = true;
                           // The limit is in GB and the device reports MB: 8 GB is 8192 MB, twice
                           // what the phone has, so it counts as low-end.
                           m.minRamSize_GB = 8;  // the fake phone has 4096 MB
                       };
                   },
                   nullptr,
                   [](AppOpenFailures& rig) {
                       // The three direct calls account for the four expected lines. The
                       // foreground notification adds none, as no handler is there to receive it.
                       rig.Manager().LoadAppOpenAd();
                       rig.Manager().ShowAppOpenAdIfAvailable();
                       rig.Manager().DestroyAppOpenAd();
                       // Rules out the skipped first notification as the reason why nothing
                       // happens.
                       rig.Manager().firstrun = true;
                       rig.Foreground();
                   },
                   {"Loading app open ad.", kLow, kLow, kLow},
                   0,
                   0,
                   [](AppOpenFailures& rig) {
                       EXPECT_FALSE(rig.Manager()._appOpenAd) << "nothing is requested without consent";
                       EXPECT_EQ(AdsRig::Net().DestroyCount(AdFormat::AppOpen), 0);
                       // Shows that low memory stops the manager before it subscribes, not just
                       // when a notification arrives.
                       EXPECT_EQ(AdsRig::Net().AppStateHandlers(), 0u) << "never subscribed";
                   }},
        AppOpenRow{"CanShowAppOpenFalse",
                   [](AppOpenFailures&, FacadeOptions& o) {
                       auto base = o.configure;
                       o.configure = [base](AdmobManager& m, AdsController& f) {
                           base(m, f);
                           m.CanShowAppOpen = false;
                       };
                   },
                   [](AppOpenFailures& rig) { rig.Manager().firstrun = true; },
                   [](AppOpenFailures& rig) {
                       // The first two expected lines come from this load and the last two from
                       // the notification, which does reach a handler here, unlike on the low-end
                       // phone.
                       rig.Manager().LoadAppOpenAd();
                       rig.Foreground();
                   },
                   {"Loading app open ad.", "CanShowAppOpen =false", "App State changed to : Foreground",
                    "CanShowAppOpen =false"},
                   0,
                   0,
                   [](AppOpenFailures&) { EXPECT_EQ(AdsRig::Net().LoadCount(AdFormat::AppOpen), 0); }},
        AppOpenRow{"AnotherFullScreenAdOnScreen",
                   nullptr,
                   [](AppOpenFailures& rig) {
                       // Stands in for the first notification, which would otherwise be used up
                       // without trying to show.
                       rig.Manager().firstrun = true;
                       rig.Step(1);  // the interstitial's first load is in
                       // The interstitial goes up in prepare, before the counters are read, so the
                       // request starts with the screen already taken.
                       rig.Facade().ShowInterstitialAd_Admob();
                   },
                   [](AppOpenFailures& rig) { rig.Foreground(); },
                   {"App State changed to : Foreground", "AnyFullScreenAdShowing == true",
                    "Interstitial ad 0 full screen content closed. "},
                   0,
                   0,
                   [](AppOpenFailures& rig) {
                       // A total since the start of the test: the one show from prepare, with no
                       // second one after the notification.
                       EXPECT_EQ(AdsRig::Net().ShowCount(AdFormat::Interstitial), 1)
                           << "it was not disturbed";
                       EXPECT_FALSE(rig.Manager().isShowingAppopen);
                   }},
        AppOpenRow{"LoadFails",
                   nullptr,
                   [](AppOpenFailures& rig) { rig.AppOpen().loadError = "Network down"; },
                   [](AppOpenFailures& rig) { rig.Manager().LoadAppOpenAd(); },
                   {"Loading app open ad.",
                    "App open ad failed to load an ad with error : { \"Code\": 2, \"Message\": "
                    "\"Network down\", \"Domain\": \"com.truckgame.ads.simulated\" }"},
                   1,
                   0,
                   nullptr},
        AppOpenRow{"LoadAnswersEmpty",
                   nullptr,
                   [](AppOpenFailures& rig) { rig.AppOpen().answerEmpty = true; },
                   [](AppOpenFailures& rig) { rig.Manager().LoadAppOpenAd(); },
                   {"Loading app open ad.",
                    "Unexpected error: App open ad load event fired with  null ad and null error."},
                   1,
                   0,
                   nullptr},
        AppOpenRow{"Expired",
                   nullptr,
                   [](AppOpenFailures& rig) { rig.Clock().Advance(hours(5)); },
                   [](AppOpenFailures& rig) { rig.Manager().ShowAppOpenAdIfAvailable(); },
                   {"Destroying app open ad.", "DateTime.Now > _expireTime ", "Loading app open ad.",
                    "App open ad loaded "},
                   1,
                   0,
                   [](AppOpenFailures&) { EXPECT_EQ(AdsRig::Net().DestroyCount(AdFormat::AppOpen), 1); }},
        AppOpenRow{"HeldButNotShowable",
                   nullptr,
                   [](AppOpenFailures& rig) { rig.AppOpen().canShow = false; },
                   [](AppOpenFailures& rig) { rig.Manager().ShowAppOpenAdIfAvailable(); },
                   {"Loading app open ad.", "App open ad is not ready yet.", "App open ad loaded "},
                   1,
                   0,
                   [](AppOpenFailures& rig) { EXPECT_FALSE(rig.Manager().isShowingAppopen); }},
        AppOpenRow{"NoneHeldBeforeExpiry",
                   nullptr,
                   [](AppOpenFailures& rig) { rig.Manager().DestroyAppOpenAd(); },
                   [](AppOpenFailures& rig) { rig.Manager().ShowAppOpenAdIfAvailable(); },
                   {"Loading app open ad.", "App open ad is not ready yet.", "App open ad loaded "},
                   1,
                   0,
                   nullptr},
        AppOpenRow{
            "ShowFails",
            nullptr,
            [](AppOpenFailures& rig) { rig.AppOpen().showError = "Surface lost"; },
            [](AppOpenFailures& rig) { rig.Manager().ShowAppOpenAdIfAvailable(); },
            {"Showing app open ad.", "Loading app open ad.",
             "App open ad failed to open full screen content with error : " + ShowError("Surface lost"),
             "App open ad loaded "},
            1,
            0,
            [](AppOpenFailures& rig) {
                // A refused show has to undo what the attempt set up: the showing flag is down,
                // the black background is away and the closed event came once, although the
                // network counted no show.
                EXPECT_FALSE(rig.Manager().isShowingAppopen);
                EXPECT_FALSE(rig.black->activeSelf());
                EXPECT_EQ(rig.closedRaised, 1);
            }}),
    [](const auto& p) { return std::string(p.param.name); });

// --- the show at the splash and after

class AppOpen : public AppOpenRig {};

// An ad answered while scene 0 is current shows without being asked. CanShowAppOpenAtStartup goes
// from true to false with it, so the later answer leaves the screen alone.
TEST_F(AppOpen, AFirstLoadWhileTheSplashIsUpShowsAtOnce) {
    // Takes over from the Menu scene, index 1, that the rig creates, and has to be current before
    // the first load is answered.
    engine.CreateScene("Startup", 0);
    GameObject& black = engine.CreateObject("Black");
    black.SetActive(false);
    int shown = 0;
    Build({.configure = [&](AdmobManager& m, AdsController& f) {
        f.BlackBackgroundImage = &black;
        m.FullScreenAd_Shown += [&] { ++shown; };
    }});
    EXPECT_TRUE(manager->CanShowAppOpenAtStartup);
    Advance(0.7);  // the first answer comes 0.6 s in
    EXPECT_EQ(Net().ShowCount(AdFormat::AppOpen), 1);
    EXPECT_TRUE(manager->isShowingAppopen);
    EXPECT_TRUE(black.activeSelf());
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(manager->CanShowAppOpenAtStartup);
    // Stops the test here if nothing is on screen, since the next line reads through this pointer.
    ASSERT_TRUE(Net().Screen().fullScreen);
    EXPECT_EQ(Net().Screen().fullScreen->format, AdFormat::AppOpen);
    Advance(1);
    EXPECT_EQ(Net().ShowCount(AdFormat::AppOpen), 1) << "the second start-up answer does not show";
}

// The start-up permission is gone once the first answer comes, even though nothing was shown, and
// the ad stays held for a later return.
TEST_F(AppOpen, AFirstLoadAfterTheMenuHasLoadedWaitsForTheForeground) {
    engine.CreateScene("Startup", 0);
    Build();
    engine.CreateScene("Menu", 1);  // the splash moved on before the answer
    Advance(3);
    EXPECT_EQ(Net().ShowCount(AdFormat::AppOpen), 0);
    EXPECT_FALSE(manager->CanShowAppOpenAtStartup);
    EXPECT_TRUE(manager->_appOpenAd);
    EXPECT_FALSE(manager->isShowingAppopen);
}

TEST_F(AppOpen, TheFirstAppStateNotificationNeverShows) {
    Build();
    Advance(3);
    // Without a subscribed handler the zero shows below would prove nothing.
    ASSERT_EQ(Net().AppStateHandlers(), 1u);
    Net().NotifyAppState(eng::ads::AppState::Foreground);
    Advance(1);
    EXPECT_TRUE(manager->firstrun);
    EXPECT_EQ(Net().ShowCount(AdFormat::AppOpen), 0);
    Net().NotifyAppState(eng::ads::AppState::Foreground);
    Advance(1);
    EXPECT_EQ(Net().ShowCount(AdFormat::AppOpen), 1) << "from the second on, every foreground tries";
}

TEST_F(AppOpen, BackAfterAnHourShowsItHidingOnlyTheTopBannersAndBringsThemBack) {
    GameObject& black = engine.CreateObject("Black");
    black.SetActive(false);
    Build({.configure = [&](AdmobManager& m, AdsController& f) {
        f.BlackBackgroundImage = &black;
        // Hiding for full-screen ads in general is off, so the change to the banners below can
        // come only from the app-open setting.
        m.HideBannerWhenShowingFullScreenAd = false;
        m.HideTopBannersWhenShowingAppOpen = true;
    }});
    facade->ShowBannerAd_Admob(0);  // top
    facade->ShowBannerAd_Admob(1);  // bottom
    Advance(3);
    // Uses up the first notification, so the foreground one that follows is allowed to show.
    Net().NotifyAppState(eng::ads::AppState::Background);
    Frame();
    // Well inside the four-hour lifetime, so the ad held since start-up is still good.
    now.Advance(hours(1));
    const int loads = Net().LoadCount(AdFormat::AppOpen);
    Net().NotifyAppState(eng::ads::AppState::Foreground);
    Frame();
    EXPECT_EQ(Net().ShowCount(AdFormat::AppOpen), 1);
    EXPECT_TRUE(black.activeSelf());
    // Entry 0, the top banner, is marked as not showing, and the other list remembers it as one to
    // bring back. The bottom banner, entry 1, is in neither change.
    EXPECT_EQ(manager->_bannerShowing, (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(manager->_bannerShowingForAllADs, (std::vector<bool>{true, false, false, false}));
    ASSERT_EQ(Net().Screen().banners.size(), 1u);
    EXPECT_EQ(Net().Screen().banners[0].position, eng::ads::AdPosition::Bottom);
    Advance(5);  // the viewer closes it after 4 s
    EXPECT_FALSE(manager->isShowingAppopen);
    EXPECT_FALSE(black.activeSelf());
    EXPECT_EQ(manager->_bannerShowing, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(Net().Screen().banners.size(), 2u);
    EXPECT_EQ(Net().LoadCount(AdFormat::AppOpen), loads + 1) << "one new load is out";
}

// Back to the foreground while a loading countdown runs: the held app-open ad waits, the count's
// rewarded ad shows and pays, and the next return shows the app-open ad.
TEST_F(AppOpen, NoAppOpenAdWhileACountdownIsUnderWay) {
    Build();
    Advance(3);
    Net().NotifyAppState(eng::ads::AppState::Background);  // the first notification never shows
    Frame();
    // Makes sure a showable ad is held; otherwise the zero shows during the count could simply
    // mean there was none.
    ASSERT_TRUE(manager->_appOpenAd && manager->_appOpenAd->CanShowAd());
    int rewards = 0;
    // No overlay objects are connected in this test; the count runs without a panel or a display.
    facade->ShowRewardedAd_Loading_Admob([&] { ++rewards; });
    Frame();
    Net().NotifyAppState(eng::ads::AppState::Background);
    Frame();
    // The second notification pair, so by the first-notification rule alone this return would show
    // the ad. The count under way is what holds it back.
    Net().NotifyAppState(eng::ads::AppState::Foreground);
    Frame();
    EXPECT_EQ(Net().ShowCount(AdFormat::AppOpen), 0) << "the countdown keeps the screen";
    Advance(6);
    EXPECT_EQ(Net().ShowCount(AdFormat::Rewarded), 1);
    // Leaves time for the rewarded ad to pay and close. The test has run under a minute, so the
    // app-open ad is far from its expiry.
    Advance(40);
    EXPECT_EQ(rewards, 1);
    Net().NotifyAppState(eng::ads::AppState::Background);
    Frame();
    Net().NotifyAppState(eng::ads::AppState::Foreground);
    Frame();
    EXPECT_EQ(Net().ShowCount(AdFormat::AppOpen), 1) << "the held ad shows on the next return";
}

TEST_F(AppOpen, AnInterstitialHidesNoBannerWhenOnlyTopHidingForAppOpenIsOn) {
    Build({.configure = [](AdmobManager& m, AdsController&) {
        m.HideBannerWhenShowingFullScreenAd = false;
        m.HideTopBannersWhenShowingAppOpen = true;
    }});
    facade->ShowBannerAd_Admob(0);
    facade->ShowBannerAd_Admob(1);
    Advance(3);
    facade->ShowInterstitialAd_Admob();
    // The banner count below says something only if the interstitial really is on screen, so the
    // test stops here if it is not.
    ASSERT_TRUE(manager->isShowingInterstitial);
    EXPECT_EQ(Net().Screen().banners.size(), 2u);
}

TEST_F(AppOpen, BackAfterFiveHoursDestroysTheAdAndShowsNothing) {
    Build();
    Advance(3);
    manager->firstrun = true;
    // An hour past the lifetime, with no frame run in between, so nothing replaces the old ad
    // before the return.
    now.Advance(hours(5));
    const size_t mark = Mark();
    Net().NotifyAppState(eng::ads::AppState::Foreground);
    Frame();
    EXPECT_EQ(Net().ShowCount(AdFormat::AppOpen), 0);
    EXPECT_EQ(Count(InfoSince(mark), "DateTime.Now > _expireTime "), 1u);
    // The slot is empty right after the return, as the replacement is still loading; the next
    // second brings its answer.
    EXPECT_FALSE(manager->_appOpenAd);
    Advance(1);
    EXPECT_TRUE(manager->_appOpenAd) << "a fresh ad waits for the next return";
    // The replacement counts its expiry from the moved date-time, so it is fresh and this return
    // shows it.
    Net().NotifyAppState(eng::ads::AppState::Foreground);
    Frame();
    EXPECT_EQ(Net().ShowCount(AdFormat::AppOpen), 1);
}

TEST_F(AppOpen, ExactlyAtTheExpiryTimeItIsNotShownButLoadedAgain) {
    Build();
    Advance(3);
    // Puts the boundary exactly on the current time. An ad is good strictly before its expiry, so
    // at equality it is replaced and not shown.
    manager->_expireTime = now.now();
    const int loads = Net().LoadCount(AdFormat::AppOpen);
    manager->ShowAppOpenAdIfAvailable();
    EXPECT_EQ(Net().ShowCount(AdFormat::AppOpen), 0);
    EXPECT_EQ(Net().LoadCount(AdFormat::AppOpen), loads + 1);
}

TEST_F(AppOpen, ThePaidEventGoesToTheAnalyticsHandler) {
    AnalyticsService::Get().Reset();
    GameObject& services = engine.CreateObject("Services");
    auto& handler = services.AddComponent<FirebaseAnalyticsHandler>();
    // Done before any ad is shown, so the handler is ready when the paid event arrives.
    handler.InitializeFirebase_Analytics();
    // 2^32 + 1 is 4294967297, which needs more than 32 bits. The event expected below carries 1,
    // the low 32 bits of it. The int64_t operand keeps the shift itself in range.
    Settings(AdFormat::AppOpen).paidValueMicros = (int64_t{1} << 32) + 1;
    Settings(AdFormat::AppOpen).currency = "EUR";
    Build();
    Advance(3);
    // Asks directly, so the rule about the first notification does not apply.
    manager->ShowAppOpenAdIfAvailable();
    Frame();
    const auto events = AnalyticsService::Get().Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "adValue.CurrencyCode = EUR");
    ASSERT_EQ(events[0].params.size(), 1u);
    // The amount is in the parameter's name and the format and unit id are in its value. With
    // testMode on by default, that id is not the own-app-open one the rig assigned.
    EXPECT_EQ(events[0].params[0].first, ", adValue.Value = 1");
    EXPECT_EQ(events[0].params[0].second,
              ", Formate = AppOpen, _AppOpen AdId = ca-app-pub-3940256099942544/9257395921");

    // Set before the next load, so the ad shown next reports a payment without a value. It is
    // logged and adds no event: the count stays at 1.
    Settings(AdFormat::AppOpen).paidValuePresent = false;
    Advance(6);  // closes, loads again
    const size_t mark = Mark();
    manager->ShowAppOpenAdIfAvailable();
    Frame();
    EXPECT_EQ(Count(InfoSince(mark), "AdValue is null in OnAdPaid callback."), 1u);
    EXPECT_EQ(AnalyticsService::Get().Events().size(), 1u);
    // The service is one shared instance, so events left in it would be seen by later tests.
    AnalyticsService::Get().Reset();
}

}  // namespace
