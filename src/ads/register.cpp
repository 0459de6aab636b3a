#include "ads/register.h"

#include "ads/admob_manager.h"
#include "ads/ads_controller.h"

void RegisterAdsTypes() {
    auto& r = eng::TypeRegistry::Get();
    r.Ensure<AdsController>();
    r.Ensure<AdmobManager>();
}
