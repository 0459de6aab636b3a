/*
 * Simulates the rigid bodies, colliders and hitches of one engine with Bullet. Components only
 * register and unregister; each FixedStep then reconciles the records with the scene, pushes code
 * moves and forces into Bullet, steps it once, writes poses back to the transforms and reports the
 * contacts that began. The order matters: stamps saved after the write-back are how the next step
 * tells a code move from a simulated one, and hooks run last, when no step is under way. All of
 * this shares the records in Impl, to which Bullet objects point back through their user pointers.
 * Raycast queries the same Bullet world between steps.
 */
#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <unordered_set>

#include "platform/device/log.h"
#include "platform/engine/game_object.h"
#include "platform/engine/registry.h"
#include "platform/engine/report.h"
#include "platform/engine/scene.h"

namespace eng {

namespace {

// Worlds by engine; main thread only. A world adds itself when made and leaves when it dies.
struct WorldEntry {
    Engine* engine;
    PhysicsWorld* world;
};
std::vector<WorldEntry>& Worlds() {
    static std::vector<WorldEntry> worlds;
    return worlds;
}

// Smallest extent a shape gets, so flattened or zero-sized colliders stay valid shapes.
constexpr float kMinExtent = 0.01f;
// A kinematic body whose transform jumps further than this in one step is placed, not swept,
// so a teleported platform does not fling what it would have crossed.
constexpr float kKinematicJump = 2.0f;
constexpr float kKinematicTurnJump = 0.785398f;  // 45 degrees
constexpr float kFriction = 0.8f;
// Surfaces closer than this touch; a touch ends when they are further apart than kApart.
constexpr float kTouch = 0.01f;
// Below these for two seconds a body sleeps (m/s, rad/s).
constexpr float kSleepSpeed = 0.05f;
constexpr float kSleepTurn = 0.05f;
// The band between the two distances stops a jittering contact from beginning again and again: at
// 0.02 a meeting of the last step goes on, but a new one does not start.
constexpr float kApart = 0.03f;

// Collision groups: who meets whom. Triggers never meet triggers; scenery and kinematic bodies
// meet only dynamic bodies and what rides on them.
enum Group : int {
    kDynamic = 1,
    kStatic = 2,
    kKinematic = 4,
    kTriggerStill = 8,  // a trigger on scenery or on a kinematic body
    kTriggerMoving = 16,
};
// Bullet pairs two objects only when each one's mask holds the other's group, so these lists must
// agree both ways: kStatic names kTriggerMoving, and the default case, which serves
// kTriggerMoving, names kStatic.
int MaskOf(int group) {
    switch (group) {
        case kDynamic:
            return kDynamic | kStatic | kKinematic | kTriggerStill | kTriggerMoving;
        case kStatic:
            return kDynamic | kTriggerMoving;
        case kKinematic:
            return kDynamic | kTriggerMoving;
        case kTriggerStill:
            return kDynamic;
        default:
            return kDynamic | kStatic | kKinematic;
    }
}

btVector3 ToBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.x(), q.y(), q.z(), q.w());
}
btTransform Pose(const Vector3& p, const Quaternion& q) {
    return btTransform(ToBt(q.normalized()), ToBt(p));
}
bool SameTransform(const btTransform& a, const btTransform& b) {
    // Exact, with no tolerance: a body that Bullet left alone equals its saved copy, so WriteBack
    // does not touch its transform.
    return a.getOrigin() == b.getOrigin() && a.getBasis() == b.getBasis();
}

constexpr float kDegToRad = 0.0174532925f;

// A stamp of a transform and every parent's local pose and identity: it changes when anything
// that places this transform in the world changes, including a new parent.
uint64_t ChainStamp(const Transform& t) {
    // Versions and addresses are mixed in order from the object up to the root. The address is
    // needed because a new parent may have the same version number as the old one. The result is
    // good only for an equality test against an earlier stamp.
    uint64_t h = 1469598103934665603ull;
    for (const Transform* p = &t; p; p = p->parent()) {
        h = (h ^ p->version()) * 1099511628211ull;
        h = (h ^ reinterpret_cast<uintptr_t>(p)) * 1099511628211ull;
    }
    return h;
}

int Depth(const Transform& t) {
    // A root has depth 0. The value sorts bodies so that parents are written back before their
    // children.
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent())
        ++d;
    return d;
}

// Serves as the weight by which a body's mass and centre are shared among its solid parts. Sizes
// are floored, so a flat part still weighs something: a 2 x 0 x 3 box counts as 2 * 0.01 * 3 =
// 0.06. Meshes and terrain return 0; Reconcile keeps them out of bodies.
float Volume(const ShapeParams& s, const Vector3& scale) {
    Vector3 a{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    switch (s.kind) {
        case ShapeParams::Kind::Box:
            return std::max(std::fabs(s.size.x * a.x), kMinExtent) *
                   std::max(std::fabs(s.size.y * a.y), kMinExtent) *
                   std::max(std::fabs(s.size.z * a.z), kMinExtent);
        case ShapeParams::Kind::Sphere: {
            float r = std::max(std::fabs(s.radius) * std::max({a.x, a.y, a.z}), kMinExtent);
            return 4.18879f * r * r * r;
        }
        case ShapeParams::Kind::Capsule: {
            float r = std::max(std::fabs(s.radius), kMinExtent);
            float h = std::max(std::fabs(s.size.y), 2 * r);
            // A cylinder between the caps plus two half spheres: radius 0.5 and height 2 give
            // 0.785 + 0.524 = 1.309.
            return 3.14159f * r * r * (h - 2 * r) + 4.18879f * r * r * r;
        }
        default:
            return 0;
    }
}

}  // namespace

void RegisterPhysicsTypes() {
    TypeRegistry& r = TypeRegistry::Get();
    r.Ensure<Rigidbody>();
    r.Ensure<Collider>();
    r.Ensure<BoxCollider>();
    r.Ensure<SphereCollider>();
    r.Ensure<CapsuleCollider>();
    r.Ensure<MeshCollider>();
    r.Ensure<TerrainCollider>();
    r.Ensure<HitchJoint>();
}

struct BodyRec;

// What the world holds for one collider.
struct ColRec {
    Ref<Collider> ref;
    // The steps follow this pointer only after Reconcile has dropped the records whose ref is
    // empty; outside a step it serves as a map key.
    Collider* col = nullptr;  // identity only
    // Bodies and colliders draw from one counter, so a number names one record. It also fixes the
    // order of a body's parts.
    uint64_t seq = 0;
    // Unregister only clears this. The record stays until the next Reconcile, since Bullet objects
    // still point to it.
    bool registered = true;
    uint64_t stamp = 0;
    bool resolved = false;  // host and key worked out since the last change
    // Where it belongs: a body, or nothing (scenery); absent when its body is disabled.
    BodyRec* host = nullptr;
    bool present = false;
    // What the shape was built from.
    ShapeParams params;
    bool trigger = false;
    Vector3 scale;
    bool built = false;
    std::unique_ptr<btCollisionShape> shape;
    // Bullet's mesh shape reads the triangles from here instead of copying them, so this must live
    // as long as the shape.
    std::unique_ptr<btTriangleMesh> mesh;
    // Likewise read in place by the heightfield shape: resizing it while that shape exists would
    // leave the shape with a stale pointer.
    std::vector<float> heights;
    btVector3 shapeOffset{0, 0, 0};  // from the collider's centre to the shape's origin
    // Relative to the host object's frame (scaled), before the centre-of-mass shift.
    btTransform local = btTransform::getIdentity();
    // Own object: scenery, or a trigger riding on a body.
    std::unique_ptr<btCollisionObject> object;
    int group = 0;
    int childIndex = -1;  // in the host's compound when solid on a body
    // For scenery: the pose last given to Bullet, by which SyncPoses notices a move.
    Vector3 lastPos;
    Quaternion lastRot;
};

// What the world holds for one Rigidbody.
struct BodyRec {
    Ref<Rigidbody> ref;
    Rigidbody* rb = nullptr;  // identity only
    uint64_t seq = 0;
    bool registered = true;
    uint64_t stamp = 0;
    // The transform's own version without its parents', to tell a body moved by itself from one
    // carried along.
    uint64_t ownVersion = 0;
    int depth = 0;
    // Holds plain pointers to the parts' shapes, which their ColRecs own. It has to be refilled
    // before the next step whenever one of those shapes is replaced.
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    bool inWorld = false;
    bool kinematic = false;
    bool shapeDirty = true;
    float mass = -1;
    bool gravity = true;
    bool frozen = false;
    Vector3 com;                                      // centre of mass in the object's frame, scaled
    std::vector<ColRec*> parts;                       // solid colliders in compound order
    std::vector<ColRec*> riders;                      // triggers carried along
    btTransform synced = btTransform::getIdentity();  // body pose last written or read
    Vector3 lastPos;
    Quaternion lastRot;
    // Velocity at the start of the step, before impulses and the solver change it; collision
    // reports take their relative velocity from it.
    btVector3 preVelocity{0, 0, 0};
};

