/*
 * Takes ad requests from game code, menus and the test scene and turns them into calls on the
 * AdMob manager. Public methods mostly fix slot 0 and forward to a slot operation; the full-screen
 * ones record the request, refuse it while another full-screen ad is up, then show a ready ad or
 * ask for a load. The _All methods walk adPriority first, the _Max ones only log, and the _PavoAds
 * ones end in empty bodies. Awake claims Instance and starts the manager; OnEnable ties the
 * manager's full-screen events to hiding and restoring the banners.
 */
#include "ads/ads_controller.h"

#include "platform/device/log.h"
#include "platform/engine/engine.h"

using namespace eng;

// Set by the first controller to wake. Callers such as the loading panel's trigger test it before
// use, because it is empty until that Awake has run.
Ref<AdsController> AdsController::Instance;

void _loadingAdStuff::Describe(TypeBuilder<_loadingAdStuff>& t) {
    t.field("ShowWhenLoaded", &_loadingAdStuff::ShowWhenLoaded)
        .field("ShowBackground", &_loadingAdStuff::ShowBackground)
        .field("PauseTimeScale", &_loadingAdStuff::PauseTimeScale)
        .field("_CountdownTime", &_loadingAdStuff::_CountdownTime)
        .field("_Timer_Panel", &_loadingAdStuff::_Timer_Panel)
        .field("_BackGround", &_loadingAdStuff::_BackGround)
        .field("_CountdownDisplay", &_loadingAdStuff::_CountdownDisplay);
}

