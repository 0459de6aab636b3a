/*
 * Turns a preset and the kind of renderer into drawing settings, and trims the world's resolution
 * by the time each frame took. IsSoftwareRenderer judges the text CurrentRenderer gives, and that
 * answer is the `software` flag of DefaultGraphics and QualityFor. The scale range in the
 * resulting Quality bounds DynamicResolution, which carries its current scale and a count of calm
 * frames from one call to the next.
 */
#include "render/quality.h"

#include <algorithm>
#include <cmath>

#include "render/gl.h"

namespace render {

std::optional<Graphics> GraphicsNamed(std::string_view name) {
    if (name == "low") return Graphics::Low;
    if (name == "medium") return Graphics::Medium;
    if (name == "high") return Graphics::High;
    return std::nullopt;
}

const char* GraphicsName(Graphics g) {
    switch (g) {
        case Graphics::Low:
            return "low";
        case Graphics::Medium:
            return "medium";
        case Graphics::High:
            return "high";
    }
    return "high";
}

bool IsSoftwareRenderer(std::string_view r) {
    for (std::string_view word : {"llvmpipe", "softpipe", "swrast"})
        if (r.find(word) != std::string_view::npos) return true;
    return false;
}

std::string CurrentRenderer() {
    // glGetString gives null without a current context, and a std::string must not be built from
    // null.
    const auto* s = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return s ? s : "";
}

Quality QualityFor(Graphics preset, bool software) {
    Quality q;
    q.preset = preset;
    switch (preset) {
        case Graphics::High:
            q.renderScale = q.minScale = 1;
            q.samples = 4;
            q.shadowSize = 1024;
            q.shadowTaps = 4;
            if (software) q.minScale = 0.6f;
            break;
        case Graphics::Medium:
            q.renderScale = software ? 0.75f : 1.0f;
            q.minScale = software ? 0.45f : q.renderScale;
            q.samples = software ? 1 : 2;
            q.shadowSize = 1024;
            q.shadowTaps = 1;
            break;
        case Graphics::Low:
            q.renderScale = software ? 0.5f : 0.75f;
            q.minScale = software ? 0.3f : q.renderScale;
            q.samples = 1;
            q.shadowSize = 512;
            q.shadowTaps = 1;
            break;
    }
    return q;
}

Graphics DefaultGraphics(bool software) {
    return software ? Graphics::Low : Graphics::High;
}

DynamicResolution::DynamicResolution(const Quality& quality, double budgetSeconds)
    : max_(quality.renderScale),
      min_(std::min(quality.minScale, quality.renderScale)),
      scale_(quality.renderScale),
      budget_(budgetSeconds) {}

float DynamicResolution::Next(double seconds) {
    // Written as negations so that a NaN time leaves the scale alone too, as a fixed scale does.
    if (!(min_ < max_) || !(seconds >= 0)) return scale_;
    if (seconds > budget_ * 0.9) {
        // The cost goes with the pixels, that is with the square of the scale: aim just under.
        const float aim = scale_ * static_cast<float>(std::sqrt(budget_ * 0.8 / seconds));
        // At least 0.02 comes off, since near the threshold the aim barely moves: at scale 0.3 and
        // 0.9 of the budget it is 0.283. A frame of twice the budget takes scale 1 to about 0.63.
        scale_ = std::clamp(std::min(aim, scale_ - 0.02f), min_, max_);
        calm_ = 0;
    } else if (seconds < budget_ * 0.6) {
        // Up in small steps after a while of calm, so the picture does not breathe.
        if (++calm_ >= 30) {
            scale_ = std::clamp(scale_ + 0.05f, min_, max_);
            calm_ = 0;
        }
    } else {
        // Between 0.6 and 0.9 of the budget the scale holds and the calm count starts again.
        calm_ = 0;
    }
    return scale_;
}

}  // namespace render
