#pragma once
// A headless engine on a manual clock for the runtime tests, and the small helpers they share.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/device/log.h"
#include "platform/engine/engine.h"

namespace eng::testing_engine {

// Hook calls and other events, in the order they happened.
using Trace = std::vector<std::string>;

class EngineTest : public ::testing::Test {
  protected:
    EngineTest() : engine(clock), scene(&engine.CreateScene("Test")) { Log::Get().Clear(); }

    // One frame of `seconds` real time.
    void Frame(double seconds = 1.0 / 60) {
        clock.Advance(seconds);
        engine.Step();
    }
    void Frames(int n, double seconds = 1.0 / 60) {
        for (int i = 0; i < n; ++i)
            Frame(seconds);
    }

    GameObject& Make(std::string name, GameObject* parent = nullptr) {
        return engine.CreateObject(std::move(name), parent ? &parent->transform() : nullptr);
    }
    // An object that is inactive from the start, so nothing on it is created yet.
    GameObject& MakeInactive(std::string name, GameObject* parent = nullptr) {
        GameObject& go = Make(std::move(name), parent);
        go.SetActive(false);
        return go;
    }

    static size_t ErrorsContaining(std::string_view text) {
        size_t n = 0;
        for (const LogLine& l : Log::Get().Lines())
            if (l.level == LogLevel::Error && l.text.find(text) != std::string::npos) ++n;
        return n;
    }

    ManualClock clock;
    Engine engine;
    Scene* scene;
};

// An engine of its own for tests that go through several cases, each from a fresh start.
// Only one may be alive at a time: the newest engine is the current one.
struct Rig {
    Rig() { engine.CreateScene("Test"); }
    void Frame(double seconds) {
        clock.Advance(seconds);
        engine.Step();
    }
    ManualClock clock;
    Engine engine{clock};
};

inline ::testing::AssertionResult Near(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.ToString() << " is not " << b.ToString();
}

// Two rotations are the same when they send the three axes to the same places.
inline ::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b, float tol = 1e-4f) {
    for (Vector3 axis : {Vector3::right(), Vector3::up(), Vector3::forward()}) {
        if (!Near(a * axis, b * axis, tol))
            return ::testing::AssertionFailure() << a.ToString() << " is not " << b.ToString();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace eng::testing_engine
