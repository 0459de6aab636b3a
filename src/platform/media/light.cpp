/*
 * Keeps one process-wide list of enabled lights; disabling and destruction both leave it through
 * Off, and listed_ turns repeated calls into no-ops.
 */
#include "platform/media/light.h"

#include <algorithm>

namespace eng {

namespace {
std::vector<Light*>& ShiningList() {
    static std::vector<Light*> lights;
    return lights;
}
}  // namespace

void Light::Describe(TypeBuilder<Light>& t) {
    t.field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range)
        .field("spotAngle", &Light::spotAngle);
}

Light::~Light() {
    Off();
}

void Light::OnEnable() {
    if (listed_) return;
    ShiningList().push_back(this);
    listed_ = true;
}

void Light::OnDisable() {
    Off();
}

void Light::Off() {
    if (!listed_) return;
    auto& lights = ShiningList();
    // listed_ guarantees that find succeeds, as erasing end() would be undefined; later entries
    // keep their order.
    lights.erase(std::find(lights.begin(), lights.end(), this));
    listed_ = false;
}

const std::vector<Light*>& Light::Shining() {
    return ShiningList();
}

}  // namespace eng
