#pragma once
// Column-major 4×4 matrices as GL wants them, for the world's cameras and lights.
#include <array>

#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace render {

struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int col) { return m[static_cast<size_t>(col * 4 + row)]; }
    float at(int row, int col) const { return m[static_cast<size_t>(col * 4 + row)]; }
    Mat4 operator*(const Mat4& o) const;
    // The point's clip coordinates (x, y, z, w).
    std::array<float, 4> Apply(const eng::Vector3& p) const;

    static Mat4 Translation(const eng::Vector3& t);
    static Mat4 Rotation(const eng::Quaternion& q);
    static Mat4 Scale(const eng::Vector3& s);
    static Mat4 TRS(const eng::Vector3& t, const eng::Quaternion& q, const eng::Vector3& s);
    // GL's projections, looking down -z.
    static Mat4 Perspective(float fovYDegrees, float aspect, float nearZ, float farZ);
    static Mat4 Ortho(float halfWidth, float halfHeight, float nearZ, float farZ);
    // The view from a pose of our world (looking along its +z) into GL's eye space.
    static Mat4 View(const eng::Vector3& position, const eng::Quaternion& rotation);
    Mat4 Inverse() const;
};

}  // namespace render