// The component may outlive its constraint and the other way round, so both are tracked. a and b
// are the bodies the present constraint was made for; a difference from the current ones makes
// ReconcileJoints build it again.
struct JointRec {
    Ref<HitchJoint> ref;
    HitchJoint* joint = nullptr;
    bool registered = true;
    BodyRec* a = nullptr;
    BodyRec* b = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
};

// Two sides of a meeting with the smaller key first, so the order in which Bullet names them does
// not matter. FindBegins adds a flag bit to tell zones from solid contacts.
struct PairKey {
    uint64_t a, b;
    bool operator==(const PairKey&) const = default;
};
struct PairHash {
    size_t operator()(const PairKey& k) const { return std::hash<uint64_t>()(k.a * 1000003ull ^ k.b); }
};

// Records are held by unique_ptr because other records and Bullet's user pointers keep their
// addresses; growing or compacting the vectors must not move them. bt is declared before the
// records, so it is destroyed after them.
struct PhysicsWorld::Impl {
    // Bullet's side, made afresh whenever the world has emptied (a scene reloaded), so a level
    // played again starts from the same state as the first time and plays out the same.
    struct Bullet {
        // The order of these members matters: the dispatcher takes the address of config, and the
        // world takes those of all the others, so the world must be made last and destroyed first.
        btDefaultCollisionConfiguration config;
        btCollisionDispatcher dispatcher{&config};
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    };
    std::unique_ptr<Bullet> bt = std::make_unique<Bullet>();
    bool stepped = false;  // since the Bullet world was made
    bool emptied = false;  // this reconcile took the last objects out
    btVector3 gravity{0, -kGravity, 0};

    // Runs after dropped records have left and before new ones get Bullet objects, so a scene
    // unloaded and reloaded between two steps still counts as empty here. It needs a step to have
    // run, some record to have been dropped, and nothing left in Bullet. The new world starts with
    // Bullet's own gravity, hence setGravity, and old contact pairs mean nothing in it.
    void FreshIfEmpty() {
        if (!stepped || !emptied || bt->world.getNumCollisionObjects() > 0 ||
            bt->world.getNumConstraints() > 0)
            return;
        bt = std::make_unique<Bullet>();
        bt->world.setGravity(gravity);
        touching.clear();
        stepped = false;
    }

    uint64_t nextSeq = 1;
    // Adding or removing a Rigidbody changes the host of the colliders below it without changing
    // their stamps, so this flag makes Reconcile look at every collider again.
    bool structureDirty = true;
    std::vector<std::unique_ptr<BodyRec>> bodies;  // registration order
    std::vector<std::unique_ptr<ColRec>> colliders;
    std::vector<std::unique_ptr<JointRec>> joints;
    // Keyed by address, which a later component may reuse. Look-ups therefore also check the
    // record's ref, and an entry is erased only while it still points to the record being dropped.
    std::unordered_map<const Rigidbody*, BodyRec*> bodyIndex;
    std::unordered_map<const Collider*, ColRec*> colliderIndex;
    std::vector<BodyRec*> order;  // bodies in the world, parents before children
    // Meetings in contact at the end of the last step; whatever is in here does not begin again.
    std::unordered_set<PairKey, PairHash> touching;

    struct Begin {
        bool trigger;
        ColRec* a;
        ColRec* b;
        std::vector<ContactPoint> points;  // for a: normals toward a
        btVector3 va, vb;
    };
    std::vector<Begin> begins;

    Impl() { bt->world.setGravity(gravity); }

    // Null for no Rigidbody, one the world does not know, one marked to leave, and a record whose
    // address now belongs to another component.
    BodyRec* LiveBody(const Rigidbody* rb) const {
        if (!rb) return nullptr;
        auto it = bodyIndex.find(rb);
        if (it == bodyIndex.end()) return nullptr;
        BodyRec* r = it->second;
        return r->registered && r->ref.get() == rb ? r : nullptr;
    }

    // --- building

    void RemoveObject(ColRec& c) {
        if (c.object) {
            bt->world.removeCollisionObject(c.object.get());
            // The ignore marks sit on both objects. The body usually lives on, so its mark has to
            // go before this object is freed. That needs c.host, which is why Detach calls this
            // before clearing it.
            if (c.host && c.host->body) {
                c.object->setIgnoreCollisionCheck(c.host->body.get(), false);
                c.host->body->setIgnoreCollisionCheck(c.object.get(), false);
            }
            c.object.reset();
        }
    }

    // Replaces the collider's shape, leaving it null when no valid shape can be made: a mesh
    // without a usable triangle, or a component of the wrong type. The caller must have detached
    // the collider first, because the old shape is freed at once. It goes before the mesh and
    // heights that it reads.
    void BuildShape(ColRec& c, const ShapeParams& p, Vector3 scale) {
        c.shape.reset();
        c.mesh.reset();
        c.heights.clear();
        c.shapeOffset = {0, 0, 0};
        Vector3 a{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
        switch (p.kind) {
            case ShapeParams::Kind::Box: {
                // Bullet takes half sizes: a 2 x 0 x 3 box at scale 1 becomes 1, 0.01, 1.5.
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
                int axis = std::clamp(static_cast<int>(p.size.z), 0, 2);
                float along = axis == 0 ? a.x : axis == 1 ? a.y : a.z;
                // A capsule stays round, so the larger of the two scales across its axis sets the
                // radius.
                float across = axis == 0   ? std::max(a.y, a.z)
                               : axis == 1 ? std::max(a.x, a.z)
                                           : std::max(a.x, a.y);
                float r = std::max(std::fabs(p.radius) * across, kMinExtent);
                // Bullet wants the length between the caps: height 2 with radius 0.5 leaves 1,
                // while height 0.6 leaves 0 and makes a sphere.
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
                // One or two indices left over at the end are ignored. Vertices take the signed
                // scale, not its absolute value, so a mirrored object gets a mirrored mesh.
                for (size_t i = 0; i + 2 < idx.size(); i += 3) {
                    int i0 = idx[i], i1 = idx[i + 1], i2 = idx[i + 2];
                    // A triangle naming a vertex that does not exist is left out and the rest are
                    // kept.
                    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) continue;
                    tri->addTriangle(ToBt(Vector3::Scale(v[static_cast<size_t>(i0)], scale)),
                                     ToBt(Vector3::Scale(v[static_cast<size_t>(i1)], scale)),
                                     ToBt(Vector3::Scale(v[static_cast<size_t>(i2)], scale)));
                }
                // With no triangles there is nothing to build a tree from; the shape stays null
                // and Reconcile leaves the collider out.
                if (tri->getNumTriangles() == 0) break;
                c.mesh = std::move(tri);
                c.shape = std::make_unique<btBvhTriangleMeshShape>(c.mesh.get(), true);
                break;
            }
            case ShapeParams::Kind::Terrain: {
                auto* t = dynamic_cast<TerrainCollider*>(c.col);
                if (!t) break;
                int res = t->samples();
                c.heights.resize(static_cast<size_t>(res) * static_cast<size_t>(res));
                // Both start from 0, so the range given to Bullet includes height 0 even when the
                // whole terrain lies above or below it.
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
                // A row of samples has one cell fewer than samples: size 100 with 11 samples gives
                // cells 10 wide.
                float sx = std::max(std::fabs(t->size.x), kMinExtent) / static_cast<float>(res - 1);
                float sz = std::max(std::fabs(t->size.z), kMinExtent) / static_cast<float>(res - 1);
                field->setLocalScaling(btVector3(sx * a.x, a.y, sz * a.z));
                // Bullet puts a heightfield's origin halfway between its lowest and highest
                // values. Raising the shape by that half puts height 0 back at the collider's
                // centre: 0 to 6 at scale 1 is raised by 3.
                c.shapeOffset = {0, 0.5f * (lo + hi) * a.y, 0};
                c.shape = std::move(field);
                break;
            }
        }
        if (c.shape) c.shape->setUserPointer(&c);
    }

    // The collider's pose in the host's frame: its offset scaled by the host, its turn relative to it.
    btTransform LocalTo(const Collider& col, const Transform& host) const {
        Vector3 p = col.center;
        const Transform* t = &col.transform();
        p = Vector3::Scale(t->localScale(), p);
        // Each pass takes the point from one object's space into its parent's: scale, then turn,
        // then shift. The walk stops on reaching the host.
        for (; t && t != &host; t = t->parent()) {
            if (t != &col.transform()) p = Vector3::Scale(t->localScale(), p);
            p = t->localRotation() * p + t->localPosition();
        }
        p = Vector3::Scale(host.lossyScale(), p);
        Quaternion rel = Quaternion::Inverse(host.rotation()) * col.transform().rotation();
        btTransform tr(ToBt(rel.normalized()), ToBt(p));
        return tr;
    }

