/*
 * Builds a small scene from JSON text and steps it by hand. Construction resets the platform
 * fakes, registers the types that the JSON names, and puts a store in a temporary folder behind
 * PlayerPrefs. A test sets its preferences, calls Load, runs Frames, and then reads components
 * through Get. The destructor detaches PlayerPrefs while the store still exists.
 */
#pragma once
// A small scene from JSON text on a manual clock with its own preferences store, for the menu's
// self-contained components (dialog, typed text, sound settings).
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/register_types.h"
#include "platform/device/log.h"
#include "platform/device/platform.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_file.h"
#include "platform/prefs/prefs_store.h"
#include "support/temp_dir.h"

namespace menu_test {

class SceneRig : public ::testing::Test {
  protected:
    SceneRig() : engine(clock) {
        eng::Platform::ResetToFakes();
        app::RegisterAllTypes();
        eng::Log::Get().Clear();
        store = std::make_unique<eng::PrefsStore>(dir.path() / "prefs.json");
        eng::PlayerPrefs::Use(store.get());
    }
    ~SceneRig() override { eng::PlayerPrefs::Use(nullptr); }

    eng::Scene& Load(const std::string& json) {
        return engine.AdoptScene(eng::SceneLoader(dir.path()).LoadText(json, "rig.json", "Menu", 1));
    }
    eng::GameObject& Object(const std::string& path) {
        eng::GameObject* go = engine.activeScene()->FindPath(path);
        // A wrong path ends the test with the path in the message, so callers can use the
        // reference without a null check.
        if (!go) throw std::runtime_error("no object " + path);
        return *go;
    }
    template <class T>
    T& Get(const std::string& path) {
        T* c = Object(path).GetComponent<T>();
        if (!c) throw std::runtime_error("no such component on " + path);
        return *c;
    }
    void Frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) {
            clock.Advance(dt);
            engine.Step();
        }
    }

    testing_support::TempDir dir;
    std::unique_ptr<eng::PrefsStore> store;
    eng::ManualClock clock;
    eng::Engine engine;
};

}  // namespace menu_test
