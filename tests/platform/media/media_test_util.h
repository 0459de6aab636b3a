/*
 * Gives media tests a private engine whose time moves only when a test says so. SetUp clears the
 * shared libraries and logs, Load turns JSON text into the active scene, Frames then advances the
 * clock and steps the engine, and Object finds what the scene holds. Load must come before Object,
 * which searches the active scene.
 */
#pragma once
// A running engine on a manual clock, a scene loaded from JSON text, and vector comparisons.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/device/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_file.h"
#include "platform/media/audio.h"
#include "platform/media/material.h"
#include "platform/media/media_types.h"
#include "support/temp_dir.h"

namespace media_test {

class EngineFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::RegisterMediaTypes();
        eng::MaterialLibrary::Clear();
        eng::AudioLog::Get().Clear();
        eng::Log::Get().Clear();
    }

    // Frames of `dt` real seconds each (0.25 s is exact in binary, so times add up exactly).
    void Frames(int n, double dt = 0.25) {
        for (int i = 0; i < n; ++i) {
            // The clock moves first, so the step that follows sees dt as the time passed.
            clock_.Advance(dt);
            engine_.Step();
        }
    }

    eng::Scene& Load(const std::string& json) {
        eng::SceneLoader loader(data_.path());
        return engine_.AdoptScene(loader.LoadText(json, "test.json", "Test", 0));
    }
    std::string LoadError(const std::string& json) {
        try {
            eng::SceneLoader(data_.path()).LoadText(json, "test.json", "Test", 0);
        } catch (const eng::SceneError& e) {
            // Only scene errors become text; another exception escapes and fails the test.
            return e.what();
        }
        return "(loaded)";
    }

    eng::GameObject& Object(const std::string& path) {
        eng::GameObject* go = engine_.activeScene()->FindPath(path);
        // Throwing keeps a mistyped path from turning into a null reference.
        if (!go) throw std::runtime_error("no object " + path);
        return *go;
    }

    testing_support::TempDir data_;
    // Must be declared before engine_, which is constructed from it.
    eng::ManualClock clock_;
    eng::Engine engine_{clock_};
};

inline ::testing::AssertionResult Near(const eng::Vector3& a, const eng::Vector3& b, float tol = 1e-4f) {
    if (eng::Vector3::Approximately(a, b, tol)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.ToString() << " is not " << b.ToString();
}

}  // namespace media_test
