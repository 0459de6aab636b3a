#pragma once
// The ad unit manager: owns every ad of the mobile ads SDK (banner views, interstitials, rewarded
// ads, rewarded interstitials and the app-open ad), picks the unit ids, gathers consent, starts
// the SDK, and loads and shows ads slot by slot as the ads facade asks. It sits on the facade's
// object, which starts it once per run.
//
// Set-up and consent in admob_manager.cpp, banners in admob_banners.cpp, the full-screen formats
// in admob_full_screen.cpp, the app-open ad in admob_app_open.cpp.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ads/ad_unit_records.h"
#include "ads/consent_controller.h"
#include "platform/ads_sdk/date_time.h"
#include "platform/ads_sdk/mobile_ads.h"
#include "platform/engine/game_object.h"

class AdmobManager : public eng::Component {
    ENG_COMPONENT(AdmobManager)
  public:
    using Action = std::function<void()>;

    static bool DictUpdated;
    eng::Ref<GoogleMobileAdsConsentController> _consentController;
    // Raised when a full-screen ad of any format is told to show, and when one closes or fails to.
    eng::ads::Callbacks<> FullScreenAd_Shown;
    eng::ads::Callbacks<> FullScreenAd_Closed;
    bool _UseMediation = false;
    bool _UseRemoteConfig = false;
    bool _TestMode = true;
    bool StopShowingAdsOnLowEndDevices = false;
    int minRamSize_GB = 1;
    float deviceRam = 0;
    bool lowRam = false;
    std::map<std::string, std::string> tempdict;
    // No value: not asked for yet; false: asked; true: the SDK answered with a status.
    static std::optional<bool> _isInitialized;
    int bannerInc = 0;

    // --- banners
    bool HideBannerWhenShowingFullScreenAd = false;
    std::vector<std::unique_ptr<eng::ads::BannerView>> _bannerViews;
    std::vector<bool> _bannerLoaded;
    std::vector<bool> _bannerShowing;
    std::vector<bool> _bannerShowingForAllADs;
    std::vector<std::string> _BannerAdId;
    // Two pairs by default: 0 top and 1 bottom for play and most menus, 2 and 3 for panels. The
    // scene data sets its own.
    std::vector<_bannerAd> _BannerAdUnit = DefaultBannerUnits();

    // --- interstitials
    std::vector<std::unique_ptr<eng::ads::InterstitialAd>> _interstitialAd;
    std::vector<std::string> InterstitialAdId;
    bool isShowingInterstitial = false;
    std::vector<_InterstitialAd> _InterstitialAdUnit = std::vector<_InterstitialAd>(1);

    // --- rewarded
    std::vector<std::unique_ptr<eng::ads::RewardedAd>> _rewardedAd;
    std::vector<std::string> RewardedAdId;
    bool isShowingRewarded = false;
    std::vector<_RewardedAd> _RewardedAdUnit = std::vector<_RewardedAd>(1);

    // --- rewarded interstitials
    std::vector<std::unique_ptr<eng::ads::RewardedInterstitialAd>> _rewardedInterstitialAd;
    std::vector<std::string> RewardedInterstitialAdId;
    bool isShowingRewardedInterstitial = false;
    std::vector<_RewardedInterstitalAd> _RewardedInterstitalAdUnit = std::vector<_RewardedInterstitalAd>(1);

    // --- app open
    std::chrono::seconds TIMEOUT = std::chrono::hours(4);
    eng::DateTime::TimePoint _expireTime = eng::DateTime::MinValue();
    std::unique_ptr<eng::ads::AppOpenAd> _appOpenAd;
    std::string _AppOpenAdId;
    bool isShowingAppopen = false;
    bool CanShowAppOpen = true;
    bool CanShowAppOpenAtStartup = true;
    bool HideTopBannersWhenShowingAppOpen = false;
    _appOpen _AppOpenAdUnit;
    bool firstrun = false;

    // What the facade and the scene triggers asked of the manager, in order ("banner show 0",
    // "banner hide 1", "banner destroy 2", "interstitial 0", "rewarded 0", "rewarded interstitial 0"),
    // for scripted sessions and tests to read back. Only the last kMaxRequests are kept.
    std::vector<std::string> requests;
    static constexpr size_t kMaxRequests = 300;
    void RecordRequest(std::string what);

    void OnDestroy() override;

    // --- set-up
    void StartFunctions();
    eng::Routine InitiliazeAdUnits();

    // --- banners
    void Show_BannerAd(int index);
    void Hide_BannerAd(int index);
    void Destroy_BannerAd(int index);
    void HideActiveBanners();
    void ShowActiveBanners();
    void HideActiveBannersForAppOpen();
    void ShowActiveBannersForAppOpen();

    // --- full-screen formats
    void RequestAndLoadInterstitialAd(int index);
    void ShowInterstitialAd(int index);
    void DestroyInterstitialAd(int index);
    void RequestAndLoadRewardedAd(int index);
    void ShowRewardedAd(int index, Action _reward, Action _failed);
    void DestroyRewardedlAd(int index);
    void RequestAndLoadRewarded_InterstitalAd(int index);
    void ShowRewardedInterstitalAd(int index, Action _reward, Action _failed);
    void DestroyRewarded_InterstitalAd(int index);

    // --- app open
    void LoadAppOpenAd();
    void ShowAppOpenAdIfAvailable();
    void DestroyAppOpenAd();

    // --- remote configuration hooks (nothing fetches remote values yet)
    void RemoteConfigUpdate();
    void JsonDataUpdate();
    void StartRemoteConfigAdUnits();
    void AssignRemoteConfigValues();
    void UpdateJsonData();

