/*
 * Makes the game's sounds by synthesis: a clip's name picks a kind of sound and its pitch, and no
 * recording is played. SoundMixer::Update reads the audio log and the scenes' looping sources and
 * turns them into voices, which Mix sums into stereo frames and limits. SoundOutput owns the mixer
 * and the SDL device whose callback calls Mix on SDL's audio thread. The voices are shared between
 * the two threads, so they are touched only under the mutex.
 */
#include "frontend/sound.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/media/audio.h"

namespace app {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Headroom for several voices at full volume before the limiter has to bend anything.
constexpr float kMasterGain = 0.8f;
// Silence between the repeats of a looping short sound (a looping click or crash).
constexpr double kRepeatGapSeconds = 0.3;
// One note of the music loop; four make a bar with one bass note.
constexpr double kNoteSeconds = 0.42;

// FNV-1a on the lower-case name: the same clip sounds the same on every run and machine.
uint32_t NameHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        // The cast to unsigned char matters: tolower is undefined for the negative values a plain
        // char can hold.
        h ^= static_cast<uint32_t>(std::tolower(static_cast<unsigned char>(c)));
        h *= 16777619u;
    }
    return h;
}

// The state must not be zero, since zero would stay zero for good; MakeVoice sets the lowest bit
// of the seed for this.
uint32_t XorShift(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

float WhiteNoise(uint32_t& s) {
    return static_cast<float>(static_cast<double>(XorShift(s)) / 4294967295.0 * 2.0 - 1.0);
}

bool Contains(const std::string& lowerName, std::string_view word) {
    return lowerName.find(word) != std::string::npos;
}

// Also gives the sounding part of each repeat when a Blip or Noise loops. Music has no length of
// its own here, as ClipSoundKind picks it only for looping clips.
double OneShotSeconds(SoundKind kind) {
    switch (kind) {
        case SoundKind::Blip:
            return 0.15;
        case SoundKind::Noise:
            return 0.45;
        case SoundKind::Horn:
            return 0.6;
        case SoundKind::Engine:
            return 0.9;
        case SoundKind::Music:
            break;
    }
    return SoundMixer::kLongestOneShotSeconds;
}

// Ramps from 0 to 1 over the first `seconds`: 0.001 s into a 0.002 s attack gives 0.5.
double Attack(double s, double seconds) {
    return s >= seconds ? 1.0 : std::max(0.0, s / seconds);
}

// Ramps to zero over the last `seconds` before the end, so nothing stops with a click.
double Release(double remaining, double seconds) {
    // A negative remainder gives 0, which keeps the gap between the repeats of a looping sound
    // silent.
    return remaining >= seconds ? 1.0 : std::max(0.0, remaining / seconds);
}

// A soft square: the first odd harmonics only, so the horn is reedy without buzzing.
double SoftSquare(double phase) {
    return std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5;
}

// Straight below the knee; above it the peaks are bent towards 1 and never reach it.
float SoftLimit(float x) {
    constexpr float kKnee = 0.6f;
    const float a = std::fabs(x);
    if (a <= kKnee) return x;
    // The curve leaves the knee with slope 1, so there is no kink where the bending starts. An
    // input of 1.0 comes out at about 0.90.
    const float bent = kKnee + (1 - kKnee) * std::tanh((a - kKnee) / (1 - kKnee));
    return std::copysign(bent, x);
}

}  // namespace

SoundKind ClipSoundKind(std::string_view clip, bool looping) {
    std::string name(clip);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The order decides names with several words, and a word counts anywhere in the name:
    // "engine_hit" is Noise, not Engine. Music needs a looping play, so a one-shot "menu_click" is
    // a Blip.
    for (std::string_view w : {"crash", "hit", "collision", "impact"})
        if (Contains(name, w)) return SoundKind::Noise;
    if (Contains(name, "horn")) return SoundKind::Horn;
    if (Contains(name, "engine")) return SoundKind::Engine;
    if (looping) {
        for (std::string_view w : {"music", "bg", "menu"})
            if (Contains(name, w)) return SoundKind::Music;
    }
    return SoundKind::Blip;
}

// Starts from the log's current end, so plays from before the mixer existed are not heard. The
// floor of 8000 keeps the rate positive for the divisions in Next.
SoundMixer::SoundMixer(int sampleRate)
    : sampleRate_(std::max(sampleRate, 8000)), lastSequence_(eng::AudioLog::Get().lastSequence()) {}

size_t SoundMixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    return voices_.size();
}

