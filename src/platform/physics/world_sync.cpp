#include "platform/physics/world_impl.h"

#include "platform/engine/game_object.h"

namespace eng {

using namespace physics_detail;

void RestingDynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
        body->applyDamping(timeStep);
        body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
}

// --- 2. code moves and kinematic goals

void PhysicsWorld::Impl::TakeMoves(Engine& engine) {
    engine.TakeMovedTransforms(movedList);
    for (const Transform* t : movedList)
        MarkMoved(*t, *t, true);
}

void PhysicsWorld::Impl::MarkMoved(const Transform& t, const Transform& movedOne, bool byCode) {
    if (t.watches() > 0) {
        for (const auto& comp : t.gameObject().components()) {
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get())) {
                BodyRec* r = LiveBody(rb);
                if (!r) continue;
                r->touched = true;
                if (!byCode) continue;
                r->dirty = true;
                if (&t == &movedOne) r->ownMoved = true;
            } else if (auto* col = dynamic_cast<Collider*>(comp.get()); col && byCode) {
                auto it = colliderIndex.find(col);
                if (it != colliderIndex.end() && it->second->registered)
                    it->second->dirty = it->second->moved = true;
            }
        }
    }
    if (t.watchesBelow() > t.watches())
        for (const Transform* child : t.children())
            if (child->watchesBelow() > 0) MarkMoved(*child, movedOne, byCode);
}

bool PhysicsWorld::Impl::UnderBody(const Transform& t) const {
    for (const Transform* p = t.parent(); p; p = p->parent())
        if (BodyRec* r = LiveBody(p->gameObject().GetComponent<Rigidbody>()); r && r->body) return true;
    return false;
}

void PhysicsWorld::Impl::CarryUnder(const BodyRec& moved, const btTransform& delta) {
    // Code placed a body: the bodies under its object (a hitched trailer) go with it, keeping
    // where they stand against it and their motion turned with it, rather than being yanked
    // across the gap by their joint.
    const Transform& top = moved.rb->transform();
    for (BodyRec* d : order) {
        if (d == &moved || !d->body || d->kinematic) continue;
        const Transform& t = d->rb->transform();
        bool under = false;
        for (const Transform* p = t.parent(); p && !under; p = p->parent())
            under = p == &top;
        if (!under || d->ownMoved) continue;  // placed by code itself
        btTransform pose = delta * d->body->getWorldTransform();
        d->body->setWorldTransform(pose);
        d->body->setInterpolationWorldTransform(pose);
        d->body->setLinearVelocity(delta.getBasis() * d->body->getLinearVelocity());
        d->body->setAngularVelocity(delta.getBasis() * d->body->getAngularVelocity());
        d->body->activate(true);
        bt->world.updateSingleAabb(d->body.get());
        d->synced = pose;
        d->poseMoved = true;
    }
}

