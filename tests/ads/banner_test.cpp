// Banner slots of the ad unit manager: a view per slot made by its first show, hiding that keeps
// the ad, failed loads, destroys, sizes and extras, and the hiding around full-screen ads.
#include <string>
#include <vector>

#include "ads_rig.h"

using namespace eng;
using namespace ads_test;
using eng::ads::AdPosition;

namespace {

// Fixture for the banner tests. Calls go in through the facade or straight to the manager, Advance
// lets the simulated network answer, and the checks compare the manager's per-slot flags with what
// the simulated screen holds.
class Banners : public AdsRig {
  protected:
    // Banner records with the given positions and sizes, in slot order.
    AdsController& WithUnits(std::vector<_bannerAd> units, bool hideForFullScreen = false,
                             bool topOnly = false) {
        // The lambda captures by copy, so it holds its own records and switches whatever the
        // moment at which the rig calls it.
        return BuildSettled({.configure = [=](AdmobManager& m, AdsController&) {
            m._BannerAdUnit = units;
            m.HideBannerWhenShowingFullScreenAd = hideForFullScreen;
            m.HideTopBannersWhenShowingAppOpen = topOnly;
        }});
    }

  public:
    // Public and static because ShippedSlots, a free function outside the fixture, builds its
    // records with it.
    static _bannerAd Unit(AdPosition p, BannerAdSize s = BannerAdSize::Banner) { return {"", "", p, s, {}}; }

  protected:
    // Counts requests, not successes: the failed-load test reads 1 here after its one load has
    // failed.
    int BannerLoads() const { return Net().LoadCount(AdFormat::Banner); }
};

// Both shows come before any time passes, so the second one meets a slot whose load is still in
// flight and must neither ask again nor build a second view.
TEST_F(Banners, TwoShowsMakeOneViewAndOneLoad) {
    BuildSettled();
    facade->ShowBannerAd_Admob(0);
    facade->ShowBannerAd_Admob(0);
    Advance(1);
    EXPECT_EQ(Net().BannerViewsCreated(), 1);
    EXPECT_EQ(BannerLoads(), 1);
    EXPECT_EQ(Net().Screen().banners.size(), 1u);
}

// The flags are independent. A hide during the load clears the showing flag but does not cancel
// the load, so the slot ends up loaded and not showing.
TEST_F(Banners, AHideBeforeTheLoadAnswersHidesItOnArrivalAndTheNextShowNeedsNoLoad) {
    BuildSettled();
    manager->Show_BannerAd(1);
    manager->Hide_BannerAd(1);
    Advance(1);
    EXPECT_TRUE(manager->_bannerLoaded[1]);
    EXPECT_FALSE(manager->_bannerShowing[1]);
    EXPECT_TRUE(Net().Screen().banners.empty());
    // No time passes between this show and the check, so the banner has to come from the ad
    // already held, not from a new load.
    manager->Show_BannerAd(1);
    EXPECT_EQ(Net().Screen().banners.size(), 1u);
    EXPECT_EQ(BannerLoads(), 1);
    EXPECT_EQ(Net().BannerViewsCreated(), 1);
}

TEST_F(Banners, HideThenShowOfALoadedSlotReusesItsAd) {
    BuildSettled();
    manager->Show_BannerAd(0);
    Advance(1);
    manager->Hide_BannerAd(0);
    EXPECT_TRUE(Net().Screen().banners.empty());
    manager->Show_BannerAd(0);
    EXPECT_EQ(Net().Screen().banners.size(), 1u);
    EXPECT_EQ(BannerLoads(), 1);
}

// The showing flag means "wanted", not "visible". After a failure it stays true with nothing on
// screen, and that is what makes later shows do nothing until a hide clears it.
TEST_F(Banners, AFailedLoadBlocksShowsUntilAHideThenTheNextShowLoadsAfresh) {
    BuildSettled();
    // Set after the settled start, so the failure meets the first banner load this test asks for.
    Settings(AdFormat::Banner).loadError = "No fill.";
    const size_t mark = Mark();
    manager->Show_BannerAd(0);
    Advance(1);
    // The expected line is built from an error with the same code and message, so the test does
    // not depend on how ToString words it.
    eng::ads::AdError e;
    e.code = eng::ads::kErrorNetwork;
    e.message = "No fill.";
    EXPECT_EQ(
        InfoSince(mark),
        (std::vector<std::string>{"_bannerViews 0 Banner ad failed to load with error: " + e.ToString()}));
    EXPECT_FALSE(manager->_bannerLoaded[0]);
    EXPECT_TRUE(manager->_bannerShowing[0]);
    // From here a load would succeed, so an unchanged load count proves that the show itself was
    // ignored.
    Settings(AdFormat::Banner).loadError.clear();
    manager->Show_BannerAd(0);
    Advance(1);
    EXPECT_EQ(BannerLoads(), 1) << "still wanted: the show does nothing";
    // The hide drops the wanted state. The show after it replaces the failed view: two views made,
    // one destroyed, one banner on screen.
    manager->Hide_BannerAd(0);
    manager->Show_BannerAd(0);
    Advance(1);
    EXPECT_EQ(BannerLoads(), 2);
    EXPECT_EQ(Net().BannerViewsCreated(), 2);
    EXPECT_EQ(Net().DestroyCount(AdFormat::Banner), 1) << "the old view went through the SDK";
    EXPECT_EQ(Net().Screen().banners.size(), 1u);
}

TEST_F(Banners, TheLoadedLinesGiveTheResponseAndThePixelSize) {
    BuildSettled();
    const size_t mark = Mark();
    manager->Show_BannerAd(0);
    Advance(1);
    const auto lines = InfoSince(mark);
    // An assert, because the next checks index both lines and must not run on a shorter list.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Banner view loaded an ad with response : " +
                            manager->_bannerViews[0]->GetResponseInfo()->ToString());
    EXPECT_EQ(lines[1], "Ad Height: 125, width: 800");
}