// Everything that sets one clip apart from another comes from the hash of its name, so a replay of
// the clip builds the same voice.
SoundMixer::Voice SoundMixer::MakeVoice(const std::string& clip, bool looping) const {
    Voice v;
    v.clip = clip;
    v.kind = ClipSoundKind(clip, looping);
    const uint32_t h = NameHash(clip);
    v.noise = h | 1u;
    switch (v.kind) {
        case SoundKind::Blip:
            // Nine pitches from 520 to 1400 Hz, 110 apart.
            v.pitch = 520 + (h % 9) * 110.0;
            break;
        case SoundKind::Noise:
            v.pitch = 50 + (h % 40);
            // Uses higher bits than the pitch does, so the two vary separately. The coefficient
            // runs from 0.20 to 0.59, and a smaller one sounds duller.
            v.lowpassCoef = 0.2f + static_cast<float>((h >> 8) % 40) / 100.0f;
            break;
        case SoundKind::Horn:
            v.pitch = 300 + (h % 7) * 20.0;
            break;
        case SoundKind::Engine:
            v.pitch = 42 + (h % 24);
            break;
        case SoundKind::Music: {
            // The key note is 196 Hz raised by 0, 2, 4, 6 or 8 semitones.
            v.pitch = 196 * std::pow(2.0, static_cast<double>((h % 5) * 2) / 12);
            // A wandering walk over a major pentatonic scale: tuneful whatever the name.
            constexpr int kScale[] = {0, 2, 4, 7, 9, 12, 14, 16, 19};
            constexpr int kDegrees = static_cast<int>(std::size(kScale));
            // Walks on a copy of the seed, which leaves the voice's own noise state as it was.
            uint32_t r = v.noise;
            int degree = 4;
            for (size_t i = 0; i < v.melody.size(); ++i) {
                if (i % 8 == 0) {
                    degree = i == 0 ? 2 : 0;  // each half starts near home
                } else {
                    // Each step moves at most two places along the scale, up or down, and the
                    // clamp keeps the index inside the table.
                    degree = std::clamp(degree + static_cast<int>(XorShift(r) % 5) - 2, 0, kDegrees - 1);
                }
                // Twelve semitones double the frequency, so degree 5 is one octave above the key
                // note.
                v.melody[i] = static_cast<float>(v.pitch * std::pow(2.0, kScale[degree] / 12.0));
            }
            break;
        }
    }
    // Length in frames, where 0 marks a looping voice throughout this code. A Blip at 48000 Hz
    // lasts 7200 frames.
    v.length = looping ? 0 : std::llround(OneShotSeconds(v.kind) * sampleRate_);
    return v;
}

