#pragma once
// The ads facade: the one component through which game and menu code asks for ads. Callers test
// `AdsController::Instance` first; with no facade every request is skipped.
//
// One family of operations per ad network, told apart by the ending: `_Admob` (the live one, through
// the ad unit manager), `_Max` and `_PavoAds` (networks not in the game: stubs), `_All` (the first
// network of `adPriority` with a ready ad). The `_Loading_` forms first run the loading countdown
// (ads_countdown.cpp). While a full-screen ad covers the game the facade dims the screen and takes
// the banners away.
#include <functional>
#include <string>
#include <vector>

#include "ads/admob_manager.h"
#include "platform/engine/game_object.h"
#include "platform/ui/widgets.h"

// Ad networks for the `_All` operations, in order of preference.
enum class AdNetwork : int32_t { AdMob = 0 };

namespace eng {
template <>
struct EnumNames<AdNetwork> {
    static constexpr std::string_view names[] = {"AdMob"};
};
}  // namespace eng

// Settings and widgets of the loading countdown overlay.
struct _loadingAdStuff {
    ENG_RECORD(_loadingAdStuff)
    bool ShowWhenLoaded = false;  // end the count at the first tick after the awaited ad has loaded
    bool ShowBackground = true;
    // Pause the game for the count. When false the count leaves the game's time scale alone (a
    // paused or failed game stays frozen); either way the game gets its own scale back at the end.
    bool PauseTimeScale = true;
    int _CountdownTime = 5;
    eng::Ref<eng::GameObject> _Timer_Panel;
    eng::Ref<eng::GameObject> _BackGround;
    eng::Ref<eng::Text> _CountdownDisplay;
};

class AdsController : public eng::Component {
    ENG_COMPONENT(AdsController)
  public:
    using Action = std::function<void()>;

    static eng::Ref<AdsController> Instance;

    bool TestMode = true;
    bool DebugMode = false;
    eng::Ref<AdmobManager> _admobManager;
    // Held in the scene data; which network serves a request is the caller's family and adPriority.
    bool isAdMobActive = true;
    bool isPavoAdsActive = false;
    bool isMaxActive = false;
    std::vector<AdNetwork> adPriority;
    _loadingAdStuff _LoadingAdStuff;
    eng::Ref<eng::GameObject> BlackBackgroundImage;

    void Awake() override;
    void OnEnable() override;
    void Start() override;

    // --- screen handlers
    void HideActiveBanners_All();
    void ShowActiveBanners_All();
    void HideAllBanners_ALL();

    // --- _Admob
    void ShowBannerAd_Admob(int index);
    void HideBannerAd_Admob(int index);
    void HideAllBanners_Admob();
    void DestroyBannerAd_Admob(int index);
    void ShowInterstitialAd_Admob();
    void ShowInterstitialAd_Loading_Admob();
    void ShowRewardedAd_Admob(Action _reward, Action _failed = {});
    void ShowRewardedAd_Loading_Admob(Action _reward, Action _failed = {});
    void ShowRewardedInterstitialAd_Admob(Action _reward, Action _failed = {});
    void ShowRewardedInterstitial_Loading_Admob(Action _reward, Action _failed = {});

    // --- _All
    void ShowInterstitialAd_All();
    void ShowInterstitialAd_Loading_All();
    void ShowRewardedAd_All(Action reward, Action failed);
    void ShowRewardedAd_Loading_All(Action _reward, Action _failed);
    void ShowRewardedInterstitialAd_All(Action reward, Action failed);
    void ShowRewardedInterstitialAd_Loading_All(Action _reward, Action _failed);

    // --- _Max: the SDK is not in the game; each says so and does nothing else
    void ShowBannerAd_Max(int index);
    void HideBannerAd_Max(int index);
    void HideAllBanners_Max();
    void ShowInterstitialAd_Max();
    void ShowInterstitialAd_Loading_Max();
    void ShowRewardedAd_Max(Action _reward, Action _failed = {});
    void ShowRewardedAd_Loading_Max(Action _reward, Action _failed);
    void ShowRewardedInterstitialAd_Max(Action _reward, Action _failed = {});
    void ShowDebugger_Max();

    // --- _PavoAds: not in the game; each does nothing
    void ShowBannerAd_PavoAds(int index);
    void HideBannerAd_PavoAds(int index);
    void HideAllBanners_PavoAds();
    void DestroyBannerAd_PavoAds(int index);
    void ShowInterstitialAd_PavoAds();
    void ShowInterstitialAd_Loading_PavoAds();
    void ShowRewardedAd_PavoAds(Action _reward, Action _failed = {});
    void ShowRewardedAd_Loading_PavoAds(Action _reward, Action _failed);

