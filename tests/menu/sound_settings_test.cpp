// Music and effects volumes: the settings' first and later runs, slider changes, and a scene's
// sources taking the stored volumes when it is created.
#include "menu/sound_settings.h"
#include "platform/media/audio.h"
#include "platform/ui/widgets.h"
#include "scene_rig.h"

using namespace eng;

namespace {

// Two sources at half volume, two sliders at 0.9 bound to Update_Sound, and the settings.
const char* kSettingsScene = R"({"objects": [
  {"name": "Music", "components": [{"type": "AudioSource", "id": "music", "fields": {"volume": 0.5}}]},
  {"name": "Click", "components": [{"type": "AudioSource", "id": "click", "fields": {"volume": 0.5}}]},
  {"name": "MusicSlider", "components": [{"type": "Slider", "id": "bg", "fields": {"value": 0.9,
      "onValueChanged": [{"target": {"ref": "sound"}, "method": "Update_Sound"}]}}]},
  {"name": "EffectsSlider", "components": [{"type": "Slider", "id": "fx", "fields": {"value": 0.9,
      "onValueChanged": [{"target": {"ref": "sound"}, "method": "Update_Sound"}]}}]},
  {"name": "Sound", "components": [{"type": "AudioManager_BG", "id": "sound", "fields": {
      "Bg_Slider": {"ref": "bg"}, "Sound_Effect_Slider": {"ref": "fx"},
      "BAckground_Audio": [{"ref": "music"}], "Sound_Effect_Audio": [{"ref": "click"}]}}]}
]})";

// The playing scene has no sliders, just the component that applies stored volumes. It has two
// effects sources to show that the whole list is set, not just its first entry. All start at 0.5,
// a value none of the cases store, so a source left alone stands out.
const char* kPlayerScene = R"({"objects": [
  {"name": "Music", "components": [{"type": "AudioSource", "id": "music", "fields": {"volume": 0.5}}]},
  {"name": "Horn", "components": [{"type": "AudioSource", "id": "horn", "fields": {"volume": 0.5}}]},
  {"name": "Engine", "components": [{"type": "AudioSource", "id": "engine", "fields": {"volume": 0.5}}]},
  {"name": "Sound", "components": [{"type": "Control_Sound", "fields": {
      "BAckground_Audio": [{"ref": "music"}], "Sound_Effect_Audio": [{"ref": "horn"}, {"ref": "engine"}]}}]}
]})";

// The helpers look a component up by its object's path on each call, so they read the current
// scene even after a test has loaded another one.
class SoundSettings : public menu_test::SceneRig {
  protected:
    float Volume(const char* source) { return Get<AudioSource>(source).volume; }
    float SliderAt(const char* slider) { return Get<Slider>(slider).value(); }
};

TEST_F(SoundSettings, TheFirstRunStoresFullVolumeAndLeavesTheSources) {
    Load(kSettingsScene);
    Frames(1);
    auto& s = Get<AudioManager_BG>("Sound");
    // FirstPlayInt keeps the value read at the start. A missing key reads as 0, which marks the
    // first run, and the -1 checked below is written afterwards for the next run.
    EXPECT_EQ(s.FirstPlayInt, 0);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Background_Pref"), 1.0f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Sound_Effect_Pref"), 1.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("FirstPlay"), -1);
    // The sliders move from the scene's 0.9 to the full volume just stored.
    EXPECT_FLOAT_EQ(SliderAt("MusicSlider"), 1.0f);
    EXPECT_FLOAT_EQ(SliderAt("EffectsSlider"), 1.0f);
    // The sources stay at the scene's 0.5 although the sliders are bound to Update_Sound, so
    // showing the volumes must not count as a change by the player.
    EXPECT_FLOAT_EQ(Volume("Music"), 0.5f);
    EXPECT_FLOAT_EQ(Volume("Click"), 0.5f);
    EXPECT_TRUE(store->HasPendingChanges()) << "nothing flushed";
}

TEST_F(SoundSettings, ALaterRunShowsTheStoredVolumesWithoutStoringAnything) {
    // A FirstPlay of -1 is what the first run leaves behind, so it takes the settings down the
    // later-run path without running them twice.
    PlayerPrefs::SetInt("FirstPlay", -1);
    PlayerPrefs::SetFloat("Background_Pref", 0.3f);
    PlayerPrefs::SetFloat("Sound_Effect_Pref", 0.7f);
    Load(kSettingsScene);
    Frames(1);
    auto& s = Get<AudioManager_BG>("Sound");
    EXPECT_EQ(s.FirstPlayInt, -1);
    EXPECT_FLOAT_EQ(s.Background_float, 0.3f);
    EXPECT_FLOAT_EQ(s.Sound_Effect_float, 0.7f);
    EXPECT_FLOAT_EQ(SliderAt("MusicSlider"), 0.3f);
    EXPECT_FLOAT_EQ(SliderAt("EffectsSlider"), 0.7f);
    // Showing the music volume must not store the effects slider's old value over the stored one.
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Sound_Effect_Pref"), 0.7f);
    // Showing a stored volume does not apply it: the source keeps 0.5 and not 0.3.
    EXPECT_FLOAT_EQ(Volume("Music"), 0.5f);
}