    // The collider's world pose (centre included), for scenery and riding triggers.
    btTransform WorldOf(const ColRec& c) const {
        const Transform& t = c.col->transform();
        Vector3 centre = t.position() + t.rotation() * Vector3::Scale(c.col->center, t.lossyScale());
        btTransform tr = Pose(centre, t.rotation());
        // The offset is in the collider's own axes, so it is turned into world axes before it is
        // added.
        tr.setOrigin(tr.getOrigin() + tr.getBasis() * c.shapeOffset);
        return tr;
    }

    // Puts a collider into Bullet as an object of its own, which is how scenery and triggers
    // enter; solid parts of a body go into its compound instead. The shape must be built, and
    // c.host, c.trigger and c.local must be final, since flags, group and pose follow from them.
    // Triggers become ghost objects without contact response: they gather contacts but push
    // nothing.
    void AddOwnObject(ColRec& c, int group) {
        if (c.trigger) {
            c.object = std::make_unique<btGhostObject>();
        } else {
            c.object = std::make_unique<btCollisionObject>();
        }
        c.object->setCollisionShape(c.shape.get());
        int flags = c.object->getCollisionFlags();
        if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (!c.host) flags |= btCollisionObject::CF_STATIC_OBJECT;
        c.object->setCollisionFlags(flags);
        c.object->setFriction(kFriction);
        c.object->setUserPointer(&c);
        // Marks the user pointer as a ColRec; a body's object carries 1 for a BodyRec. SideOf and
        // VelocityOf choose their cast by this number, so the two must always be set together.
        c.object->setUserIndex(2);
        // Scenery sleeps: it meets only what is awake. A trigger riding on a body stays awake with it.
        c.object->forceActivationState(c.host ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        c.object->setWorldTransform(
            c.host && c.host->body ? c.host->body->getWorldTransform() * CompoundLocal(c) : WorldOf(c));
        c.group = group;
        bt->world.addCollisionObject(c.object.get(), group, MaskOf(group));
        if (c.host && c.host->body) {
            // A zone carried by a body overlaps that body most of the time; without this it would
            // report its own carrier as entering.
            c.object->setIgnoreCollisionCheck(c.host->body.get(), true);
            c.host->body->setIgnoreCollisionCheck(c.object.get(), true);
        }
    }

    btTransform CompoundLocal(const ColRec& c) const {
        // Bullet's body origin is the centre of mass, not the object's origin, so the centre is
        // subtracted: with the centre at y = 1, a part at y = 1.5 sits at 0.5. A null host means
        // no shift.
        btTransform t = c.local;
        t.setOrigin(t.getOrigin() - ToBt(c.host ? c.host->com : Vector3()) + t.getBasis() * c.shapeOffset);
        return t;
    }

    // --- 1. reconcile registrations, hierarchy and fields

    void Reconcile() {
        // Gone components leave first, joints before the bodies they hold.
        for (auto& j : joints) {
            // A component that is only disabled still exists, so its joint_ is cleared and
            // connected() turns false; for a destroyed one the ref is empty and there is nothing
            // to clear.
            if ((!j->registered || !j->ref) && j->constraint) {
                bt->world.removeConstraint(j->constraint.get());
                j->constraint.reset();
                if (HitchJoint* h = j->ref.get()) h->joint_ = nullptr;
            }
        }
        std::erase_if(joints, [](const std::unique_ptr<JointRec>& j) { return !j->registered || !j->ref; });

        // The local copy lasts for this pass and also becomes true below for components that
        // vanished without unregistering.
        bool structure = structureDirty;
        structureDirty = false;
        for (auto& b : bodies) {
            if (b->registered && !b->ref) b->registered = false;
            if (!b->registered) structure = true;
        }
        for (auto& c : colliders) {
            if (c->registered && !c->ref) c->registered = false;
            if (!c->registered) {
                structure = true;
                // Done while the host's record and body still exist, since RemoveObject and Detach
                // both reach into them.
                Detach(*c);
            }
        }
        for (auto& b : bodies) {
            if (b->registered) continue;
            // Everything that refers to the body lets go before it is freed: first constraints,
            // then the objects and parts of its colliders, then Bullet's world.
            DropJointsOf(b.get());
            for (auto& c : colliders)
                if (c->host == b.get()) Detach(*c);
            if (b->body) {
                if (b->inWorld) bt->world.removeRigidBody(b->body.get());
                // A disabled Rigidbody lives on without a body. Clearing the pending velocities
                // makes it start from rest when it is enabled again, because ReconcileFields takes
                // its first velocity from them.
                if (Rigidbody* rb = b->ref.get()) {
                    rb->body_ = nullptr;
                    rb->pendingVelocity_ = Vector3::zero();
                    rb->pendingAngularVelocity_ = Vector3::zero();
                }
                b->body.reset();
            }
            // A component disabled and enabled again between two steps has a new record by now,
            // and the index already points to that one, so it must stay.
            if (auto it = bodyIndex.find(b->rb); it != bodyIndex.end() && it->second == b.get())
                bodyIndex.erase(it);
        }
        emptied = std::erase_if(bodies, [](const std::unique_ptr<BodyRec>& b) { return !b->registered; }) > 0;
        for (auto& c : colliders) {
            if (c->registered) continue;
            for (auto it = touching.begin(); it != touching.end();)
                it = (it->a == c->seq || it->b == c->seq) ? touching.erase(it) : std::next(it);
            if (auto it = colliderIndex.find(c->col); it != colliderIndex.end() && it->second == c.get())
                colliderIndex.erase(it);
        }
        if (std::erase_if(colliders, [](const std::unique_ptr<ColRec>& c) { return !c->registered; }) > 0)
            emptied = true;
        // The new components have no Bullet objects yet, so only what survived from before keeps
        // the old world.
        FreshIfEmpty();

        // Bodies: where they sit in the hierarchy, made when new.
        for (auto& b : bodies) {
            Rigidbody& rb = *b->rb;
            const Transform& t = rb.transform();
            uint64_t stamp = ChainStamp(t);
            // Only the depth is refreshed. The new stamp is not stored, since SyncPoses still has
            // to compare it with the old one to see a code move.
            if (structure || stamp != b->stamp || !b->body) {
                b->depth = Depth(t);
            }
            if (!b->body) MakeBody(*b);
        }

        // Colliders: which body they belong to, and whether their shape still fits.
        for (auto& cp : colliders) {
            ColRec& c = *cp;
            Collider& col = *c.col;
            uint64_t stamp = ChainStamp(col.transform());
            ShapeParams params = col.shapeParams();
            bool trigger = col.isTrigger;
            // The usual way out: nothing registered or left, and neither the placement nor the
            // shape of this collider changed.
            if (!structure && c.resolved && stamp == c.stamp && params == c.params && trigger == c.trigger)
                continue;
            c.resolved = true;
            Rigidbody* hostRb = col.attachedRigidbody();
            BodyRec* host = LiveBody(hostRb);
            // No Rigidbody above means scenery and a live one means a part of that body. A
            // Rigidbody that is there but not live, such as a disabled one, takes the collider out
            // instead of turning it into scenery.
            bool present = !hostRb || host;
            if (host && params.kind == ShapeParams::Kind::Mesh) {
                // Logged when the collider is first seen or had been in the world until now, so a
                // mesh left under a body does not repeat the line at every re-check.
                if (c.present || !c.built)
                    Log::Get().Error("MeshCollider on '" + col.gameObject().path() +
                                     "' is under a Rigidbody; triangle meshes are scenery only");
                present = false;
            }
            if (host && params.kind == ShapeParams::Kind::Terrain) present = false;
            Vector3 scale = col.transform().lossyScale();
            // Something in the chain changed, but perhaps nothing that matters: when a whole truck
            // drives, its parts keep their shape, host and local pose. Scenery that merely moved
            // also falls through, and SyncPoses moves its object.
            bool reshape = !c.built || !(params == c.params) || !(scale == c.scale);
            bool rehost = host != c.host || present != c.present || trigger != c.trigger;
            btTransform local = host ? LocalTo(col, host->rb->transform()) : btTransform::getIdentity();
            bool moved = host && !SameTransform(local, c.local);
            if (!reshape && !rehost && !moved) {
                c.stamp = stamp;
                continue;
            }
            // Comes before the new values are stored, because it needs the old host, and before
            // BuildShape frees a shape that may still be in Bullet's world.
            Detach(c);
            c.params = params;
            c.trigger = trigger;
            c.scale = scale;
            c.host = host;
            c.present = present;
            c.local = local;
            c.stamp = stamp;
            if (reshape || !c.shape) {
                BuildShape(c, params, scale);
                c.built = true;
            }
            // A collider can be present and still have no shape, so later code such as
            // fixtureCount checks both.
            if (!present || !c.shape) continue;
            if (host) {
                if (trigger) {
                    host->riders.push_back(&c);
                    AddOwnObject(c, host->kinematic ? kTriggerStill : kTriggerMoving);
                } else {
                    // Only listed here. ReconcileFields fills the compound once all colliders are
                    // settled, so adding five parts costs one rebuild.
                    host->parts.push_back(&c);
                    host->shapeDirty = true;
                }
            } else {
                const Transform& t = col.transform();
                c.lastPos = t.position();
                c.lastRot = t.rotation();
                AddOwnObject(c, trigger ? kTriggerStill : kStatic);
            }
        }

        // Fields, and compounds rebuilt where their parts changed.
        order.clear();
        for (auto& b : bodies) {
            if (!b->body) continue;
            ReconcileFields(*b);
            order.push_back(b.get());
        }
        // WriteBack follows this order: writing a parent moves its children too, and the child's
        // own simulated pose must be written after that to stand. The stable sort keeps
        // registration order within one depth, so runs repeat.
        std::stable_sort(order.begin(), order.end(),
                         [](const BodyRec* x, const BodyRec* y) { return x->depth < y->depth; });

        ReconcileJoints();
    }

    // Takes the collider out of whatever holds it now.
    void Detach(ColRec& c) {
        RemoveObject(c);
        if (c.host) {
            auto& parts = c.host->parts;
            // Only a solid part changes the compound; a trigger leaving needs no rebuild. Until
            // ReconcileFields has refilled the compound it may still point to this part's shape,
            // so no step may come in between.
            if (std::find(parts.begin(), parts.end(), &c) != parts.end()) {
                std::erase(parts, &c);
                c.host->shapeDirty = true;
            }
            std::erase(c.host->riders, &c);
        }
        c.host = nullptr;
        c.childIndex = -1;
        c.present = false;
    }

    // Makes an empty, massless body that is not in the world yet. ReconcileFields sees inWorld
    // false in the same pass and gives it parts, mass, pose and velocity. The body object is then
    // kept through later rebuilds, so pointers to it hold until the Rigidbody leaves.
    void MakeBody(BodyRec& b) {
        Rigidbody& rb = *b.rb;
        const Transform& t = rb.transform();
        b.compound = std::make_unique<btCompoundShape>(false);
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b.compound.get());
        info.m_friction = kFriction;
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(&b);
        b.body->setUserIndex(1);
        // Resting bodies sleep, and wake when pushed, hit, moved or driven.
        b.body->setSleepingThresholds(kSleepSpeed, kSleepTurn);
        // Without this flag Bullet would give the body the world's gravity on every addRigidBody,
        // undoing useGravity = false.
        b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b.lastPos = t.position();
        b.lastRot = t.rotation();
        b.kinematic = rb.isKinematic;
        b.shapeDirty = true;
        b.mass = -1;
        // The present pose counts as known, so SyncPoses does not take the first sight of the
        // object for a code move.
        b.stamp = ChainStamp(t);
        b.ownVersion = t.version();
        rb.body_ = b.body.get();
    }

