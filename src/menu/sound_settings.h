#pragma once
// The music and effects volumes the player sets: `AudioManager_BG` holds the two sliders, stores
// the defaults on the first run and stores and applies slider changes; `Control_Sound` gives a
// scene's sources the stored volumes when it is created. Both keep the volumes in the preferences
// store under the keys their key holders name.
#include <vector>

#include "core/sound_keys.h"
#include "platform/engine/game_object.h"
#include "platform/media/audio.h"
#include "platform/ui/widgets.h"

class AudioManager_BG : public eng::Component, public AudioManager_BG_Keys {
    ENG_COMPONENT(AudioManager_BG)
  public:
    int FirstPlayInt = 0;
    eng::Ref<eng::Slider> Bg_Slider;
    eng::Ref<eng::Slider> Sound_Effect_Slider;
    float Background_float = 0;
    float Sound_Effect_float = 0;
    std::vector<eng::Ref<eng::AudioSource>> BAckground_Audio;
    std::vector<eng::Ref<eng::AudioSource>> Sound_Effect_Audio;

    // Loads the stored volumes into the sliders, or stores the defaults on the first run. Setting
    // the sliders here runs none of their change bindings: the sources are left as they are.
    void Start() override;
    void SaveSoundSetting();
    void Update_Sound();
};

class Control_Sound : public eng::Component, public Control_Sound_Keys {
    ENG_COMPONENT(Control_Sound)
  public:
    float Background_float = 0;
    float Sound_Effect_float = 0;
    std::vector<eng::Ref<eng::AudioSource>> BAckground_Audio;
    std::vector<eng::Ref<eng::AudioSource>> Sound_Effect_Audio;

    void Awake() override;
    void Continue_Sound();
};
