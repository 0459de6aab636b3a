// Banner slots: a view is made and loaded by the slot's first show request and kept; hiding keeps
// its ad. Full-screen ads take the showing banners off the screen and bring back exactly those.
#include <charconv>
#include <cmath>

#include "ads/admob_manager.h"

using namespace eng;

namespace {

// A float as the log shows it: whole numbers without a fraction.
std::string Number(float v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e9f)
        return std::to_string(static_cast<long long>(v));
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("NaN");
}

bool IsTop(ads::AdPosition p) {
    return p == ads::AdPosition::Top || p == ads::AdPosition::TopLeft || p == ads::AdPosition::TopRight;
}

}  // namespace

ads::AdRequest AdmobManager::CreateAdRequest() {
    return ads::AdRequest{};
}

ads::BannerView* AdmobManager::RequestBanner(int index) {
    const auto i = static_cast<size_t>(index);
    if (_bannerViews[i]) {
        _bannerViews[i]->Destroy();
        _bannerViews[i].reset();
    }
    _bannerAd& unit = _BannerAdUnit[i];
    const std::string id = i < _BannerAdId.size() ? _BannerAdId[i] : std::string();
    _bannerViews[i] = std::make_unique<ads::BannerView>(id, unit._AdSize(), unit._AdPosition);
    ads::BannerView& view = *_bannerViews[i];

    ads::AdRequest request = CreateAdRequest();
    if (unit.adSize == BannerAdSize::collapsible) {
        if (unit._AdPosition == ads::AdPosition::Bottom)
            request.extras["collapsible"] = "bottom";
        else if (unit._AdPosition == ads::AdPosition::Top)
            request.extras["collapsible"] = "top";
    }
    view.LoadAd(request);
    Ref<AdmobManager> self = this;
    view.OnBannerAdLoaded += [self, index] {
        if (self) self->OnBannerAdLoaded(index);
    };
    view.OnBannerAdLoadFailed += [self, index](const ads::LoadAdError& error) {
        if (self) self->OnBannerAdLoadFailed(error, index);
    };
    return &view;
}

void AdmobManager::Show_BannerAd(int index) {
    RecordRequest("banner show " + std::to_string(index));
    if (lowRam) return;
    if (!BannerSlot(index) || static_cast<size_t>(index) >= _BannerAdUnit.size()) return;
    const auto i = static_cast<size_t>(index);
    if (_bannerShowing[i]) return;
    if (BannerWaitsForFullScreen(index)) {
        // Not over the full-screen ad: it comes up with the others when that closes.
        _bannerShowingForAllADs[i] = true;
        return;
    }
    ShowBannerSlot(index);
}

void AdmobManager::ShowBannerSlot(int index) {
    const auto i = static_cast<size_t>(index);
    if (_bannerShowing[i]) return;
    _bannerShowing[i] = true;
    if (_bannerLoaded[i]) {
        if (_bannerViews[i]) _bannerViews[i]->Show();
        return;
    }
    // Wanted; the view is made once the consent step allows requests.
    if (!CanRequestAdsNow()) return;
    RequestBanner(index);
}

bool AdmobManager::BannerWaitsForFullScreen(int index) const {
    if (!AnyFullScreenAdShowing()) return false;
    if (HideBannerWhenShowingFullScreenAd) return true;
    const auto i = static_cast<size_t>(index);
    return isShowingAppopen && HideTopBannersWhenShowingAppOpen && i < _BannerAdUnit.size() &&
           IsTop(_BannerAdUnit[i]._AdPosition);
}

void AdmobManager::Hide_BannerAd(int index) {
    RecordRequest("banner hide " + std::to_string(index));
    HideBannerSlot(index);
}

// A hidden slot stays hidden: it is no longer one to bring back after a full-screen ad.
void AdmobManager::HideBannerSlot(int index) {
    if (!BannerSlot(index)) return;
    const auto i = static_cast<size_t>(index);
    _bannerShowing[i] = false;
    _bannerShowingForAllADs[i] = false;
    if (_bannerViews[i]) _bannerViews[i]->Hide();
}

