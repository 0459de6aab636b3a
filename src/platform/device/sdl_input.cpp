/*
 * Translates SDL events, one at a time, into calls on the InputState passed to Consume. Consume
 * picks a branch by event type, maps SDL's codes through the small lookup functions, turns window
 * coordinates into bottom-left pixels, and returns false for what it has no mapping for. Between
 * events the feeder keeps the window size, whether the mouse has been seen, the slots behind
 * finger ids and the open controllers. These carry across frames, so the same feeder has to see
 * the whole event stream.
 */
#include "platform/device/sdl_input.h"

#include <SDL.h>

#include <algorithm>

namespace eng {

namespace {

Key KeyFromSdl(SDL_Keycode k) {
    // The three range mappings rely on both sides being consecutive: SDLK_c is 2 past SDLK_a, so
    // it becomes Key::A + 2, which is Key::C. Reordering the letters, digits or function keys in
    // Key would break this without a compile error.
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return Key::Escape;  // the handset's back button
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_DELETE:
            return Key::Delete;
        case SDLK_LEFT:
            return Key::LeftArrow;
        case SDLK_RIGHT:
            return Key::RightArrow;
        case SDLK_UP:
            return Key::UpArrow;
        case SDLK_DOWN:
            return Key::DownArrow;
        case SDLK_LSHIFT:
            return Key::LeftShift;
        case SDLK_RSHIFT:
            return Key::RightShift;
        case SDLK_LCTRL:
            return Key::LeftControl;
        case SDLK_RCTRL:
            return Key::RightControl;
        case SDLK_LALT:
            return Key::LeftAlt;
        case SDLK_RALT:
            return Key::RightAlt;
        default:
            return Key::None;
    }
}

// SDL numbers the middle button 2 and the right one 3, while InputState wants right as 1 and
// middle as 2, so the number can't simply be shifted. -1 marks buttons the game doesn't read.
int ButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

std::optional<PadAxis> PadAxisFromSdl(int a) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return PadAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY:
            return PadAxis::LeftY;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            return PadAxis::RightX;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            return PadAxis::RightY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return PadAxis::LeftTrigger;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return PadAxis::RightTrigger;
        default:
            return std::nullopt;
    }
}

std::optional<PadButton> PadButtonFromSdl(int b) {
    // SDL's first fifteen buttons are in the order of PadButton.
    if (b < 0 || b >= static_cast<int>(kPadButtonCount)) return std::nullopt;
    // The cast is only valid while PadButton keeps SDL's order; a button inserted in the middle of
    // the enum would shift the meaning of those after it.
    return static_cast<PadButton>(b);
}

}  // namespace

// Runs when a controller's map entry is erased or replaced and when the feeder is destroyed, so
// the feeder must go before SDL is shut down.
void SdlInputFeeder::CloseController::operator()(_SDL_GameController* c) const {
    if (c) SDL_GameControllerClose(c);
}

