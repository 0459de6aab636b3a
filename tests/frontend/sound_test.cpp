// The window's sound, mixed without a device: one-shots from the audio log, looping sources while
// they play, volumes as the sources hold them, and the menu's music and effects settings heard.
#include "frontend/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/keys.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/media/audio.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/widgets.h"
#include "support/game_fixture.h"

using namespace eng;
using app::SoundKind;
using app::SoundMixer;

namespace {

constexpr int kRate = 48000;
// 48000 / 60 = 800 sample frames per game frame; with two channels a block of this length holds
// 1600 floats.
constexpr int kFrameSamples = kRate / 60;  // one game frame at 60 per second

// Root mean square over both interleaved channels together. An empty buffer gives 0 instead of
// dividing by zero.
double Rms(const std::vector<float>& s) {
    if (s.empty()) return 0;
    double sum = 0;
    for (float x : s)
        sum += static_cast<double>(x) * x;
    return std::sqrt(sum / static_cast<double>(s.size()));
}

// Compares with exact zero, not a threshold, so even a faint fade tail left in the buffer fails
// the check. An empty buffer counts as silent.
bool Silent(const std::vector<float>& s) {
    for (float x : s)
        if (x != 0) return false;
    return true;
}

// The count is per channel, while the returned vector holds two floats per frame. Because the
// buffer starts at 1.0, a mixer that left samples untouched or added onto them could not pass a
// Silent check.
std::vector<float> MixFrames(SoundMixer& mixer, int frames) {
    std::vector<float> out(2 * static_cast<size_t>(frames), 1.0f);  // garbage the mixer must overwrite
    mixer.Mix(out.data(), frames);
    return out;
}

// Seconds to a per-channel frame count, rounded to the nearest: 0.3 s gives 14400.
int Frames(double seconds) {
    return static_cast<int>(std::lround(seconds * kRate));
}

// A bare engine with sources made in code; each frame steps the engine and mixes one frame of sound.
class SoundMixerTest : public ::testing::Test {
  protected:
    // The log is reached through a static accessor and is not part of the fixture, so plays logged
    // by an earlier test are dropped here.
    void SetUp() override { AudioLog::Get().Clear(); }

    // Only sets the source up; the caller starts it with Play or PlayOneShot. The object stays in
    // engine_ after the call, which is why tests that loop over cases deactivate it before the
    // next one.
    AudioSource& Source(const std::string& clip, float volume = 1, bool loop = false) {
        auto& src = engine_.CreateObject("Src" + std::to_string(++made_)).AddComponent<AudioSource>();
        src.clip = AudioClip(clip);
        src.volume = volume;
        src.loop = loop;
        return src;
    }
    // Game frames, each followed by the mixer's update and a frame's worth of samples.
    std::vector<float> Run(SoundMixer& mixer, int gameFrames) {
        std::vector<float> all;
        for (int i = 0; i < gameFrames; ++i) {
            // The order matters: the clock moves first so that the step sees 1/60 s pass, then
            // Update reads the state the step left, and the mix that follows renders it. Thirty
            // game frames return 30 * 1600 = 48000 floats.
            clock_.Advance(1.0 / 60);
            engine_.Step();
            mixer.Update(engine_);
            std::vector<float> block = MixFrames(mixer, kFrameSamples);
            all.insert(all.end(), block.begin(), block.end());
        }
        return all;
    }