    // Brings a body into line with its component's fields. A gravity switch alone is applied in
    // place. A change of parts, mass, kind, rotation lock or centre of mass takes the body out of
    // the world, sets it up again and puts it back, since Bullet keeps derived values and pairs
    // for a body it holds.
    void ReconcileFields(BodyRec& b) {
        Rigidbody& rb = *b.rb;
        bool kinematic = rb.isKinematic;
        bool wasInWorld = b.inWorld;
        bool rebuild = b.shapeDirty || !b.inWorld || kinematic != b.kinematic || rb.mass != b.mass ||
                       rb.freezeRotation != b.frozen;
        // A centre set by hand can change through the field or the object's scale, so the scaled
        // value is compared.
        if (rb.automaticCenterOfMass == false &&
            !(Vector3::Scale(rb.centerOfMass, rb.transform().lossyScale()) == b.com))
            rebuild = true;
        if (!rebuild) {
            if (rb.useGravity != b.gravity) {
                b.gravity = rb.useGravity;
                b.body->setGravity(b.gravity ? gravity : btVector3(0, 0, 0));
            }
            return;
        }
        btVector3 linear = b.body->getLinearVelocity();
        btVector3 angular = b.body->getAngularVelocity();
        // On first entry the component's pending values are used. Its angular velocity is in
        // degrees per second and Bullet's in radians: 90 becomes about 1.57. A rebuild keeps the
        // velocities just read.
        if (!wasInWorld) {
            linear = ToBt(rb.pendingVelocity_);
            angular = ToBt(rb.pendingAngularVelocity_ * kDegToRad);
        }
        // Where the object is now: from the transform on first entry, else from the body.
        Vector3 objPos;
        Quaternion objRot;
        if (!wasInWorld) {
            objPos = rb.transform().position();
            objRot = rb.transform().rotation();
        } else {
            // Bullet's origin is the centre of mass, so the object's origin is found by going back
            // by the old b.com. This must come before b.com is worked out anew, or the object
            // would jump.
            btTransform w = b.body->getWorldTransform();
            objRot = FromBt(w.getRotation());
            objPos = FromBt(w.getOrigin()) - objRot * b.com;
        }
        if (b.inWorld) {
            bt->world.removeRigidBody(b.body.get());
            b.inWorld = false;
        }
        // Triggers go out as well and return at the end, because their group depends on whether
        // the body is kinematic and their pose on its centre of mass.
        for (ColRec* r : b.riders)
            if (r->object) {
                bt->world.removeCollisionObject(r->object.get());
                r->object.reset();
            }

        // Parts in registration order, so identical scenes build identical bodies.
        std::sort(b.parts.begin(), b.parts.end(),
                  [](const ColRec* x, const ColRec* y) { return x->seq < y->seq; });
        float totalVolume = 0;
        Vector3 centroid;
        for (ColRec* c : b.parts) {
            float v = Volume(c->params, c->scale);
            totalVolume += v;
            centroid += FromBt(c->local.getOrigin()) * v;
        }
        // The automatic centre is the mean of the part centres weighted by volume: volume 1 at x =
        // 0 and volume 3 at x = 4 give x = 3. With no solid parts it is the object's origin.
        if (rb.automaticCenterOfMass)
            b.com = totalVolume > 0 ? centroid / totalVolume : Vector3::zero();
        else
            b.com = Vector3::Scale(rb.centerOfMass, rb.transform().lossyScale());

        // Taken from the end, so no remaining child changes its index.
        while (b.compound->getNumChildShapes() > 0)
            b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
        // Bullet takes a mass of 0 to mean immovable, so a dynamic body gets at least this much.
        float mass = std::max(rb.mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        int index = 0;
        for (ColRec* c : b.parts) {
            // The index in the compound equals the index in parts. SideOf relies on it to turn a
            // contact's child index into a collider.
            c->childIndex = index++;
            btTransform local = CompoundLocal(*c);
            b.compound->addChildShape(local, c->shape.get());
            if (totalVolume <= 0) continue;
            // Each part gets its share of the mass by volume. Its own inertia is moved to the
            // body's centre by the parallel axis rule: a mass of 2 at distance 3 along x adds 0,
            // 18, 18.
            float m = mass * Volume(c->params, c->scale) / totalVolume;
            btVector3 li;
            c->shape->calculateLocalInertia(m, li);
            btVector3 d = local.getOrigin();
            inertia += li + m * btVector3(d.y() * d.y() + d.z() * d.z(), d.x() * d.x() + d.z() * d.z(),
                                          d.x() * d.x() + d.y() * d.y());
        }
        // A body without solid parts has nothing to derive inertia from and gets that of a solid
        // cube one unit wide.
        if (totalVolume <= 0) inertia = btVector3(mass, mass, mass) / 6.0f;
        b.compound->recalculateLocalAabb();

        rb.comOffset_ = b.com;
        b.kinematic = kinematic;
        // The field as it stands, not the floored mass; storing the latter would make the
        // comparison above ask for a rebuild every step when the field is smaller.
        b.mass = rb.mass;
        b.frozen = rb.freezeRotation;
        b.gravity = rb.useGravity;
        b.shapeDirty = false;
        btTransform pose = Pose(objPos, objRot);
        // Back from the object's origin to the new centre of mass. Saving the pose in synced makes
        // WriteBack write only what the step itself changes.
        pose.setOrigin(pose.getOrigin() + pose.getBasis() * ToBt(b.com));
        b.body->setWorldTransform(pose);
        b.body->setInterpolationWorldTransform(pose);
        b.synced = pose;
        int flags = b.body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        if (kinematic) {
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            b.body->setCollisionFlags(flags);
            // Bullet works out a kinematic body's velocity from its change of pose, so any
            // leftover speed from its dynamic time is cleared.
            b.body->setMassProps(0, btVector3(0, 0, 0));
            b.body->setLinearVelocity({0, 0, 0});
            b.body->setAngularVelocity({0, 0, 0});
            b.body->setInterpolationLinearVelocity({0, 0, 0});
            b.body->setInterpolationAngularVelocity({0, 0, 0});
        } else {
            b.body->setCollisionFlags(flags);
            // Zero inertia becomes an inverse inertia of 0, so neither contacts nor torques can
            // turn a frozen body.
            b.body->setMassProps(mass, rb.freezeRotation ? btVector3(0, 0, 0) : inertia);
            b.body->setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
            b.body->setLinearVelocity(linear);
            b.body->setAngularVelocity(rb.freezeRotation ? btVector3(0, 0, 0) : angular);
        }
        b.body->updateInertiaTensor();
        b.body->setGravity(b.gravity ? gravity : btVector3(0, 0, 0));
        // Bullet's own damping is off; WriteBack applies drag and angularDrag.
        b.body->setDamping(0, 0);
        int group = kinematic ? kKinematic : kDynamic;
        bt->world.addRigidBody(b.body.get(), group, MaskOf(group));
        // A kinematic body must not fall asleep, or Bullet would stop following its pose. A
        // dynamic one starts awake and may sleep later.
        b.body->forceActivationState(kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
        b.body->activate(true);
        b.inWorld = true;
        for (ColRec* r : b.riders)
            AddOwnObject(*r, kinematic ? kTriggerStill : kTriggerMoving);
        // Joints hold the body object itself, which survives a rebuild; nothing to redo.
    }

    void DropJointsOf(BodyRec* b) {
        // The record stays with no bodies, so ReconcileJoints can make the constraint again once
        // both ends are live. The constraint must go first, as it refers to both Bullet bodies.
        for (auto& j : joints)
            if ((j->a == b || j->b == b) && j->constraint) {
                bt->world.removeConstraint(j->constraint.get());
                j->constraint.reset();
                j->a = j->b = nullptr;
                if (HitchJoint* h = j->ref.get()) h->joint_ = nullptr;
            }
    }

    void ReconcileJoints() {
        for (auto& jp : joints) {
            JointRec& j = *jp;
            HitchJoint& h = *j.joint;
            BodyRec* a = LiveBody(h.attachedBody());
            BodyRec* b = LiveBody(h.connectedBody.get());
            // Both bodies must be in the world and differ, and at least one must be dynamic, since
            // a joint cannot move two kinematic ones.
            bool ok = a && b && a != b && a->inWorld && b->inWorld && !(a->kinematic && b->kinematic);
            if (j.constraint && (!ok || a != j.a || b != j.b)) {
                bt->world.removeConstraint(j.constraint.get());
                j.constraint.reset();
                h.joint_ = nullptr;
            }
            // An existing joint is left as it is: anchors, kind, axis and swing limit are read
            // only when it is made.
            if (!ok || j.constraint) continue;
            j.a = a;
            j.b = b;
            // Pivots from where the anchors are now; a gap closes as the joint pulls them together.
            Vector3 pa = h.transform().TransformPoint(h.anchor);
            Vector3 pb = h.connectedBody->transform().TransformPoint(h.connectedAnchor);
            // Each pivot is stored in its body's own frame, whose origin is the centre of mass, so
            // Bullet's pose is used here and not the object's transform.
            btVector3 la = a->body->getWorldTransform().inverse() * ToBt(pa);
            btVector3 lb = b->body->getWorldTransform().inverse() * ToBt(pb);
            if (h.kind == HitchKind::Hinge) {
                Vector3 axisWorld = h.transform().TransformDirection(h.axis).normalized();
                // An axis of zero length gives no direction to swing about; world up stands in.
                if (axisWorld == Vector3::zero()) axisWorld = Vector3::up();
                // For a pure rotation the transpose is the inverse, so this turns the world axis
                // into the body's own axes.
                btVector3 aa = a->body->getWorldTransform().getBasis().transpose() * ToBt(axisWorld);
                btVector3 ab = b->body->getWorldTransform().getBasis().transpose() * ToBt(axisWorld);
                auto hinge = std::make_unique<btHingeConstraint>(*a->body, *b->body, la, lb, aa, ab);
                if (h.swingLimit > 0) hinge->setLimit(-h.swingLimit * kDegToRad, h.swingLimit * kDegToRad);
                j.constraint = std::move(hinge);
            } else {
                j.constraint = std::make_unique<btPoint2PointConstraint>(*a->body, *b->body, la, lb);
            }
            // The second argument stops the two linked bodies from colliding with each other.
            bt->world.addConstraint(j.constraint.get(), true);
            h.joint_ = j.constraint.get();
        }
    }

    // --- 2. code moves and kinematic goals

    bool UnderBody(const Transform& t) const {
        // Starts at the parent, so the body's own Rigidbody does not count.
        for (const Transform* p = t.parent(); p; p = p->parent())
            if (BodyRec* r = LiveBody(p->gameObject().GetComponent<Rigidbody>()); r && r->body) return true;
        return false;
    }

    // Hands Bullet the poses that code has set since the last step. Kinematic bodies follow their
    // goal or transform each time; dynamic ones are moved only when their stamp shows a change,
    // and keep their velocity. Riding triggers follow their body and scenery its transform. It
    // runs after Reconcile, which settles the order, the bodies and their centres of mass.
    void SyncPoses(float dt) {
        bool kinematicMoved = false;
        for (BodyRec* b : order) {
            Rigidbody& rb = *b->rb;
            const Transform& t = rb.transform();
            uint64_t stamp = ChainStamp(t);
            if (b->kinematic) {
                // A goal set through the component wins over the transform, for position and
                // rotation separately.
                Vector3 pos = rb.hasMovePosition_ ? rb.movePosition_ : t.position();
                Quaternion rot = rb.hasMoveRotation_ ? rb.moveRotation_ : t.rotation();
                btTransform target = Pose(pos, rot);
                target.setOrigin(target.getOrigin() + target.getBasis() * ToBt(b->com));
                btTransform now = b->body->getWorldTransform();
                float move = (target.getOrigin() - now.getOrigin()).length();
                btQuaternion dq = target.getRotation() * now.getRotation().inverse();
                float turn = std::fabs(dq.getAngleShortestPath());
                b->body->setWorldTransform(target);
                // Bullet takes the speed from the difference between the interpolation pose and
                // the world pose. A move of 0.5 in a step of 0.02 s thus carries things at 25 m/s;
                // when both poses are set, a jump of 3 has no speed at all.
                if (move > kKinematicJump || turn > kKinematicTurnJump)
                    b->body->setInterpolationWorldTransform(target);
                b->stamp = stamp;
                continue;
            }
            // WriteBack saved the stamp after its own writes, so a difference means that code
            // moved this object or one above it.
            if (stamp == b->stamp) continue;
            b->stamp = stamp;
            Vector3 pos = t.position();
            Quaternion rot = t.rotation();
            bool ownMove = t.version() != b->ownVersion;
            b->ownVersion = t.version();
            // A version can rise without any effect on the world pose. Placing the body anyway
            // would wake it for nothing.
            if (pos == b->lastPos && rot == b->lastRot) continue;
            // A body under another body's object (a hitched trailer, a truck parented to a lift)
            // rides by physics: only its own moves count. Under plain objects it goes with its parent.
            if (!ownMove && UnderBody(t)) continue;
            btTransform pose = Pose(pos, rot);
            pose.setOrigin(pose.getOrigin() + pose.getBasis() * ToBt(b->com));
            b->body->setWorldTransform(pose);
            b->body->setInterpolationWorldTransform(pose);
            b->body->activate(true);
            bt->world.updateSingleAabb(b->body.get());
            // Once it is saved as synced, WriteBack writes the transform only if the step moves
            // the body further.
            b->synced = pose;
            b->lastPos = pos;
            b->lastRot = rot;
        }
        // What rests on a moving deck wakes up and goes with it.
        if (kinematicMoved) {
            int n = bt->dispatcher.getNumManifolds();
            for (int i = 0; i < n; ++i) {
                btPersistentManifold* m = bt->dispatcher.getManifoldByIndexInternal(i);
                auto* a = const_cast<btCollisionObject*>(m->getBody0());
                auto* b = const_cast<btCollisionObject*>(m->getBody1());
                if (a->isKinematicObject() && !b->isStaticOrKinematicObject()) b->activate(true);
                if (b->isKinematicObject() && !a->isStaticOrKinematicObject()) a->activate(true);
            }
        }
        for (auto& cp : colliders) {
            ColRec& c = *cp;
            if (!c.object) continue;
            if (c.host) {
                // Riders go where their body is.
                if (c.host->body)
                    c.object->setWorldTransform(c.host->body->getWorldTransform() * CompoundLocal(c));
                continue;
            }
            const Transform& t = c.col->transform();
            Vector3 pos = t.position();
            Quaternion rot = t.rotation();
            if (pos == c.lastPos && rot == c.lastRot) continue;
            c.object->setWorldTransform(WorldOf(c));
            bt->world.updateSingleAabb(c.object.get());
            c.lastPos = pos;
            c.lastRot = rot;
        }
        (void)dt;
    }

    // Hands over what the components gathered since the last step. Bullet clears its own forces
    // after stepping, and the lists here are emptied too, so a steady push has to be added again
    // before every step.
    void ApplyForces() {
        for (BodyRec* b : order) {
            Rigidbody& rb = *b->rb;
            btRigidBody& body = *b->body;
            // Must be read before the impulses below, which change the velocity at once.
            b->preVelocity = body.getLinearVelocity();
            if (!b->kinematic) {
                // Bullet does not move a sleeping body for a force alone, so it is woken first,
                // but only when there is something to apply: otherwise resting bodies would never
                // sleep.
                if (rb.force_.sqrMagnitude() > 0 || !rb.pointForces_.empty() ||
                    rb.torque_.sqrMagnitude() > 0 || rb.impulse_.sqrMagnitude() > 0)
                    body.activate(true);
                if (rb.force_.sqrMagnitude() > 0) body.applyCentralForce(ToBt(rb.force_));
                // Bullet expects the point relative to the centre of mass in world axes; the
                // component keeps it as a world point.
                for (const auto& pf : rb.pointForces_)
                    body.applyForce(ToBt(pf.force), ToBt(pf.point) - body.getCenterOfMassPosition());
                if (rb.torque_.sqrMagnitude() > 0 && !rb.freezeRotation) body.applyTorque(ToBt(rb.torque_));
                if (rb.impulse_.sqrMagnitude() > 0) body.applyCentralImpulse(ToBt(rb.impulse_));
            }
            // Cleared for kinematic bodies as well, so pushes received meanwhile do not all break
            // loose when the body turns dynamic.
            rb.force_ = Vector3::zero();
            rb.pointForces_.clear();
            rb.torque_ = Vector3::zero();
            rb.impulse_ = Vector3::zero();
        }
    }

    // --- 4. poses back to the transforms

    void WriteBack(float dt) {
        // Goes through bodies with parents first. A transform is written only when its body moved,
        // so a resting one keeps its version and costs little in the next Reconcile.
        for (BodyRec* b : order) {
            Rigidbody* rb = b->ref.get();
            if (!rb) continue;
            Transform& t = rb->transform();
            btRigidBody& body = *b->body;
            if (b->kinematic) {
                if (rb->hasMovePosition_) t.SetPosition(rb->movePosition_);
                if (rb->hasMoveRotation_) t.SetRotation(rb->moveRotation_);
                // Goals hold for one step; without a new one the body stays where its transform
                // is.
                rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
                b->synced = body.getWorldTransform();
            } else {
                // Drag as a share of the velocity per step, the same at any speed.
                if (rb->drag > 0)
                    body.setLinearVelocity(body.getLinearVelocity() * (1.0f / (1.0f + dt * rb->drag)));
                // Dividing by 1 + dt * drag keeps the factor between 0 and 1, so strong drag slows
                // a body but never reverses it. Drag 1 at dt 0.02 leaves about 98 percent.
                if (rb->angularDrag > 0)
                    body.setAngularVelocity(body.getAngularVelocity() *
                                            (1.0f / (1.0f + dt * rb->angularDrag)));
                const btTransform& w = body.getWorldTransform();
                if (!SameTransform(w, b->synced)) {
                    Quaternion rot = FromBt(w.getRotation());
                    // The reverse of the shift made when the body was placed: from the centre of
                    // mass back to the object's origin.
                    Vector3 pos = FromBt(w.getOrigin()) - rot * b->com;
                    t.SetPositionAndRotation(pos, rot);
                    b->synced = w;
                }
            }
            b->lastPos = t.position();
            b->lastRot = t.rotation();
        }
        // What the world wrote is not a code move.
        for (BodyRec* b : order) {
            // A second pass, because writing a parent also changes the stamp of every body below
            // it; stamps taken during the first one could be out of date.
            b->stamp = ChainStamp(b->rb->transform());
            b->ownVersion = b->rb->transform().version();
        }
        // Colliders on bodies moved along with them. Without this each would look changed and be
        // examined again in the next Reconcile.
        for (auto& c : colliders)
            if (c->resolved && c->host) c->stamp = ChainStamp(c->col->transform());
    }

    // --- 5. contacts that began

    // The collider of one side of a manifold point.
    static ColRec* SideOf(const btCollisionObject* o, int childIndex) {
        if (!o) return nullptr;
        if (o->getUserIndex() == 2) return static_cast<ColRec*>(o->getUserPointer());
        if (o->getUserIndex() != 1) return nullptr;
        auto* b = static_cast<BodyRec*>(o->getUserPointer());
        // The child index equals the place in parts, as ReconcileFields set it up.
        if (childIndex >= 0 && static_cast<size_t>(childIndex) < b->parts.size()) return b->parts[childIndex];
        // Without a usable index the answer is clear only for a body with a single part; otherwise
        // it is null and the caller has to cope.
        return b->parts.size() == 1 ? b->parts[0] : nullptr;
    }

    // Bit 63 marks a body's key, so all its colliders share one. Bit 62 is left free for the
    // trigger flag in FindBegins.
    static uint64_t BodyKey(const ColRec& c) { return c.host ? (c.host->seq | (1ull << 63)) : c.seq; }

    static btVector3 VelocityOf(const btCollisionObject* o) {
        // A trigger riding on a body moves at the body's speed, and scenery counts as still.
        if (o->getUserIndex() == 1) return static_cast<BodyRec*>(o->getUserPointer())->preVelocity;
        auto* c = static_cast<ColRec*>(o->getUserPointer());
        return c->host ? c->host->preVelocity : btVector3(0, 0, 0);
    }

    // Compares the pairs that touch now with those of the last step and keeps a Begin for each new
    // one. Pairs are counted by body, so a truck rolling from one of its colliders onto another
    // does not meet the road again. Nothing is called from here; Dispatch does that from begins.
    void FindBegins() {
        begins.clear();
        std::unordered_set<PairKey, PairHash> now;
        now.reserve(touching.size() + 8);
        int n = bt->dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = bt->dispatcher.getManifoldByIndexInternal(i);
            const btCollisionObject* o0 = m->getBody0();
            const btCollisionObject* o1 = m->getBody1();
            // One side being a trigger is enough to make the meeting a zone entry.
            bool trigger = (o0->getCollisionFlags() | o1->getCollisionFlags()) &
                           btCollisionObject::CF_NO_CONTACT_RESPONSE;
            // Group the manifold's points by the collider pair they belong to.
            for (int k = 0; k < m->getNumContacts(); ++k) {
                const btManifoldPoint& pt = m->getContactPoint(k);
                if (pt.getDistance() > kApart) continue;
                ColRec* a = SideOf(o0, pt.m_index0);
                ColRec* b = SideOf(o1, pt.m_index1);
                if (!a || !b || a == b) continue;
                // One body meeting another, or entering a zone, is one report however many of
                // their colliders touch; a collider without a Rigidbody is a body of its own.
                const uint64_t ka = BodyKey(*a), kb = BodyKey(*b);
                PairKey key = ka < kb ? PairKey{ka, kb} : PairKey{kb, ka};
                // A body that both touches another solidly and enters its zone thus has two keys,
                // and each begins by itself.
                if (trigger) key.a |= 1ull << 62;  // zones and solid contacts are counted apart
                bool wasTouching = touching.count(key) > 0;
                if (!wasTouching && pt.getDistance() > kTouch) continue;
                // A failed insert means that an earlier point of this step already stood for the
                // pair.
                if (!now.insert(key).second) {
                    // Already counted this step: more points of the same meeting join its report.
                    if (!trigger && !wasTouching)
                        for (Begin& bg : begins)
                            if (!bg.trigger && ((bg.a == a && bg.b == b) || (bg.a == b && bg.b == a)) &&
                                bg.points.size() < 4)
                                AddPoint(bg, pt, bg.a == a);
                    continue;
                }
                // The key went into now before this, so a lasting contact stays known without
                // being reported again.
                if (wasTouching) continue;
                Begin bg{trigger, a, b, {}, VelocityOf(o0), VelocityOf(o1)};
                if (!trigger) AddPoint(bg, pt, true);
                begins.push_back(std::move(bg));
            }
        }
        // Pairs not seen this time drop out, and their next touch counts as a beginning.
        touching = std::move(now);
    }

    static void AddPoint(Begin& bg, const btManifoldPoint& pt, bool aIsBody0) {
        // The two surfaces may overlap or stand slightly apart, so the point halfway between them
        // is used.
        Vector3 p = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        // Bullet's normal points from body 1 toward body 0.
        Vector3 n = FromBt(pt.m_normalWorldOnB).normalized();
        // Normals are kept pointing toward bg.a. When Bullet lists the two the other way round for
        // a later point, the sign is turned.
        bg.points.push_back({p, aIsBody0 ? n : -n});
    }
};

// --- the world

PhysicsWorld& PhysicsWorld::Install(Engine& engine) {
    // A second call for the same engine returns the world it already has. The system's callback
    // holds the shared_ptr, so the world lives for as long as the engine keeps that callback.
    for (const WorldEntry& e : Worlds())
        if (e.engine == &engine) return *e.world;
    auto world = std::make_shared<PhysicsWorld>(engine);
    PhysicsWorld& ref = *world;
    engine.AddSystem(Phase::Physics, [world] { world->FixedStep(world->engine().time().fixedDeltaTime); });
    return ref;
}

// Null without a current engine or when that engine has no world. Components then skip
// registering, and the constructor picks them up later.
PhysicsWorld* PhysicsWorld::Current() {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return nullptr;
    for (const WorldEntry& e : Worlds())
        if (e.engine == engine) return e.world;
    return nullptr;
}

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {
    RegisterPhysicsTypes();
    Worlds().push_back({&engine, this});
    // Components that were live before the world came: register them now, in hierarchy order.
    struct Walk {
        PhysicsWorld& w;
        void operator()(GameObject& go) {
            // Ends the walk for the whole branch, since nothing under an inactive object is active
            // in the hierarchy.
            if (!go.activeInHierarchy()) return;
            for (const auto& c : go.components()) {
                if (!c->isActiveAndEnabled()) continue;
                if (auto* rb = dynamic_cast<Rigidbody*>(c.get())) w.Register(*rb);
                if (auto* col = dynamic_cast<Collider*>(c.get())) w.Register(*col);
                if (auto* j = dynamic_cast<HitchJoint*>(c.get())) w.Register(*j);
            }
            for (Transform* child : go.transform().children())
                (*this)(child->gameObject());
        }
    } walk{*this};
    for (Scene* scene : engine.loadedScenes())
        for (GameObject* root : scene->rootObjects())
            walk(*root);
}

// Leaves the list first, so components asking for the current world no longer find this one.
// Everything is then taken out of Bullet before the records are freed, constraints before bodies,
// and components that live on have their joint_ and body_ pointers cleared so they do not point to
// freed memory.
PhysicsWorld::~PhysicsWorld() {
    auto& worlds = Worlds();
    std::erase_if(worlds, [this](const WorldEntry& e) { return e.world == this; });
    Impl& w = *impl_;
    for (auto& j : w.joints) {
        if (j->constraint) w.bt->world.removeConstraint(j->constraint.get());
        if (HitchJoint* h = j->ref.get()) h->joint_ = nullptr;
    }
    for (auto& c : w.colliders)
        if (c->object) w.bt->world.removeCollisionObject(c->object.get());
    for (auto& b : w.bodies) {
        if (b->inWorld) w.bt->world.removeRigidBody(b->body.get());
        if (Rigidbody* rb = b->ref.get()) rb->body_ = nullptr;
    }
}

void PhysicsWorld::Register(Rigidbody& rb) {
    Impl& w = *impl_;
    w.structureDirty = true;
    if (BodyRec* r = w.LiveBody(&rb)) return (void)r;
    // Also reached when the component was disabled and enabled again before a step: the old record
    // is still waiting to leave, and the index now points to the new one.
    auto rec = std::make_unique<BodyRec>();
    rec->ref = Ref<Rigidbody>(rb);
    rec->rb = &rb;
    rec->seq = w.nextSeq++;
    w.bodyIndex[&rb] = rec.get();
    w.bodies.push_back(std::move(rec));
}

void PhysicsWorld::Register(Collider& c) {
    Impl& w = *impl_;
    w.structureDirty = true;
    // Registering twice does nothing. A record marked to leave or one for an earlier component at
    // this address does not count.
    if (auto it = w.colliderIndex.find(&c);
        it != w.colliderIndex.end() && it->second->registered && it->second->ref.get() == &c)
        return;
    auto rec = std::make_unique<ColRec>();
    rec->ref = Ref<Collider>(c);
    rec->col = &c;
    rec->seq = w.nextSeq++;
    w.colliderIndex[&c] = rec.get();
    w.colliders.push_back(std::move(rec));
}

void PhysicsWorld::Register(HitchJoint& j) {
    Impl& w = *impl_;
    // No structure flag is needed, as ReconcileJoints looks at every joint in each step.
    for (auto& r : w.joints)
        if (r->registered && r->ref.get() == &j) return;
    auto rec = std::make_unique<JointRec>();
    rec->ref = Ref<HitchJoint>(j);
    rec->joint = &j;
    w.joints.push_back(std::move(rec));
}

// Only marks the record, so it can be called from a hook in the middle of Dispatch. Bullet's
// objects go at the next Reconcile, and until then a ray can still hit them.
void PhysicsWorld::Unregister(const Rigidbody& rb) {
    Impl& w = *impl_;
    if (auto it = w.bodyIndex.find(&rb); it != w.bodyIndex.end()) {
        it->second->registered = false;
        w.structureDirty = true;
    }
}

void PhysicsWorld::Unregister(const Collider& c) {
    Impl& w = *impl_;
    if (auto it = w.colliderIndex.find(&c); it != w.colliderIndex.end()) {
        it->second->registered = false;
        w.structureDirty = true;
    }
}

void PhysicsWorld::Unregister(const HitchJoint& j) {
    for (auto& r : impl_->joints)
        if (r->joint == &j) r->registered = false;
}

void PhysicsWorld::SetGravity(Vector3 g) {
    impl_->gravity = ToBt(g);
    impl_->bt->world.setGravity(impl_->gravity);
    // Bodies do not follow the world's gravity by themselves, because MakeBody switches that off,
    // so each one using gravity is told. Bodies made later take the stored value.
    for (auto& b : impl_->bodies)
        if (b->body && b->gravity) b->body->setGravity(impl_->gravity);
}

Vector3 PhysicsWorld::gravity() const {
    return FromBt(impl_->gravity);
}

// Counts the Rigidbodies in the world plus each scenery collider or still-standing zone as one.
// Triggers riding on a body are left out.
int PhysicsWorld::bodyCount() const {
    int n = 0;
    for (const auto& b : impl_->bodies)
        if (b->inWorld) ++n;
    for (const auto& c : impl_->colliders)
        if (c->object && !c->host) ++n;
    return n;
}

// Counts single colliders: a truck with three solid parts and one trigger is 1 in bodyCount and 4
// here.
int PhysicsWorld::fixtureCount() const {
    int n = 0;
    for (const auto& c : impl_->colliders)
        if (c->present && c->shape && (c->object || c->childIndex >= 0)) ++n;
    return n;
}

int PhysicsWorld::jointCount() const {
    int n = 0;
    for (const auto& j : impl_->joints)
        if (j->constraint) ++n;
    return n;
}

void PhysicsWorld::FixedStep(float dt) {
    // The negated test also refuses NaN.
    if (!(dt > 0)) return;
    Impl& w = *impl_;
    w.Reconcile();
    w.SyncPoses(dt);
    w.ApplyForces();
    // With 0 substeps Bullet advances by exactly dt in one go instead of saving up time in fixed
    // steps of its own.
    w.bt->world.stepSimulation(dt, 0);
    w.stepped = true;
    w.WriteBack(dt);
    w.FindBegins();
    // Comes last so that hooks see the transforms already updated and may move, destroy or disable
    // things; the next Reconcile picks up what they did.
    Dispatch();
}

namespace {

// Where a ray from `from` along unit `dir` enters a box (half extents `half`) placed at `pose`,
// as a distance along the ray, with the face's outward normal. False when it misses, or starts
// inside (a ray never hits what it starts in).
bool RayBox(const btVector3& from, const btVector3& dir, float maxDistance, const btTransform& pose,
            const btVector3& half, float& distance, btVector3& normal) {
    const btMatrix3x3& basis = pose.getBasis();
    // The ray is moved into the box's frame, where the sides lie along the axes and each can be
    // tested by itself.
    btVector3 p = basis.transpose() * (from - pose.getOrigin());
    btVector3 d = basis.transpose() * dir;
    // The ray is inside the box between the last entry and the first exit over the three axes. For
    // half sizes of 1 at the origin and a ray from x = -5 along +x, it enters at 4 and leaves at
    // 6, and the normal is -x.
    float enter = -1e30f, leave = 1e30f;
    int axis = -1;
    float sign = 0;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to these two sides never crosses them, so it either lies between them all
        // the way or misses. This also avoids dividing by nearly zero.
        if (std::fabs(d[i]) < 1e-12f) {
            if (p[i] < -half[i] || p[i] > half[i]) return false;
            continue;
        }
        float t1 = (-half[i] - p[i]) / d[i], t2 = (half[i] - p[i]) / d[i];
        float near = std::min(t1, t2), far = std::max(t1, t2);
        if (near > enter) {
            enter = near;
            axis = i;
            sign = d[i] > 0 ? -1.0f : 1.0f;
        }
        leave = std::min(leave, far);
        if (enter > leave) return false;
    }
    // A negative entry means that the ray starts inside the box or has it behind.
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
    // The nearest hit so far. It starts at the ray's length, so only something closer than the end
    // is accepted.
    float bestDistance;
    btVector3 normal{0, 1, 0};

