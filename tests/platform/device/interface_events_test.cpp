/*
 * Turns the pointer's state in two successive frames into the down, drag and up events that menus
 * react to. DerivePointerEvents is tested first on plain states. The later tests go through
 * InputState, which picks the pointer from the left mouse button or the first touch and makes the
 * same comparison for each frame. Events are read after the frame's input has been set, and
 * BeginFrame makes that frame the previous one.
 */
#include "platform/device/interface_events.h"

#include <gtest/gtest.h>

#include "platform/device/input_state.h"

namespace eng {
namespace {

using enum InterfaceEventType;

// Used only in failure messages; a value outside the three known types prints as "?" instead of
// stopping the test.
const char* Name(InterfaceEventType t) {
    switch (t) {
        case MouseDown:
            return "Down";
        case MouseDrag:
            return "Drag";
        case MouseUp:
            return "Up";
    }
    return "?";
}

// Lists the events in order, each with its position, because both matter to the comparison that
// failed.
std::string Describe(const std::vector<InterfaceEvent>& events) {
    std::string s;
    for (const auto& e : events)
        s += std::string(Name(e.type)) + e.position.ToString() + " ";
    return s;
}

// The three flags of a state are held, went down in this frame and came up in this frame. When
// both edges fall in one frame, their order follows from the previous state: a pointer that was up
// gives down then up, one that was held gives up then down. A press that also moves yields only a
// down at the new position, with no drag.
TEST(DerivePointerEvents, FromPreviousAndCurrentPointer) {
    const Vector3 a{10, 20, 0}, b{15, 22, 0};
    struct Case {
        const char* what;
        PointerState previous, current;
        std::vector<InterfaceEvent> expected;
    };
    const Case cases[] = {
        {"idle", {false, false, false, a}, {false, false, false, b}, {}},
        {"press", {false, false, false, a}, {true, true, false, a}, {{MouseDown, a}}},
        {"press and move in one frame", {false, false, false, a}, {true, true, false, b}, {{MouseDown, b}}},
        {"held still", {true, false, false, a}, {true, false, false, a}, {}},
        {"held and moved", {true, false, false, a}, {true, false, false, b}, {{MouseDrag, b}}},
        {"release", {true, false, false, a}, {false, false, true, b}, {{MouseUp, b}}},
        {"tap within one frame",
         {false, false, false, a},
         {false, true, true, a},
         {{MouseDown, a}, {MouseUp, a}}},
        {"second click within one frame",
         {true, false, false, a},
         {true, true, true, a},
         {{MouseUp, a}, {MouseDown, a}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DerivePointerEvents(c.previous, c.current), c.expected)
            << c.what << ": got " << Describe(DerivePointerEvents(c.previous, c.current));
    }
}

// A full click-drag-release through InputState, as the front-end drives it frame by frame.
TEST(InputStateInterfaceEvents, MouseDownDragUpAcrossFrames) {
    // The warp comes before the first frame, so the pointer already rests at the start position
    // and the press is reported there.
    InputState in;
    const Vector3 start{100, 50, 0}, moved{130, 60, 0};
    in.WarpMouse(start);

    in.BeginFrame();
    EXPECT_TRUE(in.InterfaceEvents().empty());

    in.BeginFrame();
    in.SetMouseButton(0, true);
    EXPECT_EQ(in.InterfaceEvents(), (std::vector<InterfaceEvent>{{MouseDown, start}}));

    in.BeginFrame();  // held, not moved
    EXPECT_TRUE(in.InterfaceEvents().empty());

    in.BeginFrame();
    in.SetMousePosition(moved);
    EXPECT_EQ(in.InterfaceEvents(), (std::vector<InterfaceEvent>{{MouseDrag, moved}}));

    in.BeginFrame();
    // No position comes with the release, so the up event uses the last known one, where the drag
    // ended.
    in.SetMouseButton(0, false);
    EXPECT_EQ(in.InterfaceEvents(), (std::vector<InterfaceEvent>{{MouseUp, moved}}));

    in.BeginFrame();
    in.SetMousePosition(start);  // moving with the button up is no drag
    EXPECT_TRUE(in.InterfaceEvents().empty());
}

// Only button 0 drives the menus; a right click must not press anything.
TEST(InputStateInterfaceEvents, OtherMouseButtonsAreNotThePointer) {
    InputState in;
    in.BeginFrame();
    in.SetMouseButton(1, true);
    EXPECT_TRUE(in.InterfaceEvents().empty());
}

// The mouse button goes down in the first frame and is never released here, so any event taken
// from it would show up as an extra one in the comparisons below.
TEST(InputStateInterfaceEvents, FirstTouchDrivesThePointerWhenSet) {
    InputState in;
    in.SetTouchDrivesPointer(true);
    const Vector3 p{200, 300, 0}, q{210, 280, 0};

    in.BeginFrame();
    in.SetMouseButton(0, true);  // the mouse no longer counts
    in.TouchBegan(7, p);
    EXPECT_EQ(in.InterfaceEvents(), (std::vector<InterfaceEvent>{{MouseDown, p}}));

    in.BeginFrame();
    in.TouchBegan(8, {5, 5, 0});  // a second finger is not the pointer
    // Finger 7 stays the pointer while finger 8 is down too: the drag is reported at 210, 280 and
    // nothing at 5, 5.
    in.TouchMoved(7, q);
    EXPECT_EQ(in.InterfaceEvents(), (std::vector<InterfaceEvent>{{MouseDrag, q}}));

    in.BeginFrame();
    EXPECT_TRUE(in.InterfaceEvents().empty());

    in.BeginFrame();
    in.TouchEnded(7, q);
    EXPECT_EQ(in.InterfaceEvents(), (std::vector<InterfaceEvent>{{MouseUp, q}}));

    // A quick tap between two frames still reaches the menus.
    in.BeginFrame();
    // Finger 8 has to be gone first, so that finger 9 lands as the first touch and not as a second
    // finger.
    in.TouchEnded(8, {5, 5, 0});
    in.BeginFrame();
    in.TouchBegan(9, p);
    in.TouchEnded(9, p);
    EXPECT_EQ(in.InterfaceEvents(), (std::vector<InterfaceEvent>{{MouseDown, p}, {MouseUp, p}}));
}

// Without SetTouchDrivesPointer, touches raise no events. The single event at the end comes from
// the mouse, although a finger is down at the same time.
TEST(InputStateInterfaceEvents, WithoutTouchDrivingTheMouseIsThePointer) {
    InputState in;
    in.BeginFrame();
    in.TouchBegan(0, {1, 1, 0});
    EXPECT_TRUE(in.InterfaceEvents().empty());
    in.SetMouseButton(0, true);
    EXPECT_EQ(in.InterfaceEvents().size(), 1u);
}

}  // namespace
}  // namespace eng