TEST_F(Banners, DestroyEmptiesTheSlotAndTheNextShowMakesANewView) {
    BuildSettled();
    manager->Show_BannerAd(2);
    Advance(1);
    // Taken after the load, so the lines logged by the loaded banner stay out of the comparison.
    const size_t mark = Mark();
    // Slot 2 has a view and slot 3 was never shown. The log line therefore appears twice while the
    // SDK destroy count is 1.
    manager->Destroy_BannerAd(2);
    manager->Destroy_BannerAd(3);  // no view: the flags and the line all the same
    EXPECT_EQ(InfoSince(mark), (std::vector<std::string>(2, "_Banner Destroy Called")));
    EXPECT_FALSE(manager->_bannerViews[2]);
    EXPECT_FALSE(manager->_bannerLoaded[2]);
    EXPECT_FALSE(manager->_bannerShowing[2]);
    EXPECT_EQ(Net().DestroyCount(AdFormat::Banner), 1);
    EXPECT_TRUE(Net().Screen().banners.empty());
    // Unlike after a failed load, no hide is needed first, since the destroy has already cleared
    // the showing flag.
    manager->Show_BannerAd(2);
    Advance(1);
    EXPECT_EQ(Net().BannerViewsCreated(), 2);
}

// One banner record and what must come of it: the size of the view and the collapsible extra of
// its request.
struct SizeRow {
    BannerAdSize size;
    AdPosition position;
    eng::ads::AdSize expected;
    std::string collapsible;  // the request's extra, empty for none
};

class BannerSizes : public Banners, public ::testing::WithParamInterface<SizeRow> {};

// No time is advanced here. The view, its size and the request all exist as soon as the show
// returns, before the load is answered.
TEST_P(BannerSizes, TheRecordPicksTheViewSizeAndTheExtra) {
    const SizeRow& row = GetParam();
    WithUnits({Unit(row.position, row.size)});
    manager->Show_BannerAd(0);
    ASSERT_TRUE(manager->_bannerViews[0]);
    EXPECT_EQ(manager->_bannerViews[0]->size().width, row.expected.width);
    EXPECT_EQ(manager->_bannerViews[0]->size().kind, row.expected.kind);
    // The adaptive rows are compared by width and kind alone; a fixed height is expected just of
    // the standard sizes.
    if (row.expected.kind == eng::ads::AdSize::Kind::Standard) {
        EXPECT_EQ(manager->_bannerViews[0]->size().height, row.expected.height);
    }
    EXPECT_EQ(manager->_BannerAdUnit[0]._adsize.width, row.expected.width)
        << "the pick is kept on the record";
    // The show above made the latest request, so the last entry is the banner's and not one from
    // the settled start.
    const auto extras = Net().Loads().back().request.extras;
    if (row.collapsible.empty()) {
        EXPECT_TRUE(extras.empty());
    } else {
        EXPECT_EQ(extras, (std::map<std::string, std::string>{{"collapsible", row.collapsible}}));
    }
}

