#pragma once
// The physics of one engine, on Bullet: rigid bodies under gravity, static scenery (boxes,
// spheres, capsules, triangle meshes, height fields), triggers and hitch joints.
//
// Install adds a Physics-phase system to the engine. The system owns the world (through a
// shared_ptr in its callback), so the world lives exactly as long as the engine's systems: scenes
// are unloaded before that, and the world never outlives the engine it serves.
//
// Rigidbodies, colliders and hitches register with the world when they are enabled and leave it
// when disabled or destroyed; the world never walks the scenes. Each fixed step:
//   1. registered components whose hierarchy, host body, fields or shapes changed get their
//      Bullet objects rebuilt; fields reconciled (a transform version stamp per component tells
//      what changed, so still scenery costs nothing)
//   2. transforms moved by code (teleport, parking, a parent without a body that moves) move their
//      bodies; kinematic bodies always follow their transforms. A body under another body's
//      object (a truck parented to a lift, a hitched trailer) follows it by physics (standing on
//      it, hitched to it), not by the parenting
//   3. forces, then one step of exactly the fixed delta
//   4. dynamic bodies write their poses back to their transforms
//   5. collision and trigger entries, in the order the contacts began
//
// Contacts exist only when at least one side is a dynamic body: a kinematic body passing a static
// collider or a static trigger reports nothing, and neither do two kinematic bodies. Triggers are
// ghost objects: they report, never push. A body entering a trigger zone is one entry, and a body
// meeting another one contact, however many of their colliders touch (a collider without a
// Rigidbody is a body of its own): it reports when no collider of the one touched one of the
// other in the last step, and again only after they have all parted. Bodies hitched together
// count as one body here: a truck and its trailer meet a rock, or enter a zone, once, whichever
// of them touches first, and their touching each other reports nothing.
// Each side of a contact or trigger entry is one report to the collider's object and its body's
// object, delivered by the engine's rule (engine.h, step 5). A handler may deactivate or destroy
// anything.
//
// Kinematic bodies are swept to their transform over the step, so what they meet is pushed and
// what stands on them is carried; a jump of more than 2 m (or 45 degrees) in one step places them
// instead. Colliders under a disabled Rigidbody leave the world with it rather than turning into
// scenery. Identical inputs give identical results, bit for bit, on one machine.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/hitch_joint.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain_collider.h"

namespace eng {

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // nullptr for scenery
};

class PhysicsWorld {
  public:
    // The world of this engine, made on the first call.
    static PhysicsWorld& Install(Engine& engine);
    // The world of the current engine, or nullptr when none was installed.
    static PhysicsWorld* Current();

    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Engine& engine() const { return engine_; }
    // One fixed step as described above; the installed system calls it.
    void FixedStep(float dt);

    // The nearest solid collider along the ray (triggers and `ignore`'s colliders are skipped),
    // as the world stood after the last step.
    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit,
                 const Rigidbody* ignore = nullptr) const;
    // The body `rb` is hitched behind (a trailer's truck), or nullptr.
    const Rigidbody* TowerOf(const Rigidbody& rb) const;
    // Whether anything is hitched behind `tower`.
    bool IsTowing(const Rigidbody& tower) const;

    // Counts for tests and the debug overlay.
    int bodyCount() const;     // rigid bodies plus scenery objects
    int fixtureCount() const;  // colliders with a shape in the world
    int jointCount() const;
    int dynamicCount() const;  // bodies that are not kinematic
    int awakeCount() const;    // the dynamic bodies being simulated (not asleep)

    static constexpr float kGravity = 9.81f;
    // Down at kGravity unless changed (tests of sliding in the plane switch it off).
    void SetGravity(Vector3 g);
    Vector3 gravity() const;

    // Registration, called by the components.
    void Register(Rigidbody& rb);
    void Register(Collider& c);
    void Register(HitchJoint& j);
    void Unregister(const Rigidbody& rb);
    void Unregister(const Collider& c);
    void Unregister(const HitchJoint& j);

    struct Impl;

  private:
    void Dispatch();

    Engine& engine_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
