#include "platform/device/interface_events.h"

namespace eng {

std::vector<InterfaceEvent> DerivePointerEvents(const PointerState& previous, const PointerState& current) {
    using enum InterfaceEventType;
    const Vector3 at = current.position;
    if (!previous.down) {
        if (current.down) return {{MouseDown, at}};
        if (current.pressed) return {{MouseDown, at}, {MouseUp, at}};
        return {};
    }
    if (!current.down) return {{MouseUp, at}};
    // Let go and pressed again between two frames: a second click, not a drag.
    if (current.released && current.pressed) return {{MouseUp, at}, {MouseDown, at}};
    if (!(current.position == previous.position)) return {{MouseDrag, at}};
    return {};
}

}  // namespace eng