using eng::ads::AdSize;
// The collapsible code keeps the plain banner size and adds an extra that depends on the position:
// Bottom gives "bottom", Top gives "top", and BottomLeft gives no extra at all.
INSTANTIATE_TEST_SUITE_P(
    Codes, BannerSizes,
    ::testing::Values(SizeRow{BannerAdSize::Banner, AdPosition::Top, AdSize::Banner(), ""},
                      SizeRow{BannerAdSize::MediumRectangle, AdPosition::Center, AdSize::MediumRectangle(),
                              ""},
                      SizeRow{BannerAdSize::IABBanner, AdPosition::Bottom, AdSize::IABBanner(), ""},
                      SizeRow{BannerAdSize::Leaderboard, AdPosition::Top, AdSize::Leaderboard(), ""},
                      SizeRow{BannerAdSize::adaptiveSize, AdPosition::Bottom,
                              AdSize::AnchoredAdaptiveForCurrentOrientation(AdSize::kFullWidth), ""},
                      SizeRow{BannerAdSize::adaptiveCustomSize_500, AdPosition::Bottom,
                              AdSize::AnchoredAdaptiveForCurrentOrientation(500), ""},
                      SizeRow{BannerAdSize::collapsible, AdPosition::Bottom, AdSize::Banner(), "bottom"},
                      SizeRow{BannerAdSize::collapsible, AdPosition::Top, AdSize::Banner(), "top"},
                      SizeRow{BannerAdSize::collapsible, AdPosition::BottomLeft, AdSize::Banner(), ""}));

// The first _AdSize call stores the leaderboard on the record. Code 9 matches no known size, so
// the second call leaves the stored pick alone and returns it.
TEST(BannerRecord, ACodeBeyondTheKnownOnesKeepsTheSizePickedBefore) {
    _bannerAd unit;
    unit.adSize = BannerAdSize::Leaderboard;
    unit._AdSize();
    unit.adSize = static_cast<BannerAdSize>(9);
    EXPECT_EQ(unit._AdSize(), eng::ads::AdSize::Leaderboard());
}

