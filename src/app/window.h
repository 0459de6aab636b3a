#pragma once
// The desktop front-end: a window the player plays in with mouse, keyboard or touch. Each frame
// polls SDL's events into the input state, routes clicks and driving controls, runs one engine
// frame of the real time that passed, draws the game and presents it, paced by vertical sync or
// the game's target frame rate.
#include <filesystem>
#include <functional>
#include <string>

#include "app/runtime.h"
#include "platform/device/sdl_input.h"

namespace app {

struct WindowOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    double quitAfter = 0;  // seconds; 0 plays until the player quits
    int maxFrames = 0;     // frames; 0 plays until the player quits (tests)
};

enum class WindowResult {
    Played,     // the player (or quitAfter) ended the session
    NoDisplay,  // SDL could not open a window here; nothing was started
};

// Plays the game in a window (screenshots come from RuntimeOptions). On NoDisplay `error` says why.
WindowResult PlayInWindow(const RuntimeOptions& options, const WindowOptions& window, std::string& error);

// While a full-screen ad (or the consent form) covers the game, the player's keys, clicks,
// fingers and typing are the ad's, as on a phone: they go to an input state of the ad's own, which
// only the click routing reads (for the ad's close control), and the game's input lets go of
// everything held, as when the window loses the focus. Afterwards the game hears only what is
// pressed anew.
class AdInputGate {
  public:
    // Once a frame, before its events are polled: whether an ad covers the game now.
    void Follow(bool covered, eng::InputState& game);
    // Where this frame's events go, and what the click routing reads.
    eng::InputState& Input(eng::InputState& game) { return covered_ ? ad_ : game; }
    bool covered() const { return covered_; }

  private:
    bool covered_ = false;
    eng::InputState ad_;
};

// Window focus lost and gained are the app going to the background and coming back; `onLost`
// runs first when it is lost (the window lets go of held pointers there).
void ConnectFocus(eng::SdlInputFeeder& feeder, GameRuntime& game, std::function<void()> onLost = {});

}  // namespace app
