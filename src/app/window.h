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

// Window focus lost and gained are the app going to the background and coming back; `onLost`
// runs first when it is lost (the window lets go of held pointers there).
void ConnectFocus(eng::SdlInputFeeder& feeder, GameRuntime& game, std::function<void()> onLost = {});

}  // namespace app