void PhysicsWorld::Impl::SyncPoses(float dt) {
    bool kinematicMoved = false;
    for (BodyRec* b : order) {
        // Only kinematic bodies, and what code moved since the last step; a resting body is not
        // looked at.
        if (!b->kinematic && !b->dirty) continue;
        Rigidbody& rb = *b->rb;
        const Transform& t = rb.transform();
        if (b->kinematic) {
            Vector3 pos = rb.hasMovePosition_ ? rb.movePosition_ : t.position();
            Quaternion rot = rb.hasMoveRotation_ ? rb.moveRotation_ : t.rotation();
            btTransform target = Pose(pos, rot);
            target.setOrigin(target.getOrigin() + target.getBasis() * ToBt(b->com));
            btTransform now = b->body->getWorldTransform();
            float move = (target.getOrigin() - now.getOrigin()).length();
            btQuaternion dq = target.getRotation() * now.getRotation().inverse();
            float turn = std::fabs(dq.getAngleShortestPath());
            if (move > 0 || turn > 0) kinematicMoved = true;
            b->body->setWorldTransform(target);
            if (move > kKinematicJump || turn > kKinematicTurnJump)
                b->body->setInterpolationWorldTransform(target);
            b->dirty = b->ownMoved = false;
            continue;
        }
        b->dirty = false;
        const bool ownMove = b->ownMoved;
        b->ownMoved = false;
        Vector3 pos = t.position();
        Quaternion rot = t.rotation();
        if (pos == b->lastPos && rot == b->lastRot) continue;
        // A body under another body's object (a hitched trailer, a truck parented to a lift)
        // rides by physics: only its own moves count. Under plain objects it goes with its parent.
        if (!ownMove && UnderBody(t)) continue;
        btTransform pose = Pose(pos, rot);
        pose.setOrigin(pose.getOrigin() + pose.getBasis() * ToBt(b->com));
        CarryUnder(*b, pose * b->body->getWorldTransform().inverse());
        b->body->setWorldTransform(pose);
        b->body->setInterpolationWorldTransform(pose);
        b->body->activate(true);
        bt->world.updateSingleAabb(b->body.get());
        b->synced = pose;
        b->poseMoved = true;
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
            // Riders go where their body is, when it moved.
            if (c.host->body && (c.host->kinematic || c.host->poseMoved))
                c.object->setWorldTransform(c.host->body->getWorldTransform() * CompoundLocal(c));
            continue;
        }
        // Scenery follows its transform when code moved it.
        if (!c.moved) continue;
        c.moved = false;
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

void PhysicsWorld::Impl::ApplyForces() {
    for (BodyRec* b : order) {
        Rigidbody& rb = *b->rb;
        btRigidBody& body = *b->body;
        b->poseMoved = false;  // the riders have followed
        b->preVelocity = body.getLinearVelocity();
        // Most bodies have nothing queued: they are left as they are.
        if (rb.force_ == Vector3::zero() && rb.pointForces_.empty() && rb.torque_ == Vector3::zero() &&
            rb.impulse_ == Vector3::zero())
            continue;
        if (!b->kinematic) {
            if (rb.force_.sqrMagnitude() > 0 || !rb.pointForces_.empty() || rb.torque_.sqrMagnitude() > 0 ||
                rb.impulse_.sqrMagnitude() > 0)
                body.activate(true);
            if (rb.force_.sqrMagnitude() > 0) body.applyCentralForce(ToBt(rb.force_));
            for (const auto& pf : rb.pointForces_)
                body.applyForce(ToBt(pf.force), ToBt(pf.point) - body.getCenterOfMassPosition());
            if (rb.torque_.sqrMagnitude() > 0 && !rb.freezeRotation) body.applyTorque(ToBt(rb.torque_));
            if (rb.impulse_.sqrMagnitude() > 0) body.applyCentralImpulse(ToBt(rb.impulse_));
        }
        rb.force_ = Vector3::zero();
        rb.pointForces_.clear();
        rb.torque_ = Vector3::zero();
        rb.impulse_ = Vector3::zero();
    }
}

// --- 4. poses back to the transforms

void PhysicsWorld::Impl::WriteBack(float dt) {
    for (BodyRec* b : order) {
        btRigidBody& body = *b->body;
        // A resting body that nothing moved has nothing to give back: Bullet left its pose and its
        // (zero) velocity alone.
        if (!b->kinematic && !b->touched && !body.isActive() &&
            SameTransform(body.getWorldTransform(), b->synced) && body.getLinearVelocity().isZero() &&
            body.getAngularVelocity().isZero())
            continue;
        Rigidbody* rb = b->ref.get();
        if (!rb) continue;
        Transform& t = rb->transform();
        b->touched = false;
        if (b->kinematic) {
            if (rb->hasMovePosition_) t.SetPosition(rb->movePosition_);
            if (rb->hasMoveRotation_) t.SetRotation(rb->moveRotation_);
            rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
            b->synced = body.getWorldTransform();
            b->poseMoved = true;
        } else {
            // Drag as a share of the velocity per step, the same at any speed.
            if (rb->drag > 0)
                body.setLinearVelocity(body.getLinearVelocity() * (1.0f / (1.0f + dt * rb->drag)));
            if (rb->angularDrag > 0)
                body.setAngularVelocity(body.getAngularVelocity() * (1.0f / (1.0f + dt * rb->angularDrag)));
            const btTransform& w = body.getWorldTransform();
            if (!SameTransform(w, b->synced)) {
                Quaternion rot = FromBt(w.getRotation());
                Vector3 pos = FromBt(w.getOrigin()) - rot * b->com;
                t.SetPositionAndRotation(pos, rot);
                b->synced = w;
                b->poseMoved = true;
            }
        }
        // Bodies under this one's object moved with it: they give back their poses too (parents
        // come first in the order).
        if (t.watchesBelow() > t.watches())
            for (const Transform* child : t.children())
                if (child->watchesBelow() > 0) MarkMoved(*child, *child, false);
        b->lastPos = t.position();
        b->lastRot = t.rotation();
    }
}

}  // namespace eng