    // Ready: the slot holds a loaded ad and the SDK says it can show.
    bool InterstitialReady(int index) const;
    bool RewardedReady(int index) const;
    bool RewardedInterstitialReady(int index) const;
    // Loaded: the slot holds an ad object, whether or not it can show.
    bool InterstitialLoaded(int index) const;
    bool RewardedLoaded(int index) const;
    bool RewardedInterstitialLoaded(int index) const;

    // Any of the four showing flags is set: a full-screen ad is on the screen.
    bool AnyFullScreenAdShowing() const;
    // The consent step has finished and the consent service allows ad requests. No ad of any
    // format is requested before.
    bool CanRequestAdsNow() const;

    void PrintStatus(const std::string& _string, bool errorLog);

    static std::vector<_bannerAd> DefaultBannerUnits();

    // A failed load of a full-screen or app-open ad is asked for again after a growing wait of
    // real time (2 s, 4, 8 ... at most 64 s), as the ads SDK's maker advises, and never while an ad
    // of that format is on the screen; an ad that loads starts the count again.
    static constexpr double kFirstRetrySeconds = 2;
    static constexpr double kLongestRetrySeconds = 64;
    // The wait before the next retry of that slot after `failures` failed loads in a row.
    static double RetryWait(int failures);

  private:
    // --- set-up and consent
    void StartStuff();
    void InitiliazeStuff();
    void Start_UserConsent();
    void InitializeGoogleMobileAdsConsent();
    void OnConsentGathered(const std::optional<std::string>& error);
    void InitializeGoogleMobileAds();
    void OnInitializationComplete(const std::optional<eng::ads::InitializationStatus>& status);
    void Start_Banner();
    void Start_Interstitial();
    void Start_Rewarded();
    void Start_RewardedInterstitial();
    void Start_AppOpen();
    void InitializeTestBannerAdIds();
    void InitializeRealBannerAdIds();
    void InitializeTestInterstitialAdIds();
    void InitializeRealInterstitialAdIds();
    void InitializeTestRewardedAdIds();
    void InitializeRealRewardedAdIds();
    void InitializeTestRewardedInterstitialAdIds();
    void InitializeRealRewardedInterstitialAdIds();
    void InitializeTestAppOpenAdId();
    void InitializeRealAppOpenAdId();

    // --- banners
    eng::ads::BannerView* RequestBanner(int index);
    static eng::ads::AdRequest CreateAdRequest();
    void HideBannerSlot(int index);
    void OnBannerAdLoaded(int index);
    void OnBannerAdLoadFailed(const eng::ads::LoadAdError& error, int index);
    bool BannerSlot(int index) const {
        return index >= 0 && static_cast<size_t>(index) < _bannerShowing.size();
    }

    // Asks for what waited for consent: the wanted banner slots and the app-open ad.
    void OnAdRequestsAllowed();

    // --- banners
    void ShowBannerSlot(int index);
    // A banner asked for now would land on the full-screen ad on screen.
    bool BannerWaitsForFullScreen(int index) const;
    void RestoreBanner(size_t i);

    // --- full-screen formats
    enum class Format { Interstitial, Rewarded, RewardedInterstitial };
    bool AnyFullScreenAdShowing_Admob() const;
    // The slot's ad is the one on the screen: nothing destroys or reloads it until it closes.
    bool OnScreen(Format format, int index) const;
    void OnInterstitialLoaded(int index, std::unique_ptr<eng::ads::InterstitialAd> ad,
                              const std::optional<eng::ads::LoadAdError>& error);
    void OnRewardedLoaded(int index, std::unique_ptr<eng::ads::RewardedAd> ad,
                          const std::optional<eng::ads::LoadAdError>& error);
    void OnRewardedInterstitialLoaded(int index, std::unique_ptr<eng::ads::RewardedInterstitialAd> ad,
                                      const std::optional<eng::ads::LoadAdError>& error);
    void RegisterFullScreenHandlers(eng::ads::FullScreenAd& ad, Format format, int index);
    void OnFullScreenPaid(Format format, int index, const std::optional<eng::ads::AdValue>& value);
    void OnFullScreenOpened(Format format);
    void OnFullScreenClosed(Format format, int index, const eng::ads::AdError* error);

    // --- app open
    void OnAppOpenLoaded(std::unique_ptr<eng::ads::AppOpenAd> ad,
                         const std::optional<eng::ads::LoadAdError>& error);
    void RegisterEventHandlers(eng::ads::AppOpenAd& ad);
    void OnAppOpenClosed(const eng::ads::AdError* error);
    void OnAppStateChanged(eng::ads::AppState state);
    void SubscribeAppState();
    void SetBlackBackground(bool on);

    // --- retries of failed loads. Kinds: the full-screen formats in Format order, then app open.
    static constexpr int kAppOpenKind = 3;
    void RetryLater(int kind, int index);
    void LoadWorked(int kind, int index) { loadFailures_.erase({kind, index}); }
    eng::Routine RetryLoad(int kind, int index, double wait);
    std::map<std::pair<int, int>, int> loadFailures_;  // failed loads in a row, per kind and slot
    std::set<std::pair<int, int>> retryPending_;

    int appStateSubscription_ = 0;
    bool consentFinished_ = false;
    bool appOpenWanted_ = false;  // an app-open load waits for consent
    // Per full-screen format (Format order), the slot whose ad is on the screen; -1 none.
    int onScreenSlot_[3] = {-1, -1, -1};
};
