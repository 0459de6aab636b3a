// The ad unit manager's start-up: unit ids, the low-memory guard, consent, the SDK's
// initialisation and the staged first loads, with its failure table row by row.
#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ads_rig.h"
#include "support/error_lines.h"

using namespace eng;
using namespace ads_test;
using eng::ads::ConsentStatus;

namespace {

// Drives the ad manager's start on a rig with its own network, device and clock, then compares the
// log and the network's counters with expected values. A test first sets its conditions on the
// rig, such as a stored consent status or a load error, then calls Build, because the start begins
// there, and moves time on with Advance before it looks. Mark and InfoSince cut the log, so a
// later step can be judged without the start-up lines. Table rows carry their conditions as a
// function, which lets one test body serve them all.
std::string LoadError(const std::string& message) {
    eng::ads::AdError e;
    e.code = eng::ads::kErrorNetwork;
    e.message = message;
    return e.ToString();
}

// Declared ahead because the two types need each other: a row's setup takes this fixture by
// reference, and the fixture takes the row as its parameter type.
class SetupFailures;

// One start-up case: what to arrange, and the values Row compares afterwards. The rows fill it by
// position, so a new or moved field has to be carried through each row.
struct SetupRow {
    const char* name;
    // Runs before Build, so it can change both the rig and the options the facade is built from.
    std::function<void(SetupFailures&, FacadeOptions&)> setup;
    std::vector<std::string> lines;  // every info line of the first 20 s, in order
    // Empty when initialisation was not reached, and also when it ended without a status;
    // initializeCalls tells the two apart, 0 against 1.
    std::optional<bool> initialized;
    int initializeCalls;
    int consentUpdates;
    // Counts requests that reached the network, not log lines. In the happy start "Loading app
    // open ad." is logged three times but the app-open count is 2, because the first attempt stops
    // at the consent gate.
    std::array<int, 5> loads;  // banner, interstitial, rewarded, rewarded interstitial, app open
    bool lowRam;
    // Follows initialisation in these rows: 1 where the SDK was asked to initialise, even if no
    // status came back, and 0 where the start stopped earlier.
    size_t appStateHandlers;
    // Tells a form that closed without error (1) from no form at all (0); the info lines are the
    // same for both. A form that failed counts 0 too.
    int showforms;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const SetupRow& r, std::ostream* os) {
    *os << r.name;
}

class SetupFailures : public AdsRig, public ::testing::WithParamInterface<SetupRow> {
  public:
    // Lets a row reach the rig's network and device.
    eng::ads::NetworkSettings& NetSettings() { return Net().settings(); }
    eng::FakeDeviceInfo& Phone() { return Device(); }
    // A stored status is what makes the player a returning one, so a row has to store it in setup,
    // before the start reads it.
    void Store(ConsentStatus s) { Net().StoreConsentStatus(s); }
};

// Runs one row. The checks are EXPECTs, so a broken row reports each value that differs and not
// just the first.
TEST_P(SetupFailures, Row) {
    const SetupRow& row = GetParam();
    FacadeOptions o;
    row.setup(*this, o);
    int showforms = 0;
    // Subscribed before Build, so that a form reported at any point of the start is counted.
    GoogleMobileAdsConsentController::Showform += [&] { ++showforms; };
    Build(o);
    Advance(20);

    // Compares the whole list: an extra, missing or reordered line fails the row, so a changed
    // start-up text has to be changed in the table as well.
    EXPECT_EQ(InfoSince(0), row.lines);
    EXPECT_EQ(AdmobManager::_isInitialized, row.initialized);
    EXPECT_EQ(Net().InitializeCalls(), row.initializeCalls);
    EXPECT_EQ(static_cast<int>(Net().ConsentUpdates().size()), row.consentUpdates);
    // Must keep the order of SetupRow::loads, since the arrays are compared by position.
    const std::array<int, 5> loads = {
        Net().LoadCount(AdFormat::Banner), Net().LoadCount(AdFormat::Interstitial),
        Net().LoadCount(AdFormat::Rewarded), Net().LoadCount(AdFormat::RewardedInterstitial),
        Net().LoadCount(AdFormat::AppOpen)};
    EXPECT_EQ(loads, row.loads);
    EXPECT_EQ(manager->lowRam, row.lowRam);
    EXPECT_EQ(Net().AppStateHandlers(), row.appStateHandlers);
    EXPECT_EQ(showforms, row.showforms);
}

// The first app-open load waits for the consent step; it goes out once consent allows requests.
const std::string kWaitsForConsent = "No ad request before the consent step allows it.";

// Copies kWaitsForConsent while the globals are being initialised, so that string has to stay
// defined above this list. The trailing space in "App open ad loaded " is part of the logged text.
// Two loads follow the one held back, hence the two "loaded" lines.
const std::vector<std::string> kHappyStart = {
    "Loading app open ad.",
    kWaitsForConsent,
    "Google Mobile Ads gathering consent.",
    "Gathering consent.",
    "Consent information updated.",
    "Google Mobile Ads consent updated.",
    "Google Mobile Ads Initializing.",
    "Loading app open ad.",
    "Google Mobile Ads initialization complete.",
    "Loading app open ad.",
    "App open ad loaded ",
    "App open ad loaded ",
};

// The last argument names each test after its row. GoogleTest accepts only letters, digits and
// underscores there, and the names have to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Table, SetupFailures,
    ::testing::Values(
        SetupRow{"NewPlayerWithoutConsentNeeded",
                 [](SetupFailures&, FacadeOptions&) {},
                 kHappyStart,
                 true,
                 1,
                 1,
                 {0, 2, 2, 2, 2},
                 false,
                 1,
                 0},
        SetupRow{"RemoteConfigOutsideTestMode",
                 [](SetupFailures&, FacadeOptions& o) {
                     // Both settings are needed, because the remote config flag has no effect in
                     // test mode. Together they end the start after a single line, with no consent
                     // update, initialisation or load.
                     o.testMode = false;
                     o.configure = [](AdmobManager& m, AdsController&) { m._UseRemoteConfig = true; };
                 },
                 {"Import Firebase RemoteConfig"},
                 std::nullopt,
                 0,
                 0,
                 {0, 0, 0, 0, 0},
                 false,
                 0,
                 0},
        SetupRow{"LowMemoryGuard",
                 [](SetupFailures& rig, FacadeOptions& o) {
                     // One megabyte under the limit: minRamSize_GB = 1 stands for 1024 MB, and
                     // 1023 < 1024. The first app-open attempt is still logged, but consent is not
                     // gathered afterwards, so nothing releases it.
                     rig.Phone().systemMemoryMB = 1023;
                     o.configure = [](AdmobManager& m, AdsController&) {
                         m.StopShowingAdsOnLowEndDevices = true;
                         m.minRamSize_GB = 1;
                     };
                 },
                 {"Loading app open ad.", kWaitsForConsent},
                 std::nullopt,
                 0,
                 0,
                 {0, 0, 0, 0, 0},
                 true,
                 0,
                 0},
        SetupRow{"ConsentUpdateFails",
                 [](SetupFailures& rig, FacadeOptions&) {
                     // The update is attempted once and fails. With no stored status to rely on,
                     // the start ends there and the SDK is not initialised.
                     rig.NetSettings().consent.updateError = "Network down";
                 },
                 {"Loading app open ad.", kWaitsForConsent, "Google Mobile Ads gathering consent.",
                  "Gathering consent.", "Failed to gather consent with error: Network down"},
                 std::nullopt,
                 0,
                 1,
                 {0, 0, 0, 0, 0},
                 false,
                 0,
                 0},
        SetupRow{"ConsentUpdateFailsForAReturningPlayer",
                 [](SetupFailures& rig, FacadeOptions&) {
                     rig.NetSettings().consent.updateError = "Network down";
                     // The stored status lets initialisation begin ahead of the gathering. The
                     // same failed update as in the previous row therefore only adds its line to
                     // the log, and the loads keep their normal counts.
                     rig.Store(ConsentStatus::Obtained);
                 },
                 {"Loading app open ad.", kWaitsForConsent, "Google Mobile Ads Initializing.",
                  "Google Mobile Ads gathering consent.", "Gathering consent.",
                  "Failed to gather consent with error: Network down", "Loading app open ad.",
                  "Google Mobile Ads initialization complete.", "Loading app open ad.", "App open ad loaded ",
                  "App open ad loaded "},
                 true,
                 1,
                 1,
                 {0, 2, 2, 2, 2},
                 false,
                 1,
                 0},
        SetupRow{"ConsentFormFails",
                 [](SetupFailures& rig, FacadeOptions&) {
                     // The form has to be required for its error to come into play. The update
                     // itself succeeds, so "Consent information updated." is logged, but the
                     // form's failure takes the place of "Google Mobile Ads consent updated."
                     rig.NetSettings().consent.required = true;
                     rig.NetSettings().consent.formError = "Form unavailable";
                 },
                 {"Loading app open ad.", kWaitsForConsent, "Google Mobile Ads gathering consent.",
                  "Gathering consent.", "Consent information updated.",
                  "Failed to gather consent with error: Form unavailable"},
                 std::nullopt,
                 0,
                 1,
                 {0, 0, 0, 0, 0},
                 false,
                 0,
                 0},
        SetupRow{"ConsentFormClosesWithoutError",
                 [](SetupFailures& rig, FacadeOptions&) { rig.NetSettings().consent.required = true; },
                 kHappyStart,
                 true,
                 1,
                 1,
                 {0, 2, 2, 2, 2},
                 false,
                 1,
                 1},
        SetupRow{"InitialisationWithoutStatus",
                 [](SetupFailures& rig, FacadeOptions&) { rig.NetSettings().initStatusAbsent = true; },
                 {"Loading app open ad.", kWaitsForConsent, "Google Mobile Ads gathering consent.",
                  "Gathering consent.", "Consent information updated.", "Google Mobile Ads consent updated.",
                  "Google Mobile Ads Initializing.", "Loading app open ad.",
                  "Google Mobile Ads initialization failed.", "Loading app open ad.", "App open ad loaded ",
                  "App open ad loaded "},
                 std::nullopt,
                 1,
                 1,
                 {0, 2, 2, 2, 2},
                 false,
                 1,
                 0},
        SetupRow{"EveryLoadFails",
                 [](SetupFailures& rig, FacadeOptions&) {
                     // Banners are left out because nothing in this table asks for one. Each of
                     // the four formats ends at 4 requests: two from the start and two repeats.
                     // Two failures close together lead to one repeat, not two, so the app-open
                     // sequence is 2 + 1 + 1.
                     for (auto f : {AdFormat::Interstitial, AdFormat::Rewarded,
                                    AdFormat::RewardedInterstitial, AdFormat::AppOpen})
                         rig.NetSettings().For(f).loadError = "Network down";
                 },
                 {"Loading app open ad.", kWaitsForConsent, "Google Mobile Ads gathering consent.",
                  "Gathering consent.", "Consent information updated.", "Google Mobile Ads consent updated.",
                  "Google Mobile Ads Initializing.", "Loading app open ad.",
                  "Google Mobile Ads initialization complete.", "Loading app open ad.",
                  "App open ad failed to load an ad with error : " + LoadError("Network down"),
                  "App open ad failed to load an ad with error : " + LoadError("Network down"),
                  "Interstitial ad 0 failed to load an ad with error : " + LoadError("Network down"),
                  "Interstitial ad 0 failed to load an ad with error : " + LoadError("Network down"),
                  // Every failed load is asked for again, after 2 s, then 4 s ...
                  "Loading app open ad.",
                  "App open ad failed to load an ad with error : " + LoadError("Network down"),
                  "Rewarded ad failed to load an ad with error : " + LoadError("Network down"),
                  "Rewarded ad failed to load an ad with error : " + LoadError("Network down"),
                  "RewardedInterstital ad failed to load with error: Network down",
                  "RewardedInterstital ad failed to load with error: Network down",
                  "Interstitial ad 0 failed to load an ad with error : " + LoadError("Network down"),
                  "Rewarded ad failed to load an ad with error : " + LoadError("Network down"),
                  "RewardedInterstital ad failed to load with error: Network down", "Loading app open ad.",
                  "App open ad failed to load an ad with error : " + LoadError("Network down"),
                  "Interstitial ad 0 failed to load an ad with error : " + LoadError("Network down"),
                  "Rewarded ad failed to load an ad with error : " + LoadError("Network down"),
                  "RewardedInterstital ad failed to load with error: Network down"},
                 true,
                 1,
                 1,
                 {0, 4, 4, 4, 4},
                 false,
                 1,
                 0}),
    [](const auto& p) { return std::string(p.param.name); });