// An op name is a lookup key, as in the loading panel's StartCoroutine("delay_ads"), so renaming a
// method here must leave its string alone or change every user of it. Methods with overloads need
// the static_cast, since the bare address of an overloaded method is ambiguous. The rewarded calls
// that take actions are not registered; the Test_ methods stand in for them because they need no
// arguments.
void AdsController::Describe(TypeBuilder<AdsController>& t) {
    using C = AdsController;
    t.field("TestMode", &C::TestMode)
        .field("DebugMode", &C::DebugMode)
        .field("_admobManager", &C::_admobManager)
        .field("isAdMobActive", &C::isAdMobActive)
        .field("isPavoAdsActive", &C::isPavoAdsActive)
        .field("isMaxActive", &C::isMaxActive)
        .field("adPriority", &C::adPriority)
        .field("_LoadingAdStuff", &C::_LoadingAdStuff)
        .field("BlackBackgroundImage", &C::BlackBackgroundImage)
        .op("HideActiveBanners_All", &C::HideActiveBanners_All)
        .op("ShowActiveBanners_All", &C::ShowActiveBanners_All)
        .op("HideAllBanners_ALL", &C::HideAllBanners_ALL)
        .op("ShowBannerAd_Admob", &C::ShowBannerAd_Admob)
        .op("HideBannerAd_Admob", &C::HideBannerAd_Admob)
        .op("HideAllBanners_Admob", &C::HideAllBanners_Admob)
        .op("DestroyBannerAd_Admob", &C::DestroyBannerAd_Admob)
        .op("ShowInterstitialAd_Admob", &C::ShowInterstitialAd_Admob)
        .op("ShowInterstitialAd_Loading_Admob", &C::ShowInterstitialAd_Loading_Admob)
        .op("ShowInterstitialAd_All", &C::ShowInterstitialAd_All)
        .op("ShowInterstitialAd_Loading_All", &C::ShowInterstitialAd_Loading_All)
        .op("ShowBannerAd_Max", &C::ShowBannerAd_Max)
        .op("HideBannerAd_Max", &C::HideBannerAd_Max)
        .op("HideAllBanners_Max", &C::HideAllBanners_Max)
        .op("ShowInterstitialAd_Max", static_cast<void (C::*)()>(&C::ShowInterstitialAd_Max))
        .op("ShowInterstitialAd_Loading_Max", static_cast<void (C::*)()>(&C::ShowInterstitialAd_Loading_Max))
        .op("ShowDebugger_Max", &C::ShowDebugger_Max)
        .op("ShowBannerAd_PavoAds", &C::ShowBannerAd_PavoAds)
        .op("HideBannerAd_PavoAds", &C::HideBannerAd_PavoAds)
        .op("HideAllBanners_PavoAds", &C::HideAllBanners_PavoAds)
        .op("DestroyBannerAd_PavoAds", &C::DestroyBannerAd_PavoAds)
        .op("ShowInterstitialAd_PavoAds", &C::ShowInterstitialAd_PavoAds)
        .op("ShowInterstitialAd_Loading_PavoAds", &C::ShowInterstitialAd_Loading_PavoAds)
        .op("Test_ShowReward_Admob", &C::Test_ShowReward_Admob)
        .op("Test_ShowRewardLoading_Admob", &C::Test_ShowRewardLoading_Admob)
        .op("Test_ShowRewardInter_Admob", &C::Test_ShowRewardInter_Admob)
        .op("Test_ShowRewardInterLoading_Admob", &C::Test_ShowRewardInterLoading_Admob)
        .op("Test_ShowReward_Max", &C::Test_ShowReward_Max)
        .op("Test_ShowRewardedAd_Loading_Max", &C::Test_ShowRewardedAd_Loading_Max)
        .op("Test_ShowRewardedInsterstitialAd_Max", &C::Test_ShowRewardedInsterstitialAd_Max)
        .op("Test_ShowReward_PavoAds", &C::Test_ShowReward_PavoAds)
        .op("Test_ShowRewardedAd_Loading_PavoAds", &C::Test_ShowRewardedAd_Loading_PavoAds)
        .op("Test_ShowReward_All", &C::Test_ShowReward_All)
        .op("Test_ShowRewardedAd_Loading_All", &C::Test_ShowRewardedAd_Loading_All)
        .op("Test_ShowRewardedInsterstitialAd_All", &C::Test_ShowRewardedInsterstitialAd_All)
        .op("Test_Reward", &C::Test_Reward)
        .op("Test_Reward_Max", &C::Test_Reward_Max)
        .op("Test_Reward_PavoAds", &C::Test_Reward_PavoAds)
        .op("Test_Reward_All", &C::Test_Reward_All)
        .op("scenechange", &C::scenechange)
        .op("Countdown_Admob", static_cast<Routine (C::*)(int)>(&C::Countdown_Admob))
        .op("CountdownInterstitial_All", &C::CountdownInterstitial_All)
        .op("Countdown_PavoAds", static_cast<Routine (C::*)(int)>(&C::Countdown_PavoAds));
}

// --- life cycle

void AdsController::Awake() {
    // A second controller, for example from loading a scene that has its own, removes its whole
    // game object and returns before it can replace Instance or start the manager again.
    if (Instance) {
        eng::Destroy(gameObject());
        return;
    }
    Instance = this;
    // Only a root object is marked to outlive scene loads; a controller placed under a parent is
    // not marked here.
    if (!transform().parent()) eng::DontDestroyOnLoad(gameObject());
    if (_admobManager) {
        // The facade's flag overwrites the manager's own, and must be copied before
        // StartFunctions, which begins the set-up that depends on it.
        _admobManager->_TestMode = TestMode;
        _admobManager->StartFunctions();
    }
}

void AdsController::OnEnable() {
    if (!_admobManager) return;
    // The manager raises these events for full-screen ads of any format, so the banners step aside
    // and return without the show methods here doing it. Guarded keeps a late event from calling
    // into a controller that is gone.
    _admobManager->FullScreenAd_Shown += Guarded(&AdsController::HideActiveBanners_All);
    _admobManager->FullScreenAd_Closed += Guarded(&AdsController::ShowActiveBanners_All);
}

void AdsController::Start() {
    if (_LoadingAdStuff._Timer_Panel) _LoadingAdStuff._Timer_Panel->SetActive(false);
}

