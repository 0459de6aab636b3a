#include "platform/physics/world_impl.h"

#include "platform/engine/game_object.h"

namespace eng {

using namespace physics_detail;

// --- 2. code moves and kinematic goals

bool PhysicsWorld::Impl::UnderBody(const Transform& t) const {
    for (const Transform* p = t.parent(); p; p = p->parent())
        if (BodyRec* r = LiveBody(p->gameObject().GetComponent<Rigidbody>()); r && r->body) return true;
    return false;
}

void PhysicsWorld::Impl::SyncPoses(float dt) {
    bool kinematicMoved = false;
    for (BodyRec* b : order) {
        Rigidbody& rb = *b->rb;
        const Transform& t = rb.transform();
        uint64_t stamp = ChainStamp(t);
        if (b->kinematic) {
            Vector3 pos = rb.hasMovePosition_ ? rb.movePosition_ : t.position();
            Quaternion rot = rb.hasMoveRotation_ ? rb.moveRotation_ : t.rotation();
            btTransform target = Pose(pos, rot);
            target.setOrigin(target.getOrigin() + target.getBasis() * ToBt(b->com));
            btTransform now = b->body->getWorldTransform();
            float move = (target.getOrigin() - now.getOrigin()).length();
            btQuaternion dq = target.getRotation() * now.getRotation().inverse();
            float turn = std::fabs(dq.getAngleShortestPath());
            b->body->setWorldTransform(target);
            if (move > kKinematicJump || turn > kKinematicTurnJump)
                b->body->setInterpolationWorldTransform(target);
            b->stamp = stamp;
            continue;
        }
        if (stamp == b->stamp) continue;
        b->stamp = stamp;
        Vector3 pos = t.position();
        Quaternion rot = t.rotation();
        bool ownMove = t.version() != b->ownVersion;
        b->ownVersion = t.version();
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

void PhysicsWorld::Impl::ApplyForces() {
    for (BodyRec* b : order) {
        Rigidbody& rb = *b->rb;
        btRigidBody& body = *b->body;
        b->preVelocity = body.getLinearVelocity();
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
        Rigidbody* rb = b->ref.get();
        if (!rb) continue;
        Transform& t = rb->transform();
        btRigidBody& body = *b->body;
        if (b->kinematic) {
            if (rb->hasMovePosition_) t.SetPosition(rb->movePosition_);
            if (rb->hasMoveRotation_) t.SetRotation(rb->moveRotation_);
            rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
            b->synced = body.getWorldTransform();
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
            }
        }
        b->lastPos = t.position();
        b->lastRot = t.rotation();
    }
    // What the world wrote is not a code move.
    for (BodyRec* b : order) {
        b->stamp = ChainStamp(b->rb->transform());
        b->ownVersion = b->rb->transform().version();
    }
    for (auto& c : colliders)
        if (c->resolved && c->host) c->stamp = ChainStamp(c->col->transform());
}

}  // namespace eng
