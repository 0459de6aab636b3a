#pragma once
// The press / drag / release events the menus and on-screen controls react to, derived once a
// frame from the pointer: the mouse on desktop, the first finger on a touch screen.
#include <vector>

#include "platform/math/vector3.h"

namespace eng {

// The pointer as a frame ends. `pressed` and `released` say the button (or finger) went down or
// up during the frame, so a tap that starts and ends between two frames is not lost.
struct PointerState {
    bool down = false;
    bool pressed = false;
    bool released = false;
    Vector3 position;
};

enum class InterfaceEventType { MouseDown, MouseDrag, MouseUp };

struct InterfaceEvent {
    InterfaceEventType type;
    Vector3 position;
    bool operator==(const InterfaceEvent&) const = default;
};

// Down when the pointer goes down, Drag while it stays down and has moved, Up when it is
// released; a tap within one frame gives Down then Up.
std::vector<InterfaceEvent> DerivePointerEvents(const PointerState& previous, const PointerState& current);

}  // namespace eng
