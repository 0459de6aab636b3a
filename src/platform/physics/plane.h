#pragma once
// Conversions between the game's 3D poses and the ground plane Box2D works in.
// World x and z are Box2D x and y; yaw (degrees about up, +z turning toward +x) is minus the
// Box2D angle in radians.
#include <box2d/box2d.h>

#include <cmath>

#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace eng::plane {

inline b2Vec2 ToB2(const Vector3& v) {
    return {v.x, v.z};
}
inline Vector3 FromB2(const b2Vec2& v, float height = 0) {
    return {v.x, height, v.y};
}

// Into (-pi, pi].
inline float WrapAngle(float radians) {
    constexpr float kPi = 3.14159265358979f;
    float r = std::remainder(radians, 2 * kPi);
    if (r <= -kPi) r += 2 * kPi;
    return r;
}

inline float YawDegrees(const Quaternion& q) {
    return q.eulerAngles().y;
}
inline float AngleOf(const Quaternion& q) {
    return WrapAngle(-YawDegrees(q) * kDeg2Rad);
}
inline float YawOfAngle(float radians) {
    return -radians * kRad2Deg;
}

// `q` turned about world up so its yaw becomes that of the Box2D angle; pitch and roll stay.
inline Quaternion WithAngle(const Quaternion& q, float radians) {
    float delta = YawOfAngle(radians) - YawDegrees(q);
    return Quaternion::AngleAxis(delta, Vector3::up()) * q;
}

}  // namespace eng::plane