// --- screen handlers

void AdsController::HideActiveBanners_All() {
    // Runs when a full-screen ad is told to show. The black image goes up even if no banner was
    // active, and stays until ShowActiveBanners_All takes it down, so the two calls have to be
    // paired.
    if (_admobManager) _admobManager->HideActiveBanners();
    if (BlackBackgroundImage) BlackBackgroundImage->SetActive(true);
}

void AdsController::ShowActiveBanners_All() {
    // Undoes HideActiveBanners_All in reverse order: the black image goes first, then the manager
    // brings back the banners.
    if (BlackBackgroundImage) BlackBackgroundImage->SetActive(false);
    if (_admobManager) _admobManager->ShowActiveBanners();
}

void AdsController::HideAllBanners_ALL() {
    // Hides slot by slot through Hide_BannerAd and leaves the black image alone, unlike
    // HideActiveBanners_All, which is meant to be undone when the ad closes.
    if (_admobManager) HideAllBanners_Admob();
}

// --- _Admob, public

void AdsController::ShowBannerAd_Admob(int index) {
    ShowBanner_Admob(index);
}
void AdsController::HideBannerAd_Admob(int index) {
    HideBanner_Admob(index);
}
void AdsController::DestroyBannerAd_Admob(int index) {
    DestroyBanner_Admob(index);
}

void AdsController::HideAllBanners_Admob() {
    if (!_admobManager) return;
    // The count comes from the configured units, not from the views that exist, so slots without a
    // loaded banner are told to hide too. With the four default units this hides 0 to 3; the
    // loading panel relies on that before it shows its own pair, 2 and 3.
    const int n = static_cast<int>(_admobManager->_BannerAdUnit.size());
    for (int i = 0; i < n; ++i)
        _admobManager->Hide_BannerAd(i);
}

void AdsController::ShowInterstitialAd_Admob() {
    ShowInterstitial_Admob(0);
}
void AdsController::ShowInterstitialAd_Loading_Admob() {
    ShowInterstitial_Loading_Admob(0);
}
void AdsController::ShowRewardedAd_Admob(Action _reward, Action _failed) {
    // Slot 0 is the default slot. The actions are moved along since this overload has no further
    // use for them.
    ShowRewardedAd_Admob(0, std::move(_reward), std::move(_failed));
}
void AdsController::ShowRewardedAd_Loading_Admob(Action _reward, Action _failed) {
    ShowRewarded_Loading_Admob(0, std::move(_reward), std::move(_failed));
}
void AdsController::ShowRewardedInterstitialAd_Admob(Action _reward, Action _failed) {
    ShowRewardedInterstitialAd_Admob(0, std::move(_reward), std::move(_failed));
}
void AdsController::ShowRewardedInterstitial_Loading_Admob(Action _reward, Action _failed) {
    ShowRewardedInterstitial_Loading_Admob(0, std::move(_reward), std::move(_failed));
}

// --- _Admob, slot operations. A slot outside the manager's list for the format is a caller error:
// nothing is shown or loaded and no action runs.

void AdsController::ShowBanner_Admob(int index) {
    if (_admobManager) _admobManager->Show_BannerAd(index);
}
void AdsController::HideBanner_Admob(int index) {
    if (_admobManager) _admobManager->Hide_BannerAd(index);
}
void AdsController::DestroyBanner_Admob(int index) {
    if (_admobManager) _admobManager->Destroy_BannerAd(index);
}

