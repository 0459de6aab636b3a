/*
 * Finds the nearest solid hit along a ray in the Bullet world and answers which body tows which.
 * Raycast builds a RayQuery, and the broadphase hands it candidate objects through process; Offer
 * then shortens the reach with each nearer hit, so later candidates must beat it. The winning
 * object and child index are mapped back to collider and rigidbody references. Rays meet objects
 * at the poses Bullet holds, so a transform moved since those poses were set is not seen. The
 * towing lookups read the body records alone.
 */
#include "platform/physics/world_impl.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace eng {

using namespace physics_detail;

namespace {

// Where a ray from `from` along unit `dir` enters a box (half extents `half`) placed at `pose`,
// as a distance along the ray, with the face's outward normal. False when it misses, or starts
// inside (a ray never hits what it starts in).
bool RayBox(const btVector3& from, const btVector3& dir, float maxDistance, const btTransform& pose,
            const btVector3& half, float& distance, btVector3& normal) {
    const btMatrix3x3& basis = pose.getBasis();
    // The transpose undoes a pure rotation, so in the box's own frame its faces lie at plus and
    // minus half on each axis.
    btVector3 p = basis.transpose() * (from - pose.getOrigin());
    btVector3 d = basis.transpose() * dir;
    float enter = -1e30f, leave = 1e30f;
    int axis = -1;
    float sign = 0;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to a pair of faces would divide by almost zero. It either starts outside
        // them and misses, or they set no limit on it.
        if (std::fabs(d[i]) < 1e-12f) {
            if (p[i] < -half[i] || p[i] > half[i]) return false;
            continue;
        }
        float t1 = (-half[i] - p[i]) / d[i], t2 = (half[i] - p[i]) / d[i];
        float near = std::min(t1, t2), far = std::max(t1, t2);
        // The ray is inside once it has passed the last of the near faces, and that face gives the
        // normal. From x = -5 along +x with half 1, the crossings are 4 and 6, so it enters at 4
        // with normal -x.
        if (near > enter) {
            enter = near;
            axis = i;
            sign = d[i] > 0 ? -1.0f : 1.0f;
        }
        leave = std::min(leave, far);
        if (enter > leave) return false;
    }
    // A negative entry means the start is inside the box or the box lies behind.
    if (axis < 0 || enter < 0 || enter > maxDistance) return false;
    distance = enter;
    btVector3 n(0, 0, 0);
    n[axis] = sign;
    normal = basis * n;
    return true;
}

// The nearest solid hit along a ray. Boxes (most of what a wheel meets: roads, ground, decks,
// bodies) are met exactly and cheaply; other shapes go through Bullet's own ray test.
struct RayQuery : btBroadphaseRayCallback {
    btVector3 from, to, dir;
    float length;
    const btCollisionObject* skip = nullptr;
    const btCollisionObject* best = nullptr;
    int child = -1;
    float bestDistance;
    btVector3 normal{0, 1, 0};

    // The two points must differ, because normalizing a zero vector divides by zero. Raycast
    // refuses zero directions and ranges first.
    RayQuery(const btVector3& f, const btVector3& t)
        : from(f), to(t), dir((t - f).normalized()), length((t - f).length()) {
        bestDistance = length;
        for (int i = 0; i < 3; ++i) {
            // The broadphase walks its tree with inverse directions; an axis with no movement gets
            // a huge finite value in place of a division by zero.
            m_rayDirectionInverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = length;
    }

    void Offer(const btCollisionObject* o, int index, float distance, const btVector3& n) {
        // On equal distances the first object offered stays, and since bestDistance starts at the
        // full length, a hit exactly at the end of the ray does not count.
        if (distance >= bestDistance) return;
        bestDistance = distance;
        best = o;
        child = index;
        normal = n;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Returning true lets the broadphase go on to the next object. The flag skipped here is
        // the one AddOwnObject sets on triggers.
        if (o == skip || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return true;
        const btCollisionShape* shape = o->getCollisionShape();
        const btTransform& pose = o->getWorldTransform();
        float distance = 0;
        btVector3 n;
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            auto* box = static_cast<const btBoxShape*>(shape);
            if (RayBox(from, dir, bestDistance, pose, box->getHalfExtentsWithMargin(), distance, n))
                Offer(o, -1, distance, n);
            return true;
        }
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            auto* compound = static_cast<const btCompoundShape*>(shape);
            // An empty compound also counts as all boxes: the loop below finds nothing, and
            // Bullet's slower test is avoided.
            bool allBoxes = true;
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                allBoxes = allBoxes && compound->getChildShape(i)->getShapeType() == BOX_SHAPE_PROXYTYPE;
            if (allBoxes) {
                for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                    auto* box = static_cast<const btBoxShape*>(compound->getChildShape(i));
                    if (RayBox(from, dir, bestDistance, pose * compound->getChildTransform(i),
                               box->getHalfExtentsWithMargin(), distance, n))
                        Offer(o, i, distance, n);
                }
                return true;
            }
        }
        // Bullet passes the child number of a compound through m_triangleIndex, so it is kept here
        // for the lookup from hit to collider.
        struct One : btCollisionWorld::ClosestRayResultCallback {
            One(const btVector3& f, const btVector3& t) : ClosestRayResultCallback(f, t) {}
            int index = -1;
            btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
                btScalar f = ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
                index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
                return f;
            }
        } one(from, to);
        // The subsimplex cast drifts on long shapes; GJK stays on the surface.
        one.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
        btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(o), shape, pose, one);
        // The fraction runs from 0 to 1 along the segment, so 0.25 of a 20 unit ray is distance 5.
        // For a shape that is no compound the index is not a child number, hence -1.
        if (one.hasHit())
            Offer(o, shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE ? one.index : -1,
                  one.m_closestHitFraction * length, one.m_hitNormalWorld.normalized());
        return true;
    }
};

}  // namespace

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit,
                           const Rigidbody* ignore) const {
    Vector3 dir = direction.normalized();
    // Written as a negation so that a NaN range is refused too.
    if (dir == Vector3::zero() || !(maxDistance > 0)) return false;
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * maxDistance);
    RayQuery q(from, to);
    q.skip = ignore ? ignore->body_ : nullptr;
    impl_->bt->world.getBroadphase()->rayTest(from, to, q);
    if (!q.best) return false;
    hit.distance = q.bestDistance;
    hit.point = FromBt(from + q.dir * q.bestDistance);
    hit.normal = FromBt(q.normal);
    ColRec* c = Impl::SideOf(q.best, q.child);
    hit.collider = c ? c->ref.get() : nullptr;
    hit.rigidbody = c && c->host ? c->host->ref.get() : nullptr;
    // MakeBody sets user index 1 on objects whose user pointer is a BodyRec, which is what makes
    // this cast valid; AddOwnObject uses 2 for a ColRec.
    if (!hit.rigidbody && q.best->getUserIndex() == 1)
        hit.rigidbody = static_cast<BodyRec*>(q.best->getUserPointer())->ref.get();
    return true;
}

const Rigidbody* PhysicsWorld::TowerOf(const Rigidbody& rb) const {
    auto it = impl_->bodyIndex.find(&rb);
    if (it == impl_->bodyIndex.end() || !it->second->towedBy) return nullptr;
    return it->second->towedBy->ref.get();
}

bool PhysicsWorld::IsTowing(const Rigidbody& tower) const {
    for (const auto& b : impl_->bodies) {
        // Compares addresses without reading through tower, and skips records that have been
        // unregistered but not yet erased.
        if (b->registered && b->towedBy && b->towedBy->rb == &tower) return true;
    }
    return false;
}

}  // namespace eng
