/*
 * Builds rotations from an axis, Euler angles or a pair of directions, then applies, compares,
 * blends and decomposes them. Products apply the right-hand factor first, which fixes the order in
 * Euler, and eulerAngles undoes that same order. A zero axis or zero forward yields identity
 * instead of NaN. Rotating a vector expects a unit quaternion and does not normalize.
 */
#include "platform/math/quaternion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace eng {

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
    Vector3 n = axis.normalized();
    // normalized() returns exact zero for an axis that is too short, so comparing with 0 is
    // reliable here.
    if (n.sqrMagnitude() == 0.0f) return identity();
    // A quaternion stores half the angle: 90 degrees about y gives (0, 0.7071, 0, 0.7071).
    float half = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float pitchX, float yawY, float rollZ) {
    // Applied roll, then pitch, then yaw: q = yaw * pitch * roll.
    return AngleAxis(yawY, Vector3::up()) * AngleAxis(pitchX, Vector3::right()) *
           AngleAxis(rollZ, Vector3::forward());
}

Quaternion Quaternion::normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    if (m < 1e-12f) return identity();
    return {x / m, y / m, z / m, w / m};
}

Vector3 Quaternion::operator*(const Vector3& v) const {
    // v' = v + 2w(u x v) + 2u x (u x v)
    Vector3 u{x, y, z};
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // acos of the dot loses all precision near 1; atan2 of the relative rotation keeps it.
    Quaternion d = Inverse(a.normalized()) * b.normalized();
    float s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // fabs treats q and -q as one rotation and keeps the result within 0..180.
    return 2.0f * std::atan2(s, std::fabs(d.w)) * kRad2Deg;
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& bIn, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    Quaternion b = bIn;
    float cosom = Dot(a, b);
    // q and -q are the same rotation; flipping b when the dot is negative picks the shorter arc.
    if (cosom < 0) {
        cosom = -cosom;
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    float k0, k1;
    // Near-equal inputs make sin(omega) almost 0, and rounding can push the dot above 1, where
    // acos gives NaN, so they are blended linearly.
    if (cosom > 0.9995f) {
        k0 = 1 - t;
        k1 = t;
    } else {
        float omega = std::acos(cosom);
        float so = std::sin(omega);
        k0 = std::sin((1 - t) * omega) / so;
        k1 = std::sin(t * omega) / so;
    }
    return Quaternion{a.x * k0 + b.x * k1, a.y * k0 + b.y * k1, a.z * k0 + b.z * k1, a.w * k0 + b.w * k1}
        .normalized();
}

Quaternion Quaternion::LookRotation(const Vector3& forwardIn, const Vector3& upIn) {
    Vector3 f = forwardIn.normalized();
    if (f.sqrMagnitude() == 0.0f) return identity();
    // The order up x forward gives +x for the default axes; swapping it would mirror the basis.
    Vector3 r = Vector3::Cross(upIn, f).normalized();
    if (r.sqrMagnitude() == 0.0f) {
        // Forward parallel to up: any right-hand axis will do.
        r = Vector3::Cross(std::fabs(f.y) < 0.99f ? Vector3::up() : Vector3::forward(), f).normalized();
    }
    Vector3 u = Vector3::Cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // In each branch s is four times the component taken from the diagonal; choosing by trace and
    // largest diagonal keeps that divisor well above 0. For identity, trace 3 gives s = 4 and w =
    // 1.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

namespace {
float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    // fmod keeps the sign, so -30 becomes 330.
    if (r < 0) r += 360.0f;
    // A tiny negative such as -1e-9 rounds to exactly 360 after the addition and has to become 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}
}  // namespace

Vector3 Quaternion::eulerAngles() const {
    // Inverse of q = Ry(yaw) * Rx(pitch) * Rz(roll).
    Quaternion q = normalized();
    float sinPitch = 2.0f * (q.w * q.x - q.y * q.z);
    float m10 = 2.0f * (q.x * q.y + q.w * q.z), m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    float cosPitch = std::sqrt(m10 * m10 + m11 * m11);
    float pitch, yaw, roll;
    // With pitch at 90 or -90 the yaw and roll axes line up, so m10 and m11 vanish and only a
    // combination of the two angles can be recovered.
    if (cosPitch < 1e-6f) {
        // Gimbal lock: fold roll into yaw.
        pitch = std::copysign(90.0f, sinPitch);
        yaw = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) * kRad2Deg;
        roll = 0;
    } else {
        pitch = std::atan2(sinPitch, cosPitch) * kRad2Deg;
        yaw = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) * kRad2Deg;
        roll = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)) * kRad2Deg;
    }
    return {Wrap360(pitch), Wrap360(yaw), Wrap360(roll)};
}

std::string Quaternion::ToString() const {
    char buf[128];
    std::snprintf(buf, sizeof buf, "(%.5f, %.5f, %.5f, %.5f)", static_cast<double>(x), static_cast<double>(y),
                  static_cast<double>(z), static_cast<double>(w));
    return buf;
}

}  // namespace eng
