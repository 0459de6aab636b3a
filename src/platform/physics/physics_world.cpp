#include "platform/physics/physics_world.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "platform/device/log.h"
#include "platform/engine/game_object.h"
#include "platform/engine/registry.h"
#include "platform/engine/report.h"
#include "platform/engine/scene.h"
#include "platform/physics/plane.h"

namespace eng {

using plane::AngleOf;
using plane::FromB2;
using plane::ToB2;
using plane::WrapAngle;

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

// Smallest extent Box2D gets, so flattened or zero-sized colliders stay valid shapes.
constexpr float kMinExtent = 0.01f;
// Geometry closer than this to what a fixture was built from keeps the fixture.
constexpr float kShapeTolerance = 1e-4f;
// A kinematic body whose transform jumps further than this in one step is placed, not swept,
// so a teleported platform does not fling what it would have crossed.
constexpr float kKinematicJump = 2.0f;
constexpr float kKinematicTurnJump = 0.785398f;  // 45 degrees
constexpr float kFriction = 0.4f;

bool Near(float a, float b) {
    return std::fabs(a - b) <= kShapeTolerance * std::max(1.0f, std::fabs(a));
}

// Everything a fixture is built from, relative to the body that carries it.
struct FixtureKey {
    PlanarShape::Kind kind = PlanarShape::Kind::Box;
    float halfX = 0, halfZ = 0, radius = 0;
    b2Vec2 offset{0, 0};
    float angle = 0;
    bool sensor = false;

    bool Matches(const FixtureKey& o) const {
        return kind == o.kind && sensor == o.sensor && Near(halfX, o.halfX) && Near(halfZ, o.halfZ) &&
               Near(radius, o.radius) && Near(offset.x, o.offset.x) && Near(offset.y, o.offset.y) &&
               std::fabs(WrapAngle(angle - o.angle)) <= kShapeTolerance;
    }
};

// The collider's shape in the plane of `host` (the body's object, or its own for scenery).
// The offset is worked out from local poses rather than world positions, so it stays the same as
// the body travels far from the origin.
FixtureKey MakeKey(const Collider& c, const Transform& host) {
    FixtureKey k;
    PlanarShape s = c.planarShape();
    k.kind = s.kind;
    k.halfX = std::max(s.halfX, kMinExtent);
    k.halfZ = std::max(s.halfZ, kMinExtent);
    k.radius = std::max(s.radius, kMinExtent);
    k.sensor = c.isTrigger;

    Vector3 p = c.center;
    const Transform* t = &c.transform();
    for (; t && t != &host; t = t->parent())
        p = t->localRotation() * Vector3::Scale(t->localScale(), p) + t->localPosition();
    Quaternion hostRot = host.rotation();
    Vector3 v = hostRot * Vector3::Scale(host.lossyScale(), p);
    Vector3 planar =
        Quaternion::Inverse(Quaternion::AngleAxis(plane::YawDegrees(hostRot), Vector3::up())) * v;
    k.offset = {planar.x, planar.z};
    k.angle = WrapAngle(AngleOf(c.transform().rotation()) - AngleOf(hostRot));
    return k;
}

float AreaOf(const b2Shape& shape) {
    b2MassData md;
    shape.ComputeMass(&md, 1.0f);
    return md.mass;
}

void WakeTouching(b2Body& body) {
    for (b2ContactEdge* e = body.GetContactList(); e; e = e->next)
        e->other->SetAwake(true);
}

Collider* ColliderOf(b2Fixture& f) {
    return reinterpret_cast<Collider*>(f.GetUserData().pointer);
}

}  // namespace

void RegisterPhysicsTypes() {
    TypeRegistry& r = TypeRegistry::Get();
    r.Ensure<Rigidbody>();
    r.Ensure<Collider>();
    r.Ensure<BoxCollider>();
    r.Ensure<SphereCollider>();
}

