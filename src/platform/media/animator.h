#pragma once
// The animation controller of an object. Two jobs in this game:
//  - simple built-in motions, so a lift platform or a swinging hazard moves while the Animator is
//    enabled and stands where it is while disabled (game code starts a lift by enabling it). The
//    motion advances in physics steps, sampled at each step's time: what the physics carries or
//    meets (a truck on a lift's deck, a hammer's trigger) sees the same path at any frame rate;
//  - the character rig's inverse-kinematics goals: each frame after Update the Animator asks the
//    components of its object that implement AnimatorIKReceiver to set their goals, then moves the
//    hand bones toward them.
#include <array>
#include <vector>

#include "platform/engine/registry.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace eng {

class Transform;

enum class AnimatorMotion { None, PingPong, Loop, Rise };

template <>
struct EnumNames<AnimatorMotion> {
    static constexpr std::string_view names[] = {"None", "PingPong", "Loop", "Rise"};
};

enum class AvatarIKGoal { LeftHand, RightHand, LeftFoot, RightFoot };

template <>
struct EnumNames<AvatarIKGoal> {
    static constexpr std::string_view names[] = {"LeftHand", "RightHand", "LeftFoot", "RightFoot"};
};

// Components that place IK goals derive from this as well as from Component.
class AnimatorIKReceiver {
  public:
    virtual ~AnimatorIKReceiver() = default;
    virtual void OnAnimatorIK(int layerIndex) = 0;
};

class Animator : public Component {
    ENG_COMPONENT(Animator)
  public:
    // Local position over playback time t, from the position the object had when first enabled:
    //   PingPong  start + offset * (0.5 - 0.5 cos(2 pi t / period))   out and back, smoothly
    //   Loop      start + offset * frac(t / period)                    out, then jump back
    //   Rise      start + offset * ease(min(1, t / period))            out once, then stays
    // where ease(x) = x * x * (3 - 2 * x): a lift starts and stops without a jolt.
    // A period of 0 or less keeps PingPong and Loop at the start and puts Rise at its end.
    AnimatorMotion motion = AnimatorMotion::None;
    Vector3 motionOffset;
    float motionPeriod = 1;
    // Bones the hand goals move; either may be left empty.
    Ref<Transform> leftHandBone;
    Ref<Transform> rightHandBone;

    // Game seconds played so far, in whole physics steps; advances only while enabled, so a time
    // scale of 0 freezes it.
    double motionTime() const { return motionTime_; }
    // Where the motion started from (the local position at first enable).
    const Vector3& motionStart() const { return motionStart_; }
    // The motion's local position at playback time t (pure; for previews and tests).
    Vector3 MotionPositionAt(double t) const;

    // IK goals, in world space. Weights are clamped to 0..1 (NaN is 0); goals keep their values
    // from frame to frame until set again.
    void SetIKPosition(AvatarIKGoal goal, const Vector3& position);
    void SetIKRotation(AvatarIKGoal goal, const Quaternion& rotation);
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    Vector3 GetIKPosition(AvatarIKGoal goal) const { return GoalOf(goal).position; }
    Quaternion GetIKRotation(AvatarIKGoal goal) const { return GoalOf(goal).rotation; }
    float GetIKPositionWeight(AvatarIKGoal goal) const { return GoalOf(goal).positionWeight; }
    float GetIKRotationWeight(AvatarIKGoal goal) const { return GoalOf(goal).rotationWeight; }

    void OnEnable() override;
    void FixedUpdate() override;
    void LateUpdate() override;

  private:
    struct Goal {
        Vector3 position;
        Quaternion rotation;
        float positionWeight = 0;
        float rotationWeight = 0;
    };
    Goal& GoalOf(AvatarIKGoal g);
    const Goal& GoalOf(AvatarIKGoal g) const;
    void RunIKPass();
    void MoveBone(const Ref<Transform>& bone, const Goal& goal) const;

    std::array<Goal, 4> goals_{};
    std::vector<Ref<Component>> receivers_;  // scratch list of the IK pass, empty between passes
    double motionTime_ = 0;
    Vector3 motionStart_;
    bool hasStart_ = false;
};

}  // namespace eng
