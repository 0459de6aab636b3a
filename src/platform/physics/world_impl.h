#pragma once
// The world's own side, shared by its files and seen by nothing outside the physics folder: what it
// holds for each body, collider and joint, and the stages of a step (physics_world.h lists them).
//   world_shapes.cpp     shapes built from colliders, and the objects scenery and riders own
//   world_reconcile.cpp  stage 1: registrations, hierarchy and fields into Bullet bodies
//   world_joints.cpp     stage 1, joints: hitches made, rebuilt and dropped with their bodies
//   world_sync.cpp       stages 2 to 4: code moves and kinematic goals in, forces, poses back out
//   world_contacts.cpp   stage 5: contacts that began, and the reports they make
//   world_queries.cpp    raycasts against the world as it stood after the last step
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/physics/physics_world.h"

namespace eng {

namespace physics_detail {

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
inline int MaskOf(int group) {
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

inline btVector3 ToBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.x(), q.y(), q.z(), q.w());
}
inline btTransform Pose(const Vector3& p, const Quaternion& q) {
    return btTransform(ToBt(q.normalized()), ToBt(p));
}
inline bool SameTransform(const btTransform& a, const btTransform& b) {
    return a.getOrigin() == b.getOrigin() && a.getBasis() == b.getBasis();
}

constexpr float kDegToRad = 0.0174532925f;

inline int Depth(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent())
        ++d;
    return d;
}

// The volume a shape fills at a scale; parts of a body share its mass by it.
float Volume(const ShapeParams& s, const Vector3& scale);

}  // namespace physics_detail

struct BodyRec;

// What the world holds for one collider.
struct ColRec {
    Ref<Collider> ref;
    Collider* col = nullptr;  // identity only
    uint64_t seq = 0;
    bool registered = true;
    bool watching = false;  // its transform is watched for moves
    bool dirty = false;     // its transform or a parent moved since it was last reconciled
    bool moved = false;     // the same, until its own object (scenery) has followed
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
    std::unique_ptr<btTriangleMesh> mesh;
    std::vector<float> heights;
    btVector3 shapeOffset{0, 0, 0};  // from the collider's centre to the shape's origin
    // Relative to the host object's frame (scaled), before the centre-of-mass shift.
    btTransform local = btTransform::getIdentity();
    // Own object: scenery, or a trigger riding on a body.
    std::unique_ptr<btCollisionObject> object;
    int group = 0;
    int childIndex = -1;  // in the host's compound when solid on a body
    Vector3 lastPos;
    Quaternion lastRot;
};

// What the world holds for one Rigidbody.
struct BodyRec {
    Ref<Rigidbody> ref;
    Rigidbody* rb = nullptr;  // identity only
    uint64_t seq = 0;
    bool registered = true;
    bool watching = false;  // its transform is watched for moves
    bool dirty = false;     // its transform or a parent moved by code since the last step
    bool ownMoved = false;  // its own transform did, not only a parent
    // Its pose must be read back after this step (moved by code, or a parent written back).
    bool touched = false;
    bool poseMoved = false;  // the Bullet body moved since the riders last followed it
    int depth = 0;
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
    btVector3 preVelocity{0, 0, 0};
    // The body this one is hitched behind: a truck and its trailer meet others as one vehicle.
    BodyRec* towedBy = nullptr;
};

struct JointRec {
    Ref<HitchJoint> ref;
    HitchJoint* joint = nullptr;
    bool registered = true;
    BodyRec* a = nullptr;
    BodyRec* b = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
};

struct PairKey {
    uint64_t a, b;
    bool operator==(const PairKey&) const = default;
};

// The pairs touching in a step, kept from step to step: open addressing over a table that only
// grows, emptied by a new stamp, so a steady step allocates nothing.
class PairSet {
  public:
    bool contains(const PairKey& k) const;
    bool insert(const PairKey& k);  // false when it was there already
    void clear();
    // Rebuilds without the pairs `drop` picks (a collider left: rare).
    template <class F>
    void erase_if(F drop) {
        std::vector<PairKey> keep;
        for (size_t i = 0; i < keys_.size(); ++i)
            if (stamps_[i] == stamp_ && !drop(keys_[i])) keep.push_back(keys_[i]);
        clear();
        for (const PairKey& k : keep)
            insert(k);
    }

  private:
    size_t Slot(const PairKey& k) const;
    void Grow();
    std::vector<PairKey> keys_;
    std::vector<uint32_t> stamps_;  // a slot is taken when its stamp is the set's
    uint32_t stamp_ = 1;
    size_t count_ = 0;
};

