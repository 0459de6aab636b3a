/*
 * Turns play requests into entries of one shared, mutex-guarded log. Play and PlayOneShot check
 * the clip and the component's state, then pass through the private Record, which works out the
 * volume and frame and hands the entry to AudioLog for numbering and storage. Whether a source
 * counts as playing is kept apart from the log, in playing_ and playingClip_.
 */
#include "platform/media/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"

namespace eng {

AudioLog& AudioLog::Get() {
    static AudioLog log;
    return log;
}

void AudioLog::Record(AudioPlay play) {
    std::lock_guard lock(mutex_);
    // Numbered under the same lock that appends, so the deque stays in rising order; a number set
    // by the caller is overwritten.
    play.sequence = ++sequence_;
    plays_.push_back(std::move(play));
    while (plays_.size() > kMaxKept)
        plays_.pop_front();
}

std::vector<AudioPlay> AudioLog::Entries() const {
    std::lock_guard lock(mutex_);
    return {plays_.begin(), plays_.end()};
}

std::vector<AudioPlay> AudioLog::EntriesAfter(uint64_t sequence) const {
    std::lock_guard lock(mutex_);
    std::vector<AudioPlay> out;
    // A reader more than kMaxKept plays behind misses the ones already dropped.
    for (const AudioPlay& p : plays_)
        if (p.sequence > sequence) out.push_back(p);
    return out;
}

uint64_t AudioLog::lastSequence() const {
    std::lock_guard lock(mutex_);
    return sequence_;
}

size_t AudioLog::Count(const std::string& clip) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(plays_.begin(), plays_.end(), [&](const AudioPlay& p) { return p.clip == clip; }));
}

void AudioLog::Clear() {
    std::lock_guard lock(mutex_);
    // sequence_ goes on counting, so a number a reader kept from before still works with
    // EntriesAfter.
    plays_.clear();
}

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("mute", &AudioSource::mute)
        .op("Play", &AudioSource::Play)
        .op("Stop", &AudioSource::Stop);
}

float AudioSource::EffectiveVolume(float scale) const {
    // The negated comparisons also turn NaN into silence.
    if (mute || !(scale > 0) || !(volume > 0)) return 0;
    // Only the source volume is capped: volume 2 with scale 1.5 gives 1.5.
    return std::min(volume, 1.0f) * scale;
}

void AudioSource::Record(const AudioClip& c, float scale, bool oneShot) const {
    AudioPlay p;
    p.source = name();
    p.clip = c.name();
    p.volume = EffectiveVolume(scale);
    p.oneShot = oneShot;
    p.loop = !oneShot && loop;
    Engine* e = Engine::CurrentOrNull();
    p.frame = e ? e->time().frameCount : 0;
    AudioLog::Get().Record(std::move(p));
}

void AudioSource::Play() {
    if (!clip || !isActiveAndEnabled()) return;
    playing_ = true;
    playingClip_ = clip;
    Record(clip, 1, false);
}

void AudioSource::Stop() {
    playing_ = false;
}

bool AudioSource::isPlaying() const {
    return playing_ && playingClip_ == clip && isActiveAndEnabled();
}

void AudioSource::PlayOneShot(const AudioClip& oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled()) return;
    Record(oneShot, volumeScale, true);
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    playing_ = false;
}

}  // namespace eng
