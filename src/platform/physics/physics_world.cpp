/*
 * Keeps one physics world per engine, the records of its registered components, and the order of
 * work in a fixed step. Registering adds a record and unregistering only marks it; the Bullet
 * objects are brought into line by Reconcile in the next FixedStep. Bodies and colliders share one
 * sequence counter and raise structureDirty, while hitches do neither. The step takes in code
 * changes, simulates, writes poses back, and only then runs handlers.
 */
#include "platform/physics/physics_world.h"

#include "platform/engine/game_object.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/physics/world_impl.h"

namespace eng {

using namespace physics_detail;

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

// A record's transform stops being watched once, while its component is alive to say so.
template <class Rec>
void StopWatching(Rec& rec, const Component& c) {
    // The flag pairs each Watch with a single Unwatch, even when a component is disabled and then
    // destroyed.
    if (!rec.watching) return;
    rec.watching = false;
    c.transform().Unwatch();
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

// --- the world

PhysicsWorld& PhysicsWorld::Install(Engine& engine) {
    // A second call for the same engine must stop here, or the engine would get a second system
    // and a second world.
    for (const WorldEntry& e : Worlds())
        if (e.engine == &engine) return *e.world;
    auto world = std::make_shared<PhysicsWorld>(engine);
    PhysicsWorld& ref = *world;
    // The callback's copy of the pointer is what keeps the world alive after this function
    // returns. The delta is read at each step, so changes to it take effect.
    engine.AddSystem(Phase::Physics, [world] { world->FixedStep(world->engine().time().fixedDeltaTime); });
    return ref;
}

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
            // An inactive object makes everything below it inactive, so the whole subtree can be
            // skipped.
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

PhysicsWorld::~PhysicsWorld() {
    auto& worlds = Worlds();
    // Leave the list first, so Current() can't hand out a world that is being torn down.
    std::erase_if(worlds, [this](const WorldEntry& e) { return e.world == this; });
    Impl& w = *impl_;
    // Constraints refer to bodies, so they are removed before them. Throughout, ref.get() filters
    // out components that are already gone, and the live ones lose their pointers into this world.
    for (auto& j : w.joints) {
        if (j->constraint) w.bt->world.removeConstraint(j->constraint.get());
        if (HitchJoint* h = j->ref.get()) h->joint_ = nullptr;
    }
    for (auto& c : w.colliders) {
        if (c->object) w.bt->world.removeCollisionObject(c->object.get());
        if (Collider* col = c->ref.get()) StopWatching(*c, *col);
    }
    for (auto& b : w.bodies) {
        if (b->inWorld) w.bt->world.removeRigidBody(b->body.get());
        if (Rigidbody* rb = b->ref.get()) {
            // From here on the component answers from its pending values and its transform.
            rb->body_ = nullptr;
            StopWatching(*b, *rb);
        }
    }
}

void PhysicsWorld::Register(Rigidbody& rb) {
    Impl& w = *impl_;
    // Raised even when the body turns out to have a live record already.
    w.structureDirty = true;
    if (BodyRec* r = w.LiveBody(&rb)) return (void)r;
    auto rec = std::make_unique<BodyRec>();
    rec->ref = Ref<Rigidbody>(rb);
    rec->rb = &rb;
    rec->seq = w.nextSeq++;
    rb.transform().Watch();
    rec->watching = true;
    w.bodyIndex[&rb] = rec.get();
    w.bodies.push_back(std::move(rec));
}

void PhysicsWorld::Register(Collider& c) {
    Impl& w = *impl_;
    w.structureDirty = true;
    // The address alone proves nothing, as a new collider may reuse a destroyed one's memory; the
    // record must also be registered and its ref still lead here. Otherwise a fresh record takes
    // over the index entry, and the old one stays in the list.
    if (auto it = w.colliderIndex.find(&c);
        it != w.colliderIndex.end() && it->second->registered && it->second->ref.get() == &c)
        return;
    auto rec = std::make_unique<ColRec>();
    rec->ref = Ref<Collider>(c);
    rec->col = &c;
    rec->seq = w.nextSeq++;
    c.transform().Watch();
    rec->watching = true;
    w.colliderIndex[&c] = rec.get();
    w.colliders.push_back(std::move(rec));
}

void PhysicsWorld::Register(HitchJoint& j) {
    Impl& w = *impl_;
    for (auto& r : w.joints)
        if (r->registered && r->ref.get() == &j) return;
    auto rec = std::make_unique<JointRec>();
    rec->ref = Ref<HitchJoint>(j);
    rec->joint = &j;
    w.joints.push_back(std::move(rec));
}

void PhysicsWorld::Unregister(const Rigidbody& rb) {
    Impl& w = *impl_;
    if (auto it = w.bodyIndex.find(&rb); it != w.bodyIndex.end()) {
        // The record stays in the list and its Bullet object is untouched, so a handler can
        // disable components during Dispatch without upsetting the lists.
        it->second->registered = false;
        w.structureDirty = true;
        StopWatching(*it->second, rb);
    }
}

void PhysicsWorld::Unregister(const Collider& c) {
    Impl& w = *impl_;
    if (auto it = w.colliderIndex.find(&c); it != w.colliderIndex.end()) {
        it->second->registered = false;
        w.structureDirty = true;
        StopWatching(*it->second, c);
    }
}

void PhysicsWorld::Unregister(const HitchJoint& j) {
    // The loop doesn't stop at the first match, since a hitch that was disabled and enabled again
    // may have several records.
    for (auto& r : impl_->joints)
        if (r->joint == &j) r->registered = false;
}

void PhysicsWorld::SetGravity(Vector3 g) {
    impl_->gravity = ToBt(g);
    impl_->bt->world.setGravity(impl_->gravity);
    // A Bullet body keeps its own gravity, so the world's new value is also copied to the bodies
    // that use gravity.
    for (auto& b : impl_->bodies)
        if (b->body && b->gravity) b->body->setGravity(impl_->gravity);
}

Vector3 PhysicsWorld::gravity() const {
    return FromBt(impl_->gravity);
}

int PhysicsWorld::bodyCount() const {
    int n = 0;
    for (const auto& b : impl_->bodies)
        if (b->inWorld) ++n;
    // A collider with a host is part of that body and isn't counted again: a truck with three
    // colliders plus one loose rock makes 2.
    for (const auto& c : impl_->colliders)
        if (c->object && !c->host) ++n;
    return n;
}

int PhysicsWorld::fixtureCount() const {
    int n = 0;
    // A shape is in the world either through its own object or as a child of a compound, where
    // childIndex is 0 or more.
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

int PhysicsWorld::dynamicCount() const {
    int n = 0;
    for (const BodyRec* b : impl_->order)
        if (!b->kinematic) ++n;
    return n;
}

int PhysicsWorld::awakeCount() const {
    int n = 0;
    for (const BodyRec* b : impl_->order)
        if (!b->kinematic && b->body->isActive()) ++n;
    return n;
}

void PhysicsWorld::FixedStep(float dt) {
    // Phrased this way to turn away NaN as well as zero and negative steps.
    if (!(dt > 0)) return;
    Impl& w = *impl_;
    // The order matters: poses and forces need the Bullet objects that Reconcile has brought up to
    // date.
    w.TakeMoves(engine_);
    w.Reconcile();
    w.SyncPoses(dt);
    w.ApplyForces();
    // With zero substeps Bullet advances once by exactly dt, without splitting or interpolating
    // the time.
    w.bt->world.stepSimulation(dt, 0);
    w.stepped = true;
    // What the world writes back is not a code move.
    engine_.MuteMoves(true);
    w.WriteBack(dt);
    engine_.MuteMoves(false);
    // Handlers run last, when transforms hold the new poses. Muting is already off, so what
    // handlers move counts as a code move in the next step.
    w.FindBegins();
    Dispatch();
}

}  // namespace eng