// Gives one mono sample and moves the voice on by one frame. The waves are computed from the time
// since the start; only the Noise carries filter and generator state from sample to sample.
float SoundMixer::Next(Voice& v) const {
    const double sr = sampleRate_;
    const double s = static_cast<double>(v.t) / sr;
    const bool looping = v.length == 0;
    const double end = looping ? 0 : static_cast<double>(v.length) / sr;
    ++v.t;
    switch (v.kind) {
        case SoundKind::Blip: {
            const double len = OneShotSeconds(v.kind);
            // A looping Blip repeats every 0.45 s, 0.15 of sound and 0.3 of silence: at local time
            // 0.2 the remainder is -0.05 and Release returns 0.
            const double local = looping ? std::fmod(s, len + kRepeatGapSeconds) : s;
            const double env = Attack(local, 0.002) * std::exp(-local / 0.035) * Release(len - local, 0.01);
            const double ph = kTwoPi * v.pitch * local;
            return static_cast<float>(0.4 * env * (std::sin(ph) + 0.3 * std::sin(2 * ph)));
        }
        case SoundKind::Noise: {
            const double len = OneShotSeconds(v.kind);
            const double local = looping ? std::fmod(s, len + kRepeatGapSeconds) : s;
            const double env = Attack(local, 0.003) * std::exp(-local / 0.11) * Release(len - local, 0.02);
            // A one-pole low-pass: the stored value moves part of the way towards each new noise
            // sample, which takes the hiss off the crash.
            v.lowpass += v.lowpassCoef * (WhiteNoise(v.noise) - v.lowpass);
            const double thump = std::sin(kTwoPi * v.pitch * local) * std::exp(-local / 0.06);
            return static_cast<float>(env * (0.5 * v.lowpass + 0.3 * thump));
        }
        case SoundKind::Horn: {
            double env = Attack(s, 0.02);
            // A looping voice has `end` at 0, so a Release here would silence it from the start.
            // It sounds on without a gap instead, and its fade comes from the gain in Mix.
            if (!looping) env *= Release(end - s, 0.05);
            const double ph = kTwoPi * v.pitch * s;
            // Two notes at once, the second about four semitones (a major third) above the first.
            return static_cast<float>(0.14 * env * (SoftSquare(ph) + SoftSquare(ph * 1.26)));
        }
        case SoundKind::Engine: {
            double env = Attack(s, 0.05);
            if (!looping) env *= Release(end - s, 0.15);
            // Swings the loudness between 0.75 and 1.25, 5.5 times a second.
            const double wobble = 1 + 0.25 * std::sin(kTwoPi * 5.5 * s);
            // Five harmonics, each weaker in proportion to its number, come close to a sawtooth.
            double saw = 0;
            for (int k = 1; k <= 5; ++k)
                saw += std::sin(kTwoPi * k * v.pitch * s) / k;
            return static_cast<float>(0.15 * env * wobble * saw);
        }
        case SoundKind::Music: {
            // At 1.0 s this is note 2, begun at 0.84, so the local time is 0.16. The melody starts
            // over when its notes run out.
            const auto note = static_cast<int64_t>(std::floor(s / kNoteSeconds));
            const double local = s - static_cast<double>(note) * kNoteSeconds;
            const double f = v.melody[static_cast<size_t>(note) % v.melody.size()];
            const double env =
                Attack(local, 0.01) * std::exp(-local / 0.3) * Release(kNoteSeconds - local, 0.03);
            const double ph = kTwoPi * f * local;
            const double lead = std::sin(ph) + 0.2 * std::sin(2 * ph);

            const int64_t bar = note / 4;
            const double barSeconds = 4 * kNoteSeconds;
            const double inBar = s - static_cast<double>(bar) * barSeconds;
            // The bass sits an octave below the key note, and in odd bars a fifth above that.
            const double bassF = v.pitch / 2 * (bar % 2 ? 1.5 : 1.0);
            const double bassEnv =
                Attack(inBar, 0.02) * std::exp(-inBar / 0.9) * Release(barSeconds - inBar, 0.05);
            return static_cast<float>(0.16 * env * lead + 0.12 * bassEnv * std::sin(kTwoPi * bassF * inBar));
        }
    }
    return 0;
}

// The caller must hold the mutex. When every voice is a looping one, the new sound is dropped.
void SoundMixer::AddVoice(Voice v) {
    if (voices_.size() < kMaxVoices) {
        voices_.push_back(std::move(v));
        return;
    }
    // Full: the one-shot nearest its end makes room; looping voices are never cut for a new sound.
    Voice* oldest = nullptr;
    for (Voice& o : voices_) {
        if (o.length == 0) continue;
        // Compares the played shares t / length by cross-multiplying, with no division: 300 of 400
        // against 500 of 1000 is 300000 against 200000, so the first is nearer its end.
        if (!oldest || o.t * oldest->length > oldest->t * o.length) oldest = &o;
    }
    if (oldest) *oldest = std::move(v);
}

void SoundMixer::Update(const eng::Engine& engine) {
    const std::vector<eng::AudioPlay> plays = eng::AudioLog::Get().EntriesAfter(lastSequence_);
    // Moves past what was just read, so the next call does not play these entries again.
    if (!plays.empty()) lastSequence_ = plays.back().sequence;

    struct Playing {
        uint64_t source;
        std::string clip;
        float volume;
    };
    std::vector<Playing> playing;
    for (const eng::Scene* scene : engine.loadedScenes()) {
        for (const auto& go : scene->objects()) {
            if (!go->activeInHierarchy() || go->destroyQueued()) continue;
            for (const eng::AudioSource* src : go->GetComponents<eng::AudioSource>()) {
                if (src->loop && src->isPlaying())
                    playing.push_back({src->GetInstanceID(), src->clip.name(), src->EffectiveVolume()});
            }
        }
    }
    // With more loops than voices the loudest win.
    std::stable_sort(playing.begin(), playing.end(),
                     [](const Playing& a, const Playing& b) { return a.volume > b.volume; });

    // Taken only now, with the log read and the scenes walked, so the audio thread is not kept
    // waiting for that work.
    std::lock_guard lock(mutex_);
    std::vector<bool> heard(playing.size(), false);
    for (Voice& v : voices_) {
        // Source 0 marks a one-shot from the log, which runs to its end whatever the scene does.
        if (v.source == 0) continue;
        v.target = 0;  // fades out unless its source still plays
        for (size_t i = 0; i < playing.size(); ++i) {
            // The clip must match as well: when a source changes its clip, the old voice fades out
            // while the new clip gets a voice of its own.
            if (!heard[i] && playing[i].source == v.source && playing[i].clip == v.clip) {
                v.target = playing[i].volume;
                heard[i] = true;
                break;
            }
        }
    }
    for (size_t i = 0; i < playing.size(); ++i) {
        // Written as a negated test so that a NaN volume is turned away too. A loop at zero volume
        // gets a voice once it becomes audible.
        if (heard[i] || !(playing[i].volume > 0)) continue;
        Voice v = MakeVoice(playing[i].clip, true);
        v.source = playing[i].source;
        v.target = playing[i].volume;
        AddVoice(std::move(v));
    }
    // Looping plays are the scene walk's business; everything else is heard once.
    for (const eng::AudioPlay& p : plays) {
        // A one-shot played on a looping source passes this test, as it is not part of the loop.
        if ((!p.oneShot && p.loop) || !(p.volume > 0) || p.clip.empty()) continue;
        Voice v = MakeVoice(p.clip, false);
        // Starts at its full gain, since Mix ramps only voices with a source. The volume is capped
        // at 2.
        v.gain = v.target = std::min(p.volume, 2.0f);
        AddVoice(std::move(v));
    }
}