// --- no ad request before consent allows it

struct GateCase {
    const char* name;
    // True puts a form between the update and the end of the step. That is when formError can take
    // effect, and it doubles the wait from 1.5 s to 3 s.
    bool required;
    std::string formError;
    std::string updateError;
    bool allowed;  // the consent step ends allowing ad requests
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const GateCase& r, std::ostream* os) {
    *os << r.name;
}

// Adds nothing to the rig; it is a type of its own so that these tests take GateCase as their
// parameter and not SetupRow.
class ConsentGate : public AdsRig, public ::testing::WithParamInterface<GateCase> {};

// Makes the same requests in each case, before and after the consent step, so the outcome of that
// step alone decides whether they reach the network.
TEST_P(ConsentGate, NoAdIsRequestedBeforeTheConsentStepAllowsIt) {
    const GateCase& c = GetParam();
    Net().settings().consent.latency = 1.5;  // the step ends 1.5 s after the start (3 s with a form)
    Net().settings().consent.required = c.required;
    Net().settings().consent.formError = c.formError;
    Net().settings().consent.updateError = c.updateError;
    Build();
    int rewards = 0;
    // What the splash and the player ask for meanwhile.
    facade->ShowBannerAd_Admob(2);
    // A second banner slot, wanted before consent as well. Both wishes have to be remembered,
    // which the later count of 2 checks.
    facade->ShowBannerAd_Admob(3);
    Advance(1);
    // At 1 s no ad can have been loaded, so this request must not pay out. It shares its counter
    // with the later one, so a total of 1 also shows that it stayed unpaid.
    facade->ShowRewardedAd_Admob([&] { ++rewards; });
    facade->ShowInterstitialAd_Admob();
    // Brings the clock to 1.4 s, just short of the 1.5 s latency, so even the fastest case is
    // still waiting.
    Advance(0.4);
    EXPECT_TRUE(Net().Loads().empty()) << "the consent service has not answered yet";
    Advance(20);
    // At 21.4 s the step is over in both its lengths, and a permitted load has had ample time to
    // arrive.
    facade->ShowRewardedAd_Admob([&] { ++rewards; });
    Advance(20);
    // After a refusal none of the earlier requests may leave a trace: no load, reward, banner or
    // initialisation, even after 41.4 s. The return skips the checks that hold only when ads are
    // allowed.
    if (!c.allowed) {
        EXPECT_TRUE(Net().Loads().empty());
        EXPECT_EQ(rewards, 0);
        EXPECT_TRUE(Net().Screen().banners.empty());
        EXPECT_EQ(Net().InitializeCalls(), 0);
        return;
    }
    EXPECT_EQ(Net().LoadCount(AdFormat::Banner), 2) << "the banners wanted meanwhile load now";
    EXPECT_EQ(Net().Screen().banners.size(), 2u);
    EXPECT_GE(Net().LoadCount(AdFormat::AppOpen), 1) << "so does the app-open ad asked for at the start";
    // The small allowance absorbs rounding in the summed time, so a load made right at 1.5 s still
    // passes.
    EXPECT_GE(Net().Loads().front().time, 1.5 - 1e-9);
    EXPECT_EQ(rewards, 1) << "the second request found the ad loaded after consent";
}