    // --- test scene buttons
    void Test_ShowReward_Admob();
    void Test_ShowRewardLoading_Admob();
    void Test_ShowRewardInter_Admob();
    void Test_ShowRewardInterLoading_Admob();
    void Test_ShowReward_Max();
    void Test_ShowRewardedAd_Loading_Max();
    void Test_ShowRewardedInsterstitialAd_Max();
    void Test_ShowReward_PavoAds();
    void Test_ShowRewardedAd_Loading_PavoAds();
    void Test_ShowReward_All();
    void Test_ShowRewardedAd_Loading_All();
    void Test_ShowRewardedInsterstitialAd_All();
    void Test_Reward();
    void Test_Reward_Max();
    void Test_Reward_PavoAds();
    void Test_Reward_All();
    void scenechange();

    // --- the loading countdown routines
    eng::Routine Countdown_Admob(int index);
    eng::Routine Countdown_Admob(int index, Action _reward, Action _failed);
    eng::Routine Countdown_Admob_RewardedInterstitial(int index, Action _reward, Action _failed);
    eng::Routine CountdownInterstitial_All();
    eng::Routine CountdownRewarded_All(Action _reward, Action _failed);
    eng::Routine CountdownRewardedInterstitial_All(Action _reward, Action _failed);
    eng::Routine Countdown_PavoAds(int index);
    eng::Routine Countdown_PavoAds(int index, Action _reward, Action _failed);

    // A debug line: written as info only while the facade exists and DebugMode is on.
    void PrintStatus(const std::string& _string, bool errorLog);
    static void Debug(const std::string& text);

  private:
    Action Guarded(void (AdsController::*fn)());
    // --- _Admob slot operations
    void ShowBanner_Admob(int index);
    void HideBanner_Admob(int index);
    void DestroyBanner_Admob(int index);
    void ShowInterstitial_Admob(int index);
    void ShowInterstitial_Loading_Admob(int index);
    void ShowRewardedAd_Admob(int index, Action _reward, Action _failed);
    void ShowRewarded_Loading_Admob(int index, Action _reward, Action _failed);
    void ShowRewardedInterstitialAd_Admob(int index, Action _reward, Action _failed);
    void ShowRewardedInterstitial_Loading_Admob(int index, Action _reward, Action _failed);

    // --- _Max slot forms
    void ShowBanner_Max(int index);
    void HideBanner_Max(int index);
    void DestroyBanner_Max(int index);
    void ShowInterstitialAd_Max(int index);
    void ShowInterstitialAd_Loading_Max(int index);
    void ShowRewardedAd_Max(int index, Action _reward, Action _failed);
    void ShowRewardedAd_Loading_Max(int index, Action _reward, Action _failed);
    void ShowRewardedInterstitialAd_Max(int index, Action _reward, Action _failed);
    void ShowRewardedInterstitialAd_Loading_Max(int index, Action _reward, Action _failed);

    // --- _PavoAds slot forms
    void ShowBanner_PavoAds(int index);
    void HideBanner_PavoAds(int index);
    void DestroyBanner_PavoAds(int index);
    void ShowInterstitial_PavoAds(int index);
    void ShowInterstitial_Loading_PavoAds(int index);
    void ShowRewardedAd_PavoAds(int index, Action _reward, Action _failed);
    void ShowRewarded_Loading_PavoAds(int index, Action _reward, Action _failed);

    // --- the countdown's three phases, shared by every routine
    enum class Countdown {
        AdmobInterstitial,
        AdmobRewarded,
        AdmobRewardedInterstitial,
        AllInterstitial,
        AllRewarded,
        AllRewardedInterstitial,
        PavoAds,
    };
    eng::Routine RunCountdown(Countdown kind, int index, Action _reward, Action _failed);
    void CountdownLoads(Countdown kind, int index);
    bool CountdownLoaded(Countdown kind, int index) const;
    void CountdownEnd(Countdown kind, int index, Action _reward, Action _failed);
    // The time scale around countdowns: the game's own scale is kept while they run and given back
    // at each end, unless the game set one of its own meanwhile (a failure or a pause freezing it,
    // a resume): that one stands.
    void CountdownTimeStart(bool pause);
    void CountdownTimeEnd();
    int countdownsRunning_ = 0;
    float gameTimeScale_ = 1;
    uint64_t countdownScaleSets_ = 0;  // Time::timeScaleSets() after a countdown last set the scale

    static void MaxRemoved();
};
