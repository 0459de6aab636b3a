// The ad unit manager's start-up: options, unit ids, the low-memory guard, consent and the SDK's
// initialisation, then the staged first loads; plus the remote configuration hooks.
#include "ads/admob_manager.h"

#include "ads/ads_controller.h"
#include "platform/device/log.h"
#include "platform/device/platform.h"
#include "platform/engine/engine.h"

using namespace eng;

bool AdmobManager::DictUpdated = false;
// Has three states: empty means not asked for yet or failed, false means asked and waiting, true
// means complete. It is static, so a second manager finds the answer of the first and does not
// initialise the SDK again.
std::optional<bool> AdmobManager::_isInitialized;

// The strings are the names under which fields and methods are registered, so keep their spelling
// as it is. StartCoroutine is given "InitiliazeAdUnits", the same string as the op below; rename
// both or neither. Working state such as consentFinished_, appOpenWanted_ and onScreenSlot_ is not
// registered.
void AdmobManager::Describe(TypeBuilder<AdmobManager>& t) {
    t.field("_consentController", &AdmobManager::_consentController)
        .field("_UseMediation", &AdmobManager::_UseMediation)
        .field("_UseRemoteConfig", &AdmobManager::_UseRemoteConfig)
        .field("_TestMode", &AdmobManager::_TestMode)
        .field("StopShowingAdsOnLowEndDevices", &AdmobManager::StopShowingAdsOnLowEndDevices)
        .field("minRamSize_GB", &AdmobManager::minRamSize_GB)
        .field("deviceRam", &AdmobManager::deviceRam)
        .field("lowRam", &AdmobManager::lowRam)
        .field("tempdict", &AdmobManager::tempdict)
        .field("bannerInc", &AdmobManager::bannerInc)
        .field("HideBannerWhenShowingFullScreenAd", &AdmobManager::HideBannerWhenShowingFullScreenAd)
        .field("_bannerViews", &AdmobManager::_bannerViews)
        .field("_bannerLoaded", &AdmobManager::_bannerLoaded)
        .field("_bannerShowing", &AdmobManager::_bannerShowing)
        .field("_bannerShowingForAllADs", &AdmobManager::_bannerShowingForAllADs)
        .field("_BannerAdId", &AdmobManager::_BannerAdId)
        .field("_BannerAdUnit", &AdmobManager::_BannerAdUnit)
        .field("_interstitialAd", &AdmobManager::_interstitialAd)
        .field("InterstitialAdId", &AdmobManager::InterstitialAdId)
        .field("isShowingInterstitial", &AdmobManager::isShowingInterstitial)
        .field("_InterstitialAdUnit", &AdmobManager::_InterstitialAdUnit)
        .field("_rewardedAd", &AdmobManager::_rewardedAd)
        .field("RewardedAdId", &AdmobManager::RewardedAdId)
        .field("isShowingRewarded", &AdmobManager::isShowingRewarded)
        .field("_RewardedAdUnit", &AdmobManager::_RewardedAdUnit)
        .field("_rewardedInterstitialAd", &AdmobManager::_rewardedInterstitialAd)
        .field("RewardedInterstitialAdId", &AdmobManager::RewardedInterstitialAdId)
        .field("isShowingRewardedInterstitial", &AdmobManager::isShowingRewardedInterstitial)
        .field("_RewardedInterstitalAdUnit", &AdmobManager::_RewardedInterstitalAdUnit)
        .field("TIMEOUT", &AdmobManager::TIMEOUT)
        .field("_expireTime", &AdmobManager::_expireTime)
        .field("_appOpenAd", &AdmobManager::_appOpenAd)
        .field("_AppOpenAdId", &AdmobManager::_AppOpenAdId)
        .field("isShowingAppopen", &AdmobManager::isShowingAppopen)
        .field("CanShowAppOpen", &AdmobManager::CanShowAppOpen)
        .field("CanShowAppOpenAtStartup", &AdmobManager::CanShowAppOpenAtStartup)
        .field("HideTopBannersWhenShowingAppOpen", &AdmobManager::HideTopBannersWhenShowingAppOpen)
        .field("_AppOpenAdUnit", &AdmobManager::_AppOpenAdUnit)
        .field("firstrun", &AdmobManager::firstrun)
        .field("requests", &AdmobManager::requests)
        .op("StartFunctions", &AdmobManager::StartFunctions)
        .op("InitiliazeAdUnits", &AdmobManager::InitiliazeAdUnits)
        .op("Show_BannerAd", &AdmobManager::Show_BannerAd)
        .op("Hide_BannerAd", &AdmobManager::Hide_BannerAd)
        .op("Destroy_BannerAd", &AdmobManager::Destroy_BannerAd)
        .op("HideActiveBanners", &AdmobManager::HideActiveBanners)
        .op("ShowActiveBanners", &AdmobManager::ShowActiveBanners)
        .op("HideActiveBannersForAppOpen", &AdmobManager::HideActiveBannersForAppOpen)
        .op("ShowActiveBannersForAppOpen", &AdmobManager::ShowActiveBannersForAppOpen)
        .op("RequestAndLoadInterstitialAd", &AdmobManager::RequestAndLoadInterstitialAd)
        .op("ShowInterstitialAd", &AdmobManager::ShowInterstitialAd)
        .op("DestroyInterstitialAd", &AdmobManager::DestroyInterstitialAd)
        .op("RequestAndLoadRewardedAd", &AdmobManager::RequestAndLoadRewardedAd)
        .op("DestroyRewardedlAd", &AdmobManager::DestroyRewardedlAd)
        .op("RequestAndLoadRewarded_InterstitalAd", &AdmobManager::RequestAndLoadRewarded_InterstitalAd)
        .op("DestroyRewarded_InterstitalAd", &AdmobManager::DestroyRewarded_InterstitalAd)
        .op("LoadAppOpenAd", &AdmobManager::LoadAppOpenAd)
        .op("ShowAppOpenAdIfAvailable", &AdmobManager::ShowAppOpenAdIfAvailable)
        .op("DestroyAppOpenAd", &AdmobManager::DestroyAppOpenAd)
        .op("RemoteConfigUpdate", &AdmobManager::RemoteConfigUpdate)
        .op("JsonDataUpdate", &AdmobManager::JsonDataUpdate)
        .op("StartRemoteConfigAdUnits", &AdmobManager::StartRemoteConfigAdUnits)
        .op("AssignRemoteConfigValues", &AdmobManager::AssignRemoteConfigValues)
        .op("UpdateJsonData", &AdmobManager::UpdateJsonData);
}