void AdsController::ShowInterstitial_Admob(int index) {
    if (!_admobManager) return;
    AdmobManager& m = *_admobManager;
    // Recorded before any check, so the list also holds requests that are then refused, such as
    // one made while another ad is on screen.
    m.RecordRequest("interstitial " + std::to_string(index));
    if (m._InterstitialAdUnit.empty()) return PrintStatus("_InterstitialAdUnit is Null", false);
    // The sign is tested first so that the cast to size_t only sees values from 0 up. With the
    // default single unit, index 0 passes and 1 is turned away.
    if (index < 0 || static_cast<size_t>(index) >= m._InterstitialAdUnit.size()) return;
    // One full-screen ad at a time; the one on screen is left alone (no reload under it).
    if (m.AnyFullScreenAdShowing()) return PrintStatus("AnyFullScreenAdShowing == true", false);
    // One call either shows or loads, never both: when the ad is not ready the player sees nothing
    // from this request.
    if (m.InterstitialReady(index))
        m.ShowInterstitialAd(index);
    else
        m.RequestAndLoadInterstitialAd(index);  // a later request finds it loaded
}

void AdsController::ShowInterstitial_Loading_Admob(int index) {
    if (!_admobManager) return;
    if (_admobManager->_InterstitialAdUnit.empty()) return PrintStatus("_InterstitialAdUnit is Null", false);
    // Only an empty unit list is refused here; the index goes to the countdown routine unchecked.
    StartCoroutine(Countdown_Admob(index), "Countdown_Admob");
}

void AdsController::ShowRewardedAd_Admob(int index, Action _reward, Action _failed) {
    if (!_admobManager) return;
    AdmobManager& m = *_admobManager;
    m.RecordRequest("rewarded " + std::to_string(index));
    if (m._RewardedAdUnit.empty()) return PrintStatus("_RewardedAdUnit is Null", false);
    if (index < 0 || static_cast<size_t>(index) >= m._RewardedAdUnit.size()) return;
    // A second tap while the first ad plays: nothing runs, nothing loads.
    if (m.AnyFullScreenAdShowing()) return PrintStatus("AnyFullScreenAdShowing == true", false);
    // Returning at once matters: the actions have been moved from and must not be used further
    // down.
    if (m.RewardedReady(index)) return m.ShowRewardedAd(index, std::move(_reward), std::move(_failed));
    if (!m._RewardedInterstitalAdUnit.empty() && m.RewardedInterstitialReady(index)) {
        // The rewarded slot is empty or stale: have it loading while the stand-in plays.
        m.RequestAndLoadRewardedAd(index);
        return m.ShowRewardedInterstitalAd(index, std::move(_reward), std::move(_failed));
    }
    // Callers may pass an empty action, as the test methods do with {}, and calling an empty
    // std::function throws. The action runs inside this call, before the load is asked for, so the
    // caller hears of the failure straight away even if that load later succeeds.
    if (_failed) _failed();
    // The rewarded ad itself is asked for by the rewarded countdown, not here.
    m.RequestAndLoadRewarded_InterstitalAd(index);
}

void AdsController::ShowRewarded_Loading_Admob(int index, Action _reward, Action _failed) {
    if (!_admobManager) return;
    if (_admobManager->_RewardedAdUnit.empty()) return PrintStatus("_RewardedAdUnit is Null", false);
    // Started under the same name as the interstitial countdown, so the name alone does not tell
    // the two apart.
    StartCoroutine(Countdown_Admob(index, std::move(_reward), std::move(_failed)), "Countdown_Admob");
}

void AdsController::ShowRewardedInterstitialAd_Admob(int index, Action _reward, Action _failed) {
    if (!_admobManager) return;
    AdmobManager& m = *_admobManager;
    m.RecordRequest("rewarded interstitial " + std::to_string(index));
    // Also covers an empty unit list: with size 0, index 0 is already out of range. That case ends
    // silently, without the status line the other formats print.
    if (index < 0 || static_cast<size_t>(index) >= m._RewardedInterstitalAdUnit.size()) return;
    if (m.AnyFullScreenAdShowing()) return PrintStatus("AnyFullScreenAdShowing == true", false);
    if (m.RewardedInterstitialReady(index))
        return m.ShowRewardedInterstitalAd(index, std::move(_reward), std::move(_failed));
    // No fallback to a plain rewarded ad here, unlike the opposite direction in
    // ShowRewardedAd_Admob.
    if (_failed) _failed();
    m.RequestAndLoadRewarded_InterstitalAd(index);
}

