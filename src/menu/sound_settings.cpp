/*
 * Loads, stores and applies the two volumes. On the settings side Start fills the sliders from the
 * preferences store, and a later Update_Sound stores what the sliders show and passes it to the
 * sources. Neither component refers to the other: Control_Sound takes what the store holds when
 * Continue_Sound runs, and keeps it until the next run.
 */
#include "menu/sound_settings.h"

#include "platform/prefs/prefs_store.h"

using namespace eng;

namespace {

using Sources = std::vector<Ref<AudioSource>>;

// Empty entries are passed over, so a source that has gone does not stop the rest.
void SetVolume(const Sources& sources, float volume) {
    for (const auto& s : sources) {
        if (s) s->volume = volume;
    }
}

// A missing slider reads as 0, so SaveSoundSetting stores 0 for it and Update_Sound silences its
// sources.
float SliderValue(const Ref<Slider>& slider) {
    return slider ? slider->value() : 0.0f;
}

// If a slider is bound to Update_Sound, a notifying change to the first one in Start would store
// the second one's old position before its saved value is read.
void ShowOnSlider(const Ref<Slider>& slider, float value) {
    if (slider) slider->SetValueWithoutNotify(value);
}

}  // namespace

void AudioManager_BG::Describe(TypeBuilder<AudioManager_BG>& t) {
    t.classValue("FirstPlay", "text constant", [] { return Json(FirstPlay); });
    t.classValue("Background_Pref", "text constant", [] { return Json(Background_Pref); });
    t.classValue("Sound_Effect_Pref", "text constant", [] { return Json(Sound_Effect_Pref); });
    t.field("FirstPlayInt", &AudioManager_BG::FirstPlayInt)
        .field("Bg_Slider", &AudioManager_BG::Bg_Slider)
        .field("Sound_Effect_Slider", &AudioManager_BG::Sound_Effect_Slider)
        .field("Background_float", &AudioManager_BG::Background_float)
        .field("Sound_Effect_float", &AudioManager_BG::Sound_Effect_float)
        .field("BAckground_Audio", &AudioManager_BG::BAckground_Audio)
        .field("Sound_Effect_Audio", &AudioManager_BG::Sound_Effect_Audio)
        .op("SaveSoundSetting", &AudioManager_BG::SaveSoundSetting)
        .op("Update_Sound", &AudioManager_BG::Update_Sound);
}

void AudioManager_BG::Start() {
    FirstPlayInt = PlayerPrefs::GetInt(FirstPlay);
    // Any value but 0 means the volumes were stored before; the first run writes -1.
    if (FirstPlayInt != 0) {
        Background_float = PlayerPrefs::GetFloat(Background_Pref);
        ShowOnSlider(Bg_Slider, Background_float);
        Sound_Effect_float = PlayerPrefs::GetFloat(Sound_Effect_Pref);
        ShowOnSlider(Sound_Effect_Slider, Sound_Effect_float);
    } else {
        // First run: full volume for both, remembered from now on.
        Background_float = 1.0f;
        Sound_Effect_float = 1.0f;
        ShowOnSlider(Bg_Slider, Background_float);
        ShowOnSlider(Sound_Effect_Slider, Sound_Effect_float);
        PlayerPrefs::SetFloat(Background_Pref, Background_float);
        PlayerPrefs::SetFloat(Sound_Effect_Pref, Sound_Effect_float);
        // Set after both volumes, so that the mark stands for values already written.
        PlayerPrefs::SetInt(FirstPlay, -1);
    }
}

void AudioManager_BG::SaveSoundSetting() {
    PlayerPrefs::SetFloat(Background_Pref, SliderValue(Bg_Slider));
    PlayerPrefs::SetFloat(Sound_Effect_Pref, SliderValue(Sound_Effect_Slider));
}

void AudioManager_BG::Update_Sound() {
    // Saves first, then reads the sliders again for the sources, so stored and heard volumes come
    // from the same positions.
    SaveSoundSetting();
    SetVolume(BAckground_Audio, SliderValue(Bg_Slider));
    SetVolume(Sound_Effect_Audio, SliderValue(Sound_Effect_Slider));
}

void Control_Sound::Describe(TypeBuilder<Control_Sound>& t) {
    t.classValue("Background_Pref", "text constant", [] { return Json(Background_Pref); });
    t.classValue("Sound_Effect_Pref", "text constant", [] { return Json(Sound_Effect_Pref); });
    t.field("Background_float", &Control_Sound::Background_float)
        .field("Sound_Effect_float", &Control_Sound::Sound_Effect_float)
        .field("BAckground_Audio", &Control_Sound::BAckground_Audio)
        .field("Sound_Effect_Audio", &Control_Sound::Sound_Effect_Audio)
        .op("Continue_Sound", &Control_Sound::Continue_Sound);
}

void Control_Sound::Awake() {
    Continue_Sound();
}

void Control_Sound::Continue_Sound() {
    Background_float = PlayerPrefs::GetFloat(Background_Pref);
    Sound_Effect_float = PlayerPrefs::GetFloat(Sound_Effect_Pref);
    SetVolume(BAckground_Audio, Background_float);
    SetVolume(Sound_Effect_Audio, Sound_Effect_float);
}
