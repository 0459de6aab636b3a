/*
 * Lets a script drive by named controls or by keys. Hold and Key store what is wanted; a system in
 * the Input phase turns it into the frame's driving input, and one at the end of the frame lets
 * pressed keys go. Held controls win over the keys one by one.
 */
#include "harness/script_hands.h"

#include <algorithm>

#include "platform/device/platform.h"
#include "platform/vehicle/vehicle_input.h"

namespace app {

namespace {
// The screen the keyboard's driving controls are laid out on; keys do not depend on it.
constexpr int kScreenWidth = 1280, kScreenHeight = 720;
}  // namespace

ScriptHands::ScriptHands(eng::Engine& engine) : engine_(engine) {
    // Both systems call back through this, so the object must stay in place for as long as the
    // engine runs frames.
    engine.AddSystem(eng::Phase::Input, [this] { BeforeFrame(); });
    engine.AddSystem(eng::Phase::EndOfFrame, [this] { AfterFrame(); });
}

// A value stays in force until it is replaced or released. A refused one sets error and leaves the
// earlier value as it was.
bool ScriptHands::Hold(const std::string& control, double value, std::string& error) {
    auto within = [&](double lo, double hi) {
        // NaN fails both comparisons and is refused as well.
        if (value >= lo && value <= hi) return true;
        error = control + " takes " + std::to_string(static_cast<int>(lo)) + " to " +
                std::to_string(static_cast<int>(hi));
        return false;
    };
    if (control == "throttle") {
        if (!within(-1, 1)) return false;
        throttle_ = static_cast<float>(value);
    } else if (control == "steer") {
        if (!within(-1, 1)) return false;
        steer_ = static_cast<float>(value);
    } else if (control == "brake") {
        if (!within(0, 1)) return false;
        brake_ = static_cast<float>(value);
    } else if (control == "handbrake") {
        if (value != 0 && value != 1) {
            error = "handbrake takes 0 or 1";
            return false;
        }
        handbrake_ = value != 0;
    } else {
        error = "no control \"" + control + "\" (throttle, steer, brake, handbrake)";
        return false;
    }
    used_ = true;
    return true;
}

bool ScriptHands::Release(const std::string& control, std::string& error) {
    if (control == "throttle") {
        throttle_.reset();
    } else if (control == "steer") {
        steer_.reset();
    } else if (control == "brake") {
        brake_.reset();
    } else if (control == "handbrake") {
        handbrake_.reset();
    } else if (control == "all") {
        throttle_.reset();
        steer_.reset();
        brake_.reset();
        handbrake_.reset();
        eng::Platform::Input().ReleaseAll();
    } else {
        error = "no control \"" + control + "\" (throttle, steer, brake, handbrake, all)";
        return false;
    }
    return true;
}

// Press is Down plus a place in the list that AfterFrame empties, so the key is down for one
// frame.
void ScriptHands::Key(eng::Key key, KeyAction action) {
    used_ = keysUsed_ = true;
    eng::InputState& input = eng::Platform::Input();
    input.SetKey(key, action != KeyAction::Up);
    if (action == KeyAction::Press) releaseAfterFrame_.push_back(key);
}

void ScriptHands::BeforeFrame() {
    // Until a script does something the driving input is left alone, so other sources keep
    // control. After a release it is still written, with the released control back to the keys or
    // to its default.
    if (!used_) return;
    eng::DrivingInput in;
    if (keysUsed_) {
        controls_.Update(eng::Platform::Input(), engine_, kScreenWidth, kScreenHeight);
        in = controls_.input();
    }
    // A held control is the pedal itself: it stands for what the keys would ask.
    if (throttle_) in.throttle = *throttle_;
    if (steer_) in.steer = *steer_;
    if (brake_) in.brake = *brake_;
    if (handbrake_) in.handbrake = *handbrake_;
    eng::VehicleInput::Set(in);
}

void ScriptHands::AfterFrame() {
    if (!keysUsed_) return;
    // This frame's presses and releases have been seen; a pressed key goes up for the next one.
    eng::InputState& input = eng::Platform::Input();
    // Must come before the keys go up: the next frame then sees the release as its own.
    input.BeginFrame();
    for (eng::Key key : releaseAfterFrame_)
        input.SetKey(key, false);
    releaseAfterFrame_.clear();
}

}  // namespace app