void AdsController::ShowRewardedInterstitial_Loading_Admob(int index, Action _reward, Action _failed) {
    if (!_admobManager) return;
    if (_admobManager->_RewardedInterstitalAdUnit.empty())
        return PrintStatus("_RewardedInterstitalAdUnit is Null", false);
    StartCoroutine(Countdown_Admob_RewardedInterstitial(index, std::move(_reward), std::move(_failed)),
                   "Countdown_Admob_RewardedInterstitial");
}

// --- _All: the first network in adPriority with a ready ad serves the request.

void AdsController::ShowInterstitialAd_All() {
    // Ends the walk at the next entry once a request has been handed on.
    bool shown = false;
    for (AdNetwork network : adPriority) {
        if (shown) break;
        // Only AdMob can serve. An entry for another network logs an error and the walk goes on,
        // so a list with such an entry ahead of AdMob logs once and then still tries AdMob.
        if (network != AdNetwork::AdMob) {
            Log::Get().Error("No Ad Network is available");
            continue;
        }
        // Readiness is tested first because ShowInterstitialAd_Admob would otherwise start a load.
        // With nothing ready, this method neither loads nor records a request.
        if (_admobManager && _admobManager->InterstitialReady(0)) {
            ShowInterstitialAd_Admob();
            shown = true;
        }
    }
}

void AdsController::ShowInterstitialAd_Loading_All() {
    StartCoroutine(CountdownInterstitial_All(), "CountdownInterstitial_All");
}

void AdsController::ShowRewardedAd_All(Action reward, Action failed) {
    bool shown = false;
    for (AdNetwork network : adPriority) {
        if (shown) break;
        if (network != AdNetwork::AdMob) {
            Log::Get().Error("No Ad Network is available");
            continue;
        }
        if (!_admobManager) continue;
        // Both formats are looked at before moving on to the next network. If neither is ready,
        // nothing is loaded and neither action runs.
        if (_admobManager->RewardedReady(0)) {
            // The actions are copied, not moved, because this sits in a loop and a later entry
            // would find them empty.
            ShowRewardedAd_Admob(0, reward, failed);
            shown = true;
        } else if (_admobManager->RewardedInterstitialReady(0)) {
            ShowRewardedInterstitialAd_Admob(0, reward, failed);
            shown = true;
        }
    }
}

void AdsController::ShowRewardedAd_Loading_All(Action _reward, Action _failed) {
    StartCoroutine(CountdownRewarded_All(std::move(_reward), std::move(_failed)), "CountdownRewarded_All");
}

void AdsController::ShowRewardedInterstitialAd_All(Action reward, Action failed) {
    bool shown = false;
    for (AdNetwork network : adPriority) {
        if (shown) break;
        if (network != AdNetwork::AdMob) {
            Log::Get().Error("No Ad Network is available");
            continue;
        }
        // Accepts the rewarded interstitial format only; a ready rewarded ad does not count here.
        if (_admobManager && _admobManager->RewardedInterstitialReady(0)) {
            ShowRewardedInterstitialAd_Admob(0, reward, failed);
            shown = true;
        }
    }
}

void AdsController::ShowRewardedInterstitialAd_Loading_All(Action _reward, Action _failed) {
    StartCoroutine(CountdownRewardedInterstitial_All(std::move(_reward), std::move(_failed)),
                   "CountdownRewardedInterstitial_All");
}

// --- _Max

void AdsController::MaxRemoved() {
    // The _Max methods, apart from the empty ShowDebugger_Max, end here. The line appears only in
    // debug mode.
    Debug("Max SDK is removed from project, Please Add");
}

