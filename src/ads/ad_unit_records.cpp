/*
 * Ties the ad unit records to the registry by field name, turns a banner's size choice into an SDK
 * size, and strips white space from unit ids. RequestBanner calls _AdSize while building each
 * view, so a changed adSize takes effect at the slot's next request.
 */
#include "ads/ad_unit_records.h"

using namespace eng;

// adSize is the choice and _adsize the result, overwritten by the next _AdSize call that matches a
// case.
void _bannerAd::Describe(TypeBuilder<_bannerAd>& t) {
    t.field("ANDROID", &_bannerAd::ANDROID)
        .field("IOS", &_bannerAd::IOS)
        .field("_AdPosition", &_bannerAd::_AdPosition)
        .field("adSize", &_bannerAd::adSize)
        .field("_adsize", &_bannerAd::_adsize);
}

ads::AdSize _bannerAd::_AdSize() {
    // With no default, an unlisted code on a fresh record returns the default-constructed size.
    switch (adSize) {
        case BannerAdSize::Banner:
            _adsize = ads::AdSize::Banner();
            break;
        case BannerAdSize::MediumRectangle:
            _adsize = ads::AdSize::MediumRectangle();
            break;
        case BannerAdSize::IABBanner:
            _adsize = ads::AdSize::IABBanner();
            break;
        case BannerAdSize::Leaderboard:
            _adsize = ads::AdSize::Leaderboard();
            break;
        case BannerAdSize::adaptiveSize:
            _adsize = ads::AdSize::AnchoredAdaptiveForCurrentOrientation(ads::AdSize::kFullWidth);
            break;
        case BannerAdSize::adaptiveCustomSize_500:
            _adsize = ads::AdSize::AnchoredAdaptiveForCurrentOrientation(500);
            break;
        // Collapsing is asked for in the request; the view itself is a standard banner.
        case BannerAdSize::collapsible:
            // RequestBanner adds the collapsible extra only at exactly Top or Bottom; at TopLeft,
            // say, this loads as a plain banner.
            _adsize = ads::AdSize::Banner();
            break;
    }
    return _adsize;
}

void _InterstitialAd::Describe(TypeBuilder<_InterstitialAd>& t) {
    t.field("ANDROID", &_InterstitialAd::ANDROID).field("IOS", &_InterstitialAd::IOS);
}
void _RewardedAd::Describe(TypeBuilder<_RewardedAd>& t) {
    t.field("ANDROID", &_RewardedAd::ANDROID).field("IOS", &_RewardedAd::IOS);
}
void _RewardedInterstitalAd::Describe(TypeBuilder<_RewardedInterstitalAd>& t) {
    t.field("ANDROID", &_RewardedInterstitalAd::ANDROID).field("IOS", &_RewardedInterstitalAd::IOS);
}
void _appOpen::Describe(TypeBuilder<_appOpen>& t) {
    t.field("ANDROID", &_appOpen::ANDROID).field("IOS", &_appOpen::IOS);
}

std::string TrimUnitId(const std::string& text) {
    constexpr const char* kSpace = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(kSpace);
    // Empty or all-blank text has no first character to keep.
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(kSpace);
    // Both ends are inclusive, hence the +1: " ab\n" gives first 1, last 2, length 2.
    return text.substr(first, last - first + 1);
}
