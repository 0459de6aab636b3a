/*
 * Builds and combines 4x4 transforms for column vectors, so in a product A * B the right-hand
 * matrix acts first. A new Mat4 is the identity, and the builders rely on that by writing only the
 * entries that differ from it. Projections expect eye space as View makes it, with visible points
 * at negative z, so the full chain reads projection * view * model.
 */
#include "render/mat4.h"

#include <cmath>

#include "platform/math/vector3.h"

namespace render {

Mat4 Mat4::operator*(const Mat4& o) const {
    // The result is gathered in a separate matrix, so either operand may also be the target of the
    // assignment.
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += at(row, k) * o.at(k, c);
            r.at(row, c) = s;
        }
    return r;
}

// Treats p as having w = 1, which is why column 3 is added unscaled. Nothing is divided by w here;
// after Perspective the caller has to do that itself.
std::array<float, 4> Mat4::Apply(const eng::Vector3& p) const {
    std::array<float, 4> out{};
    for (int row = 0; row < 4; ++row)
        out[static_cast<size_t>(row)] = at(row, 0) * p.x + at(row, 1) * p.y + at(row, 2) * p.z + at(row, 3);
    return out;
}

Mat4 Mat4::Translation(const eng::Vector3& t) {
    Mat4 r;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

// Needs a unit quaternion, or the result also scales. A quarter turn about z, (0, 0, 0.707,
// 0.707), gives at(0, 0) = 0 and at(1, 0) = 1, so +x goes to +y.
Mat4 Mat4::Rotation(const eng::Quaternion& q) {
    Mat4 r;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    r.at(0, 0) = 1 - 2 * (y * y + z * z);
    r.at(0, 1) = 2 * (x * y - w * z);
    r.at(0, 2) = 2 * (x * z + w * y);
    r.at(1, 0) = 2 * (x * y + w * z);
    r.at(1, 1) = 1 - 2 * (x * x + z * z);
    r.at(1, 2) = 2 * (y * z - w * x);
    r.at(2, 0) = 2 * (x * z - w * y);
    r.at(2, 1) = 2 * (y * z + w * x);
    r.at(2, 2) = 1 - 2 * (x * x + y * y);
    return r;
}

Mat4 Mat4::Scale(const eng::Vector3& s) {
    Mat4 r;
    r.at(0, 0) = s.x;
    r.at(1, 1) = s.y;
    r.at(2, 2) = s.z;
    return r;
}

// Equals Translation * Rotation * Scale without the two products: scaling on the right multiplies
// whole columns, and the translation just fills the last one.
Mat4 Mat4::TRS(const eng::Vector3& t, const eng::Quaternion& q, const eng::Vector3& s) {
    Mat4 r = Rotation(q);
    for (int row = 0; row < 3; ++row) {
        r.at(row, 0) *= s.x;
        r.at(row, 1) *= s.y;
        r.at(row, 2) *= s.z;
    }
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

// With near 1 and far 3 the z row holds -2 and -3. A point at z = -1 gets z = -1, w = 1, and one
// at z = -3 gets z = 3, w = 3, so after the divide they land on -1 and 1. nearZ and farZ must
// differ.
Mat4 Mat4::Perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
    Mat4 r;
    const float f = 1.0f / std::tan(0.5f * fovYDegrees * eng::kDeg2Rad);
    r.at(0, 0) = f / aspect;
    r.at(1, 1) = f;
    r.at(2, 2) = (farZ + nearZ) / (nearZ - farZ);
    r.at(2, 3) = 2 * farZ * nearZ / (nearZ - farZ);
    // Makes w equal to -z, the distance ahead of the eye; the identity's 1 in the corner must go,
    // or it would add to that.
    r.at(3, 2) = -1;
    r.at(3, 3) = 0;
    return r;
}

Mat4 Mat4::Ortho(float halfWidth, float halfHeight, float nearZ, float farZ) {
    Mat4 r;
    r.at(0, 0) = 1 / halfWidth;
    r.at(1, 1) = 1 / halfHeight;
    // Near 1 and far 3 give -1 and -2 here, so z = -1 maps to -1 and z = -3 to 1, while w stays 1.
    r.at(2, 2) = -2 / (farZ - nearZ);
    r.at(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
    return r;
}

Mat4 Mat4::View(const eng::Vector3& position, const eng::Quaternion& rotation) {
    // Our world keeps +z forward; GL's eye looks down -z, so the eye space flips z once.
    Mat4 flip = Scale({1, 1, -1});
    // Read from the right: move the eye to the origin, undo its turn, then flip z. A point 5 ahead
    // of an unturned eye ends at z = -5. The flip mirrors space, so triangle winding is reversed
    // in eye space.
    return flip * Rotation(eng::Quaternion::Inverse(rotation)) * Translation(position * -1.0f);
}

Mat4 Mat4::Inverse() const {
    // Cofactor expansion (MESA's gluInvertMatrix layout).
    const auto& a = m;
    // Filled with the transposed cofactors first; they become the inverse only after the division
    // by the determinant below.
    std::array<float, 16> inv{};
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along the first column, reusing cofactors already worked out above.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Mat4 r;
    // A singular matrix, such as Scale({1, 1, 0}), yields the identity with no other signal. Only
    // an exact zero is caught.
    if (det == 0) return r;
    det = 1.0f / det;
    for (size_t i = 0; i < 16; ++i)
        r.m[i] = inv[i] * det;
    return r;
}

}  // namespace render
