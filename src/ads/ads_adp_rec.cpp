#include "ads/ads_adp_rec.h"

#include "ads/ads_controller.h"

using namespace eng;

namespace {

void BannerPair(int a, int b) {
    if (!AdsController::Instance) return;
    AdsController::Instance->HideAllBanners_Admob();
    AdsController::Instance->ShowBannerAd_Admob(a);
    AdsController::Instance->ShowBannerAd_Admob(b);
}

}  // namespace

void ADS_ADP_REC::Describe(TypeBuilder<ADS_ADP_REC>& t) {
    t.field("isinter", &ADS_ADP_REC::isinter)
        .op("delay_ads", &ADS_ADP_REC::delay_ads)
        .op("delay_adsinter", &ADS_ADP_REC::delay_adsinter);
}

void ADS_ADP_REC::OnEnable() {
    BannerPair(2, 3);
    if (isinter)
        StartCoroutine("delay_adsinter");
    else
        StartCoroutine("delay_ads");
}

// Deactivation also stops a routine still waiting, so a panel closed early by the menu neither
// asks for the interstitial nor clears the flag.
void ADS_ADP_REC::OnDisable() {
    BannerPair(0, 1);
}

Routine ADS_ADP_REC::delay_ads() {
    co_await WaitForSeconds{1.5};
    gameObject().SetActive(false);
}

Routine ADS_ADP_REC::delay_adsinter() {
    co_await WaitForSeconds{1};
    if (AdsController::Instance) AdsController::Instance->ShowInterstitialAd_Admob();
    co_await WaitForSeconds{1};
    gameObject().SetActive(false);
    isinter = false;
}
