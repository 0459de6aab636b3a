// The app-open ad: one held at a time, shown once while the splash is up and afterwards on each
// return to the foreground, as long as it is younger than TIMEOUT.
#include "ads/admob_manager.h"
#include "ads/ads_controller.h"
#include "core/ads_hooks.h"
#include "platform/engine/engine.h"
#include "services/analytics_events.h"
#include "services/firebase_analytics_handler.h"

using namespace eng;
namespace ev = analytics_events;

namespace {
constexpr const char* kLowRam = "LowRAM so returning without destroy banner";
}  // namespace

void AdmobManager::SetBlackBackground(bool on) {
    if (AdsController::Instance && AdsController::Instance->BlackBackgroundImage)
        AdsController::Instance->BlackBackgroundImage->SetActive(on);
}

void AdmobManager::LoadAppOpenAd() {
    PrintStatus("Loading app open ad.", false);
    if (lowRam) return PrintStatus(kLowRam, false);
    if (!CanShowAppOpen) return PrintStatus("CanShowAppOpen =false", false);
    if (!CanRequestAdsNow()) {
        appOpenWanted_ = true;  // goes out when the consent step allows requests
        return PrintStatus("No ad request before the consent step allows it.", false);
    }
    appOpenWanted_ = false;
    // The ad on the screen stays; its close asks for the next one.
    if (isShowingAppopen) return PrintStatus("App open ad is on screen.", false);
    // The held ad stays until an answer with an ad replaces it.
    Ref<AdmobManager> self = this;
    ads::AppOpenAd::Load(_AppOpenAdId, ads::AdRequest{},
                         [self](std::unique_ptr<ads::AppOpenAd> ad, std::optional<ads::LoadAdError> error) {
                             if (self) self->OnAppOpenLoaded(std::move(ad), error);
                         });
}

void AdmobManager::OnAppOpenLoaded(std::unique_ptr<ads::AppOpenAd> ad,
                                   const std::optional<ads::LoadAdError>& error) {
    if (error) {
        PrintStatus("App open ad failed to load an ad with error : " + error->ToString(), false);
        return RetryLater(kAppOpenKind, 0);
    }
    if (!ad) {
        PrintStatus("Unexpected error: App open ad load event fired with  null ad and null error.", false);
        return RetryLater(kAppOpenKind, 0);
    }
    LoadWorked(kAppOpenKind, 0);
    // An answer to a load that was out before the ad on screen went up: the one on screen stays.
    if (isShowingAppopen) return ad->Destroy();
    PrintStatus("App open ad loaded ", false);
    _appOpenAd = std::move(ad);  // the earlier one is dropped, not destroyed
    _expireTime = DateTime::Now() + TIMEOUT;
    RegisterEventHandlers(*_appOpenAd);
    if (CanShowAppOpenAtStartup && SceneManager::ActiveSceneBuildIndex() == 0) ShowAppOpenAdIfAvailable();
    CanShowAppOpenAtStartup = false;
}

void AdmobManager::ShowAppOpenAdIfAvailable() {
    if (lowRam) return PrintStatus(kLowRam, false);
    if (!CanShowAppOpen) return PrintStatus("CanShowAppOpen =false", false);
    if (AnyFullScreenAdShowing()) return PrintStatus("AnyFullScreenAdShowing == true", false);
    // The held ad waits for the next return to the foreground.
    if (core::FullScreenFlow::UnderWay())
        return PrintStatus("A countdown or loading overlay is under way: no app open ad now.", false);
    const DateTime::TimePoint now = DateTime::Now();
    if (now > _expireTime) {
        DestroyAppOpenAd();
        PrintStatus("DateTime.Now > _expireTime ", false);
        // A fresh ad for the next return to the foreground; without it no app-open ad would show
        // again after the first expiry.
        LoadAppOpenAd();
        return;
    }
    if (_appOpenAd && _appOpenAd->CanShowAd() && now < _expireTime) {
        SetBlackBackground(true);
        isShowingAppopen = true;
        FullScreenAd_Shown.Raise();
        _appOpenAd->Show();
        HideActiveBannersForAppOpen();
        PrintStatus("Showing app open ad.", false);
        return;
    }
    isShowingAppopen = false;
    LoadAppOpenAd();
    PrintStatus("App open ad is not ready yet.", false);
}

void AdmobManager::DestroyAppOpenAd() {
    if (lowRam) return PrintStatus(kLowRam, false);
    if (!_appOpenAd || isShowingAppopen) return;
    PrintStatus("Destroying app open ad.", false);
    _appOpenAd->Destroy();
    _appOpenAd.reset();
}

void AdmobManager::RegisterEventHandlers(ads::AppOpenAd& ad) {
    Ref<AdmobManager> self = this;
    ad.OnAdPaid += [self](std::optional<ads::AdValue> value) {
        if (!self) return;
        if (!value) return self->PrintStatus(ev::kAdValueMissing, false);
        if (FirebaseAnalyticsHandler::Instance) {
            const ev::AdEvent e =
                ev::AppOpenPaid(value->currencyCode, value->valueMicros, self->_AppOpenAdId);
            FirebaseAnalyticsHandler::Instance->LogFirebaseEvent(e.name, e.parameterName, e.parameterValue);
        }
    };
    ad.OnAdFullScreenContentOpened += [self] {
        if (!self) return;
        self->isShowingAppopen = true;
        self->SetBlackBackground(true);
        self->PrintStatus("App open ad full screen content opened.", false);
    };
    ad.OnAdFullScreenContentClosed += [self] {
        if (self) self->OnAppOpenClosed(nullptr);
    };
    ad.OnAdFullScreenContentFailed += [self](const ads::AdError& error) {
        if (self) self->OnAppOpenClosed(&error);
    };
}

void AdmobManager::OnAppOpenClosed(const ads::AdError* error) {
    isShowingAppopen = false;
    SetBlackBackground(false);
    FullScreenAd_Closed.Raise();
    ShowActiveBannersForAppOpen();
    LoadAppOpenAd();
    if (error)
        PrintStatus("App open ad failed to open full screen content with error : " + error->ToString(),
                    false);
    else
        PrintStatus("App open ad full screen content closed.", false);
}

void AdmobManager::SubscribeAppState() {
    if (appStateSubscription_) return;  // one subscription, however often the SDK answers
    Ref<AdmobManager> self = this;
    appStateSubscription_ = ads::AppStateNotifier::Subscribe([self](ads::AppState state) {
        if (self) self->OnAppStateChanged(state);
    });
}

void AdmobManager::OnAppStateChanged(ads::AppState state) {
    if (lowRam) return PrintStatus(kLowRam, false);
    PrintStatus("App State changed to : " + std::string(ads::AppStateName(state)), false);
    // The first notification after the subscription never shows an ad.
    if (state == ads::AppState::Foreground && firstrun)
        ShowAppOpenAdIfAvailable();
    else
        firstrun = true;
}
