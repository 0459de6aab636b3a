// Banner views, consent and app-state notifications of the SDK stand-in, and what the window
// front-end finds to draw.
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ads_sdk_rig.h"
#include "support/error_lines.h"

using namespace eng;
using namespace eng::ads;

namespace {

class BannerSdk : public ads_sdk_test::SdkTest {};

// Follows one view through its whole life. A loaded view appears without a call to Show, and Hide
// and Show then switch the drawing without another load.
TEST_F(BannerSdk, AViewShowsItselfWhenLoadedAtItsPositionUntilHidden) {
    BannerView view(kTestBannerUnitId, AdSize::Banner(), AdPosition::Bottom);
    int loaded = 0;
    view.OnBannerAdLoaded += [&] { ++loaded; };
    // The response info belongs to a loaded ad, so it is empty until the load has answered.
    EXPECT_FALSE(view.GetResponseInfo());
    view.LoadAd(AdRequest{});
    EXPECT_TRUE(Net().Screen().banners.empty()) << "nothing to draw before the ad is there";
    Advance(1);
    EXPECT_EQ(loaded, 1);
    ASSERT_TRUE(view.GetResponseInfo());
    EXPECT_NE(view.GetResponseInfo()->ToString().find("SimulatedNetwork"), std::string::npos);
    // 320 x 50 at 2.5 pixels per point, centred at the bottom of a 2400 x 1080 screen.
    EXPECT_EQ(view.GetWidthInPixels(), 800);
    EXPECT_EQ(view.GetHeightInPixels(), 125);
    auto screen = Net().Screen();
    ASSERT_EQ(screen.banners.size(), 1u);
    // The left edge is (2400 - 800) / 2 = 800 and the top edge is 1080 - 125 = 955, so the banner
    // touches the bottom of the screen.
    EXPECT_EQ(screen.banners[0].area, (PixelRect{800, 955, 800, 125}));
    view.Hide();
    EXPECT_TRUE(Net().Screen().banners.empty());
    view.Show();
    EXPECT_EQ(Net().Screen().banners.size(), 1u);
    view.Destroy();
    EXPECT_TRUE(Net().Screen().banners.empty());
    // Destroy is counted apart from a view that merely goes out of scope, which DroppedCount
    // reports.
    EXPECT_EQ(Net().DestroyCount(AdFormat::Banner), 1);
}

// A position code and the rectangle, as left, top, width and height in pixels, that an 800 x 125
// banner must take there.
struct PositionRow {
    AdPosition position;
    PixelRect area;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const PositionRow& r, std::ostream* os) {
    *os << "position " << static_cast<int>(r.position);
}

class BannerPositions : public BannerSdk, public ::testing::WithParamInterface<PositionRow> {};

TEST_P(BannerPositions, EachCodeHasItsPlace) {
    BannerView view(kTestBannerUnitId, AdSize::Banner(), GetParam().position);
    view.LoadAd(AdRequest{});
    Advance(1);
    auto screen = Net().Screen();
    ASSERT_EQ(screen.banners.size(), 1u);
    EXPECT_EQ(screen.banners[0].area, GetParam().area);
    view.Destroy();
}

// On the 2400 x 1080 screen a right-hand banner starts at 2400 - 800 = 1600 and a bottom one at
// 1080 - 125 = 955. The centre would be at (1080 - 125) / 2 = 477.5, and the half pixel is cut off
// to give 477.
INSTANTIATE_TEST_SUITE_P(Codes, BannerPositions,
                         ::testing::Values(PositionRow{AdPosition::Top, {800, 0, 800, 125}},
                                           PositionRow{AdPosition::Bottom, {800, 955, 800, 125}},
                                           PositionRow{AdPosition::TopLeft, {0, 0, 800, 125}},
                                           PositionRow{AdPosition::TopRight, {1600, 0, 800, 125}},
                                           PositionRow{AdPosition::BottomLeft, {0, 955, 800, 125}},
                                           PositionRow{AdPosition::BottomRight, {1600, 955, 800, 125}},
                                           PositionRow{AdPosition::Center, {800, 477, 800, 125}}));

TEST_F(BannerSdk, AdaptiveSizesFollowTheScreenAndTheWidthAskedFor) {
    BannerView full(kTestBannerUnitId, AdSize::AnchoredAdaptiveForCurrentOrientation(AdSize::kFullWidth),
                    AdPosition::Bottom);
    BannerView five(kTestBannerUnitId, AdSize::AnchoredAdaptiveForCurrentOrientation(500),
                    AdPosition::Bottom);
    // The size is known as soon as the view is made, without a load. Full width takes all 2400
    // pixels, and 500 points at 2.5 pixels each give 1250.
    EXPECT_EQ(full.GetWidthInPixels(), 2400);
    EXPECT_EQ(five.GetWidthInPixels(), 1250);
    // A landscape screen 432 points high caps the height at 15% of it.
    EXPECT_EQ(five.GetHeightInPixels(), 163);
    EXPECT_EQ(five.size().orientation, Orientation::Landscape);

    // The screen is turned before the third view is made, because the size follows the orientation
    // at the moment it is asked for.
    Net().settings().screen = {1080, 2400, 2.5f};
    BannerView portrait(kTestBannerUnitId, AdSize::AnchoredAdaptiveForCurrentOrientation(AdSize::kFullWidth),
                        AdPosition::Bottom);
    EXPECT_EQ(portrait.GetWidthInPixels(), 1080);
    EXPECT_EQ(portrait.size().orientation, Orientation::Portrait);
    full.Destroy();
    five.Destroy();
    portrait.Destroy();
}

TEST_F(BannerSdk, TheRequestExtrasTravelAndOnlyTheLatestLoadAnswers) {
    BannerView view(kTestBannerUnitId, AdSize::Banner(), AdPosition::Top);
    int loaded = 0;
    view.OnBannerAdLoaded += [&] { ++loaded; };
    AdRequest collapsible;
    collapsible.extras["collapsible"] = "top";
    view.LoadAd(AdRequest{});
    // The second load starts while the first is still under way and takes its place. Both are
    // recorded in Loads, but just one loaded event arrives, and the banner on screen carries the
    // second request's extras.
    view.LoadAd(collapsible);
    Advance(1);
    EXPECT_EQ(loaded, 1);
    ASSERT_EQ(Net().Loads().size(), 2u);
    EXPECT_EQ(Net().Loads()[1].request.extras.at("collapsible"), "top");
    EXPECT_EQ(Net().Screen().banners.at(0).collapsible, "top");
    view.Destroy();
}

TEST_F(BannerSdk, AFailedLoadReportsItsError) {
    // The error has to be set before LoadAd. The load then answers through the failure event with
    // this text as its message, and the view stays unloaded with nothing to draw.
    Settings(AdFormat::Banner).loadError = "Timeout";
    BannerView view(kTestBannerUnitId, AdSize::Banner(), AdPosition::Top);
    std::vector<std::string> errors;
    view.OnBannerAdLoadFailed += [&](const LoadAdError& e) { errors.push_back(e.message); };
    view.LoadAd(AdRequest{});
    Advance(1);
    EXPECT_EQ(errors, (std::vector<std::string>{"Timeout"}));
    EXPECT_FALSE(view.loaded());
    EXPECT_TRUE(Net().Screen().banners.empty());
    view.Destroy();
}

TEST_F(BannerSdk, AViewFreedWithoutDestroyIsCountedDropped) {
    { BannerView view(kTestBannerUnitId, AdSize::Banner(), AdPosition::Top); }
    // The braces above end the view's life without a Destroy call, and the network books that as
    // dropped. This lets other tests find views that were forgotten.
    EXPECT_EQ(Net().DroppedCount(AdFormat::Banner), 1);
    EXPECT_EQ(Net().BannerViewsCreated(), 1);
}

class ConsentSdk : public ads_sdk_test::SdkTest {
  protected:
    // The two layers of optional keep two cases apart. An empty outer value means that no answer
    // came within the second, and an empty inner value means that the answer came without an
    // error. The wait happens inside the function because the callback writes to the local answer.
    std::optional<std::optional<FormError>> Update() {
        std::optional<std::optional<FormError>> answer;
        ConsentInformation::Update(ConsentRequestParameters{},
                                   [&](std::optional<FormError> e) { answer = e; });
        Advance(1);
        return answer;
    }
    // The result reads as in Update. Call that first where the outcome depends on whether consent
    // is required, since the update is what settles the status.
    std::optional<std::optional<FormError>> Form() {
        std::optional<std::optional<FormError>> answer;
        ConsentForm::LoadAndShowConsentFormIfRequired([&](std::optional<FormError> e) { answer = e; });
        Advance(1);
        return answer;
    }
};

TEST_F(ConsentSdk, WhereNoConsentIsNeededTheUpdateAllowsRequests) {
    EXPECT_EQ(ConsentInformation::GetConsentStatus(), ConsentStatus::Unknown);
    EXPECT_FALSE(ConsentInformation::CanRequestAds());
    auto answer = Update();
    // The first check shows that the callback ran, the second that it carried no error.
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
    EXPECT_EQ(ConsentInformation::GetConsentStatus(), ConsentStatus::NotRequired);
    EXPECT_TRUE(ConsentInformation::CanRequestAds());
    auto form = Form();
    // Where no form is needed the callback still has to run, or an app waiting for it would never
    // go on.
    ASSERT_TRUE(form);
    EXPECT_FALSE(*form);
    EXPECT_EQ(Net().ConsentFormsShown(), 0) << "no form when none is required";
}

TEST_F(ConsentSdk, TheFormIsShownWhenRequiredAndItsAnswerIsStoredInTheDataFolder) {
    Net().settings().consent.required = true;
    ASSERT_TRUE(Update());
    EXPECT_EQ(ConsentInformation::GetConsentStatus(), ConsentStatus::Required);
    bool sawForm = false;
    // The form is opened directly and not through Form(), because the loop below has to look at
    // the screen after each frame. The form closes again within that second, so a single look at
    // the end would miss it.
    ConsentForm::LoadAndShowConsentFormIfRequired([](std::optional<FormError>) {});
    for (int i = 0; i < 60; ++i) {
        Frame();
        sawForm = sawForm || Net().Screen().consentFormShowing;
    }
    EXPECT_TRUE(sawForm);
    EXPECT_EQ(Net().ConsentFormsShown(), 1);
    EXPECT_EQ(ConsentInformation::GetConsentStatus(), ConsentStatus::Obtained);

    // The next start of the app finds it.
    Net().Configure(dir.path());
    EXPECT_EQ(ConsentInformation::GetConsentStatus(), ConsentStatus::Obtained);
    EXPECT_TRUE(ConsentInformation::CanRequestAds());
    MobileAds::SetRaiseAdEventsOnMainThread(true);
    ASSERT_TRUE(Update());
    EXPECT_EQ(ConsentInformation::GetConsentStatus(), ConsentStatus::Obtained) << "a given consent stays";
}

TEST_F(ConsentSdk, ErrorsComeBackWithTheirMessages) {
    Net().settings().consent.updateError = "No network";
    auto answer = Update();
    ASSERT_TRUE(answer && *answer);
    // The first star opens the answer that came, the arrow reads the error inside it.
    EXPECT_EQ((*answer)->message, "No network");
    EXPECT_EQ(ConsentInformation::GetConsentStatus(), ConsentStatus::Unknown);

    // The update error is cleared so that this time the update gets through and sets the status to
    // Required. The form error then hits the second stage alone.
    Net().settings().consent.updateError.clear();
    Net().settings().consent.required = true;
    Net().settings().consent.formError = "Form unavailable";
    ASSERT_TRUE(Update());
    auto form = Form();
    ASSERT_TRUE(form && *form);
    EXPECT_EQ((*form)->message, "Form unavailable");
    // A form that fails leaves the status at Required, so consent is not taken as given and the
    // form can be asked for again.
    EXPECT_EQ(ConsentInformation::GetConsentStatus(), ConsentStatus::Required);
}

TEST_F(ConsentSdk, ConsentAnswersComeOnTheMainThreadEvenWithTheOptionOff) {
    MobileAds::SetRaiseAdEventsOnMainThread(false);
    // A default thread id equals that of no running thread, so the test also fails if the callback
    // never runs.
    std::thread::id thread;
    ConsentInformation::Update(ConsentRequestParameters{},
                               [&](std::optional<FormError>) { thread = std::this_thread::get_id(); });
    Advance(1);
    EXPECT_EQ(thread, engine.mainThreadId());
}

TEST_F(ConsentSdk, AnUnreadableFileAsksAgain) {
    // The error line is announced before the damaged file is read. Its content then counts as no
    // stored answer, and the status returns to Unknown.
    testing_support::ExpectErrorLine("ads_consent.json is not readable");
    std::ofstream(dir / "ads_consent.json") << "{not json";
    Net().Configure(dir.path());
    EXPECT_EQ(ConsentInformation::GetConsentStatus(), ConsentStatus::Unknown);
}

TEST_F(ConsentSdk, AppStateChangesReachEverySubscriberUntilItLeaves) {
    std::vector<AppState> seen;
    // The handler writes to the local list, so it must be unsubscribed before the test ends. The
    // id returned here is what Unsubscribe needs.
    const int id = AppStateNotifier::Subscribe([&](AppState s) { seen.push_back(s); });
    Net().NotifyAppState(AppState::Background);
    EXPECT_TRUE(seen.empty()) << "raised from the queue, not inside the call";
    // The queued change is delivered during a frame, so each notification below is followed by one
    // before the next step.
    Frame();
    Net().NotifyAppState(AppState::Foreground);
    Frame();
    AppStateNotifier::Unsubscribe(id);
    // This change comes after the handler has left, so the list must still hold just the two
    // earlier ones.
    Net().NotifyAppState(AppState::Background);
    Frame();
    EXPECT_EQ(seen, (std::vector<AppState>{AppState::Background, AppState::Foreground}));
    EXPECT_EQ(Net().AppStateHandlers(), 0u);
}

TEST_F(ConsentSdk, OptionsAndRequestConfigurationAreKept) {
    MobileAds::SetiOSAppPauseOnBackground(true);
    EXPECT_TRUE(Net().iosPauseOnBackground());
    RequestConfiguration c = MobileAds::GetRequestConfiguration();
    EXPECT_EQ(c.tagForChildDirectedTreatment, RequestTag::Unspecified);
    c.tagForChildDirectedTreatment = RequestTag::False;
    c.maxAdContentRating = "T";
    // The configuration is set as a whole. The test reads the current one, changes two fields and
    // writes it back, so the other fields keep their values. Reading it does not count as a set,
    // hence the count of 1 below.
    MobileAds::SetRequestConfiguration(c);
    EXPECT_EQ(MobileAds::GetRequestConfiguration(), c);
    EXPECT_EQ(Net().RequestConfigurationSets(), 1);
}

}  // namespace