    // The two points must differ, or there is no direction; Raycast makes sure of that. Besides
    // the ray itself this fills the fields of Bullet's base class that its tree walk reads: the
    // reciprocals and signs of the direction and the greatest distance.
    RayQuery(const btVector3& f, const btVector3& t)
        : from(f), to(t), dir((t - f).normalized()), length((t - f).length()) {
        bestDistance = length;
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = length;
    }

    void Offer(const btCollisionObject* o, int index, float distance, const btVector3& n) {
        // Objects come in no useful order, so each hit is compared; on a tie the earlier one
        // stays.
        if (distance >= bestDistance) return;
        bestDistance = distance;
        best = o;
        child = index;
        normal = n;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Returning true tells Bullet to go on with the next object. Triggers are passed over,
        // because a ray looks for solid surfaces.
        if (o == skip || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return true;
        const btCollisionShape* shape = o->getCollisionShape();
        const btTransform& pose = o->getWorldTransform();
        float distance = 0;
        btVector3 n;
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            auto* box = static_cast<const btBoxShape*>(shape);
            // The best distance so far is the limit, so a box farther away is refused without
            // being offered.
            if (RayBox(from, dir, bestDistance, pose, box->getHalfExtentsWithMargin(), distance, n))
                Offer(o, -1, distance, n);
            return true;
        }
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            auto* compound = static_cast<const btCompoundShape*>(shape);
            // One child of another shape sends the whole compound to Bullet's test below. A
            // compound without children counts as all boxes and gives no hit.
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
        // Bullet's closest-hit callback does not keep which child was hit, so this one notes it.
        // For a compound Bullet passes the child's number in the triangle index.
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
        // For a mesh the noted index is a triangle and not a part, so only a compound passes it
        // on. The fraction runs from 0 to 1 along the ray and is turned into a distance.
        if (one.hasHit())
            Offer(o, shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE ? one.index : -1,
                  one.m_closestHitFraction * length, one.m_hitNormalWorld.normalized());
        return true;
    }
};

}  // namespace

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit,
                           const Rigidbody* ignore) const {
    // The direction may have any length other than zero. Poses are those Bullet holds, so an
    // object moved by code since the last step is still met at its old place, and components not
    // yet reconciled are not found. When nothing is hit, hit is left unchanged.
    Vector3 dir = direction.normalized();
    if (dir == Vector3::zero() || !(maxDistance > 0)) return false;
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * maxDistance);
    RayQuery q(from, to);
    // A Rigidbody that has no body yet gives null, which excludes nothing.
    q.skip = ignore ? ignore->body_ : nullptr;
    impl_->bt->world.getBroadphase()->rayTest(from, to, q);
    if (!q.best) return false;
    hit.distance = q.bestDistance;
    hit.point = FromBt(from + q.dir * q.bestDistance);
    hit.normal = FromBt(q.normal);
    ColRec* c = Impl::SideOf(q.best, q.child);
    hit.collider = c ? c->ref.get() : nullptr;
    hit.rigidbody = c && c->host ? c->host->ref.get() : nullptr;
    // When the exact collider is not known, the object hit can still name its body.
    if (!hit.rigidbody && q.best->getUserIndex() == 1)
        hit.rigidbody = static_cast<BodyRec*>(q.best->getUserPointer())->ref.get();
    return true;
}

