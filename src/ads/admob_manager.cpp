#include "ads/admob_manager.h"

#include "ads/ads_controller.h"

using namespace eng;

void AdmobManager::Describe(TypeBuilder<AdmobManager>& t) { t.field("_TestMode", &AdmobManager::_TestMode); }

void AdmobManager::Show_BannerAd(int index) { requests.push_back("banner show " + std::to_string(index)); }
void AdmobManager::Hide_BannerAd(int index) { requests.push_back("banner hide " + std::to_string(index)); }
void AdmobManager::Destroy_BannerAd(int index) { requests.push_back("banner destroy " + std::to_string(index)); }
void AdmobManager::ShowInterstitial(int index) { requests.push_back("interstitial " + std::to_string(index)); }

// Without the ads SDK no rewarded ad is ever ready: nothing runs on the caller's side
// except the failure action.
void AdmobManager::ShowRewarded(int index, std::function<void()>, std::function<void()> failed) {
    requests.push_back("rewarded " + std::to_string(index));
    if (failed) failed();
}

void AdmobManager::PrintStatus(const std::string& text, bool) { AdsController::Debug(text); }
