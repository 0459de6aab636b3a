// What the game plays (through the audio log) and which camera is the main one.
#include <gtest/gtest.h>

#include "media_test_util.h"
#include "platform/media/audio.h"
#include "platform/media/camera.h"

using namespace eng;
using media_test::EngineFixture;

namespace {

// The audio log is one object shared by all tests. The base fixture empties it before each, so the
// counts below start from zero.
class AudioTest : public EngineFixture {
  protected:
    // The clip is assigned after the component is added, and nothing plays until a test asks for
    // it.
    AudioSource& MakeSource(const std::string& name, const std::string& clip) {
        auto& src = engine_.CreateObject(name).AddComponent<AudioSource>();
        src.clip = AudioClip(clip);
        return src;
    }
};

TEST_F(AudioTest, PlayIsRecordedAndLastsUntilStop) {
    AudioSource& horn = MakeSource("Truck", "horn_1");
    horn.volume = 0.8f;
    horn.loop = true;
    // Three frames pass first, so the frame number in the log entry can be told apart from a
    // default of 0.
    Frames(3);
    horn.Play();
    ASSERT_EQ(AudioLog::Get().Entries().size(), 1u);
    const AudioPlay p = AudioLog::Get().Entries()[0];
    EXPECT_EQ(p.source, "Truck");
    EXPECT_EQ(p.clip, "horn_1");
    EXPECT_FLOAT_EQ(p.volume, 0.8f);
    EXPECT_FALSE(p.oneShot);
    EXPECT_TRUE(p.loop);
    EXPECT_EQ(p.frame, 3);
    EXPECT_TRUE(horn.isPlaying());
    Frames(2);
    EXPECT_TRUE(horn.isPlaying());
    horn.Stop();
    EXPECT_FALSE(horn.isPlaying());

    horn.Play();
    horn.gameObject().SetActive(false);
    EXPECT_FALSE(horn.isPlaying()) << "deactivating stops the sound";
    // Activating the object again does not resume the sound; a stopped source needs a new Play.
    horn.gameObject().SetActive(true);
    EXPECT_FALSE(horn.isPlaying());
}

TEST_F(AudioTest, OneShotsCarryTheEffectiveVolume) {
    struct Case {
        float volume;
        float scale;
        bool mute;
        float expected;
    };
    // The source volume is clamped to 1 before the scale is applied, so volume 2 gives 1. The
    // scale has no upper limit, so 0.8 * 2 stays 1.6, but a negative one gives 0. Mute gives 0
    // whatever the rest.
    const Case cases[] = {
        {1, 1, false, 1}, {0.5f, 0.5f, false, 0.25f}, {0.8f, 2, false, 1.6f},
        {1, 1, true, 0},  {0.5f, -1, false, 0},       {2, 1, false, 1},
    };
    // The source has no clip of its own; a one-shot brings its clip along.
    AudioSource& src = MakeSource("Cab", "");
    const AudioClip coin("coin");
    for (const Case& c : cases) {
        src.volume = c.volume;
        src.mute = c.mute;
        src.PlayOneShot(coin, c.scale);
    }
    const auto plays = AudioLog::Get().Entries();
    // The muted and the negative-scale shots are logged too, with volume 0, so there is one entry
    // per case.
    ASSERT_EQ(plays.size(), std::size(cases));
    for (size_t i = 0; i < plays.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(plays[i].volume, cases[i].expected);
        EXPECT_TRUE(plays[i].oneShot);
        EXPECT_EQ(plays[i].clip, "coin");
    }
    EXPECT_FALSE(src.isPlaying()) << "one-shots do not make the source play";
    EXPECT_EQ(plays[1].sequence + 1, plays[2].sequence);
    // The given sequence number is itself left out: after the entry at index 3 of six, those at 4
    // and 5 remain.
    EXPECT_EQ(AudioLog::Get().EntriesAfter(plays[3].sequence).size(), 2u);
}

// Unlike a muted source, an empty clip or a disabled source leaves no log entry at all.
TEST_F(AudioTest, EmptyClipsAndSilencedSourcesPlayNothing) {
    AudioSource& none = MakeSource("Empty", "");
    none.Play();
    none.PlayOneShot(AudioClip());
    EXPECT_FALSE(none.isPlaying());

    AudioSource& off = MakeSource("Off", "engine");
    off.SetEnabled(false);
    off.Play();
    off.PlayOneShot(AudioClip("coin"));
    EXPECT_FALSE(off.isPlaying());

    EXPECT_TRUE(AudioLog::Get().Entries().empty());
}

TEST_F(AudioTest, PlayOnAwakeSourcesPlayWhenTheSceneStarts) {
    Load(R"({"objects": [
      {"name": "Music", "components": [{"type": "AudioSource",
          "fields": {"clip": "theme", "playOnAwake": true, "loop": true, "volume": 0.5}}]},
      {"name": "Quiet", "components": [{"type": "AudioSource", "fields": {"clip": "wind"}}]},
      {"name": "Later", "active": false, "components": [{"type": "AudioSource",
          "fields": {"clip": "door", "playOnAwake": true}}]}
    ]})");
    // No frame has been stepped yet, so the sound starts while the scene is being taken over, not
    // in the first frame.
    ASSERT_EQ(AudioLog::Get().Entries().size(), 1u);
    EXPECT_EQ(AudioLog::Get().Entries()[0].clip, "theme");
    EXPECT_FLOAT_EQ(AudioLog::Get().Entries()[0].volume, 0.5f);
    EXPECT_TRUE(Object("Music").GetComponent<AudioSource>()->isPlaying());
    // The inactive source missed the scene start and makes up for it when it is first activated,
    // playing once.
    Object("Later").SetActive(true);
    EXPECT_EQ(AudioLog::Get().Count("door"), 1u);
    EXPECT_EQ(AudioLog::Get().Count("wind"), 0u);
}