// Units 1 and 3 both sit at the bottom and differ in size; 0 and 1 keep the default size. The unit
// ids are not filled in here.
std::vector<_bannerAd> AdmobManager::DefaultBannerUnits() {
    std::vector<_bannerAd> units(4);
    units[0]._AdPosition = ads::AdPosition::Top;
    units[1]._AdPosition = ads::AdPosition::Bottom;
    units[2]._AdPosition = ads::AdPosition::TopLeft;
    units[2].adSize = BannerAdSize::MediumRectangle;
    units[3]._AdPosition = ads::AdPosition::Bottom;
    units[3].adSize = BannerAdSize::collapsible;
    return units;
}

// The second argument is ignored, so passing true instead of false makes no difference.
void AdmobManager::PrintStatus(const std::string& _string, bool) {
    AdsController::Debug(_string);
}

// Keeps the newest kMaxRequests entries by dropping the oldest before adding. With a cap of 3, a,
// b, c followed by d becomes b, c, d. The cap has to be at least 1, since erase needs an element
// to remove.
void AdmobManager::RecordRequest(std::string what) {
    if (requests.size() >= kMaxRequests) requests.erase(requests.begin());
    requests.push_back(std::move(what));
}

// Ends the subscription so that the notifier does not call into a destroyed manager. Zero stands
// for no subscription, and setting it makes a second call do nothing.
void AdmobManager::OnDestroy() {
    if (appStateSubscription_) ads::AppStateNotifier::Unsubscribe(appStateSubscription_);
    appStateSubscription_ = 0;
}

// --- start-up

