/*
 * Steps vehicle code frame by frame on a hand-driven clock, so results do not depend on real time.
 * The constructor prepares the engine, physics and road; a test then adds trucks with MakeTruck,
 * sets the controls with Drive, lets time pass with Run and reads the outcome through the speed
 * and distance helpers. Input and log are shared by the whole process, so both are cleared before
 * each test, and input again afterwards.
 */
#pragma once
// A headless engine with physics, flat ground and trucks on four raycast wheels, for the vehicle
// tests. The truck is built the way the shipped ones are: body 0.5 m above the road, rear-wheel drive.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/device/log.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/vehicle/orbit_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_wheel.h"

namespace vehicle_testing {

class VehicleTest : public ::testing::Test {
  protected:
    VehicleTest() : engine(clock) {
        // Runs once per test, so registration has to stand being repeated within one process.
        eng::RegisterVehicleTypes();
        eng::PhysicsWorld::Install(engine);
        engine.CreateScene("Road");
        eng::GameObject& ground = engine.CreateObject("Ground");
        auto& box = ground.AddComponent<eng::BoxCollider>();
        box.size = {4000, 1, 4000};
        // Half the box's thickness down, which puts its top face at y = 0.
        box.center = {0, -0.5f, 0};
        eng::VehicleInput::Reset();
        eng::Log::Get().Clear();
    }
    ~VehicleTest() override { eng::VehicleInput::Reset(); }

    // A truck at the origin facing `yaw` degrees (0 faces +z, 90 faces +x), standing on its wheels.
    eng::VehicleController& MakeTruck(const std::string& name = "Truck", float yaw = 0) {
        eng::GameObject& go = engine.CreateObject(name);
        go.transform().SetEulerAngles({0, yaw, 0});
        auto& body = go.AddComponent<eng::Rigidbody>();
        body.mass = kMass;
        body.drag = 0;
        body.angularDrag = 0;
        body.automaticCenterOfMass = false;
        body.centerOfMass = {0, 0.95f, 0.2f};
        auto& box = go.AddComponent<eng::BoxCollider>();
        box.size = {2.5f, 2.4f, 6};
        // The underside is at 1.7 - 2.4 / 2 = 0.5 above the truck's origin.
        box.center = {0, 1.7f, 0};
        // Each spring carries a quarter of the weight, 1800 * 9.81 / 4 = 4414.5 N, at 0.12 m of
        // compression, so the rate is about 36,800 N/m. The damper is half of critical for that
        // quarter mass.
        const float spring = kMass * 9.81f / 4 / 0.12f;
        const float damper = std::sqrt(spring * kMass / 4);
        struct Place {
            const char* name;
            float x, z;
            bool front;
        };
        for (Place p : {Place{"FL", -1.2f, 2.1f, true}, Place{"FR", 1.2f, 2.1f, true},
                        Place{"RL", -1.2f, -2.1f, false}, Place{"RR", 1.2f, -2.1f, false}}) {
            eng::GameObject& w = engine.CreateObject(std::string("Wheel_") + p.name, &go.transform());
            w.transform().SetLocalPosition({p.x, 0.75f, p.z});
            auto& wheel = w.AddComponent<eng::VehicleWheel>();
            wheel.springRate = spring;
            wheel.damperRate = damper;
            wheel.steers = p.front;
            wheel.driven = !p.front;
            wheel.handbrake = !p.front;
        }
        auto& v = go.AddComponent<eng::VehicleController>();
        v.brakeTorque = kMass * 6 * 0.5f / 4;
        v.maxEngineTorque = 700;
        v.semiAutomaticGear = true;
        return v;
    }

    // Exactly one fixed step per frame, so step counts are exact.
    void Run(double seconds) {
        // Adding 0.5 rounds to the nearest frame, so a quotient just under a whole number does not
        // lose one: 3 seconds give 150 frames.
        const int frames = static_cast<int>(seconds / kStep + 0.5);
        for (int i = 0; i < frames; ++i) {
            clock.Advance(kStep);
            engine.Step();
        }
    }

    static eng::Vector3 Forward(const eng::VehicleController& v) {
        eng::Vector3 f = v.transform().forward();
        f.y = 0;
        return f.normalized();
    }
    // Negative when the truck rolls backwards, unlike Speed.
    static float ForwardSpeed(const eng::VehicleController& v) {
        return eng::Vector3::Dot(v.GetComponent<eng::Rigidbody>()->velocity(), Forward(v));
    }
    // Over the ground: the springs settling is not travel.
    static float Speed(const eng::VehicleController& v) {
        eng::Vector3 vel = v.GetComponent<eng::Rigidbody>()->velocity();
        return std::hypot(vel.x, vel.z);
    }
    // Straight-line distance from the world origin, not path length, so it only suits a truck that
    // started there; a full circle reads as zero.
    static float Travelled(const eng::VehicleController& v) {
        eng::Vector3 p = v.transform().position();
        return std::hypot(p.x, p.z);
    }
    static void Drive(float throttle, float steer = 0, float brake = 0, bool handbrake = false) {
        eng::VehicleInput::Set({throttle, steer, brake, handbrake});
    }

    static constexpr double kStep = 0.02;
    static constexpr float kMass = 1800;

    // Must stay declared before engine: members are built in declaration order, and the engine's
    // constructor takes the clock.
    eng::ManualClock clock;
    eng::Engine engine;
};

}  // namespace vehicle_testing