struct PhysicsWorld::BodyRecord {
    Ref<Rigidbody> ref;
    Rigidbody* rb = nullptr;  // identity only; dereferenced only while `ref` is alive
    b2Body* body = nullptr;
    bool seen = false;
    bool massDirty = true;
    float mass = -1;
    // The world pose the transform had when the world last synced it, and the body's plane pose then.
    Vector3 lastPos;
    Quaternion lastRot;
    b2Vec2 syncedPos{0, 0};
    float syncedAngle = 0;
    // This step's goal when kinematic.
    bool kinematic = false;
    b2Vec2 targetPos{0, 0};
    float targetAngle = 0;
};

struct PhysicsWorld::ColliderRecord {
    Ref<Collider> ref;
    Collider* col = nullptr;     // identity only
    BodyRecord* host = nullptr;  // nullptr for scenery, which has a static body of its own
    b2Body* ownBody = nullptr;
    b2Fixture* fixture = nullptr;
    FixtureKey key;
    bool seen = false;
    Vector3 lastPos;
    Quaternion lastRot;
};

struct PhysicsWorld::RawContact {
    Collider* a = nullptr;
    Collider* b = nullptr;
    b2Contact* contact = nullptr;  // valid until the next step
    b2Body* bodyA = nullptr;
    b2Body* bodyB = nullptr;
    bool sensor = false;
    int pointCount = 0;
    b2Vec2 points[b2_maxManifoldPoints];
    b2Vec2 normal{0, 0};  // from a toward b
    b2Vec2 va{0, 0}, vb{0, 0};
};

// Only records what began; hooks run after the step.
class PhysicsWorld::Listener final : public b2ContactListener {
  public:
    explicit Listener(std::vector<RawContact>& out) : out_(out) {}
    void BeginContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        RawContact r;
        r.a = ColliderOf(*fa);
        r.b = ColliderOf(*fb);
        if (!r.a || !r.b) return;
        r.contact = contact;
        r.bodyA = fa->GetBody();
        r.bodyB = fb->GetBody();
        r.sensor = fa->IsSensor() || fb->IsSensor();
        if (!r.sensor) {
            b2WorldManifold wm;
            contact->GetWorldManifold(&wm);
            r.pointCount = contact->GetManifold()->pointCount;
            for (int i = 0; i < r.pointCount; ++i)
                r.points[i] = wm.points[i];
            r.normal = wm.normal;
        }
        r.va = fa->GetBody()->GetLinearVelocity();
        r.vb = fb->GetBody()->GetLinearVelocity();
        out_.push_back(r);
    }

  private:
    std::vector<RawContact>& out_;
};

PhysicsWorld& PhysicsWorld::Install(Engine& engine) {
    for (const WorldEntry& e : Worlds())
        if (e.engine == &engine) return *e.world;
    auto world = std::make_shared<PhysicsWorld>(engine);
    PhysicsWorld& ref = *world;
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

PhysicsWorld::PhysicsWorld(Engine& engine)
    : engine_(engine),
      world_(std::make_unique<b2World>(b2Vec2(0, 0))),
      listener_(std::make_unique<Listener>(contacts_)) {
    RegisterPhysicsTypes();
    world_->SetContactListener(listener_.get());
    Worlds().push_back({&engine, this});
}

PhysicsWorld::~PhysicsWorld() {
    auto& worlds = Worlds();
    std::erase_if(worlds, [this](const WorldEntry& e) { return e.world == this; });
    for (auto& rec : bodies_)
        if (Rigidbody* rb = rec->ref.get()) rb->body_ = nullptr;
    world_->SetContactListener(nullptr);
}

int PhysicsWorld::bodyCount() const {
    return world_->GetBodyCount();
}

int PhysicsWorld::fixtureCount() const {
    int n = 0;
    for (const auto& c : colliders_)
        if (c->fixture) ++n;
    return n;
}

void PhysicsWorld::FixedStep(float dt) {
    if (!(dt > 0)) return;
    Reconcile(dt);
    SyncPoses(dt);
    ApplyForces();
    contacts_.clear();
    world_->Step(dt, kVelocityIterations, kPositionIterations);
    WriteBack();
    Dispatch();
}

// --- 1. what should exist, and making it so

namespace {
struct WantedCollider {
    Collider* col;
    Rigidbody* host;
};

void Scan(GameObject& go, Rigidbody* inherited, std::vector<Rigidbody*>& bodies,
          std::vector<WantedCollider>& colliders) {
    if (!go.activeInHierarchy()) return;
    Rigidbody* own = go.GetComponent<Rigidbody>();
    Rigidbody* host = own ? own : inherited;
    if (own && own->enabled()) bodies.push_back(own);
    // Colliders under a disabled Rigidbody wait for it instead of turning into scenery.
    if (!host || host->enabled()) {
        for (const auto& c : go.components()) {
            if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->enabled())
                colliders.push_back({col, host});
        }
    }
    for (Transform* child : go.transform().children())
        Scan(child->gameObject(), host, bodies, colliders);
}
}  // namespace

