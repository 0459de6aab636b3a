/*
 * Turns panel visibility and test scene buttons into requests on the ads facade. Banner_Ads swaps
 * two pairs of banner slots: 2 and 3 while enabled, 0 and 1 once disabled. Testingads passes each
 * button press to a facade method, and its rewarded requests carry a callback that leads back to
 * REWARD. Requests test AdsController::Instance first, so without a facade they are dropped and
 * nobody is told.
 */
#include "ads/scene_ad_triggers.h"

#include "ads/ads_controller.h"
#include "platform/device/log.h"

using namespace eng;

// --- Banner_Ads

void Banner_Ads::Describe(TypeBuilder<Banner_Ads>&) {}

void Banner_Ads::OnEnable() {
    if (!AdsController::Instance) return;
    AdsController& ads = *AdsController::Instance;
    // These two hides go straight to the manager, past the facade, so the reference has to be
    // tested here; the facade calls below are made either way.
    if (ads._admobManager) {
        ads._admobManager->Hide_BannerAd(0);
        ads._admobManager->Hide_BannerAd(1);
    }
    ads.ShowBannerAd_Admob(2);
    ads.ShowBannerAd_Admob(3);
    // Asked for on every enable, so a panel opened three times makes three requests.
    ads.ShowInterstitialAd_Admob();
}

void Banner_Ads::OnDisable() {
    if (!AdsController::Instance) return;
    // Hiding comes first: this call is not limited to slots 2 and 3, so after the two shows it
    // could take 0 and 1 down again.
    AdsController::Instance->HideAllBanners_Admob();
    AdsController::Instance->ShowBannerAd_Admob(0);
    AdsController::Instance->ShowBannerAd_Admob(1);
}

// --- Testingads

void Testingads::Describe(TypeBuilder<Testingads>& t) {
    using C = Testingads;
    // Each string is given separately from the member pointer, so renaming a method does not
    // rename its op.
    t.op("ShowBanner_Admob", &C::ShowBanner_Admob)
        .op("HideBanner_Admob", &C::HideBanner_Admob)
        .op("DestroyBanner_Admob", &C::DestroyBanner_Admob)
        .op("ShowInterStitial_Admob", &C::ShowInterStitial_Admob)
        .op("ShowInterStitialLoading_Admob", &C::ShowInterStitialLoading_Admob)
        .op("ShowRewarded_Admob", &C::ShowRewarded_Admob)
        .op("ShowRewardedLoading_Admob", &C::ShowRewardedLoading_Admob)
        .op("ShowRewardedInterstitial_Admob", &C::ShowRewardedInterstitial_Admob)
        .op("ShowRewardedInterstitialLoading_Admob", &C::ShowRewardedInterstitialLoading_Admob)
        .op("REWARD", &C::REWARD)
        .op("ShowBanner_MAX", &C::ShowBanner_MAX)
        .op("HideBanner_MAX", &C::HideBanner_MAX)
        .op("ShowInterStitial_MAX", &C::ShowInterStitial_MAX)
        .op("ShowRewarded_MAX", &C::ShowRewarded_MAX);
}

namespace {
// The reward may be called well after the button press, when the component can already be gone.
// The callback therefore holds a Ref and tests it at the time of the call instead of keeping the
// raw pointer.
std::function<void()> RewardOf(Testingads* t) {
    Ref<Testingads> self = t;
    return [self] {
        if (self) self->REWARD();
    };
}
}  // namespace

void Testingads::ShowBanner_Admob(int index) {
    if (AdsController::Instance) AdsController::Instance->ShowBannerAd_Admob(index);
}
void Testingads::HideBanner_Admob(int index) {
    if (AdsController::Instance) AdsController::Instance->HideBannerAd_Admob(index);
}
void Testingads::DestroyBanner_Admob(int index) {
    if (AdsController::Instance) AdsController::Instance->DestroyBannerAd_Admob(index);
}
void Testingads::ShowInterStitial_Admob() {
    if (AdsController::Instance) AdsController::Instance->ShowInterstitialAd_Admob();
}
void Testingads::ShowInterStitialLoading_Admob() {
    if (AdsController::Instance) AdsController::Instance->ShowInterstitialAd_Loading_Admob();
}
void Testingads::ShowRewarded_Admob() {
    // Only the reward is passed; _failed takes its default, an empty action, so this component is
    // not told of a failed request.
    if (AdsController::Instance) AdsController::Instance->ShowRewardedAd_Admob(RewardOf(this));
}
void Testingads::ShowRewardedLoading_Admob() {
    if (AdsController::Instance) AdsController::Instance->ShowRewardedAd_Loading_Admob(RewardOf(this));
}
void Testingads::ShowRewardedInterstitial_Admob() {
    if (AdsController::Instance) AdsController::Instance->ShowRewardedInterstitialAd_Admob(RewardOf(this));
}
void Testingads::ShowRewardedInterstitialLoading_Admob() {
    if (AdsController::Instance)
        AdsController::Instance->ShowRewardedInterstitial_Loading_Admob(RewardOf(this));
}
void Testingads::REWARD() {
    Log::Get().Info("REWARDED");
}
void Testingads::ShowBanner_MAX(int index) {
    if (AdsController::Instance) AdsController::Instance->ShowBannerAd_Max(index);
}
void Testingads::HideBanner_MAX(int index) {
    if (AdsController::Instance) AdsController::Instance->HideBannerAd_Max(index);
}
void Testingads::ShowInterStitial_MAX() {
    if (AdsController::Instance) AdsController::Instance->ShowInterstitialAd_Max();
}
void Testingads::ShowRewarded_MAX() {
    if (AdsController::Instance) AdsController::Instance->ShowRewardedAd_Max(RewardOf(this));
}

// --- placeholders

void MaxMediation::Describe(TypeBuilder<MaxMediation>&) {}
void MintegralRoas::Describe(TypeBuilder<MintegralRoas>&) {}
// Empty, but needed because the class declares the override.
void MintegralRoas::Start() {}
void PavoAdsManager::Describe(TypeBuilder<PavoAdsManager>&) {}
