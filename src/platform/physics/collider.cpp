/*
 * Turns each collider's fields into two descriptions of its shape. planarShape gives a
 * ground-plane outline in world units, with the object's scale applied, while shapeParams gives
 * the raw unscaled values plus a data version for meshes and terrain. ShapeParams compares field
 * by field, so a change that shows in none of its fields looks like no change. The enable, disable
 * and destroy hooks enter and remove colliders and hitches in the current engine's world, and
 * terrain also answers height queries from its grid.
 */
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/physics/hitch_joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain_collider.h"

namespace eng {

void Collider::Describe(TypeBuilder<Collider>& t) {
    t.field("isTrigger", &Collider::isTrigger).field("center", &Collider::center);
}

Rigidbody* Collider::attachedRigidbody() const {
    return GetComponentInParent<Rigidbody>();
}

// With no world installed this does nothing. A world made later finds components that are already
// enabled in its constructor.
void Collider::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->Register(*this);
}
void Collider::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->Unregister(*this);
}
// May follow OnDisable for the same collider. The second Unregister is harmless because the
// record's watching flag is already down, so the transform is not unwatched twice.
void Collider::OnDestroy() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->Unregister(*this);
}

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
    t.field("isTrigger", &BoxCollider::isTrigger)
        .field("center", &BoxCollider::center)
        .field("size", &BoxCollider::size);
}

PlanarShape BoxCollider::planarShape() const {
    Vector3 s = transform().lossyScale();
    PlanarShape shape;
    shape.kind = PlanarShape::Kind::Box;
    // The absolute value keeps the extent positive under a mirrored scale: size.x 4 with scale -2
    // gives halfX 4. The object's rotation and center are not part of the outline.
    shape.halfX = 0.5f * std::fabs(size.x * s.x);
    shape.halfZ = 0.5f * std::fabs(size.z * s.z);
    return shape;
}

ShapeParams BoxCollider::shapeParams() const {
    ShapeParams p;
    p.kind = ShapeParams::Kind::Box;
    p.size = size;
    return p;
}

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
    t.field("isTrigger", &SphereCollider::isTrigger)
        .field("center", &SphereCollider::center)
        .field("radius", &SphereCollider::radius);
}

PlanarShape SphereCollider::planarShape() const {
    Vector3 s = transform().lossyScale();
    PlanarShape shape;
    shape.kind = PlanarShape::Kind::Circle;
    // A circle has one radius, so the larger ground-plane scale wins and y is ignored: radius 0.5
    // at scale (2, 9, 3) gives 1.5.
    shape.radius = std::fabs(radius) * std::max(std::fabs(s.x), std::fabs(s.z));
    return shape;
}

ShapeParams SphereCollider::shapeParams() const {
    ShapeParams p;
    p.kind = ShapeParams::Kind::Sphere;
    p.radius = radius;
    return p;
}

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
    t.field("isTrigger", &CapsuleCollider::isTrigger)
        .field("center", &CapsuleCollider::center)
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
}

PlanarShape CapsuleCollider::planarShape() const {
    Vector3 s = transform().lossyScale();
    PlanarShape shape;
    float r = std::fabs(radius);
    // Height includes both caps, so it can't be less than the diameter: radius 0.5 with height 0.6
    // counts as height 1, a sphere.
    float h = std::max(std::fabs(height), 2 * r);
    // An upright capsule seen from above is a circle, whatever its height.
    if (direction == 1) {
        shape.kind = PlanarShape::Kind::Circle;
        shape.radius = r * std::max(std::fabs(s.x), std::fabs(s.z));
        return shape;
    }
    shape.kind = PlanarShape::Kind::Box;
    // A lying capsule is outlined by its bounding rectangle. With direction 0, radius 0.5, height
    // 2 and unit scale, halfX is 1 and halfZ is 0.5.
    shape.halfX = 0.5f * (direction == 0 ? h : 2 * r) * std::fabs(s.x);
    shape.halfZ = 0.5f * (direction == 2 ? h : 2 * r) * std::fabs(s.z);
    return shape;
}

ShapeParams CapsuleCollider::shapeParams() const {
    ShapeParams p;
    p.kind = ShapeParams::Kind::Capsule;
    p.radius = radius;
    // The radius travels in its own field, so size carries only height and axis. The axis is
    // clamped to 0..2: -1 becomes 0 and 7 becomes 2.
    p.size = {0, height, static_cast<float>(std::clamp(direction, 0, 2))};
    return p;
}

void MeshCollider::Describe(TypeBuilder<MeshCollider>& t) {
    t.field("isTrigger", &MeshCollider::isTrigger)
        .field("center", &MeshCollider::center)
        .field("vertices", &MeshCollider::vertices)
        .field("triangles", &MeshCollider::triangles);
}

PlanarShape MeshCollider::planarShape() const {
    Vector3 s = transform().lossyScale();
    // Extents are measured from the object's origin, not from the middle of the mesh, so vertices
    // with x from 1 to 3 give halfX 3. An empty mesh gives 0.
    float hx = 0, hz = 0;
    for (const Vector3& v : vertices) {
        hx = std::max(hx, std::fabs(v.x * s.x));
        hz = std::max(hz, std::fabs(v.z * s.z));
    }
    PlanarShape shape;
    shape.kind = PlanarShape::Kind::Box;
    shape.halfX = hx;
    shape.halfZ = hz;
    return shape;
}