void PhysicsWorld::Reconcile(float) {
    std::vector<Rigidbody*> wantBodies;
    std::vector<WantedCollider> wantColliders;
    for (Scene* scene : engine_.loadedScenes()) {
        for (GameObject* root : scene->rootObjects())
            Scan(*root, nullptr, wantBodies, wantColliders);
    }

    auto liveBody = [this](Rigidbody* rb) -> BodyRecord* {
        auto it = bodyIndex_.find(rb);
        return it != bodyIndex_.end() && it->second->ref.get() == rb ? it->second : nullptr;
    };

    for (auto& rec : bodies_)
        rec->seen = false;
    for (Rigidbody* rb : wantBodies)
        if (BodyRecord* rec = liveBody(rb)) rec->seen = true;

    // Fixtures first, while every body they sit on still exists.
    auto dropFixture = [this](ColliderRecord& rec) {
        if (!rec.fixture) return;
        b2Body* body = rec.fixture->GetBody();
        body->DestroyFixture(rec.fixture);
        rec.fixture = nullptr;
        if (rec.host) rec.host->massDirty = true;
    };
    auto dropOwnBody = [this](ColliderRecord& rec) {
        if (!rec.ownBody) return;
        world_->DestroyBody(rec.ownBody);
        rec.ownBody = nullptr;
        rec.fixture = nullptr;
    };

    for (auto& rec : colliders_)
        rec->seen = false;
    struct Build {
        size_t order;
        ColliderRecord* rec;
        FixtureKey key;
    };
    std::vector<Build> build;
    std::vector<size_t> fresh;  // indices into wantColliders
    for (size_t i = 0; i < wantColliders.size(); ++i) {
        const WantedCollider& w = wantColliders[i];
        auto it = colliderIndex_.find(w.col);
        ColliderRecord* rec =
            it != colliderIndex_.end() && it->second->ref.get() == w.col ? it->second : nullptr;
        if (!rec) {
            fresh.push_back(i);
            continue;
        }
        rec->seen = true;
        BodyRecord* host = w.host ? liveBody(w.host) : nullptr;
        if (w.host && (!host || !host->seen)) {
            // Its body is new this step: rebuild once the body exists.
            dropFixture(*rec);
            dropOwnBody(*rec);
            rec->host = nullptr;
            fresh.push_back(i);
            rec->seen = false;
            continue;
        }
        FixtureKey key = MakeKey(*w.col, host ? host->rb->transform() : w.col->transform());
        bool sameHost = rec->host == host && (host || rec->ownBody);
        if (sameHost && rec->fixture && rec->key.Matches(key)) continue;
        dropFixture(*rec);
        if (host) dropOwnBody(*rec);
        rec->host = host;
        build.push_back({i, rec, key});
    }
    for (auto& rec : colliders_) {
        if (rec->seen) continue;
        dropFixture(*rec);
        dropOwnBody(*rec);
        if (auto it = colliderIndex_.find(rec->col); it != colliderIndex_.end() && it->second == rec.get())
            colliderIndex_.erase(it);
    }
    std::erase_if(colliders_, [](const std::unique_ptr<ColliderRecord>& r) { return !r->seen; });

    for (auto& rec : bodies_) {
        if (rec->seen) continue;
        // Destroying the body takes any fixture still on it.
        for (auto& c : colliders_)
            if (c->host == rec.get()) {
                c->host = nullptr;
                c->fixture = nullptr;
            }
        if (Rigidbody* rb = rec->ref.get()) {
            rb->body_ = nullptr;
            rb->pendingVelocity_ = Vector3::zero();
            rb->pendingAngularVelocityY_ = 0;
        }
        world_->DestroyBody(rec->body);
        if (auto it = bodyIndex_.find(rec->rb); it != bodyIndex_.end() && it->second == rec.get())
            bodyIndex_.erase(it);
    }
    std::erase_if(bodies_, [](const std::unique_ptr<BodyRecord>& r) { return !r->seen; });

    active_.clear();
    for (Rigidbody* rb : wantBodies) {
        BodyRecord* rec = liveBody(rb);
        if (!rec) {
            auto made = std::make_unique<BodyRecord>();
            rec = made.get();
            rec->ref = Ref<Rigidbody>(rb);
            rec->rb = rb;
            const Transform& t = rb->transform();
            rec->lastPos = t.position();
            rec->lastRot = t.rotation();
            b2BodyDef def;
            def.type = rb->isKinematic ? b2_kinematicBody : b2_dynamicBody;
            def.position = ToB2(rec->lastPos);
            def.angle = AngleOf(rec->lastRot);
            def.fixedRotation = rb->freezeRotation;
            def.linearVelocity = ToB2(rb->pendingVelocity_);
            def.angularVelocity = rb->freezeRotation ? 0.0f : -rb->pendingAngularVelocityY_ * kDeg2Rad;
            def.linearDamping = std::max(0.0f, rb->drag);
            def.angularDamping = std::max(0.0f, rb->angularDrag);
            def.userData.pointer = reinterpret_cast<uintptr_t>(rb);
            rec->body = world_->CreateBody(&def);
            rec->syncedPos = rec->body->GetPosition();
            rec->syncedAngle = rec->body->GetAngle();
            rb->body_ = rec->body;
            bodyIndex_[rb] = rec;
            bodies_.push_back(std::move(made));
        }
        rec->seen = true;
        active_.push_back(rec);
    }

    for (size_t i : fresh) {
        Collider* col = wantColliders[i].col;
        Rigidbody* hostRb = wantColliders[i].host;
        auto it = colliderIndex_.find(col);
        ColliderRecord* rec =
            it != colliderIndex_.end() && it->second->ref.get() == col ? it->second : nullptr;
        if (!rec) {
            auto made = std::make_unique<ColliderRecord>();
            rec = made.get();
            rec->ref = Ref<Collider>(col);
            rec->col = col;
            colliderIndex_[col] = rec;
            colliders_.push_back(std::move(made));
        }
        rec->seen = true;
        rec->host = hostRb ? liveBody(hostRb) : nullptr;
        build.push_back({i, rec, MakeKey(*col, rec->host ? hostRb->transform() : col->transform())});
    }

    // Fixtures in hierarchy order, so identical scenes build identical worlds.
    std::sort(build.begin(), build.end(), [](const Build& x, const Build& y) { return x.order < y.order; });
    for (auto& [order, rec, key] : build) {
        b2Body* body = nullptr;
        if (rec->host) {
            body = rec->host->body;
            rec->host->massDirty = true;
        } else {
            if (!rec->ownBody) {
                const Transform& t = rec->col->transform();
                rec->lastPos = t.position();
                rec->lastRot = t.rotation();
                b2BodyDef def;
                def.type = b2_staticBody;
                def.position = ToB2(rec->lastPos);
                def.angle = AngleOf(rec->lastRot);
                rec->ownBody = world_->CreateBody(&def);
            }
            body = rec->ownBody;
        }
        b2PolygonShape box;
        b2CircleShape circle;
        b2FixtureDef def;
        if (key.kind == PlanarShape::Kind::Box) {
            box.SetAsBox(key.halfX, key.halfZ, key.offset, key.angle);
            def.shape = &box;
        } else {
            circle.m_p = key.offset;
            circle.m_radius = key.radius;
            def.shape = &circle;
        }
        def.isSensor = key.sensor;
        def.friction = kFriction;
        def.density = 0;
        def.userData.pointer = reinterpret_cast<uintptr_t>(rec->col);
        rec->fixture = body->CreateFixture(&def);
        rec->key = key;
    }

    // Fields, then the mass spread over the solid fixtures.
    for (BodyRecord* rec : active_) {
        Rigidbody& rb = *rec->rb;
        b2Body& body = *rec->body;
        b2BodyType type = rb.isKinematic ? b2_kinematicBody : b2_dynamicBody;
        if (body.GetType() != type) {
            body.SetType(type);
            if (type == b2_kinematicBody) {
                body.SetLinearVelocity({0, 0});
                body.SetAngularVelocity(0);
            }
            rec->massDirty = true;
        }
        float drag = std::max(0.0f, rb.drag), angularDrag = std::max(0.0f, rb.angularDrag);
        if (body.GetLinearDamping() != drag) body.SetLinearDamping(drag);
        if (body.GetAngularDamping() != angularDrag) body.SetAngularDamping(angularDrag);
        if (body.IsFixedRotation() != rb.freezeRotation) {
            body.SetFixedRotation(rb.freezeRotation);
            rec->massDirty = true;
        }
        if (rb.freezeRotation && type == b2_dynamicBody) body.SetAngularVelocity(0);
        if (rec->mass != rb.mass) rec->massDirty = true;
        if (!rec->massDirty) continue;
        rec->massDirty = false;
        rec->mass = rb.mass;
        float mass = std::max(rb.mass, 1e-4f);
        float area = 0;
        for (b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext())
            if (!f->IsSensor()) area += AreaOf(*f->GetShape());
        for (b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext())
            f->SetDensity(f->IsSensor() || area <= 0 ? 0.0f : mass / area);
        if (type != b2_dynamicBody) continue;
        if (area > 0) {
            body.ResetMassData();
        } else {
            // No solid collider: a unit box of that mass.
            b2MassData md;
            md.mass = mass;
            md.center = {0, 0};
            md.I = mass / 6.0f;
            body.SetMassData(&md);
        }
    }
}

