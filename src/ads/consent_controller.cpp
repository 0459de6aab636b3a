/*
 * Drives the consent exchange as a chain of SDK callbacks: refresh the status, finish early when
 * it already lets ads be requested, otherwise load and show the form. The caller gets a failure as
 * message text and success as an empty optional. The Showform list is static, so its handlers are
 * shared by all instances and hear of a form closed through either path.
 */
#include "ads/consent_controller.h"

#include "platform/ads_sdk/mobile_ads.h"
#include "platform/device/log.h"

using namespace eng;

ads::Callbacks<> GoogleMobileAdsConsentController::Showform;

void GoogleMobileAdsConsentController::Describe(TypeBuilder<GoogleMobileAdsConsentController>& t) {
    t.classValue("Showform", "callback list (handlers)", [] { return Json(Showform.size()); });
    // The cast picks the overload without arguments; the bare name would be ambiguous.
    t.op("ShowPrivacyOptionsForm", static_cast<void (GoogleMobileAdsConsentController::*)()>(
                                       &GoogleMobileAdsConsentController::ShowPrivacyOptionsForm));
}

bool GoogleMobileAdsConsentController::CanRequestAds() const {
    const ads::ConsentStatus s = ads::ConsentInformation::GetConsentStatus();
    return s == ads::ConsentStatus::NotRequired || s == ads::ConsentStatus::Obtained;
}

void GoogleMobileAdsConsentController::GatherConsent(OnComplete onComplete) {
    Log::Get().Info("Gathering consent.");
    ads::ConsentRequestParameters parameters;
    parameters.tagForUnderAgeOfConsent = false;
    if (!onComplete) return;
    Ref<GoogleMobileAdsConsentController> self = this;
    ads::ConsentInformation::Update(parameters, [self, onComplete](std::optional<ads::FormError> error) {
        // The answer can arrive after the component has gone; onComplete is then not called, so a
        // caller must not count on hearing back.
        if (!self) return;
        if (error) {
            onComplete(error->message);
            return;
        }
        Log::Get().Info("Consent information updated.");
        // Read inside the callback so that the test sees the updated status. With Obtained, for
        // example, the chain ends here: no form and no Showform.
        if (self->CanRequestAds()) {
            onComplete(std::nullopt);
            return;
        }
        ads::ConsentForm::LoadAndShowConsentFormIfRequired(
            [self, onComplete](std::optional<ads::FormError> formError) {
                if (!self) return;
                if (formError) {
                    onComplete(formError->message);
                    return;
                }
                // Handlers run before onComplete. The status is not tested again, so the empty
                // optional means only that the form ended without an error.
                Showform.Raise();
                // A player who just filled in the form gets ads in this run, not only from the next start.
                onComplete(std::nullopt);
            });
    });
}

void GoogleMobileAdsConsentController::ShowPrivacyOptionsForm(OnComplete onComplete) {
    Log::Get().Info("Showing privacy options form.");
    if (!onComplete) return;
    Ref<GoogleMobileAdsConsentController> self = this;
    ads::ConsentForm::LoadAndShowConsentFormIfRequired(
        [self, onComplete](std::optional<ads::FormError> error) {
            if (!self) return;
            if (error) {
                onComplete(error->message);
                return;
            }
            Showform.Raise();
            onComplete(std::nullopt);
        });
}

void GoogleMobileAdsConsentController::ShowPrivacyOptionsForm() {
    ShowPrivacyOptionsForm(OnComplete{});
}