void AdsController::ShowBannerAd_Max(int index) {
    ShowBanner_Max(index);
}
void AdsController::HideBannerAd_Max(int index) {
    HideBanner_Max(index);
}
void AdsController::HideAllBanners_Max() {
    MaxRemoved();
}
void AdsController::ShowInterstitialAd_Max() {
    ShowInterstitialAd_Max(0);
}
void AdsController::ShowInterstitialAd_Loading_Max() {
    ShowInterstitialAd_Loading_Max(0);
}
void AdsController::ShowRewardedAd_Max(Action _reward, Action _failed) {
    ShowRewardedAd_Max(0, std::move(_reward), std::move(_failed));
}
void AdsController::ShowRewardedAd_Loading_Max(Action _reward, Action _failed) {
    ShowRewardedAd_Loading_Max(0, std::move(_reward), std::move(_failed));
}
void AdsController::ShowRewardedInterstitialAd_Max(Action _reward, Action _failed) {
    ShowRewardedInterstitialAd_Max(0, std::move(_reward), std::move(_failed));
}
void AdsController::ShowDebugger_Max() {}

void AdsController::ShowBanner_Max(int) {
    MaxRemoved();
}
void AdsController::HideBanner_Max(int) {
    MaxRemoved();
}
void AdsController::DestroyBanner_Max(int) {
    MaxRemoved();
}
void AdsController::ShowInterstitialAd_Max(int) {
    MaxRemoved();
}
void AdsController::ShowInterstitialAd_Loading_Max(int) {
    MaxRemoved();
}
// The actions are dropped: neither the reward nor the failure action runs, so a caller must not
// wait for one of them.
void AdsController::ShowRewardedAd_Max(int, Action, Action) {
    MaxRemoved();
}
void AdsController::ShowRewardedAd_Loading_Max(int, Action, Action) {
    MaxRemoved();
}
void AdsController::ShowRewardedInterstitialAd_Max(int, Action, Action) {
    MaxRemoved();
}
void AdsController::ShowRewardedInterstitialAd_Loading_Max(int, Action, Action) {
    MaxRemoved();
}

// --- _PavoAds

void AdsController::ShowBannerAd_PavoAds(int index) {
    ShowBanner_PavoAds(index);
}
void AdsController::HideBannerAd_PavoAds(int index) {
    HideBanner_PavoAds(index);
}
void AdsController::HideAllBanners_PavoAds() {}
void AdsController::DestroyBannerAd_PavoAds(int index) {
    DestroyBanner_PavoAds(index);
}
void AdsController::ShowInterstitialAd_PavoAds() {
    ShowInterstitial_PavoAds(0);
}
void AdsController::ShowInterstitialAd_Loading_PavoAds() {
    ShowInterstitial_Loading_PavoAds(0);
}
void AdsController::ShowRewardedAd_PavoAds(Action _reward, Action _failed) {
    ShowRewardedAd_PavoAds(0, std::move(_reward), std::move(_failed));
}
void AdsController::ShowRewardedAd_Loading_PavoAds(Action _reward, Action _failed) {
    ShowRewarded_Loading_PavoAds(0, std::move(_reward), std::move(_failed));
}

// These bodies are empty and, unlike the _Max ones, log nothing even in debug mode. Actions passed
// to the rewarded ones are dropped without running.
void AdsController::ShowBanner_PavoAds(int) {}
void AdsController::HideBanner_PavoAds(int) {}
void AdsController::DestroyBanner_PavoAds(int) {}
void AdsController::ShowInterstitial_PavoAds(int) {}
void AdsController::ShowInterstitial_Loading_PavoAds(int) {}
void AdsController::ShowRewardedAd_PavoAds(int, Action, Action) {}
void AdsController::ShowRewarded_Loading_PavoAds(int, Action, Action) {}

// --- test scene

