#pragma once
#include <algorithm>

namespace eng {

// Clamp, lerp and angle helpers the game uses with floats.
inline float Clamp(float v, float lo, float hi) {
    return std::max(lo, std::min(hi, v));
}
inline float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
// Difference b - a wrapped to (-180, 180].
float DeltaAngle(float a, float b);
// Like Lerp, but across the shorter way round the circle.
float LerpAngle(float a, float b, float t);
float MoveTowards(float current, float target, float maxDelta);

}  // namespace eng
