/*
 * Steps a point toward another, measures the angle between directions and formats vectors.
 */
#include "platform/math/vector3.h"

#include <algorithm>
#include <cstdio>

namespace eng {

Vector3 Vector3::MoveTowards(const Vector3& a, const Vector3& b, float maxDelta) {
    Vector3 d = b - a;
    float dist = d.magnitude();
    // The zero test guards the division below when maxDelta is negative and both points coincide.
    if (dist <= maxDelta || dist == 0.0f) return b;
    return a + d / dist * maxDelta;
}

float Vector3::Angle(const Vector3& a, const Vector3& b) {
    float denom = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    // Rounding can leave the cosine just outside -1..1, where acos returns NaN.
    float c = std::clamp(Dot(a, b) / denom, -1.0f, 1.0f);
    return std::acos(c) * kRad2Deg;
}

std::string Vector3::ToString() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(x), static_cast<double>(y),
                  static_cast<double>(z));
    return buf;
}

}  // namespace eng