void AdmobManager::StartFunctions() {
    ads::MobileAds::SetiOSAppPauseOnBackground(true);
    // Before any request: every answer and ad event then arrives on the main thread.
    ads::MobileAds::SetRaiseAdEventsOnMainThread(true);
    // With remote configuration on, start-up ends here: no ids are filled, no slots are sized and
    // no consent is asked for. Test mode takes precedence and goes on with the test ids.
    if (_UseRemoteConfig && !_TestMode) {
        PrintStatus("Import Firebase RemoteConfig", false);
        return;
    }
    // The slots must be sized before consent and the SDK are started, because the loads that
    // follow from those refuse an index without a slot.
    StartStuff();
    InitiliazeStuff();
}

void AdmobManager::StartStuff() {
    Start_Banner();
    Start_Interstitial();
    Start_Rewarded();
    Start_RewardedInterstitial();
    Start_AppOpen();
}

// The ids come first, then four lists with one entry per banner unit, so one index serves them
// all. OnAdRequestsAllowed later reads _bannerShowing and _bannerViews side by side.
void AdmobManager::Start_Banner() {
    if (_TestMode)
        InitializeTestBannerAdIds();
    else
        InitializeRealBannerAdIds();
    const size_t n = _BannerAdUnit.size();
    // Cleared before the resize, which alone would keep the views of an earlier run.
    _bannerViews.clear();
    _bannerViews.resize(n);
    _bannerLoaded.assign(n, false);
    _bannerShowing.assign(n, false);
    _bannerShowingForAllADs.assign(n, false);
}

// The slots are counted from the ids just written, one per ad unit. Two units give ids 0 and 1 and
// two null slots, so InterstitialLoaded is false for both until a load answers.
void AdmobManager::Start_Interstitial() {
    if (_TestMode)
        InitializeTestInterstitialAdIds();
    else
        InitializeRealInterstitialAdIds();
    _interstitialAd.clear();
    _interstitialAd.resize(InterstitialAdId.size());
}

// The ids must be filled before the slots are sized from them; the other way round the slot count
// would come from the previous list.
void AdmobManager::Start_Rewarded() {
    if (_TestMode)
        InitializeTestRewardedAdIds();
    else
        InitializeRealRewardedAdIds();
    _rewardedAd.clear();
    _rewardedAd.resize(RewardedAdId.size());
}

// Keeps unit, id and slot at the same index, which InitiliazeAdUnits relies on when it counts
// units and passes the count on as a slot index.
void AdmobManager::Start_RewardedInterstitial() {
    if (_TestMode)
        InitializeTestRewardedInterstitialAdIds();
    else
        InitializeRealRewardedInterstitialAdIds();
    _rewardedInterstitialAd.clear();
    _rewardedInterstitialAd.resize(RewardedInterstitialAdId.size());
}

void AdmobManager::Start_AppOpen() {
    if (_TestMode)
        InitializeTestAppOpenAdId();
    else
        InitializeRealAppOpenAdId();
    // Asked for now; it goes out once the consent step allows requests.
    LoadAppOpenAd();
}

// The test id is repeated once per configured unit, so test mode has as many slots as the real ids
// would give.
void AdmobManager::InitializeTestBannerAdIds() {
    _BannerAdId.assign(_BannerAdUnit.size(), ads::kTestBannerUnitId);
}
// Every unit adds an entry, even one whose id is blank, because skipping it would shift the later
// ids away from their units.
void AdmobManager::InitializeRealBannerAdIds() {
    _BannerAdId.clear();
    for (const auto& u : _BannerAdUnit)
        _BannerAdId.push_back(TrimUnitId(u.ANDROID));
}
void AdmobManager::InitializeTestInterstitialAdIds() {
    InterstitialAdId.assign(_InterstitialAdUnit.size(), ads::kTestInterstitialUnitId);
}
// The ANDROID id is the one used, trimmed of what TrimUnitId removes. The list is cleared first so
// that a second start does not append to it.
void AdmobManager::InitializeRealInterstitialAdIds() {
    InterstitialAdId.clear();
    for (const auto& u : _InterstitialAdUnit)
        InterstitialAdId.push_back(TrimUnitId(u.ANDROID));
}
void AdmobManager::InitializeTestRewardedAdIds() {
    RewardedAdId.assign(_RewardedAdUnit.size(), ads::kTestRewardedUnitId);
}
void AdmobManager::InitializeRealRewardedAdIds() {
    RewardedAdId.clear();
    for (const auto& u : _RewardedAdUnit)
        RewardedAdId.push_back(TrimUnitId(u.ANDROID));
}
void AdmobManager::InitializeTestRewardedInterstitialAdIds() {
    RewardedInterstitialAdId.assign(_RewardedInterstitalAdUnit.size(), ads::kTestRewardedInterstitialUnitId);
}
void AdmobManager::InitializeRealRewardedInterstitialAdIds() {
    RewardedInterstitialAdId.clear();
    for (const auto& u : _RewardedInterstitalAdUnit)
        RewardedInterstitialAdId.push_back(TrimUnitId(u.ANDROID));
}
// App open has a single id and no list, so there is no index to keep in step.
void AdmobManager::InitializeTestAppOpenAdId() {
    _AppOpenAdId = ads::kTestAppOpenUnitId;
}
void AdmobManager::InitializeRealAppOpenAdId() {
    _AppOpenAdId = TrimUnitId(_AppOpenAdUnit.ANDROID);
}

