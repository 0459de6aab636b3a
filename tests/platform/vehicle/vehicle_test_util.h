#pragma once
// A headless engine with ground-plane physics and one truck on it, for the vehicle tests.
#include <gtest/gtest.h>

#include "platform/device/log.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/vehicle/orbit_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace vehicle_testing {

class VehicleTest : public ::testing::Test {
  protected:
    VehicleTest() : engine(clock) {
        eng::RegisterVehicleTypes();
        eng::PhysicsWorld::Install(engine);
        engine.CreateScene("Road");
        eng::VehicleInput::Reset();
        eng::Log::Get().Clear();
    }
    ~VehicleTest() override { eng::VehicleInput::Reset(); }

    // A truck at the origin facing `yaw` degrees (0 faces +z, 90 faces +x).
    eng::VehicleController& MakeTruck(const std::string& name = "Truck", float yaw = 0) {
        eng::GameObject& go = engine.CreateObject(name);
        go.transform().SetEulerAngles({0, yaw, 0});
        auto& body = go.AddComponent<eng::Rigidbody>();
        body.mass = kMass;
        body.drag = 0;
        body.angularDrag = 0;
        go.AddComponent<eng::BoxCollider>().size = {2.5f, 3, 6};
        return go.AddComponent<eng::VehicleController>();
    }

    // Exactly one fixed step per frame, so step counts are exact.
    void Run(double seconds) {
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
    static float ForwardSpeed(const eng::VehicleController& v) {
        return eng::Vector3::Dot(v.GetComponent<eng::Rigidbody>()->velocity(), Forward(v));
    }
    static float Speed(const eng::VehicleController& v) {
        return v.GetComponent<eng::Rigidbody>()->velocity().magnitude();
    }
    static void Drive(float throttle, float steer = 0, float brake = 0, bool handbrake = false) {
        eng::VehicleInput::Set({throttle, steer, brake, handbrake});
    }

    static constexpr double kStep = 0.02;
    static constexpr float kMass = 1000;

    eng::ManualClock clock;
    eng::Engine engine;
};

}  // namespace vehicle_testing