ShapeParams MeshCollider::shapeParams() const {
    ShapeParams p;
    p.kind = ShapeParams::Kind::Mesh;
    // Moving a vertex changes neither count below, so only the version, raised by MarkChanged,
    // reveals such an edit.
    p.dataVersion = version_;
    p.size = {static_cast<float>(vertices.size()), static_cast<float>(triangles.size()), 0};
    return p;
}

void TerrainCollider::Describe(TypeBuilder<TerrainCollider>& t) {
    t.field("isTrigger", &TerrainCollider::isTrigger)
        .field("center", &TerrainCollider::center)
        .field("size", &TerrainCollider::size)
        .field("resolution", &TerrainCollider::resolution)
        .field("heights", &TerrainCollider::heights);
}

// Reads the grid row by row along x: with 3 samples a side, (1, 2) is index 2 * 3 + 1 = 7. Points
// off the grid, entries beyond the end of heights and non-finite values read as 0.
float TerrainCollider::Sample(int ix, int iz) const {
    int n = samples();
    if (ix < 0 || iz < 0 || ix >= n || iz >= n) return 0;
    size_t i = static_cast<size_t>(iz) * static_cast<size_t>(n) + static_cast<size_t>(ix);
    return i < heights.size() && std::isfinite(heights[i]) ? heights[i] : 0.0f;
}

// Takes the point into local space, scales it to grid units, interpolates within one triangle of
// the cell and returns the world height of the result.
float TerrainCollider::HeightAt(float x, float z) const {
    const Transform& t = transform();
    Vector3 local = t.InverseTransformPoint({x, 0, z}) - center;
    int n = samples();
    // The floor of 0.01 keeps the divisions below finite when a side is zero.
    float sx = std::max(std::fabs(size.x), 0.01f), sz = std::max(std::fabs(size.z), 0.01f);
    float u = (local.x / sx + 0.5f) * static_cast<float>(n - 1);
    float v = (local.z / sz + 0.5f) * static_cast<float>(n - 1);
    // Written as a negated test so that NaN coordinates also land here. Off the terrain the answer
    // is the object's own height.
    if (!(u >= 0 && v >= 0 && u <= static_cast<float>(n - 1) && v <= static_cast<float>(n - 1)))
        return t.position().y;
    // The far edge belongs to the last cell: with n = 3, u = 2 gives i = 1 and fu = 1, so i + 1
    // stays on the grid.
    int i = std::min(static_cast<int>(u), n - 2), j = std::min(static_cast<int>(v), n - 2);
    float fu = u - static_cast<float>(i), fv = v - static_cast<float>(j);
    // The same two triangles per cell the physics uses (split from (i, j) to (i+1, j+1)).
    float h00 = Sample(i, j), h10 = Sample(i + 1, j), h01 = Sample(i, j + 1), h11 = Sample(i + 1, j + 1);
    // Corners 0, 1, 2, 4 (h00, h10, h01, h11) at fu 0.5, fv 0.25 give 0 + 1 * 0.5 + 3 * 0.25 =
    // 1.25. On the diagonal both formulas agree, so the surface has no step there.
    float h =
        fu >= fv ? h00 + (h10 - h00) * fu + (h11 - h10) * fv : h00 + (h11 - h01) * fu + (h01 - h00) * fv;
    return t.TransformPoint(Vector3{local.x, h, local.z} + center).y;
}

PlanarShape TerrainCollider::planarShape() const {
    Vector3 s = transform().lossyScale();
    PlanarShape shape;
    shape.kind = PlanarShape::Kind::Box;
    shape.halfX = 0.5f * std::fabs(size.x * s.x);
    shape.halfZ = 0.5f * std::fabs(size.z * s.z);
    return shape;
}

ShapeParams TerrainCollider::shapeParams() const {
    ShapeParams p;
    p.kind = ShapeParams::Kind::Terrain;
    p.dataVersion = version_;
    // The slots are reused here: y holds the number of heights and radius the resolution, so
    // changing either one makes the parameters differ.
    p.size = {size.x, static_cast<float>(heights.size()), size.z};
    p.radius = static_cast<float>(resolution);
    return p;
}

void HitchJoint::Describe(TypeBuilder<HitchJoint>& t) {
    t.field("connectedBody", &HitchJoint::connectedBody)
        .field("kind", &HitchJoint::kind)
        .field("anchor", &HitchJoint::anchor)
        .field("connectedAnchor", &HitchJoint::connectedAnchor)
        .field("axis", &HitchJoint::axis)
        .field("swingLimit", &HitchJoint::swingLimit)
        .field("tiltLimit", &HitchJoint::tiltLimit);
}

// This only enters the hitch in the world's list, so connected() can still be false afterwards.
void HitchJoint::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->Register(*this);
}
void HitchJoint::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->Unregister(*this);
}
void HitchJoint::OnDestroy() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->Unregister(*this);
}

}  // namespace eng