// --- hooks

namespace {

enum class Hook { Collision, Trigger };

// Holds Refs and not pointers, because a hook called for one entry may destroy what a later entry
// names.
struct Entry {
    Hook hook;
    Ref<Collider> self;
    Ref<Collider> other;
    Collision collision;  // for Hook::Collision
};

// The other side of a contact, as the receiver sees it: the object whose collider was hit (a tagged
// part of a bigger body is what the game tests), with the body it belongs to.
Collision DescribeOther(Collider& other, std::vector<ContactPoint> points, Vector3 relativeVelocity) {
    Collision c;
    // Looked up from the hierarchy; it is null for scenery, which leaves the Ref empty.
    Rigidbody* rb = other.attachedRigidbody();
    GameObject& go = other.gameObject();
    c.gameObject = Ref<GameObject>(go);
    c.collider = Ref<Collider>(other);
    c.rigidbody = Ref<Rigidbody>(rb);
    c.transform = Ref<Transform>(go.transform());
    c.contacts = std::move(points);
    c.relativeVelocity = relativeVelocity;
    return c;
}

}  // namespace

void PhysicsWorld::Dispatch() {
    // Turns each Begin into two entries, one for either side, and then calls the hooks. All
    // entries are finished before the first hook runs, since hooks may change or destroy the
    // objects they are built from.
    Impl& w = *impl_;
    if (w.begins.empty()) return;
    // Everything touched in the step is still alive here; hooks may change that, so Refs from now on.
    std::vector<Entry> entries;
    entries.reserve(w.begins.size() * 2);
    for (Impl::Begin& b : w.begins) {
        Collider* a = b.a->ref.get();
        Collider* c = b.b->ref.get();
        if (!a || !c) continue;
        if (b.trigger) {
            entries.push_back({Hook::Trigger, Ref<Collider>(a), Ref<Collider>(c), {}});
            entries.push_back({Hook::Trigger, Ref<Collider>(c), Ref<Collider>(a), {}});
        } else {
            // Points are stored for a, with normals toward a, so the other side gets them
            // reversed. The velocities turn too: if a moves at 10 and c stands still, a is told
            // -10 and c is told +10.
            std::vector<ContactPoint> flipped = b.points;
            for (ContactPoint& p : flipped)
                p.normal = -p.normal;
            Vector3 va = FromBt(b.va), vb = FromBt(b.vb);
            entries.push_back(
                {Hook::Collision, Ref<Collider>(a), Ref<Collider>(c), DescribeOther(*c, b.points, vb - va)});
            entries.push_back(
                {Hook::Collision, Ref<Collider>(c), Ref<Collider>(a), DescribeOther(*a, flipped, va - vb)});
        }
    }
    // The record pointers are dropped before any hook runs; only the Refs in entries are used from
    // here.
    w.begins.clear();
    // Each entry is one report to the collider's object and its body's object (engine.h, step 5).
    for (const Entry& e : entries) {
        Collider* self = e.self.get();
        // An earlier hook may have destroyed this collider, and its report then goes with it.
        if (!self) continue;
        // Read again for each entry, as an earlier hook may have removed the body or moved the
        // object under another one.
        Rigidbody* rb = self->attachedRigidbody();
        const std::vector<Ref<Component>> receivers =
            ReportReceivers({&self->gameObject(), rb ? &rb->gameObject() : nullptr});
        if (e.hook == Hook::Collision) {
            DeliverReport(receivers, "OnCollisionEnter",
                          [&e](Component& c) { c.OnCollisionEnter(e.collision); });
        } else {
            // The other collider is checked for each receiver, because the one called before may
            // have destroyed it. A collision report is delivered either way, with empty Refs for
            // whatever is gone.
            DeliverReport(receivers, "OnTriggerEnter", [&e](Component& c) {
                if (Collider* other = e.other.get()) c.OnTriggerEnter(*other);
            });
        }
    }
}

}  // namespace eng
