/*
 * Moves an object along a motion computed from a clock and steers two hand bones toward stored
 * goals. FixedUpdate adds the fixed step to the clock and places the object from that clock alone,
 * so rounding in past positions never builds up; OnEnable captures the start position first.
 * LateUpdate lets the receivers write goals through the SetIK setters, then blends the hand bones
 * by weight. Foot goals are stored and can be read back, but move no bone here.
 */
#include "platform/media/animator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/device/log.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"

namespace eng {

namespace {
// NaN compares false with both bounds, so the clamp alone would let it through into the blend.
float Weight(float w) {
    return std::isnan(w) ? 0.0f : std::clamp(w, 0.0f, 1.0f);
}
}  // namespace

void Animator::Describe(TypeBuilder<Animator>& t) {
    t.field("motion", &Animator::motion)
        .field("motionOffset", &Animator::motionOffset)
        .field("motionPeriod", &Animator::motionPeriod)
        .field("leftHandBone", &Animator::leftHandBone)
        .field("rightHandBone", &Animator::rightHandBone);
}

// at() throws for a value outside the four goals, such as one cast from a bad integer.
Animator::Goal& Animator::GoalOf(AvatarIKGoal g) {
    return goals_.at(static_cast<size_t>(g));
}
const Animator::Goal& Animator::GoalOf(AvatarIKGoal g) const {
    return goals_.at(static_cast<size_t>(g));
}

void Animator::SetIKPosition(AvatarIKGoal goal, const Vector3& position) {
    GoalOf(goal).position = position;
}
void Animator::SetIKRotation(AvatarIKGoal goal, const Quaternion& rotation) {
    GoalOf(goal).rotation = rotation;
}
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
    GoalOf(goal).positionWeight = Weight(weight);
}
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
    GoalOf(goal).rotationWeight = Weight(weight);
}

Vector3 Animator::MotionPositionAt(double t) const {
    const double period = motionPeriod;
    double k = 0;
    switch (motion) {
        case AnimatorMotion::None:
            return motionStart_;
        case AnimatorMotion::PingPong:
            // With period 4, t = 1 gives k = 0.5, t = 2 gives 1 and t = 4 is back at 0.
            if (period > 0) k = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * t / period);
            break;
        case AnimatorMotion::Loop:
            if (period > 0) {
                double x = t / period;
                // floor, unlike truncation, keeps k in 0..1 for negative t too: x = -0.25 gives
                // 0.75.
                k = x - std::floor(x);
            }
            break;
        case AnimatorMotion::Rise: {
            double x = period > 0 ? std::clamp(t / period, 0.0, 1.0) : 1.0;
            k = x * x * (3.0 - 2.0 * x);
            break;
        }
    }
    return motionStart_ + motionOffset * static_cast<float>(k);
}

void Animator::OnEnable() {
    // Taking the start again on a later enable would use an already displaced position and shift
    // the whole path.
    if (hasStart_) return;
    hasStart_ = true;
    motionStart_ = transform().localPosition();
}

void Animator::FixedUpdate() {
    if (motion == AnimatorMotion::None) return;
    motionTime_ += Time::deltaTime();  // the fixed step
    transform().SetLocalPosition(MotionPositionAt(motionTime_));
}

void Animator::LateUpdate() {
    RunIKPass();
}

void Animator::RunIKPass() {
    // Copy the list first: a receiver may add or remove components while it runs. The copy lives
    // in a vector kept between frames, so a steady frame allocates nothing here.
    std::vector<Ref<Component>> receivers = std::move(receivers_);
    receivers.clear();
    for (const auto& c : gameObject().components())
        if (dynamic_cast<AnimatorIKReceiver*>(c.get())) receivers.emplace_back(c.get());
    for (const Ref<Component>& r : receivers) {
        Component* c = r.get();
        // An earlier receiver in this pass may have destroyed or disabled this one.
        if (!c || !c->isActiveAndEnabled()) continue;
        // Caught per receiver, so one failure stops neither the remaining receivers nor the hand
        // bones below.
        try {
            dynamic_cast<AnimatorIKReceiver&>(*c).OnAnimatorIK(0);
        } catch (const std::exception& e) {
            Log::Get().ErrorWith([&] {
                return "OnAnimatorIK of " + c->type().name + " on '" + gameObject().path() +
                       "' failed: " + e.what();
            });
        }
    }
    receivers.clear();
    receivers_ = std::move(receivers);
    MoveBone(leftHandBone, GoalOf(AvatarIKGoal::LeftHand));
    MoveBone(rightHandBone, GoalOf(AvatarIKGoal::RightHand));
}

void Animator::MoveBone(const Ref<Transform>& bone, const Goal& goal) const {
    Transform* t = bone.get();
    if (!t) return;
    // The blend starts from the bone's present position: at weight 0.5, a bone nothing else moves
    // covers half the remaining distance each pass.
    if (goal.positionWeight > 0)
        t->SetPosition(Vector3::Lerp(t->position(), goal.position, goal.positionWeight));
    if (goal.rotationWeight > 0)
        t->SetRotation(Quaternion::Slerp(t->rotation(), goal.rotation, goal.rotationWeight));
}

}  // namespace eng