// The low-memory guard: phones below the threshold get no consent prompt and no SDK at all.
void AdmobManager::InitiliazeStuff() {
    // Stored even when the guard is switched off, so deviceRam can be read either way.
    deviceRam = static_cast<float>(Platform::Device().SystemMemoryMB());
    // The threshold is given in GB and the device reports MB. A minRamSize_GB of 2 means 2048 MB:
    // a phone reporting 1900 is stopped, one reporting exactly 2048 is not. Phones usually report
    // less than their nominal size, so one sold with 2 GB can fall below a threshold of 2.
    if (StopShowingAdsOnLowEndDevices && deviceRam < static_cast<float>(minRamSize_GB) * 1024.0f) {
        // Once set, this makes the full-screen loads, shows and destroys return at their first
        // line. Nothing here sets it back to false.
        lowRam = true;
        return;
    }
    Start_UserConsent();
}

void AdmobManager::Start_UserConsent() {
    if (!_consentController) return;  // nobody to ask: the SDK is not started
    // A returning player whose stored consent allows ads gets them before the service answers.
    if (_consentController->CanRequestAds()) InitializeGoogleMobileAds();
    // Asked for even when the stored consent was enough to start the SDK, because CanRequestAdsNow
    // stays false until this has answered.
    InitializeGoogleMobileAdsConsent();
}

void AdmobManager::InitializeGoogleMobileAdsConsent() {
    PrintStatus("Google Mobile Ads gathering consent.", false);
    Ref<AdmobManager> self = this;
    // The answer can come much later, so self is tested before it is used.
    _consentController->GatherConsent([self](std::optional<std::string> error) {
        if (self) self->OnConsentGathered(error);
    });
}

// An error still counts as an answer. Whether ads may be requested is then up to the controller,
// so a player whose stored consent is valid gets ads even if this round failed.
void AdmobManager::OnConsentGathered(const std::optional<std::string>& error) {
    if (error)
        PrintStatus("Failed to gather consent with error: " + *error, false);
    else
        PrintStatus("Google Mobile Ads consent updated.", false);
    // Must be read before consentFinished_ changes. On the first answer it is false, and if the
    // controller allows ads the test at the end sees false turn into true and runs the catch-up. A
    // later answer that changes nothing finds it true and does not repeat it.
    const bool wasAllowed = CanRequestAdsNow();
    consentFinished_ = true;
    // Does nothing if Start_UserConsent has already started the SDK, since _isInitialized then has
    // a value.
    if (_consentController && _consentController->CanRequestAds()) InitializeGoogleMobileAds();
    if (!wasAllowed && CanRequestAdsNow()) OnAdRequestsAllowed();
}

// The gate for the full-screen loads. Stored consent alone is not enough: the consent round must
// have finished as well. The controller is asked each time, so a withdrawn consent takes effect at
// the next request.
bool AdmobManager::CanRequestAdsNow() const {
    return consentFinished_ && _consentController && _consentController->CanRequestAds();
}

// Catches up on what was wanted while requests were held back: banners marked as showing that have
// no view yet, and the app-open ad. The other full-screen slots are not handled here because
// InitiliazeAdUnits waits for permission itself.
void AdmobManager::OnAdRequestsAllowed() {
    for (size_t i = 0; i < _bannerShowing.size() && i < _bannerViews.size(); ++i) {
        if (_bannerShowing[i] && !_bannerViews[i]) RequestBanner(static_cast<int>(i));
    }
    if (appOpenWanted_) LoadAppOpenAd();
}

