#pragma once
// Asks the ads SDK's consent service for the player's consent before the SDK starts: updates the
// consent information, and shows the consent form when the service says one is needed.
#include <functional>
#include <optional>
#include <string>

#include "platform/ads_sdk/ads_types.h"
#include "platform/engine/game_object.h"

class GoogleMobileAdsConsentController : public eng::Component {
    ENG_COMPONENT(GoogleMobileAdsConsentController)
  public:
    // Called with the error's message, or with none when consent was gathered.
    using OnComplete = std::function<void(std::optional<std::string> error)>;

    // Raised after a consent form closed without an error.
    static eng::ads::Callbacks<> Showform;

    // The stored consent status lets ads be requested (not required, or obtained).
    bool CanRequestAds() const;

    void GatherConsent(OnComplete onComplete);
    void ShowPrivacyOptionsForm(OnComplete onComplete);
    // For a button: the privacy options form with nobody waiting for its answer.
    void ShowPrivacyOptionsForm();
};
