#include "ads/ads_controller.h"

#include "platform/device/log.h"
#include "platform/engine/engine.h"

using namespace eng;

Ref<AdsController> AdsController::Instance;

void AdsController::Describe(TypeBuilder<AdsController>& t) {
    t.field("TestMode", &AdsController::TestMode)
        .field("DebugMode", &AdsController::DebugMode)
        .field("_admobManager", &AdsController::_admobManager)
        .op("ShowBannerAd_Admob", &AdsController::ShowBannerAd_Admob)
        .op("HideAllBanners_Admob", &AdsController::HideAllBanners_Admob)
        .op("ShowInterstitialAd_Admob", &AdsController::ShowInterstitialAd_Admob);
}

void AdsController::Awake() {
    if (Instance) {
        eng::Destroy(gameObject());
        return;
    }
    Instance = this;
    if (!transform().parent()) eng::DontDestroyOnLoad(gameObject());
    if (_admobManager) {
        _admobManager->_TestMode = TestMode;
        _admobManager->StartFunctions();
    }
}

void AdsController::ShowBannerAd_Admob(int index) {
    if (_admobManager) _admobManager->Show_BannerAd(index);
}

void AdsController::HideAllBanners_Admob() {
    if (!_admobManager) return;
    for (int i = 0; i < _admobManager->BannerSlotCount(); ++i) _admobManager->Hide_BannerAd(i);
}

void AdsController::ShowInterstitialAd_Admob() {
    if (_admobManager) _admobManager->ShowInterstitial(0);
}

void AdsController::ShowRewardedAd_Admob(std::function<void()> _reward, std::function<void()> _failed) {
    if (_admobManager) _admobManager->ShowRewarded(0, std::move(_reward), std::move(_failed));
}

void AdsController::PrintStatus(const std::string& _string, bool) { Debug(_string); }

void AdsController::Debug(const std::string& text) {
    if (Instance && Instance->DebugMode) Log::Get().Info(text);
}
