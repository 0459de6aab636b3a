#pragma once
// The star-rating dialog's widgets and sounds. Nothing opens the dialog or asks the store for a
// review yet; the component keeps the scene data and the small helpers a dialog would use.
#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/media/assets.h"
#include "platform/media/audio.h"
#include "platform/ui/widgets.h"

class InAppReview : public eng::Component {
    ENG_COMPONENT(InAppReview)
  public:
    struct ReviewDialogUI {
        ENG_RECORD(ReviewDialogUI)
        eng::Ref<eng::GameObject> reviewDialog;
        eng::Ref<eng::Button> submitButton;
        eng::Ref<eng::Button> laterButton;
        eng::Ref<eng::Text> Title;
        std::vector<eng::Ref<eng::GameObject>> stars;
        // Any number: nothing ties it to the count of star widgets.
        int SelectedStars = 0;

        void SetSelectedStars(int count) { SelectedStars = count; }
    };

    struct AudioManager {
        ENG_RECORD(AudioManager)
        eng::Ref<eng::AudioSource> audioSource;
        eng::AudioClip sadClip;
        eng::AudioClip happyClip;
        eng::AudioClip clickClip;
        eng::AudioClip openDialogClip;

        // Once, over whatever the source is playing; silent without a source or a clip.
        void PlaySound(const eng::AudioClip& clip) const;
    };

    static eng::Ref<InAppReview> Instance() { return instance_; }

    ReviewDialogUI ui;
    AudioManager audioManager;

    void Awake() override;

  private:
    static eng::Ref<InAppReview> instance_;
};