// Bullet's world, but a sleeping body is not predicted: Bullet damps and predicts every body each
// step, asleep or not, though a sleeping one has no motion to predict (its velocity is zero and
// the world sets no damping), and it is predicted again in the step it wakes.
class RestingDynamicsWorld : public btDiscreteDynamicsWorld {
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

  protected:
    void predictUnconstraintMotion(btScalar timeStep) override;
};

struct PhysicsWorld::Impl {
    // Bullet's side, made afresh whenever the world has emptied (a scene reloaded), so a level
    // played again starts from the same state as the first time and plays out the same.
    struct Bullet {
        btDefaultCollisionConfiguration config;
        btCollisionDispatcher dispatcher{&config};
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        RestingDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
        // Bounding boxes follow what moves: Bullet updates the awake objects, and the world the
        // scenery and bodies it places itself; a resting prop costs nothing.
        Bullet() { world.setForceUpdateAllAabbs(false); }
    };
    std::unique_ptr<Bullet> bt = std::make_unique<Bullet>();
    bool stepped = false;  // since the Bullet world was made
    bool emptied = false;  // this reconcile took the last objects out
    btVector3 gravity{0, -kGravity, 0};

    uint64_t nextSeq = 1;
    bool structureDirty = true;
    std::vector<std::unique_ptr<BodyRec>> bodies;  // registration order
    std::vector<std::unique_ptr<ColRec>> colliders;
    std::vector<std::unique_ptr<JointRec>> joints;
    std::unordered_map<const Rigidbody*, BodyRec*> bodyIndex;
    std::unordered_map<const Collider*, ColRec*> colliderIndex;
    std::vector<BodyRec*> order;  // bodies in the world, parents before children
    bool orderDirty = true;
    PairSet touching;
    PairSet touchingNow;                // scratch of FindBegins
    std::vector<Transform*> movedList;  // scratch: the transforms the engine listed as moved

    struct Begin {
        bool trigger;
        ColRec* a;
        ColRec* b;
        btVector3 va, vb;
        std::array<ContactPoint, 4> points{};  // for a: normals toward a
        int pointCount = 0;
    };
    std::vector<Begin> begins;

    // One report to one side (world_contacts.cpp). Kept from step to step with what they hold, so
    // contacts beginning in a frame take no allocation once the lists have grown.
    enum class Hook { Collision, Trigger };
    struct Report {
        Hook hook = Hook::Collision;
        Ref<Collider> self;
        Ref<Collider> other;
        Collision collision;  // for Hook::Collision
    };
    std::vector<Report> reports;
    std::vector<Ref<Component>> receivers;

    Impl() { bt->world.setGravity(gravity); }

    // Moves listed by the engine mark what follows the moved transforms (world_sync.cpp).
    void TakeMoves(Engine& engine);
    // `moved` is the transform that moved; `t` it or one under it.
    void MarkMoved(const Transform& t, const Transform& moved, bool byCode);

    // Made afresh when the world has emptied and was stepped since it was last made.
    void FreshIfEmpty();
    BodyRec* LiveBody(const Rigidbody* rb) const;

    // Shapes and own objects (world_shapes.cpp).
    void RemoveObject(ColRec& c);
    void BuildShape(ColRec& c, const ShapeParams& p, Vector3 scale);
    btTransform LocalTo(const Collider& col, const Transform& host) const;
    btTransform WorldOf(const ColRec& c) const;
    void AddOwnObject(ColRec& c, int group);
    btTransform CompoundLocal(const ColRec& c) const;

    // 1. reconcile registrations, hierarchy and fields (world_reconcile.cpp, world_joints.cpp).
    void Reconcile();
    void Detach(ColRec& c);
    void MakeBody(BodyRec& b);
    void ReconcileFields(BodyRec& b);
    void DropJointsOf(BodyRec* b);
    void ReconcileJoints();

    // 2.-4. code moves and kinematic goals, forces, poses back to the transforms (world_sync.cpp).
    bool UnderBody(const Transform& t) const;
    void CarryUnder(const BodyRec& moved, const btTransform& delta);
    void SyncPoses(float dt);
    void ApplyForces();
    void WriteBack(float dt);

    // 5. contacts that began (world_contacts.cpp).
    static ColRec* SideOf(const btCollisionObject* o, int childIndex);
    static uint64_t BodyKey(const ColRec& c);
    static btVector3 VelocityOf(const btCollisionObject* o);
    void FindBegins();
    static void AddPoint(Begin& bg, const btManifoldPoint& pt, bool aIsBody0);
};

}  // namespace eng