// The two failing cases break at different steps: one at the form after a good update, the other
// at the update itself. Both have to keep the gate shut.
INSTANTIATE_TEST_SUITE_P(Cases, ConsentGate,
                         ::testing::Values(GateCase{"NotRequired", false, "", "", true},
                                           GateCase{"FormFilledIn", true, "", "", true},
                                           GateCase{"FormFails", true, "Form unavailable", "", false},
                                           GateCase{"UpdateFails", false, "", "Network down", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- unit ids

class UnitIds : public AdsRig {};

// Gives one banner record its own id and turns remote config on, then expects neither to show in
// the resolved ids.
TEST_F(UnitIds, TestModeGivesEveryFormatItsTestIdWhateverTheRecordsSay) {
    Build({.testMode = true, .interstitials = 2, .configure = [](AdmobManager& m, AdsController&) {
               m._UseRemoteConfig = true;  // no effect in test mode
               m._BannerAdUnit[1].ANDROID = "ca-app-pub-9/9";
           }});
    // The parentheses select the count constructor: four copies of one id, one for each banner
    // record, with index 1 no different from the rest.
    EXPECT_EQ(manager->_BannerAdId, std::vector<std::string>(4, "ca-app-pub-3940256099942544/6300978111"));
    EXPECT_EQ(manager->InterstitialAdId,
              std::vector<std::string>(2, "ca-app-pub-3940256099942544/1033173712"));
    EXPECT_EQ(manager->RewardedAdId, std::vector<std::string>{"ca-app-pub-3940256099942544/5224354917"});
    EXPECT_EQ(manager->RewardedInterstitialAdId,
              std::vector<std::string>{"ca-app-pub-3940256099942544/5354046379"});
    EXPECT_EQ(manager->_AppOpenAdId, "ca-app-pub-3940256099942544/9257395921");
    // The slot arrays are sized along with the id arrays during Build, before any ad has been
    // loaded.
    EXPECT_EQ(manager->_interstitialAd.size(), 2u);
    EXPECT_EQ(manager->_bannerViews.size(), 4u);
}

TEST_F(UnitIds, OutsideTestModeTheRecordsIdsAreTrimmedAndEmptyListsGiveEmptyArrays) {
    Build({.testMode = false, .rewardedInterstitials = 0, .configure = [](AdmobManager& m, AdsController&) {
               // Whitespace goes from both ends: " \t ca-app-pub-1234/5678 \r\n" becomes
               // "ca-app-pub-1234/5678". The next two records cover a leading newline and trailing
               // spaces on their own.
               m._InterstitialAdUnit[0].ANDROID = " \t ca-app-pub-1234/5678 \r\n";
               m._RewardedAdUnit[0].ANDROID = "\nca-app-pub-1234/9999";
               m._AppOpenAdUnit.ANDROID = "ca-app-pub-1234/4242   ";
               // Replaces the whole list, so the id array has to come out with one entry: its
               // length follows the records and is not fixed at four.
               m._BannerAdUnit = {
                   _bannerAd{" banner-id ", "", eng::ads::AdPosition::Top, BannerAdSize::Banner, {}}};
           }});
    EXPECT_EQ(manager->InterstitialAdId, std::vector<std::string>{"ca-app-pub-1234/5678"});
    EXPECT_EQ(manager->RewardedAdId, std::vector<std::string>{"ca-app-pub-1234/9999"});
    EXPECT_EQ(manager->_AppOpenAdId, "ca-app-pub-1234/4242");
    EXPECT_EQ(manager->_BannerAdId, std::vector<std::string>{"banner-id"});
    EXPECT_TRUE(manager->RewardedInterstitialAdId.empty());
    EXPECT_TRUE(manager->_rewardedInterstitialAd.empty());
    Advance(0.5);  // the consent step allows requests
    // Fatal on purpose, since at(0) below would throw on an empty list.
    ASSERT_FALSE(Net().Loads().empty());
    EXPECT_EQ(Net().Loads().at(0).unitId, "ca-app-pub-1234/4242")
        << "the first app-open load uses the trimmed id";
}

TEST_F(UnitIds, RemoteConfigOutsideTestModeLeavesLaterRequestsWithoutEffect) {
    Build(
        {.testMode = false, .configure = [](AdmobManager& m, AdsController&) { m._UseRemoteConfig = true; }});
    int failures = 0;
    // The start ended before any slot was made, so index 0 is already out of range for these
    // calls. They have to check the index before they use it.
    facade->ShowBannerAd_Admob(0);
    facade->HideAllBanners_Admob();
    facade->ShowInterstitialAd_Admob();
    facade->ShowRewardedAd_Admob([] {}, [&] { ++failures; });
    Advance(5);
    EXPECT_TRUE(Net().Loads().empty());
    EXPECT_EQ(failures, 1) << "no ad to show: the failure action, as for any empty slot";
    EXPECT_EQ(Net().BannerViewsCreated(), 0);
    EXPECT_TRUE(manager->_bannerViews.empty());
}

// --- the low-memory guard

class MemoryGuard : public AdsRig, public ::testing::WithParamInterface<std::pair<int, bool>> {};

// Runs the same start on both sides of the limit. Above it the consent step and initialisation go
// ahead; below it neither is reached.
TEST_P(MemoryGuard, BelowTheThresholdTheSdkIsNeverStarted) {
    const auto [megabytes, low] = GetParam();
    Device().systemMemoryMB = megabytes;
    Build({.configure = [](AdmobManager& m, AdsController&) {
        m.StopShowingAdsOnLowEndDevices = true;
        m.minRamSize_GB = 1;
    }});
    Advance(5);
    EXPECT_EQ(manager->lowRam, low);
    // deviceRam holds megabytes while the limit beside it is set in gigabytes, so the comparison
    // has to convert one of them.
    EXPECT_FLOAT_EQ(manager->deviceRam, static_cast<float>(megabytes));
    EXPECT_EQ(Net().InitializeCalls(), low ? 0 : 1);
    EXPECT_EQ(Net().ConsentUpdates().empty(), low);
    EXPECT_EQ(Net().LoadCount(AdFormat::AppOpen), low ? 0 : 2)
        << "the first app-open load waits for consent, which a low-memory phone never gathers";
}

// The limit is exclusive: 1 GB is 1024 MB, so 1023 counts as low and exactly 1024 does not.
INSTANTIATE_TEST_SUITE_P(Edges, MemoryGuard,
                         ::testing::Values(std::pair{1023, true}, std::pair{1024, false}));

// A plain TEST_F on a parameterised fixture: it runs once and has no parameter, so GetParam must
// not be called here.
TEST_F(MemoryGuard, WhileLowEveryFullScreenStepStopsWithItsLineAndBannersStaySilent) {
    Device().systemMemoryMB = 512;
    Build({.configure = [](AdmobManager& m, AdsController&) { m.StopShowingAdsOnLowEndDevices = true; }});
    Advance(2);
    // Taken after the start has settled, so that only the lines of the direct calls below are
    // compared.
    const size_t mark = Mark();
    int failures = 0;
    manager->RequestAndLoadInterstitialAd(0);
    manager->ShowRewardedAd(
        0, [] {}, [&] { ++failures; });
    manager->DestroyRewarded_InterstitalAd(0);
    manager->ShowAppOpenAdIfAvailable();
    manager->Show_BannerAd(0);
    const std::string low = "LowRAM so returning without destroy banner";
    // Five calls but four lines: the banner call returns without one. The other steps share the
    // same text, so the count is what shows that each of them stopped.
    EXPECT_EQ(InfoSince(mark), (std::vector<std::string>{low, low, low, low}));
    // A low-memory stop does not run the failure action, unlike a request that finds an empty
    // slot. Callers get no answer from either callback.
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(Net().BannerViewsCreated(), 0);
}

// --- consent and initialisation

class Consent : public AdsRig {};

TEST_F(Consent, AReturningPlayerIsInitialisedBeforeConsentIsGatheredAndOnlyOnce) {
    Net().StoreConsentStatus(ConsentStatus::Obtained);
    Build();
    // Taken straight after Build, before time moves on, so both lines must already have been
    // written during the start itself.
    const auto early = InfoSince(0);
    const auto init = std::find(early.begin(), early.end(), "Google Mobile Ads Initializing.");
    const auto gather = std::find(early.begin(), early.end(), "Google Mobile Ads gathering consent.");
    ASSERT_NE(init, early.end());
    ASSERT_NE(gather, early.end());
    // Both iterators come from the same vector, so comparing them compares the positions of the
    // lines: initialisation has to come first.
    EXPECT_LT(init, gather);
    EXPECT_EQ(Net().InitializeCalls(), 1);
    Advance(5);
    // Shows that the consent completion, which also leads to initialisation for a new player,
    // really ran. Without it the unchanged count of 1 below would prove nothing.
    EXPECT_EQ(Count(InfoSince(0), "Google Mobile Ads consent updated."), 1u) << "the completion did run";
    EXPECT_EQ(Net().InitializeCalls(), 1);
    EXPECT_EQ(AdmobManager::_isInitialized, std::optional<bool>(true));
}

TEST_F(Consent, TheRequestConfigurationIsSetOutsideTestModeOnly) {
    // With a stored status initialisation starts inside Build, so the configuration can be read at
    // once without advancing the clock.
    Net().StoreConsentStatus(ConsentStatus::NotRequired);
    Build({.testMode = false});
    const auto c = eng::ads::MobileAds::GetRequestConfiguration();
    EXPECT_EQ(c.tagForChildDirectedTreatment, eng::ads::RequestTag::False);
    EXPECT_EQ(c.tagForUnderAgeOfConsent, eng::ads::RequestTag::False);
    EXPECT_TRUE(c.publisherFirstPartyIdEnabled);
    EXPECT_TRUE(c.maxAdContentRating.empty()) << "everything else keeps the SDK's default";
    EXPECT_EQ(Net().RequestConfigurationSets(), 1);
    EXPECT_TRUE(Net().eventsOnMainThread()) << "switched on before the first request";
    EXPECT_TRUE(Net().iosPauseOnBackground());
}

TEST_F(Consent, InTestModeTheRequestConfigurationIsLeftAlone) {
    Net().StoreConsentStatus(ConsentStatus::NotRequired);
    Build({.testMode = true});
    // Gives the start time to finish, so the count of 0 means the configuration was left alone and
    // not merely that it was too early.
    Advance(2);
    EXPECT_EQ(Net().RequestConfigurationSets(), 0);
}

TEST_F(Consent, PrivacyOptionsFormWithoutCallbackOnlySaysSo) {
    BuildSettled();
    const size_t mark = Mark();
    // Called with no callback: the request is logged and then goes no further, so no form reaches
    // the screen.
    consent->ShowPrivacyOptionsForm();
    Advance(1);
    EXPECT_EQ(InfoSince(mark), (std::vector<std::string>{"Showing privacy options form."}));
    EXPECT_EQ(Net().ConsentFormsShown(), 0);
}

// --- staged first loads

class StagedLoads : public AdsRig {};

TEST_F(StagedLoads, OneLoadASecondOfRealTimeInterstitialsThenRewarded) {
    Net().StoreConsentStatus(ConsentStatus::NotRequired);
    Build({.debug = true, .testMode = false, .interstitials = 2, .rewarded = 1, .rewardedInterstitials = 0});
    // Freezes game time right after Build. If the staged loads waited on scaled time they would
    // not come at all, and the list below would be empty.
    Time::setTimeScale(0);  // real time: a paused game does not hold the first loads back
    size_t mark = 0;
    double completed = -1;
    // Steps one frame at a time to catch the frame in which initialisation completes, as the load
    // times are measured from it. The mark is renewed before each frame, so only that frame's
    // lines are searched; the 5 s limit ends the loop if completion does not come.
    while (completed < 0 && Now() < 5) {
        mark = Mark();
        Frame();
        if (Count(InfoSince(mark), "Google Mobile Ads initialization complete.")) completed = Now();
    }
    ASSERT_GE(completed, 0);
    Advance(5);
    std::vector<std::pair<AdFormat, double>> staged;
    std::vector<std::string> units;
    for (const auto& l : Net().Loads()) {
        // App-open loads are not part of the staged sequence, so they would upset both the order
        // and the count.
        if (l.format == AdFormat::AppOpen) continue;
        staged.emplace_back(l.format, l.time - completed);
        units.push_back(l.unitId);
    }
    ASSERT_EQ(staged.size(), 3u);
    EXPECT_EQ(staged[0].first, AdFormat::Interstitial);
    EXPECT_EQ(staged[1].first, AdFormat::Interstitial);
    EXPECT_EQ(staged[2].first, AdFormat::Rewarded);
    // The tolerance is 1.5 / 60 = 0.025 s, one and a half frames at 60 a second, because a load
    // can only go out on a frame boundary.
    EXPECT_NEAR(staged[0].second, 1, 1.5 / 60);
    EXPECT_NEAR(staged[1].second, 2, 1.5 / 60);
    EXPECT_NEAR(staged[2].second, 3, 1.5 / 60);
    EXPECT_EQ(units, (std::vector<std::string>{"own-interstitial", "own-interstitial", "own-rewarded"}));
}

// Two rounds of staged loads answer into the same slot. Of the two interstitials one stays ready
// and the other is destroyed, so each format shows 2 loads and the interstitial 1 destroy.
TEST_F(StagedLoads, InTestModeTheyRunTwiceAndEachSlotKeepsTheLastAnswer) {
    Build({.testMode = true});
    Advance(8);
    EXPECT_EQ(Net().LoadCount(AdFormat::Interstitial), 2);
    EXPECT_EQ(Net().LoadCount(AdFormat::Rewarded), 2);
    EXPECT_EQ(Net().LoadCount(AdFormat::RewardedInterstitial), 2);
    ASSERT_TRUE(manager->_interstitialAd[0]);
    EXPECT_TRUE(manager->InterstitialReady(0));
    EXPECT_EQ(Net().DroppedCount(AdFormat::Interstitial), 0) << "the replaced ad went through the SDK";
    EXPECT_EQ(Net().DestroyCount(AdFormat::Interstitial), 1);
}

// --- remote configuration hooks

TEST_F(Consent, RemoteConfigurationHooksOnlyTalk) {
    // Announced before the hooks run, because one of them writes this text as an error line.
    testing_support::ExpectErrorLine("Import Firebase RemoteConfig");
    Build({.testMode = false});
    const size_t mark = Mark();
    manager->RemoteConfigUpdate();  // _UseRemoteConfig is false: nothing
    // Flag on and test mode off: the one combination here in which RemoteConfigUpdate writes its
    // line.
    manager->_UseRemoteConfig = true;
    manager->RemoteConfigUpdate();
    manager->_TestMode = true;
    manager->RemoteConfigUpdate();  // test mode: nothing
    // These four are called directly and run whatever the flags say. Between them they write one
    // info line and one error.
    manager->AssignRemoteConfigValues();
    manager->StartRemoteConfigAdUnits();
    manager->UpdateJsonData();
    manager->JsonDataUpdate();
    EXPECT_EQ(InfoSince(mark),
              (std::vector<std::string>{"Import Firebase RemoteConfig Or Check if TextMode is Active",
                                        "Remote Config AssignRemoteConfigValues assigned"}));
    EXPECT_EQ(ErrorsSince(mark), (std::vector<std::string>{"Import Firebase RemoteConfig"}));
}

}  // namespace