    // Declared before engine_, which is constructed from it; members are initialised in
    // declaration order.
    ManualClock clock_;
    Engine engine_{clock_};
    int made_ = 0;
};

TEST_F(SoundMixerTest, EachKindOfClipHasItsSound) {
    struct Case {
        const char* clip;
        bool looping;
        SoundKind kind;
    };
    // The looping flag decides along with the name: menu_music and bg_loop are Music as loops,
    // while music_sting played once is a Blip despite its name. Crash and ENGINE_idle check that
    // capitals do not prevent a match.
    const Case cases[] = {
        {"button_click", false, SoundKind::Blip},   {"Crash", false, SoundKind::Noise},
        {"wall_hit", false, SoundKind::Noise},      {"collision_2", true, SoundKind::Noise},
        {"truck_horn", false, SoundKind::Horn},     {"ENGINE_idle", true, SoundKind::Engine},
        {"menu_music", true, SoundKind::Music},     {"bg_loop", true, SoundKind::Music},
        {"menu_open", false, SoundKind::Blip},      {"music_sting", false, SoundKind::Blip},
        {"level_complete", false, SoundKind::Blip}, {"", false, SoundKind::Blip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        EXPECT_EQ(app::ClipSoundKind(c.clip, c.looping), c.kind);
    }
}

TEST_F(SoundMixerTest, AOneShotSoundsThenEnds) {
    for (const char* clip : {"button_click", "crash", "truck_horn", "engine_start", "level_complete"}) {
        SCOPED_TRACE(clip);
        SoundMixer mixer(kRate);
        Source("").PlayOneShot(AudioClip(clip), 1);
        // A single Update is enough to pick up the play; no engine step is needed for a one-shot.
        mixer.Update(engine_);
        // Mixes the longest length a one-shot may have in one call, so by the end of it the voice
        // must already have been released, whichever clip it was.
        EXPECT_GT(Rms(MixFrames(mixer, Frames(SoundMixer::kLongestOneShotSeconds))), 0.01);
        EXPECT_EQ(mixer.voiceCount(), 0u);
        EXPECT_TRUE(Silent(MixFrames(mixer, Frames(0.5)))) << "still sounding after its length";
    }
}

TEST_F(SoundMixerTest, SilentSourcesAddNothing) {
    struct Case {
        const char* name;
        float volume;
        bool mute;
        bool loop;
    };
    const Case cases[] = {
        {"one-shot at volume 0", 0, false, false},
        {"muted one-shot", 1, true, false},
        {"loop at volume 0", 0, false, true},
        {"muted loop", 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundMixer mixer(kRate);
        AudioSource& src = Source(c.loop ? "engine_idle" : "", c.volume, c.loop);
        src.mute = c.mute;
        if (c.loop) {
            src.Play();
            // Proves that the loop is really running, so the silence below comes from the volume
            // or mute and not from a source that never started.
            ASSERT_TRUE(src.isPlaying());
        } else {
            src.PlayOneShot(AudioClip("crash"));
        }
        EXPECT_TRUE(Silent(Run(mixer, 30)));
        src.gameObject().SetActive(false);
    }
}

TEST_F(SoundMixerTest, TwiceTheVolumeIsTwiceAsLoud) {
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "one-shot");
        double rms[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            // Gives 0.3 and then 0.6, hence the expected ratio of 2.
            const float volume = 0.3f * static_cast<float>(i + 1);
            SoundMixer mixer(kRate);
            AudioSource& src = Source("truck_horn", volume, loop);
            if (loop)
                src.Play();
            else
                src.PlayOneShot(src.clip);
            mixer.Update(engine_);
            // One-shots skip the same stretch, so both volumes are measured over the same part of
            // the sound.
            MixFrames(mixer, SoundMixer::kFadeFrames);  // the loop's fade-in
            rms[i] = Rms(MixFrames(mixer, Frames(0.3)));
            // Without this the first loop would still be playing in engine_ and would be mixed
            // into the second measurement.
            src.gameObject().SetActive(false);
        }
        // Keeps the ratio below from being taken over silence.
        ASSERT_GT(rms[0], 0.005);
        EXPECT_NEAR(rms[1] / rms[0], 2.0, 0.1);
    }
}

TEST_F(SoundMixerTest, ALoopSoundsWhileItPlaysAndStopsAtOnce) {
    struct Case {
        const char* name;
        void (*stop)(AudioSource&);
    };
    // The lambdas capture nothing, so they convert to the plain function pointer in Case.
    const Case cases[] = {
        {"Stop", [](AudioSource& s) { s.Stop(); }},
        {"object deactivated", [](AudioSource& s) { s.gameObject().SetActive(false); }},
        {"source disabled", [](AudioSource& s) { s.SetEnabled(false); }},
        {"clip changed", [](AudioSource& s) { s.clip = AudioClip("engine_other"); }},
        {"muted", [](AudioSource& s) { s.mute = true; }},
        {"volume to 0", [](AudioSource& s) { s.volume = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundMixer mixer(kRate);
        AudioSource& engineSound = Source("engine_idle", 0.8f, true);
        engineSound.Play();
        Run(mixer, 1);  // fades in
        for (int second = 0; second < 3; ++second) {
            const std::vector<float> s = Run(mixer, 60);
            // Steps through the second one game frame at a time, 1600 floats each. A single RMS
            // over the whole second would average a short dropout away.
            for (size_t at = 0; at < s.size(); at += 2 * kFrameSamples) {
                const std::vector<float> frame(s.begin() + static_cast<long>(at),
                                               s.begin() + static_cast<long>(at + 2 * kFrameSamples));
                ASSERT_GT(Rms(frame), 0.01) << "a frame went quiet at " << second << " s";
            }
        }
        c.stop(engineSound);
        // The mixer learns of the change at its next Update, so this block may still carry the
        // fade and is discarded; from the next one on, samples must be exactly zero.
        Run(mixer, 1);  // one frame of fade-out
        EXPECT_TRUE(Silent(Run(mixer, 30)));
        EXPECT_EQ(mixer.voiceCount(), 0u);
        // The mute and volume cases never told the source to stop, so it is taken out of play
        // before the next case's mixer looks at the engine.
        engineSound.gameObject().SetActive(false);
    }
}

TEST_F(SoundMixerTest, AVolumeChangeOfALoopIsHeardAtOnce) {
    SoundMixer mixer(kRate);
    AudioSource& horn = Source("truck_horn", 0.8f, true);
    horn.Play();
    Run(mixer, 1);
    const double loud = Rms(Run(mixer, 20));
    horn.volume = 0.2f;
    // Discards the block in which the level moves from the old volume to the new one, so that the
    // second measurement sees a steady 0.2 / 0.8 = 0.25.
    Run(mixer, 1);
    const double quiet = Rms(Run(mixer, 20));
    EXPECT_NEAR(quiet / loud, 0.25, 0.03);
}

TEST_F(SoundMixerTest, TheSameClipSoundsTheSameAndNamesDiffer) {
    // Each call uses a new mixer, so the comparisons below are sample for sample from the same
    // starting state. Sound that depended on time or on earlier plays would break the equalities.
    auto hear = [&](const std::string& clip) {
        SoundMixer mixer(kRate);
        Source("").PlayOneShot(AudioClip(clip));
        mixer.Update(engine_);
        return MixFrames(mixer, Frames(0.5));
    };
    EXPECT_EQ(hear("crash"), hear("crash"));
    EXPECT_EQ(hear("button_click"), hear("button_click"));
    EXPECT_NE(hear("button_click"), hear("coin"));
    EXPECT_NE(hear("crash"), hear("crash_big"));
}

TEST_F(SoundMixerTest, OnlyPlaysSinceTheMixerWasMadeAreHeardAndEachOnce) {
    Source("").PlayOneShot(AudioClip("crash"));
    SoundMixer mixer(kRate);
    mixer.Update(engine_);
    EXPECT_TRUE(Silent(MixFrames(mixer, 4800))) << "a play from before the mixer";

    Source("").PlayOneShot(AudioClip("button_click"));
    mixer.Update(engine_);
    // A second Update with no new play must not start another voice. The count is read before any
    // mixing, so the first voice cannot have ended yet.
    mixer.Update(engine_);
    EXPECT_EQ(mixer.voiceCount(), 1u) << "the same play taken twice";
}

TEST_F(SoundMixerTest, ACrowdOfSoundsStaysBoundedAndUnclipped) {
    SoundMixer mixer(kRate);
    // 24 loops and 40 one-shots at double volume ask for 64 sounds at once, to press on both the
    // voice limit and the output level.
    for (int i = 0; i < 24; ++i)
        Source("horn_" + std::to_string(i), 1, true).Play();
    AudioSource& fx = Source("");
    for (int i = 0; i < 40; ++i)
        fx.PlayOneShot(AudioClip("crash_" + std::to_string(i)), 2);
    const std::vector<float> s = Run(mixer, 30);
    EXPECT_LE(mixer.voiceCount(), SoundMixer::kMaxVoices);
    EXPECT_GT(Rms(s), 0.1);
    for (float x : s) {
        ASSERT_TRUE(std::isfinite(x));
        ASSERT_LT(std::fabs(x), 1.0f);
    }
}

// The shipped menu: its looping music and its click source, with the volumes the game's own
// settings give them.
class MenuSound : public testing_support::GameFixture {
  protected:
    void EnterMenu() {
        Start();
        ASSERT_TRUE(engine().LoadSceneNow(1));
        Frames(1);
        // Made last, so one-shots logged while the scene was loading are not heard; music that is
        // already looping still is, since loops are taken from the playing sources.
        mixer_ = std::make_unique<SoundMixer>(kRate);
    }
    std::vector<float> Hear(double seconds) {
        std::vector<float> all;
        // Works in whole game frames: 0.25 s is 15 of them, 0.1 s is 6.
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i) {
            Frames(1);
            mixer_->Update(engine());
            std::vector<float> block = MixFrames(*mixer_, kFrameSamples);
            all.insert(all.end(), block.begin(), block.end());
        }
        return all;
    }
    // Looked up on every call and not kept, because EnterMenu can run again within a test and load
    // the scene anew.
    AudioSource& Music() { return *Find("Audio/MenuMusic").GetComponent<AudioSource>(); }
    AudioSource& Click() { return *Find("Audio/ButtonClick").GetComponent<AudioSource>(); }
    Slider& SettingsSlider(const char* name) {
        return *Find(std::string("Canvas/Settings/") + name).GetComponent<Slider>();
    }

    std::unique_ptr<SoundMixer> mixer_;
};

TEST_F(MenuSound, TheMusicSettingSilencesTheMusicButNotTheEffects) {
    for (bool nextSession : {false, true}) {
        SCOPED_TRACE(nextSession ? "stored for the next session" : "moved in this session");
        game_.reset();  // it would store its settings on the way out
        // Must follow the reset above, or the closing game would write the file again. A file that
        // does not exist is no error here.
        std::filesystem::remove(dir_.path() / "prefs.json");
        EnterMenu();
        ASSERT_TRUE(Music().isPlaying());
        ASSERT_EQ(app::ClipSoundKind(Music().clip.name(), Music().loop), SoundKind::Music);
        EXPECT_GT(Rms(Hear(2)), 0.01) << "the menu music is not heard";

        SettingsSlider("Music").SetValue(0);
        if (nextSession) {
            game().Quit();
            EnterMenu();
            // Shows that the setting was restored from storage before its effect on the music is
            // judged.
            ASSERT_FLOAT_EQ(SettingsSlider("Music").value(), 0);
        }
        EXPECT_TRUE(Music().isPlaying()) << "silenced by volume, not stopped";
        // Lets the fade-out pass, as the check after it demands exact zeros.
        Hear(0.1);
        EXPECT_TRUE(Silent(Hear(2))) << "music still heard with the music setting off";

        Click().Play();
        EXPECT_GT(Rms(Hear(0.25)), 0.01) << "the effects went quiet with the music";
    }
}

TEST_F(MenuSound, TheEffectsSettingScalesTheClick) {
    EnterMenu();
    // With the music off, what is measured below is the click alone.
    SettingsSlider("Music").SetValue(0);
    Hear(0.1);
    double rms[3] = {0, 0, 0};
    const float levels[3] = {1, 0.5f, 0};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(levels[i]);
        SettingsSlider("Effects").SetValue(levels[i]);
        // The slider must write its value to the preferences at once, without waiting for the game
        // to quit.
        EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(keys::kSoundEffectPref), levels[i]);
        Click().Play();
        rms[i] = Rms(Hear(0.5));
    }
    ASSERT_GT(rms[0], 0.01);
    EXPECT_NEAR(rms[1] / rms[0], 0.5, 0.05);
    // An exact comparison: the RMS is zero only if no sample differs from zero.
    EXPECT_EQ(rms[2], 0);
}