class CameraTest : public EngineFixture {};

TEST_F(CameraTest, MainIsTheFirstActiveEnabledCameraTaggedMainCamera) {
    // With no scene loaded there is no main camera, and callers get null.
    EXPECT_EQ(Camera::main(), nullptr);
    Load(R"({"objects": [
      {"name": "Untagged", "components": [{"type": "Camera"}]},
      {"name": "Off", "tag": "MainCamera", "components": [{"type": "Camera", "enabled": false}]},
      {"name": "Hidden", "tag": "MainCamera", "active": false, "components": [{"type": "Camera"}]},
      {"name": "NoCamera", "tag": "MainCamera"},
      {"name": "Chase", "tag": "MainCamera", "components": [{"type": "Camera", "fields": {"fieldOfView": 45}}]},
      {"name": "Second", "tag": "MainCamera", "components": [{"type": "Camera"}]}
    ]})");
    ASSERT_NE(Camera::main(), nullptr);
    // Each object before Chase fails one condition: the tag, the enabled component, the active
    // object or the camera itself. Second passes them all but comes later.
    EXPECT_EQ(Camera::main()->name(), "Chase");
    EXPECT_EQ(Camera::main()->fieldOfView, 45);

    // Off stands before Chase in the scene, so enabling it changes the answer at once, and
    // deactivating it changes it back. The answer follows the current state, not the one at load.
    Object("Off").GetComponent<Camera>()->SetEnabled(true);
    EXPECT_EQ(Camera::main()->name(), "Off");
    Object("Off").SetActive(false);
    EXPECT_EQ(Camera::main()->name(), "Chase");

    // Kept-alive objects come first.
    GameObject& kept = engine_.CreateObject("Kept");
    kept.SetTag("MainCamera");
    kept.AddComponent<Camera>();
    // Kept was created last, so its place at the front comes from being kept alive and not from
    // its age.
    engine_.DontDestroyOnLoad(kept);
    EXPECT_EQ(Camera::main()->name(), "Kept");
}

}  // namespace
