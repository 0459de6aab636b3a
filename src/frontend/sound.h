#pragma once
// The window's sound. The game only records what it plays (eng::AudioLog) and keeps its sources'
// state (eng::AudioSource); there are no sound files. SoundMixer turns both into samples: each
// clip name gets a small generated sound of its own, one-shots come from the log and looping
// sources are heard for as long as the scene says they play, at their current volume, so the
// music and effects settings (which end up in the sources' volume) are heard at once.
// SoundOutput feeds a mixer to an SDL audio device.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"

namespace app {

enum class SoundKind {
    Blip,    // short percussive tone: clicks, interface, anything unnamed
    Noise,   // noise burst: crashes, hits, collisions
    Horn,    // two tones at once
    Engine,  // low rumble
    Music,   // slow melody loop, for looping music sources only
};

// Which sound a clip name makes; looping decides whether a music-like name gets the melody.
SoundKind ClipSoundKind(std::string_view clip, bool looping);

class SoundMixer {
  public:
    explicit SoundMixer(int sampleRate = 48000);
    SoundMixer(const SoundMixer&) = delete;
    SoundMixer& operator=(const SoundMixer&) = delete;

    // Once a frame on the main thread: the plays recorded since the last call (since the mixer
    // was made, on the first), and every looping source of the loaded scenes that plays now.
    void Update(const eng::Engine& engine);
    // Interleaved stereo float samples; called from the audio thread.
    void Mix(float* out, int frames);

    int sampleRate() const { return sampleRate_; }
    size_t voiceCount() const;

    static constexpr size_t kMaxVoices = 16;
    // A looping source's volume change or stop is complete after this many frames (no clicks).
    static constexpr int kFadeFrames = 240;
    // No one-shot lasts longer.
    static constexpr double kLongestOneShotSeconds = 1.0;

  private:
    struct Voice {
        uint64_t source = 0;  // instance id of a looping source; 0 for a one-shot
        std::string clip;
        SoundKind kind = SoundKind::Blip;
        double pitch = 440;
        int64_t length = 0;  // frames of a one-shot; 0 for looping voices
        int64_t t = 0;       // frames rendered
        float gain = 0, target = 0;
        uint32_t noise = 1;  // noise generator state
        float lowpass = 0, lowpassCoef = 0.5f;
        std::array<float, 16> melody{};  // note frequencies of the music loop
    };
    Voice MakeVoice(const std::string& clip, bool looping) const;
    float Next(Voice& v) const;
    void AddVoice(Voice v);  // under mutex_

    const int sampleRate_;
    uint64_t lastSequence_ = 0;  // main thread only
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
};

class SoundOutput {
  public:
    SoundOutput() = default;
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Starts the audio subsystem and a stereo float device; false with the reason otherwise.
    bool Open(std::string& error);
    // Does nothing until opened.
    void Update(const eng::Engine& engine);
    void Close();
    bool isOpen() const { return device_ != 0; }

  private:
    std::unique_ptr<SoundMixer> mixer_;
    uint32_t device_ = 0;  // SDL_AudioDeviceID
    bool subsystem_ = false;
};

}  // namespace app
