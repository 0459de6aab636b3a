#pragma once
// A hitch between the body of this object and another body: a ball joint (a towbar, a fifth
// wheel) or a hinge (swings about one axis). The world makes the joint once both bodies are
// simulated and drops it when either goes or the component is disabled. The two hitched bodies
// collide with each other, so a jackknifed trailer meets the cab instead of folding through it.
//
// A ball joint with a swingLimit turns at most that far either way about the towed body's own up
// axis (a fifth wheel or drawbar's jackknife stop) and pitches and rolls at most tiltLimit against
// the towing body; 0 leaves that way free.
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"
#include "platform/math/vector3.h"
#include "platform/physics/rigidbody.h"

namespace eng {

enum class HitchKind { Ball, Hinge };
template <>
struct EnumNames<HitchKind> {
    static constexpr std::string_view names[] = {"Ball", "Hinge"};
};

class HitchJoint : public Component {
    ENG_COMPONENT(HitchJoint)
  public:
    Ref<Rigidbody> connectedBody;  // the towing body
    HitchKind kind = HitchKind::Ball;
    Vector3 anchor;                // on this object, in its own space
    Vector3 connectedAnchor;       // on the connected body's object, in its own space
    Vector3 axis = Vector3::up();  // hinge axis, in this object's space
    // Degrees the hinge, or a ball joint about the towed body's up axis, may swing either way
    // (0: free).
    float swingLimit = 0;
    // Degrees a ball joint may pitch and roll either way (0: free).
    float tiltLimit = 0;

    // The body this hitch belongs to: the Rigidbody on this object or the nearest parent.
    Rigidbody* attachedBody() const { return GetComponentInParent<Rigidbody>(); }
    // True while the world holds a joint for it.
    bool connected() const { return joint_ != nullptr; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    friend class PhysicsWorld;
    const void* joint_ = nullptr;  // identity of the world's joint, cleared when it goes
};

}  // namespace eng
