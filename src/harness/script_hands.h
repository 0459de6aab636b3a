#pragma once
// A tester's hands in a scripted session: driving controls held as a pedal holds them, and keys
// pressed and let go as on the window's keyboard. Keys go through the window's own driving
// controls (Space works the brake pedal, R and F the gear buttons, Escape the pause button), so a
// script drives exactly as a player at the keyboard does.
#include <optional>
#include <string>
#include <vector>

#include "frontend/driving_controls.h"
#include "platform/device/keys.h"
#include "platform/engine/engine.h"

namespace app {

class ScriptHands {
  public:
    explicit ScriptHands(eng::Engine& engine);

    // The named control ("throttle", "steer", "brake", "handbrake") held at `value` from the next
    // frame on, until released. False with `error` set when the name or value is not one of them.
    bool Hold(const std::string& control, double value, std::string& error);
    // Lets go of a control, or of every control and key with "all".
    bool Release(const std::string& control, std::string& error);
    // The key goes down or up before the next frame; a press is down for one frame, then up.
    enum class KeyAction { Down, Up, Press };
    void Key(eng::Key key, KeyAction action);

  private:
    void BeforeFrame();
    void AfterFrame();

    eng::Engine& engine_;
    DrivingControls controls_;
    bool used_ = false;      // nothing is written until a script holds or presses something
    bool keysUsed_ = false;  // the keyboard drives only once a key was touched
    std::optional<float> throttle_, steer_, brake_;
    std::optional<bool> handbrake_;
    std::vector<eng::Key> releaseAfterFrame_;
};

}  // namespace app