// --- 2. code moves, and kinematic goals

void PhysicsWorld::SyncPoses(float dt) {
    for (BodyRecord* rec : active_) {
        Rigidbody& rb = *rec->rb;
        b2Body& body = *rec->body;
        const Transform& t = rb.transform();
        Vector3 pos = t.position();
        Quaternion rot = t.rotation();
        rec->kinematic = body.GetType() == b2_kinematicBody;
        if (rec->kinematic) {
            rec->targetPos = ToB2(rb.hasMovePosition_ ? rb.movePosition_ : pos);
            rec->targetAngle = AngleOf(rb.hasMoveRotation_ ? rb.moveRotation_ : rot);
            b2Vec2 move = rec->targetPos - body.GetPosition();
            float turn = WrapAngle(rec->targetAngle - body.GetAngle());
            if (move.Length() > kKinematicJump || std::fabs(turn) > kKinematicTurnJump) {
                body.SetTransform(rec->targetPos, rec->targetAngle);
                body.SetLinearVelocity({0, 0});
                body.SetAngularVelocity(0);
            } else {
                body.SetLinearVelocity((1.0f / dt) * move);
                body.SetAngularVelocity(turn / dt);
            }
        } else if (!(pos == rec->lastPos) || !(rot == rec->lastRot)) {
            body.SetTransform(ToB2(pos), AngleOf(rot));
            body.SetAwake(true);
            rec->lastPos = pos;
            rec->lastRot = rot;
            rec->syncedPos = body.GetPosition();
            rec->syncedAngle = body.GetAngle();
        }
    }
    for (auto& rec : colliders_) {
        if (rec->host || !rec->ownBody) continue;
        const Transform& t = rec->col->transform();
        Vector3 pos = t.position();
        Quaternion rot = t.rotation();
        if (pos == rec->lastPos && rot == rec->lastRot) continue;
        rec->ownBody->SetTransform(ToB2(pos), AngleOf(rot));
        WakeTouching(*rec->ownBody);
        rec->lastPos = pos;
        rec->lastRot = rot;
    }
}

