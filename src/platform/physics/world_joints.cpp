#include "platform/physics/world_impl.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

namespace eng {

using namespace physics_detail;

void PhysicsWorld::Impl::DropJointsOf(BodyRec* b) {
    for (auto& j : joints)
        if ((j->a == b || j->b == b) && j->constraint) {
            bt->world.removeConstraint(j->constraint.get());
            j->constraint.reset();
            j->a = j->b = nullptr;
            if (HitchJoint* h = j->ref.get()) h->joint_ = nullptr;
        }
}

void PhysicsWorld::Impl::ReconcileJoints() {
    for (auto& jp : joints) {
        JointRec& j = *jp;
        HitchJoint& h = *j.joint;
        BodyRec* a = LiveBody(h.attachedBody());
        BodyRec* b = LiveBody(h.connectedBody.get());
        bool ok = a && b && a != b && a->inWorld && b->inWorld && !(a->kinematic && b->kinematic);
        if (j.constraint && (!ok || a != j.a || b != j.b)) {
            bt->world.removeConstraint(j.constraint.get());
            j.constraint.reset();
            h.joint_ = nullptr;
        }
        if (!ok || j.constraint) continue;
        j.a = a;
        j.b = b;
        // Pivots from where the anchors are now; a gap closes as the joint pulls them together.
        Vector3 pa = h.transform().TransformPoint(h.anchor);
        Vector3 pb = h.connectedBody->transform().TransformPoint(h.connectedAnchor);
        btVector3 la = a->body->getWorldTransform().inverse() * ToBt(pa);
        btVector3 lb = b->body->getWorldTransform().inverse() * ToBt(pb);
        if (h.kind == HitchKind::Hinge) {
            Vector3 axisWorld = h.transform().TransformDirection(h.axis).normalized();
            if (axisWorld == Vector3::zero()) axisWorld = Vector3::up();
            btVector3 aa = a->body->getWorldTransform().getBasis().transpose() * ToBt(axisWorld);
            btVector3 ab = b->body->getWorldTransform().getBasis().transpose() * ToBt(axisWorld);
            auto hinge = std::make_unique<btHingeConstraint>(*a->body, *b->body, la, lb, aa, ab);
            if (h.swingLimit > 0) hinge->setLimit(-h.swingLimit * kDegToRad, h.swingLimit * kDegToRad);
            j.constraint = std::move(hinge);
        } else if (h.swingLimit > 0 || h.tiltLimit > 0) {
            // Frames at the pivot, both lined up with the towed body as it stands now: the angles
            // between them are the swing (about up) and the tilt (pitch, roll) of the hitch.
            const btMatrix3x3 towed = a->body->getWorldTransform().getBasis();
            btTransform fa(btMatrix3x3::getIdentity(), la);
            btTransform fb(b->body->getWorldTransform().getBasis().transpose() * towed, lb);
            auto ball = std::make_unique<btGeneric6DofSpring2Constraint>(*a->body, *b->body, fa, fb, RO_XZY);
            ball->setLinearLowerLimit(btVector3(0, 0, 0));
            ball->setLinearUpperLimit(btVector3(0, 0, 0));
            // Lower above upper leaves an axis free.
            const float tilt = h.tiltLimit > 0 ? h.tiltLimit * kDegToRad : -1;
            const float swing = h.swingLimit > 0 ? h.swingLimit * kDegToRad : -1;
            ball->setAngularLowerLimit(
                btVector3(tilt > 0 ? -tilt : 1, swing > 0 ? -swing : 1, tilt > 0 ? -tilt : 1));
            ball->setAngularUpperLimit(
                btVector3(tilt > 0 ? tilt : -1, swing > 0 ? swing : -1, tilt > 0 ? tilt : -1));
            j.constraint = std::move(ball);
        } else {
            j.constraint = std::make_unique<btPoint2PointConstraint>(*a->body, *b->body, la, lb);
        }
        // Hitched bodies collide: the cab stops a jackknifing trailer.
        bt->world.addConstraint(j.constraint.get(), false);
        h.joint_ = j.constraint.get();
    }
    // Who is hitched behind whom, as the joints stand after this step's changes.
    for (auto& b : bodies)
        b->towedBy = nullptr;
    for (auto& j : joints)
        if (j->constraint && j->a && j->b) j->a->towedBy = j->b;
}

}  // namespace eng
