/*
 * Enters the records and components of the ads code into the engine's type registry through one
 * function, with one Ensure call per type. The record _loadingAdStuff goes in ahead of
 * AdsController, which holds a field of that type.
 */
#include "ads/register.h"

#include "ads/ad_unit_records.h"
#include "ads/admob_manager.h"
#include "ads/ads_adp_rec.h"
#include "ads/ads_controller.h"
#include "ads/consent_controller.h"
#include "ads/reward_ready_check.h"
#include "ads/scene_ad_triggers.h"

void RegisterAdsTypes() {
    auto& r = eng::TypeRegistry::Get();
    r.Ensure<_bannerAd>();
    r.Ensure<_InterstitialAd>();
    r.Ensure<_RewardedAd>();
    r.Ensure<_RewardedInterstitalAd>();
    r.Ensure<_appOpen>();
    r.Ensure<_loadingAdStuff>();
    r.Ensure<AdsController>();
    r.Ensure<AdmobManager>();
    r.Ensure<GoogleMobileAdsConsentController>();
    r.Ensure<ADS_ADP_REC>();
    r.Ensure<Banner_Ads>();
    r.Ensure<Testingads>();
    r.Ensure<MaxMediation>();
    r.Ensure<MintegralRoas>();
    r.Ensure<PavoAdsManager>();
    r.Ensure<RewardReadyCheck>();
}