void PhysicsWorld::ApplyForces() {
    for (BodyRecord* rec : active_) {
        Rigidbody& rb = *rec->rb;
        b2Body& body = *rec->body;
        if (!rec->kinematic) {
            if (rb.force_.sqrMagnitude() > 0) body.ApplyForceToCenter(ToB2(rb.force_), true);
            for (const auto& pf : rb.pointForces_)
                body.ApplyForce(ToB2(pf.force), ToB2(pf.point), true);
            if (rb.torqueY_ != 0 && !rb.freezeRotation) body.ApplyTorque(-rb.torqueY_, true);
            if (rb.impulse_.sqrMagnitude() > 0) body.ApplyLinearImpulseToCenter(ToB2(rb.impulse_), true);
        }
        rb.force_ = Vector3::zero();
        rb.pointForces_.clear();
        rb.torqueY_ = 0;
        rb.impulse_ = Vector3::zero();
    }
}

// --- 4. poses back to the transforms

void PhysicsWorld::WriteBack() {
    // Parents before children, so a child body written after its parent lands where it is.
    for (BodyRecord* rec : active_) {
        Rigidbody* rb = rec->ref.get();
        if (!rb) continue;
        Transform& t = rb->transform();
        b2Body& body = *rec->body;
        if (rec->kinematic) {
            body.SetTransform(rec->targetPos, rec->targetAngle);
            if (rb->hasMovePosition_) t.SetPosition(rb->movePosition_);
            if (rb->hasMoveRotation_) t.SetRotation(rb->moveRotation_);
            rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
            rec->syncedPos = rec->targetPos;
            rec->syncedAngle = rec->targetAngle;
        } else {
            b2Vec2 p = body.GetPosition();
            float a = body.GetAngle();
            if (p.x != rec->syncedPos.x || p.y != rec->syncedPos.y) t.SetPosition(FromB2(p, t.position().y));
            if (a != rec->syncedAngle) t.SetRotation(plane::WithAngle(t.rotation(), a));
            rec->syncedPos = p;
            rec->syncedAngle = a;
        }
        rec->lastPos = t.position();
        rec->lastRot = t.rotation();
    }
}