// `out` must have room for two floats per frame. The left slots serve as the mono sum, and the
// last loop writes the limited result to both channels.
void SoundMixer::Mix(float* out, int frames) {
    if (frames <= 0) return;
    // Voices are added onto the buffer, so it has to start at zero; with no voices it stays
    // silent.
    std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
    {
        std::lock_guard lock(mutex_);
        constexpr float kStep = 1.0f / kFadeFrames;
        for (Voice& v : voices_) {
            for (int i = 0; i < frames; ++i) {
                if (v.length > 0 && v.t >= v.length) break;
                // Moves the gain at most one step per frame towards the target, so a change from 0
                // to 1 takes kFadeFrames frames and makes no click.
                if (v.source != 0) v.gain = std::clamp(v.target, v.gain - kStep, v.gain + kStep);
                out[2 * i] += Next(v) * v.gain;
            }
        }
        std::erase_if(voices_, [](const Voice& v) {
            // A looping voice goes only when gain and target are both zero, so one that is about
            // to fade in is kept.
            return v.length > 0 ? v.t >= v.length : v.gain <= 0 && v.target <= 0;
        });
    }
    // Works on the caller's buffer alone, so the lock is already released.
    for (int i = 0; i < frames; ++i) {
        const float x = SoftLimit(out[2 * i] * kMasterGain);
        out[2 * i] = x;
        out[2 * i + 1] = x;
    }
}

namespace {

void FillFromMixer(void* mixer, Uint8* stream, int bytes) {
    // A stereo float frame is 8 bytes, so 8192 bytes are 1024 frames.
    const int frames = bytes / static_cast<int>(2 * sizeof(float));
    static_cast<SoundMixer*>(mixer)->Mix(reinterpret_cast<float*>(stream), frames);
}

}  // namespace

SoundOutput::~SoundOutput() {
    Close();
}

bool SoundOutput::Open(std::string& error) {
    // A second call while the device is open changes nothing.
    if (device_ != 0) return true;
    if (!subsystem_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("no audio: ") + SDL_GetError();
            return false;
        }
        subsystem_ = true;
    }
    auto mixer = std::make_unique<SoundMixer>();
    SDL_AudioSpec want{};
    want.freq = mixer->sampleRate();
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = FillFromMixer;
    // The callback gets the bare pointer. Moving the unique_ptr into mixer_ later leaves the mixer
    // at the same address, so the pointer stays good.
    want.userdata = mixer.get();
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the device really takes.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        // The message is fetched before Close, whose own SDL calls could replace it.
        error = std::string("no audio device: ") + SDL_GetError();
        Close();
        return false;
    }
    mixer_ = std::move(mixer);
    device_ = id;
    // SDL opens a device paused; the callback starts running here, once the mixer has its owner.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SoundOutput::Update(const eng::Engine& engine) {
    if (mixer_) mixer_->Update(engine);
}

// Can be called at any time and more than once, as each part is checked and then reset. Open uses
// it to undo a failed start.
void SoundOutput::Close() {
    // The device first: its callback holds the mixer.
    if (device_ != 0) {
        // Returns once the callback has finished and will not run again, so the mixer can be
        // destroyed after it.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    mixer_.reset();
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
    }
}

}  // namespace app
