#pragma once
// Sound. Nothing is mixed here: every play goes into the process-wide AudioLog, which the window
// front-end drains to make the actual sound and tests read to see what the game played.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/registry.h"
#include "platform/media/assets.h"

namespace eng {

struct AudioPlay {
    uint64_t sequence = 0;  // counts every play of the process, from 1
    std::string source;     // name of the object whose AudioSource played
    std::string clip;
    float volume = 0;  // effective: source volume * scale, 0 when muted
    bool oneShot = false;
    bool loop = false;
    int64_t frame = 0;  // engine frame count when it played (0 without an engine)
};

class AudioLog {
  public:
    static AudioLog& Get();

    void Record(AudioPlay play);
    // The kept plays, oldest first (the last kMaxKept).
    std::vector<AudioPlay> Entries() const;
    // Plays with a sequence number above `sequence`; the front-end passes the last one it saw.
    std::vector<AudioPlay> EntriesAfter(uint64_t sequence) const;
    uint64_t lastSequence() const;
    size_t Count(const std::string& clip) const;
    void Clear();

    static constexpr size_t kMaxKept = 4096;

  private:
    AudioLog() = default;
    mutable std::mutex mutex_;
    std::deque<AudioPlay> plays_;
    uint64_t sequence_ = 0;
};

// Clips have no length here, so a source that was played counts as playing until Stop, a clip
// change or its disabling. One-shots never count as playing: they are fire and forget.
class AudioSource : public Component {
    ENG_COMPONENT(AudioSource)
  public:
    AudioClip clip;
    float volume = 1;  // 0..1
    bool loop = false;
    bool playOnAwake = false;  // plays `clip` each time the source becomes active and enabled
    bool mute = false;

    // Plays `clip` from the start; does nothing with no clip or while inactive or disabled.
    void Play();
    void Stop();
    bool isPlaying() const;
    // Plays a clip over whatever is playing, at volume * volumeScale; nothing for an empty clip.
    void PlayOneShot(const AudioClip& oneShot, float volumeScale = 1);
    float EffectiveVolume(float scale = 1) const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    void Record(const AudioClip& c, float scale, bool oneShot) const;
    bool playing_ = false;
    AudioClip playingClip_;
};

}  // namespace eng