// --- 5. hooks

namespace {

enum class Hook { Collision, Trigger };

struct Entry {
    Hook hook;
    Ref<Collider> self;
    Ref<Collider> other;
    Collision collision;  // for Hook::Collision
};

// The other side of a contact, as the receiver sees it: the object whose collider was hit (a tagged
// part of a bigger body is what the game tests), with the body it belongs to.
Collision DescribeOther(Collider& other, Collider& self, const b2Vec2* points, int count, b2Vec2 normal,
                        b2Vec2 relativeVelocity) {
    Collision c;
    Rigidbody* rb = other.attachedRigidbody();
    GameObject& go = other.gameObject();
    c.gameObject = Ref<GameObject>(go);
    c.collider = Ref<Collider>(other);
    c.rigidbody = Ref<Rigidbody>(rb);
    c.transform = Ref<Transform>(go.transform());
    float height = self.transform().position().y;
    Vector3 n = FromB2(normal);
    for (int i = 0; i < count; ++i)
        c.contacts.push_back({FromB2(points[i], height), n});
    c.relativeVelocity = FromB2(relativeVelocity);
    return c;
}

bool IsSensorContact(b2Contact& c) {
    return c.GetFixtureA()->IsSensor() || c.GetFixtureB()->IsSensor();
}

// True when another contact of the same kind (trigger or solid) between the same two bodies
// touched before this step.
bool AlreadyTouching(const PhysicsWorld::RawContact& r, const std::unordered_set<const b2Contact*>& begun) {
    for (b2ContactEdge* ce = r.bodyA->GetContactList(); ce; ce = ce->next) {
        b2Contact* c = ce->contact;
        if (ce->other == r.bodyB && c != r.contact && c->IsTouching() && IsSensorContact(*c) == r.sensor &&
            !begun.contains(c))
            return true;
    }
    return false;
}

}  // namespace