TEST_F(MenuSound, PressingAMenuButtonClicksThroughTheEffects) {
    // A cold start after the splash: the first profile step shows.
    Start();
    // Set between Start and the scene load, so EnterMenu cannot be used here and its remaining
    // steps are repeated.
    PlayerPrefs::SetInt(keys::kSplash, 1);
    ASSERT_TRUE(engine().LoadSceneNow(1));
    Frames(1);
    mixer_ = std::make_unique<SoundMixer>(kRate);
    SettingsSlider("Music").SetValue(0);
    Hear(0.1);
    // Presses are counted relative to this, whatever the log already holds.
    const size_t before = AudioLog::Get().Count("button_click");
    Find("Canvas/Panels/PrivacyPolicy/Accept").GetComponent<Button>()->Press();
    EXPECT_EQ(AudioLog::Get().Count("button_click"), before + 1);
    EXPECT_GT(Rms(Hear(0.25)), 0.01) << "the click is not heard";

    // With the effects setting off the same press is silent.
    SettingsSlider("Effects").SetValue(0);
    Hear(0.1);
    Find("Canvas/Panels/DataPermission/Accept").GetComponent<Button>()->Press();
    // The press is logged even at zero volume, so this tells a silenced click from one that never
    // happened.
    ASSERT_EQ(AudioLog::Get().Count("button_click"), before + 2) << "the second button was not pressed";
    EXPECT_TRUE(Silent(Hear(0.25)));
}

}  // namespace
