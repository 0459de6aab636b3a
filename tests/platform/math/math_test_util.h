#pragma once
// Comparisons for the math tests that do not lean on the code under test: two rotations are the
// same when they move the three axes to the same places.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace eng::testing_math {

// Largest distance between where the two rotations put a unit axis: about the angle between
// them in radians, and accurate down to float rounding (unlike an acos of a dot product).
inline float AxisDistance(const Quaternion& a, const Quaternion& b) {
    float worst = 0;
    for (Vector3 axis : {Vector3::right(), Vector3::up(), Vector3::forward()})
        worst = std::fmax(worst, Vector3::Distance(a * axis, b * axis));
    return worst;
}

inline ::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b, float tol = 2e-4f) {
    float d = AxisDistance(a, b);
    if (d <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.ToString() << " and " << b.ToString() << " differ by " << d
                                         << " (about " << d * kRad2Deg << " degrees)";
}

inline ::testing::AssertionResult Near(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    if (Vector3::Approximately(a, b, tol)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.ToString() << " is not " << b.ToString() << " (x " << a.x - b.x
                                         << ", y " << a.y - b.y << ", z " << a.z - b.z << ")";
}

// Angles equal round the circle (359.99999 is 0).
inline ::testing::AssertionResult SameAngle(float a, float b, float tol = 1e-3f) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    if (std::fmin(d, 360.0f - d) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " is not " << b << " degrees";
}

}  // namespace eng::testing_math
