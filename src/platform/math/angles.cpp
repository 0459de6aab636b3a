/*
 * Blends angles in degrees and steps plain floats toward a target; LerpAngle leaves its result
 * unwrapped.
 */
#include "platform/math/angles.h"

#include <cmath>

namespace eng {

float DeltaAngle(float a, float b) {
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    // From 350 to 10, d is -340 here and becomes 20.
    if (d <= -180.0f) d += 360.0f;
    return d;
}

float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

}  // namespace eng