void PhysicsWorld::Dispatch() {
    if (contacts_.empty()) return;
    // One entry of a body into a trigger zone is one event, however many of its colliders overlap
    // the zone: a contact reports only when no other contact of its kind (trigger or solid)
    // between the same two bodies (a collider without a Rigidbody is a body of its own) touched
    // before it, in an earlier step or earlier in this one. A truck whose box and body colliders
    // both reach a gate enters it once, and again only after all of them have left; the same
    // goes for one impact on a wall. Decided here, before any hook runs, while the world is as
    // the step left it.
    std::unordered_set<const b2Contact*> begun;
    for (const RawContact& r : contacts_)
        begun.insert(r.contact);
    std::set<std::tuple<bool, const b2Body*, const b2Body*>> reported;
    // Everything touched in the step is still alive here; hooks may change that, so Refs from now on.
    std::vector<Entry> entries;
    entries.reserve(contacts_.size() * 2);
    for (const RawContact& r : contacts_) {
        const auto [lo, hi] = std::minmax<const b2Body*>(r.bodyA, r.bodyB);
        if (!reported.insert({r.sensor, lo, hi}).second || AlreadyTouching(r, begun)) continue;
        if (r.sensor) {
            entries.push_back({Hook::Trigger, Ref<Collider>(r.a), Ref<Collider>(r.b), {}});
            entries.push_back({Hook::Trigger, Ref<Collider>(r.b), Ref<Collider>(r.a), {}});
        } else {
            entries.push_back({Hook::Collision, Ref<Collider>(r.a), Ref<Collider>(r.b),
                               DescribeOther(*r.b, *r.a, r.points, r.pointCount, -r.normal, r.vb - r.va)});
            entries.push_back({Hook::Collision, Ref<Collider>(r.b), Ref<Collider>(r.a),
                               DescribeOther(*r.a, *r.b, r.points, r.pointCount, r.normal, r.va - r.vb)});
        }
    }
    contacts_.clear();
    // Each entry is one report to the collider's object and its body's object (engine.h, step 5).
    for (const Entry& e : entries) {
        Collider* self = e.self.get();
        if (!self) continue;
        Rigidbody* rb = self->attachedRigidbody();
        const std::vector<Ref<Component>> receivers =
            ReportReceivers({&self->gameObject(), rb ? &rb->gameObject() : nullptr});
        if (e.hook == Hook::Collision) {
            DeliverReport(receivers, "OnCollisionEnter",
                          [&e](Component& c) { c.OnCollisionEnter(e.collision); });
        } else {
            DeliverReport(receivers, "OnTriggerEnter", [&e](Component& c) {
                if (Collider* other = e.other.get()) c.OnTriggerEnter(*other);
            });
        }
    }
}

}  // namespace eng
