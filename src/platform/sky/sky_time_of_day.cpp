#include "platform/sky/sky_time_of_day.h"

#include <algorithm>

#include <cmath>
#include <numbers>

#include "platform/engine/time.h"

namespace eng {

namespace {
std::vector<const SkyTimeOfDay*>& Skies() {
    static std::vector<const SkyTimeOfDay*> skies;
    return skies;
}
}  // namespace

void SkyTimeOfDay::OnEnable() {
    if (listed_) return;
    Skies().push_back(this);
    listed_ = true;
}

void SkyTimeOfDay::OnDisable() {
    Leave();
}

SkyTimeOfDay::~SkyTimeOfDay() {
    Leave();
}

void SkyTimeOfDay::Leave() {
    if (!listed_) return;
    auto& skies = Skies();
    skies.erase(std::find(skies.begin(), skies.end(), this));
    listed_ = false;
}

const SkyTimeOfDay* SkyTimeOfDay::Current() {
    return Skies().empty() ? nullptr : Skies().front();
}

float SkyTimeOfDay::WrapHours(float hours) {
    if (!std::isfinite(hours)) return 0;
    float h = std::fmod(hours, 24.0f);
    if (h < 0) h += 24.0f;
    // fmod of a tiny negative value can round back up to exactly 24.
    return h >= 24.0f ? 0.0f : h;
}

float SkyTimeOfDay::LightLevelAt(float hours) {
    // Sun height runs -1 (midnight) .. 1 (noon); squaring the 0..1 form keeps the small hours dark
    // (about 0.08 at 4.3 h) while noon stays at full light.
    const float angle = WrapHours(hours) / 24.0f * 2.0f * std::numbers::pi_v<float>;
    const float sun = -std::cos(angle);
    const float level = (1.0f + sun) * 0.5f;
    return level * level;
}

float SkyTimeOfDay::LightLevel() const {
    return LightLevelAt(timeOfDay);
}

void SkyTimeOfDay::Update() {
    if (!(dayLengthMinutes > 0)) return;
    const float hoursPerSecond = 24.0f / (dayLengthMinutes * 60.0f);
    timeOfDay = WrapHours(timeOfDay + Time::deltaTime() * hoursPerSecond);
}

void SkyTimeOfDay::Describe(TypeBuilder<SkyTimeOfDay>& t) {
    t.field("timeOfDay", &SkyTimeOfDay::timeOfDay).field("dayLengthMinutes", &SkyTimeOfDay::dayLengthMinutes);
}

void RegisterSkyTypes() {
    TypeRegistry::Get().Ensure<SkyTimeOfDay>();
}

}  // namespace eng