void AdmobManager::InitializeGoogleMobileAds() {
    if (_isInitialized.has_value()) return;  // asked for before
    // Set before Initialize is called, so a second call returns above, and an answer that arrives
    // during the call is not overwritten.
    _isInitialized = false;
    PrintStatus("Google Mobile Ads Initializing.", false);
    Ref<AdmobManager> self = this;
    ads::MobileAds::Initialize([self](std::optional<ads::InitializationStatus> status) {
        if (self) self->OnInitializationComplete(status);
    });
    if (_TestMode) {
        // Test ads need no answer first; the request configuration stays as the SDK has it.
        StartCoroutine("InitiliazeAdUnits");
    } else if (_consentController && _consentController->CanRequestAds()) {
        // The current configuration is read, changed and written back as a whole, so settings not
        // named here keep their values. The two tags state that requests are not to be treated as
        // child-directed or under the age of consent, so changing them has legal weight.
        ads::RequestConfiguration c = ads::MobileAds::GetRequestConfiguration();
        c.tagForChildDirectedTreatment = ads::RequestTag::False;
        c.tagForUnderAgeOfConsent = ads::RequestTag::False;
        c.publisherFirstPartyIdEnabled = true;
        ads::MobileAds::SetRequestConfiguration(c);
    }
}

// The first loads, the app-state subscription and the app-open load follow on either outcome.
void AdmobManager::OnInitializationComplete(const std::optional<ads::InitializationStatus>& status) {
    if (status) {
        _isInitialized = true;
        PrintStatus("Google Mobile Ads initialization complete.", false);
    } else {
        // A later consent answer may ask again.
        _isInitialized.reset();
        PrintStatus("Google Mobile Ads initialization failed.", false);
    }
    StartCoroutine("InitiliazeAdUnits");
    SubscribeAppState();
    LoadAppOpenAd();
}

// One full-screen load a second, in real time, so the first loads do not all go out at once.
// A load that comes due before the consent step allows requests waits for it.
Routine AdmobManager::InitiliazeAdUnits() {
    for (size_t i = 0; i < _InterstitialAdUnit.size(); ++i) {
        // With two interstitials and one rewarded ad, and consent already given, the loads go out
        // after about 1, 2 and 3 seconds. Real time keeps this going when the game's time scale is
        // zero.
        co_await WaitForSecondsRealtime{1};
        // Checked again for each slot, since permission can change between two loads. A load
        // refused for lack of consent would be lost, so the routine waits here frame by frame, for
        // as long as it takes.
        while (!CanRequestAdsNow())
            co_await NextFrame{};
        RequestAndLoadInterstitialAd(static_cast<int>(i));
    }
    for (size_t i = 0; i < _RewardedAdUnit.size(); ++i) {
        co_await WaitForSecondsRealtime{1};
        while (!CanRequestAdsNow())
            co_await NextFrame{};
        RequestAndLoadRewardedAd(static_cast<int>(i));
    }
    // Runs last, so its first load comes after those of the other two formats.
    for (size_t i = 0; i < _RewardedInterstitalAdUnit.size(); ++i) {
        co_await WaitForSecondsRealtime{1};
        while (!CanRequestAdsNow())
            co_await NextFrame{};
        RequestAndLoadRewarded_InterstitalAd(static_cast<int>(i));
    }
    co_await NextFrame{};
}

// --- remote configuration

void AdmobManager::RemoteConfigUpdate() {
    // The same condition that makes StartFunctions stop early; in other modes this prints nothing.
    if (_UseRemoteConfig && !_TestMode)
        PrintStatus("Import Firebase RemoteConfig Or Check if TextMode is Active", false);
}

void AdmobManager::AssignRemoteConfigValues() {
    PrintStatus("Remote Config AssignRemoteConfigValues assigned", false);
}

// Goes to the log as an error, while the neighbouring hooks print a status line.
void AdmobManager::JsonDataUpdate() {
    Log::Get().Error("Import Firebase RemoteConfig");
}

// Registered in Describe, as UpdateJsonData is, so removing either one means removing its op there
// too.
void AdmobManager::StartRemoteConfigAdUnits() {}

void AdmobManager::UpdateJsonData() {}
