#include "platform/physics/world_impl.h"

#include "platform/engine/game_object.h"
#include "platform/engine/report.h"

namespace eng {

using namespace physics_detail;

// --- 5. contacts that began

namespace {
size_t Mix(const PairKey& k) {
    uint64_t h = k.a * 0x9E3779B97F4A7C15ull ^ (k.b + 0x632BE59BD9B4E019ull + (k.a << 6) + (k.a >> 2));
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<size_t>(h ^ (h >> 29));
}
}  // namespace

size_t PairSet::Slot(const PairKey& k) const {
    const size_t mask = keys_.size() - 1;
    size_t i = Mix(k) & mask;
    while (stamps_[i] == stamp_ && !(keys_[i] == k))
        i = (i + 1) & mask;
    return i;
}

bool PairSet::contains(const PairKey& k) const {
    return count_ > 0 && stamps_[Slot(k)] == stamp_;
}

bool PairSet::insert(const PairKey& k) {
    if ((count_ + 1) * 2 > keys_.size()) Grow();
    const size_t i = Slot(k);
    if (stamps_[i] == stamp_) return false;
    keys_[i] = k;
    stamps_[i] = stamp_;
    ++count_;
    return true;
}

void PairSet::clear() {
    count_ = 0;
    if (++stamp_ == 0) {
        std::fill(stamps_.begin(), stamps_.end(), 0u);
        stamp_ = 1;
    }
}

void PairSet::Grow() {
    std::vector<PairKey> old;
    for (size_t i = 0; i < keys_.size(); ++i)
        if (stamps_[i] == stamp_) old.push_back(keys_[i]);
    const size_t size = std::max<size_t>(64, keys_.size() * 2);
    keys_.assign(size, PairKey{0, 0});
    stamps_.assign(size, 0u);
    stamp_ = 1;
    count_ = 0;
    for (const PairKey& k : old)
        insert(k);
}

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
    if (!c.host) return c.seq;
    // A hitched body reports as the vehicle it is hitched to (a chain of them as its head).
    const BodyRec* b = c.host;
    for (int hops = 0; b->towedBy && hops < 8; ++hops)
        b = b->towedBy;
    return b->seq | (1ull << 63);
}

btVector3 PhysicsWorld::Impl::VelocityOf(const btCollisionObject* o) {
    if (o->getUserIndex() == 1) return static_cast<BodyRec*>(o->getUserPointer())->preVelocity;
    auto* c = static_cast<ColRec*>(o->getUserPointer());
    return c->host ? c->host->preVelocity : btVector3(0, 0, 0);
}

void PhysicsWorld::Impl::FindBegins() {
    begins.clear();
    touchingNow.clear();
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
            if (ka == kb) continue;  // a truck and its own trailer
            PairKey key = ka < kb ? PairKey{ka, kb} : PairKey{kb, ka};
            if (trigger) key.a |= 1ull << 62;  // zones and solid contacts are counted apart
            bool wasTouching = touching.contains(key);
            if (!wasTouching && pt.getDistance() > kTouch) continue;
            if (!touchingNow.insert(key)) {
                // Already counted this step: more points of the same meeting join its report.
                if (!trigger && !wasTouching)
                    for (Begin& bg : begins)
                        if (!bg.trigger && ((bg.a == a && bg.b == b) || (bg.a == b && bg.b == a)) &&
                            bg.pointCount < static_cast<int>(bg.points.size()))
                            AddPoint(bg, pt, bg.a == a);
                continue;
            }
            if (wasTouching) continue;
            Begin bg{trigger, a, b, VelocityOf(o0), VelocityOf(o1)};
            if (!trigger) AddPoint(bg, pt, true);
            begins.push_back(std::move(bg));
        }
    }
    std::swap(touching, touchingNow);
}

void PhysicsWorld::Impl::AddPoint(Begin& bg, const btManifoldPoint& pt, bool aIsBody0) {
    Vector3 p = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
    // Bullet's normal points from body 1 toward body 0.
    Vector3 n = FromBt(pt.m_normalWorldOnB).normalized();
    bg.points[static_cast<size_t>(bg.pointCount++)] = {p, aIsBody0 ? n : -n};
}

// --- hooks

namespace {

// The other side of a contact, as the receiver sees it: the object whose collider was hit (a tagged
// part of a bigger body is what the game tests), with the body it belongs to. `points` are the
// contact's as the receiver sees them; `flip` turns their normals around.
void DescribeOther(Collision& c, Collider& other, const std::array<ContactPoint, 4>& points, int count,
                   bool flip, Vector3 relativeVelocity) {
    Rigidbody* rb = other.attachedRigidbody();
    GameObject& go = other.gameObject();
    c.gameObject = Ref<GameObject>(go);
    c.collider = Ref<Collider>(other);
    c.rigidbody = Ref<Rigidbody>(rb);
    c.transform = Ref<Transform>(go.transform());
    c.contacts.assign(points.begin(), points.begin() + count);
    if (flip)
        for (ContactPoint& p : c.contacts)
            p.normal = -p.normal;
    c.relativeVelocity = relativeVelocity;
}

}  // namespace

void PhysicsWorld::Dispatch() {
    Impl& w = *impl_;
    if (w.begins.empty()) return;
    // Everything touched in the step is still alive here; hooks may change that, so Refs from now on.
    size_t count = 0;
    for (Impl::Begin& b : w.begins) {
        Collider* a = b.a->ref.get();
        Collider* c = b.b->ref.get();
        if (!a || !c) continue;
        if (w.reports.size() < count + 2) w.reports.resize(count + 2);
        Impl::Report& ra = w.reports[count++];
        Impl::Report& rc = w.reports[count++];
        ra.self = rc.other = Ref<Collider>(a);
        rc.self = ra.other = Ref<Collider>(c);
        ra.hook = rc.hook = b.trigger ? Impl::Hook::Trigger : Impl::Hook::Collision;
        if (!b.trigger) {
            Vector3 va = FromBt(b.va), vb = FromBt(b.vb);
            DescribeOther(ra.collision, *c, b.points, b.pointCount, false, vb - va);
            DescribeOther(rc.collision, *a, b.points, b.pointCount, true, va - vb);
        }
    }
    w.begins.clear();
    // Each entry is one report to the collider's object and its body's object (engine.h, step 5).
    for (size_t i = 0; i < count; ++i) {
        const Impl::Report& e = w.reports[i];
        Collider* self = e.self.get();
        if (!self) continue;
        Rigidbody* rb = self->attachedRigidbody();
        ReportReceivers({&self->gameObject(), rb ? &rb->gameObject() : nullptr}, w.receivers);
        if (e.hook == Impl::Hook::Collision) {
            DeliverReport(w.receivers, "OnCollisionEnter",
                          [&e](Component& c) { c.OnCollisionEnter(e.collision); });
        } else {
            DeliverReport(w.receivers, "OnTriggerEnter", [&e](Component& c) {
                if (Collider* other = e.other.get()) c.OnTriggerEnter(*other);
            });
        }
    }
    // The kept reports hold no one alive, nor any stale reference.
    for (size_t i = 0; i < count; ++i) {
        Impl::Report& e = w.reports[i];
        e.self = e.other = nullptr;
        Collision& c = e.collision;
        c.gameObject = nullptr;
        c.collider = nullptr;
        c.rigidbody = nullptr;
        c.transform = nullptr;
        c.contacts.clear();
    }
    w.receivers.clear();
}

}  // namespace eng
