#pragma once
// Where the player's clicks, taps and typing go in the window. Called once a frame, before the
// engine step, with the frame's input:
//   - a full-screen ad (or the consent form) takes every click; its close control closes it once
//     AdCloseControlVisible. A click on a banner stays on the banner.
//   - otherwise the topmost widget under the pointer that takes hits (an enabled Image, Text or
//     Slider, front to back as UiLayout draws them) decides, through its nearest object with an
//     enabled Button, EventTrigger, Slider or InputField: a button is pressed when the pointer is
//     released still over it, a trigger hears down / up / click, a slider follows the drag, a field
//     takes the keyboard focus. A click on nothing (or on a widget with no such object above it)
//     does nothing but drop the focus.
//   - a drag that starts on the world itself (no widget, no ad under it) turns the driving camera
//     round its target: across the screen is half a turn, up and down tips it within its limits.
//   - typed text goes to the focused field; Backspace takes one character off, Enter ends typing.
//     Under a full-screen ad (or the consent form) nothing is typed, and what the pointers held
//     when it came up is let go without a click.
// Every finger is a pointer of its own, so a thumb on the brake does not stop another from pressing.
#include <vector>

#include "frontend/painter.h"
#include "frontend/ui_layout.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/device/input_state.h"
#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace app {

// The id the mouse's left button goes by among the fingers.
inline constexpr int kMousePointerId = -1;

enum class PointerPhase {
    Down,
    Move,
    Up,
    Cancel,  // let go without a release: the finger was cancelled or the pointer lost track of
};

struct PointerEvent {
    PointerPhase phase = PointerPhase::Down;
    int id = kMousePointerId;
    Point position;  // screen pixels, top-left origin
};

// Follows the mouse's left button and every finger from frame to frame and says what each did,
// down and up in order even when both happened within one frame. While a finger is on the screen
// (or fingers drive the pointer) the mouse is left out: touch screens send a mouse copy of the
// first finger too. A pointer already held when tracking starts is ignored until it is let go.
class PointerTracker {
  public:
    struct Held {
        int id = kMousePointerId;
        Point position;
    };

    std::vector<PointerEvent> Update(const eng::InputState& input, int screenHeight);
    // Pointers down now, in the order they went down.
    const std::vector<Held>& held() const { return held_; }
    void Clear() { held_.clear(); }

  private:
    Held* Find(int id);
    void Remove(int id);
    std::vector<Held> held_;
};

// The topmost widget under a screen point that takes hits, or null.
eng::GameObject* HitWidget(const std::vector<LaidOutWidget>& widgets, Point p);
// The object a hit on `hit` goes to: `hit` or its nearest ancestor (up to its canvas) with an
// enabled Button, EventTrigger, Slider or InputField; null when there is none.
eng::GameObject* PointerHandler(eng::GameObject& hit);
// True while a full-screen ad or the consent form covers the game: every click, key and typed
// character is theirs.
bool AdsCoverGame(const eng::ads::ScreenState& screen);
// True while an ad takes clicks at that point: a full-screen ad or the consent form anywhere, a
// banner where it is.
bool AdsTakeClick(const eng::ads::ScreenState& screen, Point p, int screenWidth, int screenHeight);

class PointerRouter {
  public:
    void Update(const eng::InputState& input, eng::Engine& engine, int screenWidth, int screenHeight);

    // Lets go of every pointer held now without a click, as when the window loses the focus: the
    // release that follows is not the player's. Pointer listeners still hear their up.
    void CancelAll(eng::Engine& engine, int screenWidth, int screenHeight);
    // A field has the keyboard focus: the window should have SDL's text input on.
    bool WantsTextInput() const;
    eng::InputField* focusedField() const;

  private:
    enum class Kind {
        Nothing,  // went down on no target, or on an ad that takes the click
        AdClose,  // on a full-screen ad's close control
        Widget,   // on an interface object with handlers
        Orbit,    // on the world: the drag turns the driving camera
    };
    struct Press {
        int id = kMousePointerId;
        Kind kind = Kind::Nothing;
        eng::Ref<eng::GameObject> target;
        Point last;  // where an orbit drag was last seen
    };

    void Down(const PointerEvent& e, eng::Engine& engine, int width, int height);
    void Move(const PointerEvent& e, eng::Engine& engine, int width, int height);
    void Up(const PointerEvent& e, bool released, eng::Engine& engine, int width, int height);
    void Type(const eng::InputState& input);
    void SetFocus(eng::InputField* field);
    const PointerTracker::Held* FindHeld(int id) const;

    PointerTracker tracker_;
    std::vector<Press> presses_;
    eng::Ref<eng::InputField> focused_;
};

}  // namespace app