TEST_F(SoundSettings, MovingASliderStoresBothAndAppliesThem) {
    Load(kSettingsScene);
    Frames(1);
    // The effects slider is moved silently, so the music slider's change below is the only one
    // that calls Update_Sound. That call reads both sliders, which is why 0.7 is stored and
    // applied along with 0.4.
    Get<Slider>("EffectsSlider").SetValueWithoutNotify(0.7f);
    Get<Slider>("MusicSlider").SetValue(0.4f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Background_Pref"), 0.4f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Sound_Effect_Pref"), 0.7f);
    EXPECT_FLOAT_EQ(Volume("Music"), 0.4f);
    EXPECT_FLOAT_EQ(Volume("Click"), 0.7f);
}

TEST_F(SoundSettings, SavingStoresWithoutTouchingTheSources) {
    Load(kSettingsScene);
    Frames(1);
    // Both sliders move without notifying, so nothing is stored until the explicit save. Saving is
    // the storing half of Update_Sound: the preferences change and the sources stay at 0.5.
    Get<Slider>("MusicSlider").SetValueWithoutNotify(0.2f);
    Get<Slider>("EffectsSlider").SetValueWithoutNotify(0.6f);
    Get<AudioManager_BG>("Sound").SaveSoundSetting();
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Background_Pref"), 0.2f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Sound_Effect_Pref"), 0.6f);
    EXPECT_FLOAT_EQ(Volume("Music"), 0.5f);
    EXPECT_FLOAT_EQ(Volume("Click"), 0.5f);
}

TEST_F(SoundSettings, WithoutSourcesTheVolumesAreStillStored) {
    // This scene gives the settings neither source list and binds no slider event, so Update_Sound
    // has to be called by hand and has nothing to apply the volumes to.
    Load(R"({"objects": [
      {"name": "Bg", "components": [{"type": "Slider", "id": "bg", "fields": {"value": 0.25}}]},
      {"name": "Fx", "components": [{"type": "Slider", "id": "fx", "fields": {"value": 0.75}}]},
      {"name": "Sound", "components": [{"type": "AudioManager_BG", "fields": {
          "Bg_Slider": {"ref": "bg"}, "Sound_Effect_Slider": {"ref": "fx"}}}]}]})");
    Frames(1);
    // The first run has set both sliders to 1, so the wanted values are put in again before the
    // update.
    Get<Slider>("Bg").SetValueWithoutNotify(0.25f);
    Get<Slider>("Fx").SetValueWithoutNotify(0.75f);
    Get<AudioManager_BG>("Sound").Update_Sound();
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Background_Pref"), 0.25f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Sound_Effect_Pref"), 0.75f);
}

TEST_F(SoundSettings, AScenesSourcesTakeTheStoredVolumesWhenItsControlIsCreated) {
    struct Case {
        const char* name;
        bool stored;
        float music, effects;
    };
    // The order of the cases matters because both use one store. The case without stored values
    // must come first, since the second one leaves its volumes behind.
    for (const Case& c :
         {Case{"before any settings ran", false, 0.0f, 0.0f}, Case{"stored", true, 0.3f, 0.7f}}) {
        SCOPED_TRACE(c.name);
        // With nothing stored, a missing volume reads as 0, so the sources fall silent and do not
        // keep the scene's 0.5.
        if (c.stored) {
            PlayerPrefs::SetFloat("Background_Pref", c.music);
            PlayerPrefs::SetFloat("Sound_Effect_Pref", c.effects);
        }
        Load(kPlayerScene);  // created on adoption, before any frame
        auto& control = Get<Control_Sound>("Sound");
        EXPECT_FLOAT_EQ(control.Background_float, c.music);
        EXPECT_FLOAT_EQ(control.Sound_Effect_float, c.effects);
        EXPECT_FLOAT_EQ(Volume("Music"), c.music);
        EXPECT_FLOAT_EQ(Volume("Horn"), c.effects);
        EXPECT_FLOAT_EQ(Volume("Engine"), c.effects);
        // Later changes reach the sources only when the scene is loaded again.
        PlayerPrefs::SetFloat("Background_Pref", 0.9f);
        // The frames give the control a chance to pick up the 0.9 just stored. The source must
        // stay at the volume it took on creation. In the next case 0.3 replaces the 0.9 before the
        // scene is loaded again.
        Frames(2);
        EXPECT_FLOAT_EQ(Volume("Music"), c.music);
    }
}

}  // namespace
