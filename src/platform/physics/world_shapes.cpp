/*
 * Turns collider settings into Bullet shapes and collision objects, and works out where they sit.
 * BuildShape bakes the scale into the shape, so the poses carry rotation and position alone.
 * Scenery and triggers get an object of their own from AddOwnObject, while solid parts of a body
 * are placed in its compound through CompoundLocal. RemoveObject undoes AddOwnObject and needs the
 * collider's host to be still set.
 */
#include "platform/physics/world_impl.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

namespace eng {

using namespace physics_detail;

float physics_detail::Volume(const ShapeParams& s, const Vector3& scale) {
    Vector3 a{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    switch (s.kind) {
        case ShapeParams::Kind::Box:
            return std::max(std::fabs(s.size.x * a.x), kMinExtent) *
                   std::max(std::fabs(s.size.y * a.y), kMinExtent) *
                   std::max(std::fabs(s.size.z * a.z), kMinExtent);
        case ShapeParams::Kind::Sphere: {
            // A sphere stays round under uneven scale by following the largest axis: radius 0.5 at
            // scale (1, 2, 1) becomes 1, the same rule as in BuildShape.
            float r = std::max(std::fabs(s.radius) * std::max({a.x, a.y, a.z}), kMinExtent);
            return 4.18879f * r * r * r;
        }
        case ShapeParams::Kind::Capsule: {
            float r = std::max(std::fabs(s.radius), kMinExtent);
            float h = std::max(std::fabs(s.size.y), 2 * r);
            return 3.14159f * r * r * (h - 2 * r) + 4.18879f * r * r * r;
        }
        // Other kinds weigh nothing, so a caller must guard against a zero total before dividing,
        // as ReconcileFields does.
        default:
            return 0;
    }
}

void PhysicsWorld::Impl::RemoveObject(ColRec& c) {
    if (c.object) {
        bt->world.removeCollisionObject(c.object.get());
        // Both objects keep a raw pointer to the other in their ignore lists, so both entries go
        // before the object is destroyed.
        if (c.host && c.host->body) {
            c.object->setIgnoreCollisionCheck(c.host->body.get(), false);
            c.host->body->setIgnoreCollisionCheck(c.object.get(), false);
        }
        c.object.reset();
    }
}

void PhysicsWorld::Impl::BuildShape(ColRec& c, const ShapeParams& p, Vector3 scale) {
    // The shape goes first because it points into the mesh or the heights. If nothing usable is
    // built below, it stays null and Reconcile adds no object.
    c.shape.reset();
    c.mesh.reset();
    c.heights.clear();
    c.shapeOffset = {0, 0, 0};
    Vector3 a{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    switch (p.kind) {
        case ShapeParams::Kind::Box: {
            btVector3 half(std::max(0.5f * std::fabs(p.size.x * a.x), kMinExtent),
                           std::max(0.5f * std::fabs(p.size.y * a.y), kMinExtent),
                           std::max(0.5f * std::fabs(p.size.z * a.z), kMinExtent));
            auto box = std::make_unique<btBoxShape>(half);
            box->setMargin(std::min(0.04f, 0.5f * static_cast<float>(half.minAxis())));
            c.shape = std::move(box);
            break;
        }
        case ShapeParams::Kind::Sphere:
            c.shape = std::make_unique<btSphereShape>(
                std::max(std::fabs(p.radius) * std::max({a.x, a.y, a.z}), kMinExtent));
            break;
        case ShapeParams::Kind::Capsule: {
            // size.z holds the axis number: 0 for x, 1 for y, 2 for z, with other values clamped
            // to that range.
            int axis = std::clamp(static_cast<int>(p.size.z), 0, 2);
            float along = axis == 0 ? a.x : axis == 1 ? a.y : a.z;
            float across = axis == 0   ? std::max(a.y, a.z)
                           : axis == 1 ? std::max(a.x, a.z)
                                       : std::max(a.x, a.y);
            // The radius follows the larger of the two scales across the axis, so the section
            // stays round.
            float r = std::max(std::fabs(p.radius) * across, kMinExtent);
            // size.y is the full height with both caps, but Bullet wants the straight part: height
            // 2 and radius 0.5 leave 1. A height below twice the radius leaves 0, which is a
            // sphere.
            float cyl = std::max(std::fabs(p.size.y) * along - 2 * r, 0.0f);
            if (axis == 0)
                c.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (axis == 2)
                c.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            else
                c.shape = std::make_unique<btCapsuleShape>(r, cyl);
            break;
        }
        case ShapeParams::Kind::Mesh: {
            auto* m = dynamic_cast<MeshCollider*>(c.col);
            if (!m) break;
            auto tri = std::make_unique<btTriangleMesh>();
            const auto& v = m->vertices;
            const auto& idx = m->triangles;
            int n = static_cast<int>(v.size());
            // One or two leftover indices at the end are ignored.
            for (size_t i = 0; i + 2 < idx.size(); i += 3) {
                int i0 = idx[i], i1 = idx[i + 1], i2 = idx[i + 2];
                // An index outside the vertex list drops its triangle, which prevents a read past
                // the array.
                if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) continue;
                // Vertices take the signed scale, so a mirrored object gets a mirrored mesh; the
                // other kinds use absolute values.
                tri->addTriangle(ToBt(Vector3::Scale(v[static_cast<size_t>(i0)], scale)),
                                 ToBt(Vector3::Scale(v[static_cast<size_t>(i1)], scale)),
                                 ToBt(Vector3::Scale(v[static_cast<size_t>(i2)], scale)));
            }
            if (tri->getNumTriangles() == 0) break;
            c.mesh = std::move(tri);
            c.shape = std::make_unique<btBvhTriangleMeshShape>(c.mesh.get(), true);
            break;
        }
        case ShapeParams::Kind::Terrain: {
            auto* t = dynamic_cast<TerrainCollider*>(c.col);
            if (!t) break;
            int res = t->samples();
            // Sized before the shape takes its pointer to the samples. Resizing later would leave
            // that pointer dangling.
            c.heights.resize(static_cast<size_t>(res) * static_cast<size_t>(res));
            // Starting both at 0 means the range includes 0 even when the samples all lie above or
            // below it.
            float lo = 0, hi = 0;
            for (int z = 0; z < res; ++z)
                for (int x = 0; x < res; ++x) {
                    float h = t->Sample(x, z);
                    c.heights[static_cast<size_t>(z * res + x)] = h;
                    lo = std::min(lo, h);
                    hi = std::max(hi, h);
                }
            auto field =
                std::make_unique<btHeightfieldTerrainShape>(res, res, c.heights.data(), lo, hi, 1, true);
            // A row of res samples spans res - 1 cells, so 101 samples over size 100 stand 1
            // apart.
            float sx = std::max(std::fabs(t->size.x), kMinExtent) / static_cast<float>(res - 1);
            float sz = std::max(std::fabs(t->size.z), kMinExtent) / static_cast<float>(res - 1);
            field->setLocalScaling(btVector3(sx * a.x, a.y, sz * a.z));
            // Bullet centres a heightfield on the middle of its height range, and this offset
            // undoes that: heights from 0 to 10 at scale 1 are lifted by 5.
            c.shapeOffset = {0, 0.5f * (lo + hi) * a.y, 0};
            c.shape = std::move(field);
            break;
        }
    }
    if (c.shape) c.shape->setUserPointer(&c);
}

// The collider's pose in the host's frame: its offset scaled by the host, its turn relative to it.
btTransform PhysicsWorld::Impl::LocalTo(const Collider& col, const Transform& host) const {
    Vector3 p = col.center;
    const Transform* t = &col.transform();
    // The collider's own scale is applied here and skipped in the loop, and the host's comes last.
    // Centre x 1 with own scale 2, local position 3 and host scale 2 gives 2, then 5, then 10.
    p = Vector3::Scale(t->localScale(), p);
    for (; t && t != &host; t = t->parent()) {
        if (t != &col.transform()) p = Vector3::Scale(t->localScale(), p);
        p = t->localRotation() * p + t->localPosition();
    }
    p = Vector3::Scale(host.lossyScale(), p);
    // Normalized because products of quaternions drift from unit length, and Bullet's rotation
    // matrix needs a unit one.
    Quaternion rel = Quaternion::Inverse(host.rotation()) * col.transform().rotation();
    btTransform tr(ToBt(rel.normalized()), ToBt(p));
    return tr;
}

// The collider's world pose (centre included), for scenery and riding triggers.
btTransform PhysicsWorld::Impl::WorldOf(const ColRec& c) const {
    const Transform& t = c.col->transform();
    Vector3 centre = t.position() + t.rotation() * Vector3::Scale(c.col->center, t.lossyScale());
    btTransform tr = Pose(centre, t.rotation());
    // The offset is given in the shape's own axes, so it is turned before being added.
    tr.setOrigin(tr.getOrigin() + tr.getBasis() * c.shapeOffset);
    return tr;
}

void PhysicsWorld::Impl::AddOwnObject(ColRec& c, int group) {
    if (c.trigger) {
        c.object = std::make_unique<btGhostObject>();
    } else {
        c.object = std::make_unique<btCollisionObject>();
    }
    c.object->setCollisionShape(c.shape.get());
    int flags = c.object->getCollisionFlags();
    // Overlaps are still found, but nothing is pushed, and RayQuery passes over such objects.
    if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (!c.host) flags |= btCollisionObject::CF_STATIC_OBJECT;
    c.object->setCollisionFlags(flags);
    c.object->setFriction(kFriction);
    c.object->setUserPointer(&c);
    // Tells a ColRec behind the user pointer from a BodyRec, which MakeBody marks with 1.
    c.object->setUserIndex(2);
    // Scenery sleeps: it meets only what is awake. A trigger riding on a body stays awake with it.
    c.object->forceActivationState(c.host ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    // A rider is placed from the body's pose, not from its transform, because CompoundLocal is
    // measured from the centre of mass, where the body's origin lies.
    c.object->setWorldTransform(c.host && c.host->body ? c.host->body->getWorldTransform() * CompoundLocal(c)
                                                       : WorldOf(c));
    c.group = group;
    bt->world.addCollisionObject(c.object.get(), group, MaskOf(group));
    // A trigger sits inside its own body, so without this the two would be tested against each
    // other all the time.
    if (c.host && c.host->body) {
        c.object->setIgnoreCollisionCheck(c.host->body.get(), true);
        c.host->body->setIgnoreCollisionCheck(c.object.get(), true);
    }
}

btTransform PhysicsWorld::Impl::CompoundLocal(const ColRec& c) const {
    btTransform t = c.local;
    // Shifts from the object's origin to its centre of mass: a part at y 1 with the centre at y
    // 0.25 lands at 0.75. The stored local stays as it is, so the centre can change without a new
    // walk through the hierarchy.
    t.setOrigin(t.getOrigin() - ToBt(c.host ? c.host->com : Vector3()) + t.getBasis() * c.shapeOffset);
    return t;
}

}  // namespace eng