// Hiding for an ad moves the showing flags into _bannerShowingForAllADs, and showing again moves
// them back and clears the memory. Slots 0 and 1 make that round trip. Slot 2, hidden by hand, and
// slot 3, never shown, must not come up with them.
TEST_F(Banners, AFullScreenAdTakesAwayExactlyTheShowingSlotsAndBringsThemBack) {
    WithUnits({Unit(AdPosition::Top), Unit(AdPosition::Bottom), Unit(AdPosition::TopLeft),
               Unit(AdPosition::Center)},
              true);
    for (int i = 0; i < 3; ++i)
        manager->Show_BannerAd(i);
    Advance(1);
    // Hidden by hand before the ad, so this slot must not be remembered as one to bring back.
    manager->Hide_BannerAd(2);
    manager->HideActiveBanners();
    EXPECT_EQ(manager->_bannerShowing, (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(manager->_bannerShowingForAllADs, (std::vector<bool>{true, true, false, false}));
    EXPECT_TRUE(Net().Screen().banners.empty());
    manager->ShowActiveBanners();
    EXPECT_EQ(manager->_bannerShowing, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(manager->_bannerShowingForAllADs, (std::vector<bool>(4, false)));
    EXPECT_EQ(Net().Screen().banners.size(), 2u);
}

// The remembered flag must stay false as well; otherwise a later restore would act on a banner
// that was never taken away.
TEST_F(Banners, WithTheSwitchOffFullScreenAdsLeaveBannersAlone) {
    WithUnits({Unit(AdPosition::Top)}, false);
    manager->Show_BannerAd(0);
    Advance(1);
    manager->HideActiveBanners();
    EXPECT_EQ(Net().Screen().banners.size(), 1u);
    EXPECT_EQ(manager->_bannerShowingForAllADs, std::vector<bool>{false});
}

// Top, TopLeft and TopRight all count as top positions. Bottom, Center and BottomRight keep
// showing through the hide.
TEST_F(Banners, TheAppOpenAdTakesOnlyTopBannersAway) {
    WithUnits({Unit(AdPosition::Top), Unit(AdPosition::TopLeft), Unit(AdPosition::TopRight),
               Unit(AdPosition::Bottom), Unit(AdPosition::Center), Unit(AdPosition::BottomRight)},
              false, true);
    for (int i = 0; i < 6; ++i)
        manager->Show_BannerAd(i);
    Advance(1);
    manager->HideActiveBannersForAppOpen();
    EXPECT_EQ(manager->_bannerShowing, (std::vector<bool>{false, false, false, true, true, true}));
    manager->ShowActiveBannersForAppOpen();
    EXPECT_EQ(manager->_bannerShowing, std::vector<bool>(6, true));
}

// With both switches on, the top-only hide does nothing, even for a top banner. The general switch
// then covers app-open ads too, as the AppOpenKeepsAllOff case below shows.
TEST_F(Banners, TopOnlyHidingIsOffWhileAllBannersAreHiddenForFullScreenAds) {
    WithUnits({Unit(AdPosition::Top)}, true, true);
    manager->Show_BannerAd(0);
    Advance(1);
    manager->HideActiveBannersForAppOpen();
    EXPECT_TRUE(manager->_bannerShowing[0]);
}

// The show returns before it sets a flag or makes a view, and the hide logs nothing. The destroy
// still writes its line, so that is the whole log.
TEST_F(Banners, WithLowMemoryShowsEndAtOnceAndHidesOnlyTouchFlags) {
    Device().systemMemoryMB = 256;
    BuildSettled(
        {.configure = [](AdmobManager& m, AdsController&) { m.StopShowingAdsOnLowEndDevices = true; }});
    const size_t mark = Mark();
    manager->Show_BannerAd(0);
    manager->Hide_BannerAd(0);
    manager->Destroy_BannerAd(0);
    Advance(1);
    EXPECT_EQ(Net().BannerViewsCreated(), 0);
    EXPECT_FALSE(manager->_bannerShowing[0]);
    EXPECT_EQ(InfoSince(mark), (std::vector<std::string>{"_Banner Destroy Called"}));
}

// The shipped slots: 0 top and 1 bottom for play, 2 the top-left rectangle and 3 a bottom banner
// for panels; banners hidden during every full-screen ad.
std::vector<_bannerAd> ShippedSlots() {
    // The order matters: the pair cases below name slots by index, both in the shows they ask for
    // and in the flags they expect.
    return {Banners::Unit(AdPosition::Top), Banners::Unit(AdPosition::Bottom),
            Banners::Unit(AdPosition::TopLeft, BannerAdSize::MediumRectangle),
            Banners::Unit(AdPosition::Bottom, BannerAdSize::collapsible)};
}

struct PairCase {
    const char* name;
    std::vector<int> duringTheAd;  // the banner pair asked for while the ad is up; empty: none
    // Expected showing flags by slot once the ad has closed. Two are true in each case, which is
    // why the test can end on a fixed count of two banners.
    std::vector<bool> after;
};

class PairAfterFullScreen : public Banners, public ::testing::WithParamInterface<PairCase> {};

// Slots 2 and 3 are up when the interstitial takes them away. If the game then hides all and asks
// for 0 and 1, the remembered pair must be forgotten, or four banners would return instead of two.
TEST_P(PairAfterFullScreen, OnlyThePairAskedForLastComesBack) {
    const PairCase& c = GetParam();
    WithUnits(ShippedSlots(), true);
    facade->HideAllBanners_Admob();
    facade->ShowBannerAd_Admob(2);
    facade->ShowBannerAd_Admob(3);
    Advance(1);
    ASSERT_TRUE(manager->InterstitialReady(0));
    facade->ShowInterstitialAd_Admob();
    ASSERT_TRUE(manager->isShowingInterstitial);
    // An empty list skips the hide as well, so the pair remembered from before the ad stays the
    // one to bring back.
    if (!c.duringTheAd.empty()) {
        facade->HideAllBanners_Admob();
        for (int slot : c.duringTheAd)
            facade->ShowBannerAd_Admob(slot);
    }
    // Long enough for a banner load to be answered while the ad is still up, so a banner that
    // showed itself on arrival would be caught.
    Advance(1);
    EXPECT_TRUE(Net().Screen().banners.empty()) << "nothing over the interstitial";
    Advance(5);  // the viewer closes it
    ASSERT_FALSE(manager->isShowingInterstitial);
    EXPECT_EQ(manager->_bannerShowing, c.after);
    EXPECT_EQ(manager->_bannerShowingForAllADs, std::vector<bool>(4, false));
    EXPECT_EQ(Net().Screen().banners.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PairAfterFullScreen,
    ::testing::Values(PairCase{"RoutineSwitchesBackToTheNormalPair", {0, 1}, {true, true, false, false}},
                      PairCase{"NothingAskedFor", {}, {false, false, true, true}},
                      PairCase{"PanelPairAskedForAgain", {2, 3}, {false, false, true, true}}),
    [](const auto& p) { return std::string(p.param.name); });

// Which hiding switches are on, which ad is up, and the showing flags expected meanwhile. The
// flags after the ad are not listed, because both slots must be showing in every case.
struct DuringCase {
    const char* name;
    bool hideForFullScreen, topOnly;
    bool appOpen;  // the app-open ad, else an interstitial
    std::vector<bool> duringTheAd;
};

class BannerDuringFullScreen : public Banners, public ::testing::WithParamInterface<DuringCase> {};

// Here the banners are asked for after the ad is already up, so there was nothing to take away
// when it opened. The requests themselves have to be held back and carried out at the close.
TEST_P(BannerDuringFullScreen, AppearsWhenTheAdCloses) {
    const DuringCase& c = GetParam();
    WithUnits({Unit(AdPosition::Top), Unit(AdPosition::Bottom)}, c.hideForFullScreen, c.topOnly);
    if (c.appOpen)
        manager->ShowAppOpenAdIfAvailable();
    else
        manager->ShowInterstitialAd(0);
    ASSERT_EQ(Net().Shows().size(), 1u);
    facade->ShowBannerAd_Admob(0);
    facade->ShowBannerAd_Admob(1);
    Advance(1);
    ASSERT_TRUE(Net().Screen().fullScreen);
    EXPECT_EQ(manager->_bannerShowing, c.duringTheAd);
    // Slot 0 is a top banner and stays off in all three cases, so the bottom slot alone decides
    // whether one banner or none is on screen.
    EXPECT_EQ(Net().Screen().banners.size(), c.duringTheAd[1] ? 1u : 0u);
    Advance(6);
    ASSERT_FALSE(Net().Screen().fullScreen);
    EXPECT_EQ(manager->_bannerShowing, (std::vector<bool>{true, true}));
    EXPECT_EQ(Net().Screen().banners.size(), 2u) << "both come up once the ad has closed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BannerDuringFullScreen,
    ::testing::Values(DuringCase{"InterstitialKeepsAllOff", true, false, false, {false, false}},
                      DuringCase{"AppOpenKeepsAllOff", true, false, true, {false, false}},
                      DuringCase{"AppOpenKeepsOnlyTopOff", false, true, true, {false, true}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Banners, TheRequestRecordReadsAsTheTriggersAskedForIt) {
    BuildSettled();
    // Drops whatever the settled start recorded, so the list begins with the calls below.
    manager->requests.clear();
    // Records one hide per slot in slot order, although none of the slots has been shown.
    facade->HideAllBanners_Admob();
    facade->ShowBannerAd_Admob(2);
    facade->DestroyBannerAd_Admob(1);
    EXPECT_EQ(manager->requests,
              (std::vector<std::string>{"banner hide 0", "banner hide 1", "banner hide 2", "banner hide 3",
                                        "banner show 2", "banner destroy 1"}));
}

}  // namespace