// A callback (a reward action, a screen handler) that reaches this facade only while it exists.
AdsController::Action AdsController::Guarded(void (AdsController::*fn)()) {
    // The lambda holds a Ref instead of the raw this pointer, which would dangle if the controller
    // were destroyed while the manager or a playing ad still kept the callback. The Ref is looked
    // up at the time of the call, and an empty one makes the callback do nothing.
    Ref<AdsController> self = this;
    return [self, fn] {
        if (AdsController* a = self.get()) (a->*fn)();
    };
}

void AdsController::Test_ShowReward_Admob() {
    // The empty failure action is allowed because the slot operation tests it before calling.
    ShowRewardedAd_Admob(0, Guarded(&AdsController::Test_Reward), {});
}
void AdsController::Test_ShowRewardLoading_Admob() {
    ShowRewarded_Loading_Admob(0, Guarded(&AdsController::Test_Reward), {});
}
void AdsController::Test_ShowRewardInter_Admob() {
    ShowRewardedInterstitialAd_Admob(0, Guarded(&AdsController::Test_Reward), {});
}
void AdsController::Test_ShowRewardInterLoading_Admob() {
    ShowRewardedInterstitial_Loading_Admob(0, Guarded(&AdsController::Test_Reward), {});
}
void AdsController::Test_ShowReward_Max() {
    // Test_Reward_Max is never reached from here, since the _Max call drops its actions; the
    // visible result is the log line from MaxRemoved.
    ShowRewardedAd_Max(Guarded(&AdsController::Test_Reward_Max));
}
void AdsController::Test_ShowRewardedAd_Loading_Max() {
    ShowRewardedAd_Loading_Max(Guarded(&AdsController::Test_Reward_Max), {});
}
void AdsController::Test_ShowRewardedInsterstitialAd_Max() {
    ShowRewardedInterstitialAd_Max(Guarded(&AdsController::Test_Reward_Max));
}
void AdsController::Test_ShowReward_PavoAds() {
    ShowRewardedAd_PavoAds(Guarded(&AdsController::Test_Reward_PavoAds));
}
void AdsController::Test_ShowRewardedAd_Loading_PavoAds() {
    ShowRewardedAd_Loading_PavoAds(Guarded(&AdsController::Test_Reward_PavoAds), {});
}
void AdsController::Test_ShowReward_All() {
    ShowRewardedAd_All(Guarded(&AdsController::Test_Reward_All), {});
}
void AdsController::Test_ShowRewardedAd_Loading_All() {
    // Starts the same routine under the same name as ShowRewardedAd_Loading_All, only with the
    // test reward.
    StartCoroutine(CountdownRewarded_All(Guarded(&AdsController::Test_Reward_All), {}),
                   "CountdownRewarded_All");
}
void AdsController::Test_ShowRewardedInsterstitialAd_All() {
    ShowRewardedInterstitialAd_All(Guarded(&AdsController::Test_Reward_All), {});
}

// The test rewards grant nothing; they print a line, and only in debug mode, to show that the
// reward action arrived.
void AdsController::Test_Reward() {
    PrintStatus("Reward Given", false);
}
void AdsController::Test_Reward_Max() {
    PrintStatus("Reward Given Max", false);
}
void AdsController::Test_Reward_PavoAds() {
    PrintStatus("Reward Given PavoAds", false);
}
void AdsController::Test_Reward_All() {
    PrintStatus("Reward Given All", false);
}

void AdsController::scenechange() {
    // Loads by scene index. A root controller survives this because Awake marked it; its Instance
    // stays valid in the new scene.
    SceneManager::LoadScene(1);
}

// --- debug lines

void AdsController::PrintStatus(const std::string& _string, bool) {
    // The flag is ignored, so messages passed as errors come out at info level like the rest. The
    // void result is what lets callers refuse a request in one line with return PrintStatus(...).
    Debug(_string);
}

void AdsController::Debug(const std::string& text) {
    // Reads DebugMode from the registered instance, so text is dropped while no controller has
    // claimed Instance.
    if (Instance && Instance->DebugMode) Log::Get().Info(text);
}
