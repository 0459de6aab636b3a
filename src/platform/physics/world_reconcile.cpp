/*
 * Brings the Bullet world into line with the registered components. Reconcile runs in a fixed
 * order: gone records leave, new bodies are made, colliders find their host and shape, body fields
 * go in, and joints come last. Each stage relies on the one before, as colliders need their host's
 * body and ReconcileFields needs finished part lists. Dirty flags tie the stages together: a part
 * joining or leaving marks its host, and ReconcileFields then rebuilds that compound. When nothing
 * has changed, most of the work is skipped.
 */
#include "platform/physics/world_impl.h"

#include <string>

#include "platform/device/log.h"
#include "platform/engine/game_object.h"

namespace eng {

using namespace physics_detail;

// Swaps in a new Bullet world once the old one has been stepped, has just lost a record and holds
// no objects or constraints. State left over from earlier steps then cannot influence what is
// added next. Gravity has to be set again, and the touching pairs belong to the old world.
void PhysicsWorld::Impl::FreshIfEmpty() {
    if (!stepped || !emptied || bt->world.getNumCollisionObjects() > 0 || bt->world.getNumConstraints() > 0)
        return;
    bt = std::make_unique<Bullet>();
    bt->world.setGravity(gravity);
    touching.clear();
    stepped = false;
}

BodyRec* PhysicsWorld::Impl::LiveBody(const Rigidbody* rb) const {
    if (!rb) return nullptr;
    auto it = bodyIndex.find(rb);
    if (it == bodyIndex.end()) return nullptr;
    BodyRec* r = it->second;
    // The index may still hold a record whose component is unregistered or gone, so a match by
    // address is not enough.
    return r->registered && r->ref.get() == rb ? r : nullptr;
}

// --- 1. reconcile registrations, hierarchy and fields

void PhysicsWorld::Impl::Reconcile() {
    // Gone components leave first, joints before the bodies they hold.
    for (auto& j : joints) {
        // A constraint refers to both of its bodies, so it must leave the world before they are
        // destroyed further down.
        if ((!j->registered || !j->ref) && j->constraint) {
            bt->world.removeConstraint(j->constraint.get());
            j->constraint.reset();
            if (HitchJoint* h = j->ref.get()) h->joint_ = nullptr;
        }
    }
    std::erase_if(joints, [](const std::unique_ptr<JointRec>& j) { return !j->registered || !j->ref; });

    // With structure set, the loops below look at every record; otherwise they stop at once or
    // pass over unchanged ones.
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
            // Done while the host record still exists, since Detach follows the raw host pointer.
            Detach(*c);
        }
    }
    emptied = false;
    // Nothing left (the usual step): the records stay as they are.
    for (auto& b : bodies) {
        if (!structure) break;
        if (b->registered) continue;
        DropJointsOf(b.get());
        // Colliders that outlive their body must let go of it before the record is erased. The
        // collider loop below then finds them a new host or makes them scenery.
        for (auto& c : colliders)
            if (c->host == b.get()) Detach(*c);
        if (b->body) {
            if (b->inWorld) bt->world.removeRigidBody(b->body.get());
            // The component can outlive its registration. Clearing the pending velocities means a
            // later return starts at rest, as ReconcileFields reads them on first entry.
            if (Rigidbody* rb = b->ref.get()) {
                rb->body_ = nullptr;
                rb->pendingVelocity_ = Vector3::zero();
                rb->pendingAngularVelocity_ = Vector3::zero();
            }
            b->body.reset();
        }
        // The same component may have registered again under a newer record, so the entry goes
        // only if it still points to this one.
        if (auto it = bodyIndex.find(b->rb); it != bodyIndex.end() && it->second == b.get())
            bodyIndex.erase(it);
    }
    if (structure)
        emptied = std::erase_if(bodies, [](const std::unique_ptr<BodyRec>& b) { return !b->registered; }) > 0;
    for (auto& c : colliders) {
        if (!structure) break;
        if (c->registered) continue;
        const uint64_t seq = c->seq;
        touching.erase_if([seq](const PairKey& k) { return k.a == seq || k.b == seq; });
        if (auto it = colliderIndex.find(c->col); it != colliderIndex.end() && it->second == c.get())
            colliderIndex.erase(it);
    }
    if (structure &&
        std::erase_if(colliders, [](const std::unique_ptr<ColRec>& c) { return !c->registered; }) > 0)
        emptied = true;
    // Must come before new bodies and colliders are added below, or the world would no longer be
    // empty.
    FreshIfEmpty();

    // Bodies: where they sit in the hierarchy, made when new.
    for (auto& b : bodies) {
        // Depth decides the place in order, where parents come before children, so it is taken
        // again whenever the hierarchy may have changed.
        if (structure || b->dirty || !b->body) {
            const int depth = Depth(b->rb->transform());
            if (depth != b->depth) orderDirty = true;
            b->depth = depth;
        }
        if (!b->body) MakeBody(*b);
    }

    // Colliders: which body they belong to, and whether their shape still fits.
    for (auto& cp : colliders) {
        ColRec& c = *cp;
        Collider& col = *c.col;
        ShapeParams params = col.shapeParams();
        bool trigger = col.isTrigger;
        if (!structure && c.resolved && !c.dirty && params == c.params && trigger == c.trigger) continue;
        c.resolved = true;
        c.dirty = false;
        Rigidbody* hostRb = col.attachedRigidbody();
        BodyRec* host = LiveBody(hostRb);
        // A collider under a Rigidbody that has no live record is kept out of the world; it does
        // not turn into scenery.
        bool present = !hostRb || host;
        if (host && params.kind == ShapeParams::Kind::Mesh) {
            // Logged when the collider was in use or has not been built yet, so the error does not
            // return at each pass.
            if (c.present || !c.built)
                Log::Get().Error("MeshCollider on '" + col.gameObject().path() +
                                 "' is under a Rigidbody; triangle meshes are scenery only");
            present = false;
        }
        if (host && params.kind == ShapeParams::Kind::Terrain) present = false;
        Vector3 scale = col.transform().lossyScale();
        // Scale is baked into the shape, so a new scale needs a new shape, while a new pose does
        // not.
        bool reshape = !c.built || !(params == c.params) || !(scale == c.scale);
        bool rehost = host != c.host || present != c.present || trigger != c.trigger;
        btTransform local = host ? LocalTo(col, host->rb->transform()) : btTransform::getIdentity();
        // Applies to hosted colliders alone; scenery moved by code is handled in SyncPoses.
        bool moved = host && !SameTransform(local, c.local);
        if (!reshape && !rehost && !moved) continue;
        // Detach clears host and present, so the new values are worked out before it and stored
        // after it.
        Detach(c);
        c.params = params;
        c.trigger = trigger;
        c.scale = scale;
        c.host = host;
        c.present = present;
        c.local = local;
        if (reshape || !c.shape) {
            BuildShape(c, params, scale);
            c.built = true;
        }
        if (!present || !c.shape) continue;
        if (host) {
            // A trigger gets an object of its own that follows the body. Solid parts become
            // children of the body's compound, added later by ReconcileFields.
            if (trigger) {
                host->riders.push_back(&c);
                AddOwnObject(c, host->kinematic ? kTriggerStill : kTriggerMoving);
            } else {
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
    for (auto& b : bodies)
        if (b->body) ReconcileFields(*b);
    if (structure || orderDirty) {
        // By depth, registration order among equals; sorted in place, so the step takes no buffer.
        order.clear();
        for (auto& b : bodies) {
            if (!b->body) continue;
            order.push_back(b.get());
            // Insertion keeps the list sorted as it grows: with depths 0, 2, then 1, the last
            // swaps once to give 0, 1, 2. The strict comparison keeps equals in registration
            // order.
            for (size_t i = order.size() - 1; i > 0 && order[i - 1]->depth > order[i]->depth; --i)
                std::swap(order[i - 1], order[i]);
        }
        orderDirty = false;
    }

    ReconcileJoints();
}

// Takes the collider out of whatever holds it now.
void PhysicsWorld::Impl::Detach(ColRec& c) {
    // Must run while host is still set, because RemoveObject uses it to lift the ignore pair with
    // the body.
    RemoveObject(c);
    if (c.host) {
        auto& parts = c.host->parts;
        if (std::find(parts.begin(), parts.end(), &c) != parts.end()) {
            std::erase(parts, &c);
            // The compound holds raw child pointers until ReconcileFields empties it, so a leaving
            // part must force that rebuild.
            c.host->shapeDirty = true;
        }
        std::erase(c.host->riders, &c);
    }
    c.host = nullptr;
    c.childIndex = -1;
    c.present = false;
}

void PhysicsWorld::Impl::MakeBody(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    const Transform& t = rb.transform();
    b.compound = std::make_unique<btCompoundShape>(false);
    // Mass 0 is a placeholder; shapeDirty and the mass of -1 below make ReconcileFields fill in
    // the real values. Without a motion state, poses are carried by SyncPoses and WriteBack.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b.compound.get());
    info.m_friction = kFriction;
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(1);
    // Resting bodies sleep, and wake when pushed, hit, moved or driven.
    b.body->setSleepingThresholds(kSleepSpeed, kSleepTurn);
    // Otherwise adding the body to the world would overwrite its own gravity, which follows
    // useGravity.
    b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.lastPos = t.position();
    b.lastRot = t.rotation();
    b.kinematic = rb.isKinematic;
    b.shapeDirty = true;
    b.mass = -1;
    // Moves before the body existed are where it starts.
    b.dirty = b.ownMoved = false;
    rb.body_ = b.body.get();
}

void PhysicsWorld::Impl::ReconcileFields(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    bool kinematic = rb.isKinematic;
    bool wasInWorld = b.inWorld;
    bool rebuild = b.shapeDirty || !b.inWorld || kinematic != b.kinematic || rb.mass != b.mass ||
                   rb.freezeRotation != b.frozen;
    // A manual centre of mass is compared in its scaled form, as b.com is stored, so a change of
    // scale also triggers the rebuild.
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
    // Until a body first enters the world its velocities wait on the component, the angular one in
    // degrees per second.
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
        btTransform w = b.body->getWorldTransform();
        objRot = FromBt(w.getRotation());
        // Bullet's origin is the centre of mass, so the old offset is taken off here, before b.com
        // changes. With no turn, an origin at y 1.5 and a com of y 0.5 put the object at y 1.
        objPos = FromBt(w.getOrigin()) - objRot * b.com;
    }
    if (b.inWorld) {
        bt->world.removeRigidBody(b.body.get());
        b.inWorld = false;
    }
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
        // Parts are weighted by volume: 1 at x = 0 and 3 at x = 4 give a centre at x = 3.
        float v = Volume(c->params, c->scale);
        totalVolume += v;
        centroid += FromBt(c->local.getOrigin()) * v;
    }
    if (rb.automaticCenterOfMass)
        b.com = totalVolume > 0 ? centroid / totalVolume : Vector3::zero();
    else
        b.com = Vector3::Scale(rb.centerOfMass, rb.transform().lossyScale());

    while (b.compound->getNumChildShapes() > 0)
        b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    // Bullet treats a body of zero mass as static, so a dynamic one needs a small floor.
    float mass = std::max(rb.mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    int index = 0;
    for (ColRec* c : b.parts) {
        // Must match the child's place in the compound, since hits are reported by that number.
        c->childIndex = index++;
        btTransform local = CompoundLocal(*c);
        b.compound->addChildShape(local, c->shape.get());
        if (totalVolume <= 0) continue;
        float m = mass * Volume(c->params, c->scale) / totalVolume;
        btVector3 li;
        c->shape->calculateLocalInertia(m, li);
        btVector3 d = local.getOrigin();
        // Parallel axis rule: moving mass away from the centre adds its squared distance from each
        // axis. A part of mass 2 at (3, 0, 0) adds (0, 18, 18).
        inertia += li + m * btVector3(d.y() * d.y() + d.z() * d.z(), d.x() * d.x() + d.z() * d.z(),
                                      d.x() * d.x() + d.y() * d.y());
    }
    // Without volume to share out, the body turns like a solid cube of side 1, whose inertia is
    // mass / 6 on each axis.
    if (totalVolume <= 0) inertia = btVector3(mass, mass, mass) / 6.0f;
    b.compound->recalculateLocalAabb();

    rb.comOffset_ = b.com;
    b.kinematic = kinematic;
    b.mass = rb.mass;
    b.frozen = rb.freezeRotation;
    b.gravity = rb.useGravity;
    b.shapeDirty = false;
    btTransform pose = Pose(objPos, objRot);
    // Back from the object's position to the centre of mass, now with the new offset.
    pose.setOrigin(pose.getOrigin() + pose.getBasis() * ToBt(b.com));
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    // Matching synced to the new pose keeps WriteBack from taking the rebuild for movement.
    b.synced = pose;
    int flags = b.body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (kinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        b.body->setCollisionFlags(flags);
        b.body->setMassProps(0, btVector3(0, 0, 0));
        b.body->setLinearVelocity({0, 0, 0});
        b.body->setAngularVelocity({0, 0, 0});
        b.body->setInterpolationLinearVelocity({0, 0, 0});
        b.body->setInterpolationAngularVelocity({0, 0, 0});
    } else {
        b.body->setCollisionFlags(flags);
        // Bullet reads zero inertia as infinite, so a frozen body cannot be turned by contacts.
        b.body->setMassProps(mass, rb.freezeRotation ? btVector3(0, 0, 0) : inertia);
        b.body->setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
        b.body->setLinearVelocity(linear);
        b.body->setAngularVelocity(rb.freezeRotation ? btVector3(0, 0, 0) : angular);
    }
    b.body->updateInertiaTensor();
    // Comes after the mass is set, as Bullet stores gravity as a force.
    b.body->setGravity(b.gravity ? gravity : btVector3(0, 0, 0));
    // Drag is applied in WriteBack, so Bullet's own damping stays off.
    b.body->setDamping(0, 0);
    int group = kinematic ? kKinematic : kDynamic;
    bt->world.addRigidBody(b.body.get(), group, MaskOf(group));
    if (!wasInWorld && !kinematic && rb.startAsleep) {
        // Asleep until an awake body touches it: gravity moves nothing that sleeps.
        b.body->setLinearVelocity({0, 0, 0});
        b.body->setAngularVelocity({0, 0, 0});
        b.body->forceActivationState(ISLAND_SLEEPING);
    } else {
        b.body->forceActivationState(kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
        b.body->activate(true);
    }
    b.inWorld = true;
    // Riding triggers are placed from the body's pose and centre of mass, so they wait until both
    // are final.
    for (ColRec* r : b.riders)
        AddOwnObject(*r, kinematic ? kTriggerStill : kTriggerMoving);
    // Joints hold the body object itself, which survives a rebuild; nothing to redo.
}

}  // namespace eng
