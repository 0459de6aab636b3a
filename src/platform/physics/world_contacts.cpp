#include "platform/physics/world_impl.h"

#include "platform/engine/game_object.h"
#include "platform/engine/report.h"

namespace eng {

using namespace physics_detail;

// --- 5. contacts that began

// The collider of one side of a manifold point.
ColRec* PhysicsWorld::Impl::SideOf(const btCollisionObject* o, int childIndex) {
    if (!o) return nullptr;
    if (o->getUserIndex() == 2) return static_cast<ColRec*>(o->getUserPointer());
    if (o->getUserIndex() != 1) return nullptr;
    auto* b = static_cast<BodyRec*>(o->getUserPointer());
    if (childIndex >= 0 && static_cast<size_t>(childIndex) < b->parts.size()) return b->parts[childIndex];
    return b->parts.size() == 1 ? b->parts[0] : nullptr;
}

uint64_t PhysicsWorld::Impl::BodyKey(const ColRec& c) {
    return c.host ? (c.host->seq | (1ull << 63)) : c.seq;
}

btVector3 PhysicsWorld::Impl::VelocityOf(const btCollisionObject* o) {
    if (o->getUserIndex() == 1) return static_cast<BodyRec*>(o->getUserPointer())->preVelocity;
    auto* c = static_cast<ColRec*>(o->getUserPointer());
    return c->host ? c->host->preVelocity : btVector3(0, 0, 0);
}

void PhysicsWorld::Impl::FindBegins() {
    begins.clear();
    std::unordered_set<PairKey, PairHash> now;
    now.reserve(touching.size() + 8);
    int n = bt->dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = bt->dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        bool trigger =
            (o0->getCollisionFlags() | o1->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE;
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
            if (trigger) key.a |= 1ull << 62;  // zones and solid contacts are counted apart
            bool wasTouching = touching.count(key) > 0;
            if (!wasTouching && pt.getDistance() > kTouch) continue;
            if (!now.insert(key).second) {
                // Already counted this step: more points of the same meeting join its report.
                if (!trigger && !wasTouching)
                    for (Begin& bg : begins)
                        if (!bg.trigger && ((bg.a == a && bg.b == b) || (bg.a == b && bg.b == a)) &&
                            bg.points.size() < 4)
                            AddPoint(bg, pt, bg.a == a);
                continue;
            }
            if (wasTouching) continue;
            Begin bg{trigger, a, b, {}, VelocityOf(o0), VelocityOf(o1)};
            if (!trigger) AddPoint(bg, pt, true);
            begins.push_back(std::move(bg));
        }
    }
    touching = std::move(now);
}

void PhysicsWorld::Impl::AddPoint(Begin& bg, const btManifoldPoint& pt, bool aIsBody0) {
    Vector3 p = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
    // Bullet's normal points from body 1 toward body 0.
    Vector3 n = FromBt(pt.m_normalWorldOnB).normalized();
    bg.points.push_back({p, aIsBody0 ? n : -n});
}

// --- hooks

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
Collision DescribeOther(Collider& other, std::vector<ContactPoint> points, Vector3 relativeVelocity) {
    Collision c;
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
    w.begins.clear();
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
