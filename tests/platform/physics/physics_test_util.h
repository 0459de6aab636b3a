#pragma once
// A headless engine with a physics world on a manual clock: one frame is one fixed step.
// The world has no gravity, so bodies slide in the plane they start in; tests of falling and
// standing turn it on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device/log.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace eng::testing_physics {

// Remembers every collision and trigger entry it is told about.
class Recorder : public Component {
    ENG_COMPONENT(Recorder)
  public:
    std::vector<Collision> hits;
    std::vector<Ref<Collider>> triggers;
    void OnCollisionEnter(const Collision& c) override { hits.push_back(c); }
    void OnTriggerEnter(Collider& other) override { triggers.emplace_back(&other); }
};
inline void Recorder::Describe(TypeBuilder<Recorder>&) {}

// Holds its body at a set velocity every fixed step, the way a driving controller would.
class Pusher : public Component {
    ENG_COMPONENT(Pusher)
  public:
    Vector3 velocity;
    bool on = true;
    void FixedUpdate() override {
        if (on) GetComponent<Rigidbody>()->SetVelocity(velocity);
    }
};
inline void Pusher::Describe(TypeBuilder<Pusher>& t) {
    t.field("velocity", &Pusher::velocity);
}

class PhysicsTest : public ::testing::Test {
  protected:
    PhysicsTest() : engine(clock), world(PhysicsWorld::Install(engine)) {
        world.SetGravity(Vector3::zero());
        engine.CreateScene("Test");
        Log::Get().Clear();
    }

    void Steps(int n = 1) {
        for (int i = 0; i < n; ++i) {
            clock.Advance(0.02);
            engine.Step();
        }
    }

    GameObject& Make(std::string name, Vector3 position, GameObject* parent = nullptr) {
        GameObject& go = engine.CreateObject(std::move(name), parent ? &parent->transform() : nullptr);
        go.transform().SetLocalPosition(position);
        return go;
    }
    BoxCollider& Box(GameObject& go, Vector3 size = Vector3::one()) {
        auto& box = go.AddComponent<BoxCollider>();
        box.size = size;
        return box;
    }
    // A dynamic unit box.
    Rigidbody& Body(GameObject& go) {
        Box(go);
        return go.AddComponent<Rigidbody>();
    }
    Pusher& Push(GameObject& go, Vector3 velocity) {
        auto& p = go.AddComponent<Pusher>();
        p.velocity = velocity;
        return p;
    }

    ManualClock clock;
    Engine engine;
    PhysicsWorld& world;
};

}  // namespace eng::testing_physics