// Dividing by 32767 makes full positive travel exactly 1. The negative end overshoots slightly,
// -32768 giving about -1.00003, and the clamp brings it back to -1.
float SdlInputFeeder::PadAxisValue(int sdlAxis, int16_t raw) {
    // Sticks run -32768..32767, triggers 0..32767.
    const float v = static_cast<float>(raw) / 32767.0f;
    if (sdlAxis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || sdlAxis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
        return std::clamp(v, 0.0f, 1.0f);
    return std::clamp(v, -1.0f, 1.0f);
}

void SdlInputFeeder::SetScreenSize(int width, int height) {
    width_ = width;
    height_ = height;
}

// Asks the window only while a dimension is unknown. If SDL doesn't know the id the size stays as
// it was, so callers must cope with zero.
void SdlInputFeeder::LearnSize(uint32_t windowId) {
    if (width_ > 0 && height_ > 0) return;
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(w, &width_, &height_);
}

Vector3 SdlInputFeeder::FromWindow(float x, float y, uint32_t windowId) {
    LearnSize(windowId);
    // SDL counts rows from the top; the game counts them from the bottom.
    if (height_ <= 0) return {x, y, 0};
    // Uses height - 1 so that rows stay within the window: at height 720, SDL's row 0 becomes 719
    // and row 719 becomes 0.
    return {x, static_cast<float>(height_ - 1) - y, 0};
}

// An id is the finger's index in fingers_. With two fingers down as 0 and 1, lifting the first
// empties slot 0; the next finger takes 0 while the other keeps 1. Without `allocate`, an unknown
// finger gives -1.
int SdlInputFeeder::FingerId(int64_t sdlFinger, bool allocate) {
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (fingers_[i] == sdlFinger) return static_cast<int>(i);
    if (!allocate) return -1;
    for (size_t i = 0; i < fingers_.size(); ++i) {
        if (!fingers_[i]) {
            fingers_[i] = sdlFinger;
            return static_cast<int>(i);
        }
    }
    fingers_.emplace_back(sdlFinger);
    return static_cast<int>(fingers_.size() - 1);
}

void SdlInputFeeder::ReleaseFinger(int64_t sdlFinger) {
    // Empties the slot instead of erasing it, because erasing would shift the ids of fingers still
    // down.
    for (auto& f : fingers_)
        if (f == sdlFinger) f.reset();
}

bool SdlInputFeeder::Consume(const SDL_Event& e, InputState& input) {
    switch (e.type) {
        case SDL_MOUSEMOTION: {
            Vector3 p =
                FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), e.motion.windowID);
            // The first position seen is where the cursor was, not a movement from (0, 0).
            if (sawMouse_)
                input.SetMousePosition(p);
            else
                input.WarpMouse(p);
            sawMouse_ = true;
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            Vector3 p =
                FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y), e.button.windowID);
            // The position goes in before the button, so the press is recorded where the click
            // happened even if no motion event came first.
            if (sawMouse_)
                input.SetMousePosition(p);
            else
                input.WarpMouse(p);
            sawMouse_ = true;
            int b = ButtonIndex(e.button.button);
            if (b < 0) return false;
            input.SetMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const auto& f = e.tfinger;
            // Finger positions come as 0..1 of the window.
            LearnSize(f.windowID);
            // Scales to the last pixel, not the size: at 1280 by 720, x of 1.0 gives 1279 and y of
            // 0.0, the top, gives 719. While the size is unknown the touch lands on 0.
            float x = f.x * static_cast<float>(width_ > 0 ? width_ - 1 : 0);
            float y = (1.0f - f.y) * static_cast<float>(height_ > 0 ? height_ - 1 : 0);
            Vector3 p{x, y, 0};
            // Only a finger going down may claim an id. Motion or lifting of a finger with no slot
            // is dropped by the check below.
            int id = FingerId(f.fingerId, e.type == SDL_FINGERDOWN);
            if (id < 0) return false;
            if (e.type == SDL_FINGERDOWN)
                input.TouchBegan(id, p);
            else if (e.type == SDL_FINGERMOTION)
                input.TouchMoved(id, p);
            else {
                input.TouchEnded(id, p);
                ReleaseFinger(f.fingerId);
            }
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            Key k = KeyFromSdl(e.key.keysym.sym);
            if (k == Key::None) return false;
            // Held keys repeat; only the first press counts as the key going down.
            if (e.key.repeat == 0) input.SetKey(k, e.type == SDL_KEYDOWN);
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            // For "added" the id is the device index; the open controller has its own instance id.
            if (!SDL_IsGameController(e.cdevice.which)) return false;
            SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
            if (!c) return false;
            // Later events, removal included, name the controller by this instance id, so it is
            // the map key rather than the device index.
            const int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
            // Opening an already open controller returns the same handle with its count raised, so
            // replacing the entry closes one count and leaves it open.
            controllers_[id].reset(c);
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED:
            // Here `which` is the instance id. Erasing an id that isn't in the map does nothing.
            controllers_.erase(e.cdevice.which);
            input.ReleasePad();
            return true;
        case SDL_CONTROLLERAXISMOTION: {
            const auto axis = PadAxisFromSdl(e.caxis.axis);
            if (!axis) return false;
            input.SetPadAxis(*axis, PadAxisValue(e.caxis.axis, e.caxis.value));
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const auto button = PadButtonFromSdl(e.cbutton.button);
            if (!button) return false;
            input.SetPadButton(*button, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        }
        case SDL_TEXTINPUT:
            input.AppendText(e.text.text);
            return true;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                // SDL sends this for size changes made by the program as well as by the user,
                // unlike its plain resized event.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    SetScreenSize(e.window.data1, e.window.data2);
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Released before the callback runs, so whatever it does on losing focus
                    // already sees nothing held.
                    input.ReleaseAll();
                    if (onFocus_) onFocus_(false);
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    if (onFocus_) onFocus_(true);
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}

}  // namespace eng
