#pragma once
// Everything the game reads about the player's hands for the current frame. A front-end (or a
// test) writes into it as input arrives and calls BeginFrame once before each frame's input,
// which rolls the "this frame" flags and deltas over.
//
// Screen positions are in pixels with the origin at the bottom-left corner and y going up, for
// the mouse and touches alike; z is always 0.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/interface_events.h"
#include "platform/device/keys.h"
#include "platform/math/vector3.h"

namespace eng {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector3 position;
    // Movement since the previous frame.
    Vector3 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
};

// The game controller's sticks, triggers and buttons, in the order of SDL's own lists.
enum class PadAxis : uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
enum class PadButton : uint8_t {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count
};
inline constexpr size_t kPadAxisCount = static_cast<size_t>(PadAxis::Count);
inline constexpr size_t kPadButtonCount = static_cast<size_t>(PadButton::Count);

class InputState {
  public:
    static constexpr int kMouseButtons = 3;  // 0 left, 1 right, 2 middle
    // "Mouse X" / "Mouse Y" per pixel moved, so camera code tuned on axis values keeps its feel.
    static constexpr float kMouseAxisPerPixel = 0.1f;

    // Starts a new frame: clears the pressed / released flags, deltas, typed text and finished
    // touches, and remembers the pointer for this frame's interface events.
    void BeginFrame();

    // --- reading (game code) ---
    const std::vector<Touch>& Touches() const { return touches_; }
    int TouchCount() const { return static_cast<int>(touches_.size()); }

    Vector3 MousePosition() const { return mousePosition_; }
    Vector3 MouseDelta() const { return mousePosition_ - mouseAtFrameStart_; }
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;

    // "Mouse X" / "Mouse Y": this frame's mouse movement. "Horizontal" / "Vertical": the value
    // set with SetAxis plus the arrow and WASD keys, clamped to -1..1. Other names: what was set,
    // 0 when nothing was.
    float GetAxis(std::string_view name) const;

    bool GetKey(Key key) const;
    bool GetKeyDown(Key key) const;
    bool GetKeyUp(Key key) const;
    // By name (see KeyName); unknown names read as not pressed.
    bool GetKey(std::string_view name) const { return GetKey(KeyFromName(name)); }
    bool GetKeyDown(std::string_view name) const { return GetKeyDown(KeyFromName(name)); }
    bool GetKeyUp(std::string_view name) const { return GetKeyUp(KeyFromName(name)); }
    // Any key or mouse button went down this frame.
    bool AnyKeyDown() const;

    // The game controller: sticks -1..1 (right and down positive), triggers 0..1, raw (no dead
    // zone). All at rest while none is plugged in.
    float GetPadAxis(PadAxis axis) const { return pad_[static_cast<size_t>(axis)]; }
    bool GetPadButton(PadButton b) const { return padButtons_[static_cast<size_t>(b)].held; }
    bool GetPadButtonDown(PadButton b) const { return padButtons_[static_cast<size_t>(b)].down; }
    bool GetPadButtonUp(PadButton b) const { return padButtons_[static_cast<size_t>(b)].up; }

    // Text typed this frame, UTF-8.
    const std::string& InputString() const { return text_; }

    // The pointer now: the first touch when touches drive it, else the left mouse button.
    PointerState Pointer() const;
    std::vector<InterfaceEvent> InterfaceEvents() const {
        return DerivePointerEvents(pointerAtFrameStart_, Pointer());
    }

    // --- writing (front-end, tests) ---
    // On touch screens the first finger is the pointer for the interface events.
    void SetTouchDrivesPointer(bool on) { touchDrivesPointer_ = on; }
    bool TouchDrivesPointer() const { return touchDrivesPointer_; }

    void SetMousePosition(const Vector3& screenPixels);
    // Moves the mouse without counting it as movement (first sight of the cursor, recentring).
    void WarpMouse(const Vector3& screenPixels);
    void SetMouseButton(int button, bool held);
    void SetKey(Key key, bool held);
    void SetAxis(std::string_view name, float value);
    void AppendText(std::string_view utf8);
    // Out-of-range and non-finite readings are clamped / read as rest.
    void SetPadAxis(PadAxis axis, float value);
    void SetPadButton(PadButton button, bool held);
    // The controller went away: every stick and trigger back to rest, every button let go, so
    // nothing it held stays held.
    void ReleasePad();

    // Touch ids are the caller's; a new touch with the id of a live one replaces it.
    void TouchBegan(int fingerId, const Vector3& position);
    void TouchMoved(int fingerId, const Vector3& position);
    void TouchEnded(int fingerId, const Vector3& position);
    void TouchCanceled(int fingerId);

    // Lets go of every key, button and finger, as when the window loses focus and their
    // releases would never arrive.
    void ReleaseAll();

  private:
    struct Flags {
        bool held = false, down = false, up = false;
    };
    static void Press(Flags& f, bool held);
    Touch* FindTouch(int fingerId);

    std::vector<Touch> touches_;
    // Fingers that touched down during this frame, even if already lifted.
    std::vector<int> beganThisFrame_;
    Vector3 lastTouchPosition_;
    bool touchDrivesPointer_ = false;

    Vector3 mousePosition_;
    Vector3 mouseAtFrameStart_;
    std::array<Flags, kMouseButtons> mouse_{};
    std::array<Flags, kKeyCount> keys_{};
    std::array<float, kPadAxisCount> pad_{};
    std::array<Flags, kPadButtonCount> padButtons_{};
    std::map<std::string, float, std::less<>> axes_;
    std::string text_;
    PointerState pointerAtFrameStart_;
};

}  // namespace eng
