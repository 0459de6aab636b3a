#pragma once
// Turns SDL's events into the frame's InputState on the desktop front-end. Call
// InputState::BeginFrame, then Consume for every event polled that frame.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/device/input_state.h"

union SDL_Event;
struct _SDL_GameController;

namespace eng {

class SdlInputFeeder {
  public:
    // true when the window got the focus back, false when it lost it.
    using FocusCallback = std::function<void(bool focused)>;

    // Window size in the units of SDL's mouse events, to flip y and place touches. Kept up to
    // date by window resize events; asked of the window itself while unknown.
    void SetScreenSize(int width, int height);
    void SetFocusCallback(FocusCallback callback) { onFocus_ = std::move(callback); }

    // True when the event was input (or focus) and went into `input`. Game controllers are
    // opened as they are plugged in (SDL sends one "added" for each already there at start-up)
    // and closed as they are pulled out; the window inits SDL's game controller part for that.
    bool Consume(const SDL_Event& event, InputState& input);

    // Full-scale readings of SDL's sticks and triggers, to the InputState's -1..1 / 0..1.
    static float PadAxisValue(int sdlAxis, int16_t raw);

  private:
    void LearnSize(uint32_t windowId);
    Vector3 FromWindow(float x, float y, uint32_t windowId);
    // Small reusable finger ids, like the handsets give, for SDL's 64-bit ones.
    int FingerId(int64_t sdlFinger, bool allocate);
    void ReleaseFinger(int64_t sdlFinger);

    struct CloseController {
        void operator()(_SDL_GameController* c) const;
    };

    int width_ = 0;
    int height_ = 0;
    bool sawMouse_ = false;
    FocusCallback onFocus_;
    std::vector<std::optional<int64_t>> fingers_;
    // Open controllers by SDL's instance id. The game reads them as one: the last one plugged in
    // that still moves wins, and pulling any out lets go of everything held.
    std::map<int32_t, std::unique_ptr<_SDL_GameController, CloseController>> controllers_;
};

}  // namespace eng
