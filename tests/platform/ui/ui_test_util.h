/*
 * Lets UI tests load a scene from JSON, drive an engine by hand and see which operations the
 * widgets called. `SetUp` registers the widget and probe types, which has to happen before a scene
 * naming them is loaded. `Load` hands the scene to the engine, `Get` finds a component in it by
 * object path, and `Frames` moves time on. Calls bound in scene data end up in the probe's
 * `calls`, in the order they ran.
 */
#pragma once
// A running engine with the widget types, a probe component whose operations note each call, and
// scene loading from JSON text.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/device/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_file.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/widgets.h"
#include "support/temp_dir.h"

namespace ui_test {

// Stands in for a menu manager: one operation per argument kind, each noted in `calls`.
class UiProbe : public eng::Component {
    ENG_COMPONENT(UiProbe)
  public:
    std::vector<std::string> calls;
    void GP_Buttons_Fun(const std::string& where) { calls.push_back("text:" + where); }
    void SetLevel(int n) { calls.push_back("int:" + std::to_string(n)); }
    void SetVolume(float v) { calls.push_back("float:" + std::to_string(v)); }
    void SetSound(bool on) { calls.push_back(on ? "bool:true" : "bool:false"); }
    void Focus(eng::GameObject* go) { calls.push_back("object:" + (go ? go->name() : std::string("null"))); }
    void Ping() { calls.push_back("none"); }
    // Notes the call before throwing, so a test can tell an operation that failed from one that
    // was never reached.
    void Fail() {
        calls.push_back("fail");
        throw std::runtime_error("probe broke");
    }
    // Ends at once without waiting; it gives the probe an operation that is a coroutine.
    eng::Routine Blink() { co_return; }
};

// The brake pedal's two halves.
class UiBrake : public eng::Component {
    ENG_COMPONENT(UiBrake)
  public:
    bool held = false;
    int presses = 0;
    void brake_down() {
        held = true;
        ++presses;
    }
    void brake_up() { held = false; }
};

inline void UiProbe::Describe(eng::TypeBuilder<UiProbe>& t) {
    // These strings are the names that a scene's "method" entries use, so renaming one breaks the
    // scenes that bind it.
    t.op("GP_Buttons_Fun", &UiProbe::GP_Buttons_Fun)
        .op("SetLevel", &UiProbe::SetLevel)
        .op("SetVolume", &UiProbe::SetVolume)
        .op("SetSound", &UiProbe::SetSound)
        .op("Focus", &UiProbe::Focus)
        .op("Ping", &UiProbe::Ping)
        .op("Fail", &UiProbe::Fail)
        .op("Blink", &UiProbe::Blink);
}

inline void UiBrake::Describe(eng::TypeBuilder<UiBrake>& t) {
    t.op("brake_down", &UiBrake::brake_down).op("brake_up", &UiBrake::brake_up);
}

class UiFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::RegisterUiTypes();
        eng::TypeRegistry::Get().Ensure<UiProbe>();
        eng::TypeRegistry::Get().Ensure<UiBrake>();
        // The log is shared between tests; clearing it keeps a test from finding messages left by
        // an earlier one.
        eng::Log::Get().Clear();
    }

    eng::Scene& Load(const std::string& json) {
        return engine_.AdoptScene(eng::SceneLoader(data_.path()).LoadText(json, "menu.json", "Menu", 0));
    }
    // Returns the loader's message, or "(loaded)" when nothing went wrong. The scene is not handed
    // to the engine, and exceptions other than `SceneError` pass through to the test.
    std::string LoadError(const std::string& json) {
        try {
            eng::SceneLoader(data_.path()).LoadText(json, "menu.json", "Menu", 0);
        } catch (const eng::SceneError& e) {
            return e.what();
        }
        return "(loaded)";
    }
    eng::GameObject& Object(const std::string& path) {
        eng::GameObject* go = engine_.activeScene()->FindPath(path);
        // Throwing ends the test with the missing path in the message, where a null result would
        // crash later.
        if (!go) throw std::runtime_error("no object " + path);
        return *go;
    }
    template <class T>
    T& Get(const std::string& path) {
        T* c = Object(path).GetComponent<T>();
        if (!c) throw std::runtime_error("no component on " + path);
        return *c;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The clock moves first, so the step that follows sees a sixtieth of a second gone by.
            clock_.Advance(1.0 / 60);
            engine_.Step();
        }
    }

    testing_support::TempDir data_;
    eng::ManualClock clock_;
    // Must stay below `clock_`: members are built in order, and the engine is built from the
    // clock.
    eng::Engine engine_{clock_};
};

}  // namespace ui_test
