#pragma once
// The ground-plane physics of one engine.
//
// Install adds a Physics-phase system to the engine. The system owns the world (through a
// shared_ptr in its callback), so the world lives exactly as long as the engine's systems: scenes
// are unloaded before that, and the world never outlives the engine it serves.
//
// Each fixed step:
//   1. scan the loaded scenes: bodies and fixtures for active, enabled Rigidbodies and colliders,
//      removed for the ones that went inactive, disabled or destroyed; fields reconciled
//   2. transforms moved by code (teleport, parking, a parent that moves) move their bodies;
//      kinematic bodies always follow their transforms
//   3. step with the fixed delta
//   4. dynamic bodies write x, z and yaw back to their transforms (height, pitch and roll kept)
//   5. collision and trigger entries, in the order the contacts began
//
// Contacts exist only when at least one side is a dynamic body: a kinematic body passing a static
// collider or a static trigger reports nothing, and neither do two kinematic bodies.
// Each side of a contact or trigger entry is one report to the collider's object and its body's
// object, delivered by the engine's rule (engine.h, step 5). A body entering a trigger zone is one
// entry, and a body meeting another one contact, however many of their colliders touch (Dispatch
// says how). A handler may deactivate or destroy anything.
//
// Kinematic bodies are swept to their transform over the step, so what they meet is pushed; a jump
// of more than 2 m (or 45 degrees) in one step places them instead. Colliders under a disabled
// Rigidbody leave the world with it rather than turning into scenery.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigidbody.h"

class b2World;
class b2Body;
class b2Fixture;

namespace eng {

// Ensures every physics component type is in the registry, so scene files can name them.
void RegisterPhysicsTypes();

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

    // Counts for tests and the debug overlay.
    int bodyCount() const;
    int fixtureCount() const;

    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 3;

    struct BodyRecord;
    struct ColliderRecord;
    struct RawContact;
    class Listener;

  private:
    void Reconcile(float dt);
    void SyncPoses(float dt);
    void ApplyForces();
    void WriteBack();
    void Dispatch();

    Engine& engine_;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<Listener> listener_;
    // Creation order, which keeps runs repeatable; the maps only find records.
    std::vector<std::unique_ptr<BodyRecord>> bodies_;
    std::vector<std::unique_ptr<ColliderRecord>> colliders_;
    std::unordered_map<const Rigidbody*, BodyRecord*> bodyIndex_;
    std::unordered_map<const Collider*, ColliderRecord*> colliderIndex_;
    // This step's bodies in hierarchy order (parents before children).
    std::vector<BodyRecord*> active_;
    std::vector<RawContact> contacts_;
};

}  // namespace eng
