/*
 * Turns ad formats, errors, responses and app states into text and recognises the test unit ids;
 * nothing here keeps state, and the returned views point at constant strings.
 */
#include "platform/ads_sdk/ads_types.h"

#include <iterator>

namespace eng::ads {

std::string_view FormatName(AdFormat format) {
    const auto i = static_cast<size_t>(format);
    constexpr auto& names = EnumNames<AdFormat>::names;
    // A value past the last name gives "Unknown"; a negative one does too, as the cast makes it
    // huge.
    return i < std::size(names) ? names[i] : std::string_view("Unknown");
}

std::string_view TestUnitId(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return kTestBannerUnitId;
        case AdFormat::Interstitial:
            return kTestInterstitialUnitId;
        case AdFormat::Rewarded:
            return kTestRewardedUnitId;
        case AdFormat::RewardedInterstitial:
            return kTestRewardedInterstitialUnitId;
        case AdFormat::AppOpen:
            return kTestAppOpenUnitId;
    }
    return {};
}

bool IsTestUnitId(std::string_view unitId) {
    // Relies on formats numbered from 0 without gaps: 0 to 4 each give a non-empty id, so an empty
    // unitId matches none.
    for (int i = 0; i < kFormatCount; ++i) {
        if (TestUnitId(static_cast<AdFormat>(i)) == unitId) return true;
    }
    return false;
}

std::string ResponseInfo::ToString() const {
    return "{ \"Response ID\": \"" + responseId + "\", \"Mediation Adapter Class Name\": \"" + adapter +
           "\" }";
}

std::string AdError::ToString() const {
    return "{ \"Code\": " + std::to_string(code) + ", \"Message\": \"" + message + "\", \"Domain\": \"" +
           domain + "\" }";
}

std::string_view AppStateName(AppState state) {
    return state == AppState::Foreground ? "Foreground" : "Background";
}

}  // namespace eng::ads