void AdmobManager::Destroy_BannerAd(int index) {
    RecordRequest("banner destroy " + std::to_string(index));
    if (!BannerSlot(index)) return;
    const auto i = static_cast<size_t>(index);
    if (_bannerViews[i]) {
        _bannerViews[i]->Destroy();
        _bannerViews[i].reset();
    }
    _bannerLoaded[i] = false;
    _bannerShowing[i] = false;
    _bannerShowingForAllADs[i] = false;
    PrintStatus("_Banner Destroy Called", false);
}

void AdmobManager::OnBannerAdLoaded(int index) {
    if (!BannerSlot(index)) return;
    const auto i = static_cast<size_t>(index);
    _bannerLoaded[i] = true;
    // A hide request came while the ad was loading, or a full-screen ad took it off the screen.
    if (!_bannerShowing[i] && _bannerViews[i]) _bannerViews[i]->Hide();
    ads::BannerView* view = _bannerViews[i].get();
    std::string response;
    if (view) {
        if (auto info = view->GetResponseInfo()) response = info->ToString();
    }
    PrintStatus("Banner view loaded an ad with response : " + response, false);
    const float height = view ? view->GetHeightInPixels() : 0.0f;
    const float width = view ? view->GetWidthInPixels() : 0.0f;
    PrintStatus("Ad Height: " + Number(height) + ", width: " + Number(width), false);
}

void AdmobManager::OnBannerAdLoadFailed(const ads::LoadAdError& error, int index) {
    if (!BannerSlot(index)) return;
    // The slot stays wanted: show requests do nothing until it is hidden or destroyed.
    _bannerLoaded[static_cast<size_t>(index)] = false;
    PrintStatus(
        "_bannerViews " + std::to_string(index) + " Banner ad failed to load with error: " + error.ToString(),
        false);
}

void AdmobManager::HideActiveBanners() {
    if (!HideBannerWhenShowingFullScreenAd) return;
    for (size_t i = 0; i < _bannerViews.size() && i < _bannerShowing.size(); ++i) {
        if (!_bannerViews[i] || !_bannerShowing[i]) continue;
        _bannerViews[i]->Hide();
        _bannerShowing[i] = false;
        _bannerShowingForAllADs[i] = true;
    }
}

void AdmobManager::ShowActiveBanners() {
    if (!HideBannerWhenShowingFullScreenAd) return;
    for (size_t i = 0; i < _bannerViews.size() && i < _bannerShowingForAllADs.size(); ++i)
        RestoreBanner(i);
}

// Brings back a slot marked while a full-screen ad was up: a view it had, or the show asked for
// meanwhile.
void AdmobManager::RestoreBanner(size_t i) {
    if (!_bannerShowingForAllADs[i]) return;
    _bannerShowingForAllADs[i] = false;
    if (_bannerViews[i] && !_bannerShowing[i]) {
        _bannerViews[i]->Show();
        _bannerShowing[i] = true;
        return;
    }
    ShowBannerSlot(static_cast<int>(i));
}

void AdmobManager::HideActiveBannersForAppOpen() {
    if (HideBannerWhenShowingFullScreenAd) return;
    for (size_t i = 0; i < _bannerViews.size() && i < _bannerShowing.size(); ++i) {
        if (!HideTopBannersWhenShowingAppOpen) break;
        if (!_bannerViews[i] || !_bannerShowing[i] || i >= _BannerAdUnit.size()) continue;
        if (!IsTop(_BannerAdUnit[i]._AdPosition)) continue;
        _bannerViews[i]->Hide();
        _bannerShowing[i] = false;
        _bannerShowingForAllADs[i] = true;
    }
}

void AdmobManager::ShowActiveBannersForAppOpen() {
    if (HideBannerWhenShowingFullScreenAd || !HideTopBannersWhenShowingAppOpen) return;
    for (size_t i = 0; i < _bannerViews.size() && i < _bannerShowingForAllADs.size(); ++i)
        RestoreBanner(i);
}
