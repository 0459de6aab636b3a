/*
 * Describes the rating dialog's widgets and sounds to the type system, plays its clips and keeps
 * one dialog instance. The first component to wake becomes the instance; a later one has its whole
 * game object destroyed.
 */
#include "services/in_app_review.h"

#include "platform/engine/engine.h"

using namespace eng;

Ref<InAppReview> InAppReview::instance_;

void InAppReview::ReviewDialogUI::Describe(TypeBuilder<ReviewDialogUI>& t) {
    t.field("reviewDialog", &ReviewDialogUI::reviewDialog)
        .field("submitButton", &ReviewDialogUI::submitButton)
        .field("laterButton", &ReviewDialogUI::laterButton)
        .field("Title", &ReviewDialogUI::Title)
        .field("stars", &ReviewDialogUI::stars)
        .field("SelectedStars", &ReviewDialogUI::SelectedStars);
}

void InAppReview::AudioManager::Describe(TypeBuilder<AudioManager>& t) {
    t.field("audioSource", &AudioManager::audioSource)
        .field("sadClip", &AudioManager::sadClip)
        .field("happyClip", &AudioManager::happyClip)
        .field("clickClip", &AudioManager::clickClip)
        .field("openDialogClip", &AudioManager::openDialogClip);
}

void InAppReview::AudioManager::PlaySound(const AudioClip& clip) const {
    // The raw pointer is fetched once and tested together with the clip, so a missing source or an
    // empty clip ends in silence and not in a null dereference.
    if (AudioSource* source = audioSource.get(); source && clip) source->PlayOneShot(clip);
}

void InAppReview::Describe(TypeBuilder<InAppReview>& t) {
    // The private static is published under the name of its public accessor, Instance.
    t.classField("Instance", &InAppReview::instance_);
    t.field("ui", &InAppReview::ui).field("audioManager", &InAppReview::audioManager);
}

void InAppReview::Awake() {
    if (instance_) {
        // A second dialog goes with its whole object.
        eng::Destroy(gameObject());
        return;
    }
    instance_ = this;
}
