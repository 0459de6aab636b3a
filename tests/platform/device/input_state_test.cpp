/*
 * Feeds key, mouse, touch and text input into an InputState and checks what a frame then reads
 * from it. BeginFrame is the boundary: it drops what belongs to the past frame, such as press and
 * release flags, mouse movement and typed text, and keeps what is still held. Input therefore has
 * to arrive after BeginFrame and be read before the next one. The last test covers the key names
 * that the string lookups depend on.
 */
#include "platform/device/input_state.h"

#include <gtest/gtest.h>

namespace eng {
namespace {

// The held state and the down and up flags are separate: the first lasts until the key is
// released, the others until the next BeginFrame.
TEST(InputState, KeyFlagsLastOneFrame) {
    InputState in;
    in.BeginFrame();
    in.SetKey(Key::Space, true);
    in.SetKey(Key::Space, true);  // a repeat is not a second press
    EXPECT_TRUE(in.GetKey(Key::Space));
    EXPECT_TRUE(in.GetKeyDown("space"));
    EXPECT_TRUE(in.AnyKeyDown());

    in.BeginFrame();
    EXPECT_TRUE(in.GetKey(Key::Space));
    EXPECT_FALSE(in.GetKeyDown(Key::Space));
    EXPECT_FALSE(in.AnyKeyDown());

    in.SetKey(Key::Space, false);
    EXPECT_FALSE(in.GetKey(Key::Space));
    EXPECT_TRUE(in.GetKeyUp(Key::Space));

    in.BeginFrame();
    EXPECT_FALSE(in.GetKeyUp(Key::Space));
}

// The button ends the frame up, so the held state alone would miss this click. Both edges are kept
// for that reason. Button numbers out of range, negative ones included, read as not pressed.
TEST(InputState, ClickWithinOneFrameShowsBothEdges) {
    InputState in;
    in.BeginFrame();
    in.SetMouseButton(0, true);
    in.SetMouseButton(0, false);
    EXPECT_FALSE(in.GetMouseButton(0));
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    EXPECT_FALSE(in.GetMouseButtonDown(1));
    EXPECT_FALSE(in.GetMouseButton(3));  // no such button
    EXPECT_FALSE(in.GetMouseButton(-1));
}

TEST(InputState, MouseAxesAreThisFramesMovement) {
    InputState in;
    // A warp moves the reference point along with the pointer, so the next movement is measured
    // from 100, 100.
    in.WarpMouse({100, 100, 0});
    EXPECT_EQ(in.GetAxis("Mouse X"), 0.0f);  // a warp is no movement

    in.BeginFrame();
    in.SetMousePosition({110, 95, 0});
    in.SetMousePosition({120, 90, 0});
    // Both moves of the frame count: x goes from 100 to 120 and y from 100 to 90, giving 20 and
    // -10 pixels rather than the 10 and -5 of the last step.
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 20 * InputState::kMouseAxisPerPixel);
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse Y"), -10 * InputState::kMouseAxisPerPixel);
    EXPECT_EQ(in.MousePosition(), Vector3(120, 90, 0));

    in.BeginFrame();
    EXPECT_EQ(in.GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(in.GetAxis("Mouse Y"), 0.0f);
    EXPECT_EQ(in.MousePosition(), Vector3(120, 90, 0));
}

// The set value and the keys are added first and the sum is clamped afterwards. With 0.5 set, D
// gives 1.5, read as 1. Adding the left arrow gives 0.5 + 1 - 1 = 0.5, which would come out as 0
// if the clamped value were carried on.
TEST(InputState, SteeringAxesCombineSetValueAndKeys) {
    InputState in;
    EXPECT_EQ(in.GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(in.GetAxis("No Such Axis"), 0.0f);

    in.SetAxis("Horizontal", 0.5f);
    in.SetAxis("Throttle", 0.25f);
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(in.GetAxis("Throttle"), 0.25f);

    in.SetKey(Key::D, true);
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 1.0f);  // clamped
    in.SetKey(Key::LeftArrow, true);
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 0.5f);  // left and right cancel out

    in.SetKey(Key::S, true);
    EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), -1.0f);
    in.BeginFrame();  // held keys and set axes carry over
    EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), -1.0f);
    EXPECT_FLOAT_EQ(in.GetAxis("Throttle"), 0.25f);
}

TEST(InputState, TouchPhasesFollowTheFinger) {
    InputState in;
    // Uses at(), so a missing touch throws and fails the test instead of reading past the end of
    // the list.
    auto phase = [&](int i) { return in.Touches().at(static_cast<size_t>(i)).phase; };

    in.BeginFrame();
    in.TouchBegan(3, {10, 10, 0});
    in.TouchMoved(3, {12, 10, 0});  // landed and moved in one frame: still Began
    ASSERT_EQ(in.TouchCount(), 1);
    EXPECT_EQ(phase(0), TouchPhase::Began);
    EXPECT_EQ(in.Touches()[0].fingerId, 3);
    EXPECT_EQ(in.Touches()[0].deltaPosition, Vector3(2, 0, 0));

    in.BeginFrame();
    // A finger that stays down without a new event turns from Began to Stationary by itself at the
    // frame boundary.
    EXPECT_EQ(phase(0), TouchPhase::Stationary);
    EXPECT_EQ(in.Touches()[0].deltaPosition, Vector3::zero());
    in.TouchMoved(3, {20, 15, 0});
    in.TouchMoved(3, {25, 15, 0});
    EXPECT_EQ(phase(0), TouchPhase::Moved);
    EXPECT_EQ(in.Touches()[0].position, Vector3(25, 15, 0));
    // The delta spans the whole frame: from 12, 10, where the last frame ended, to 25, 15 is 13,
    // 5.
    EXPECT_EQ(in.Touches()[0].deltaPosition, Vector3(13, 5, 0));

    in.BeginFrame();
    // A lifted finger stays in the list as Ended until the next BeginFrame, so the game has one
    // frame in which to see it.
    in.TouchEnded(3, {25, 15, 0});
    in.TouchMoved(3, {99, 99, 0});  // nothing moves after the finger lifted
    EXPECT_EQ(phase(0), TouchPhase::Ended);
    EXPECT_EQ(in.Touches()[0].position, Vector3(25, 15, 0));

    in.BeginFrame();
    EXPECT_EQ(in.TouchCount(), 0);
}

// Letting go raises the same up flags as a real release, so code waiting for one is not left
// hanging. Touches end as Canceled instead of Ended, which tells an interruption from a finger
// lifted on purpose.
TEST(InputState, LosingFocusLetsGoOfEverything) {
    InputState in;
    in.BeginFrame();
    in.SetKey(Key::W, true);
    in.SetMouseButton(0, true);
    in.TouchBegan(0, {1, 1, 0});
    in.BeginFrame();

    in.ReleaseAll();
    EXPECT_FALSE(in.GetKey(Key::W));
    EXPECT_TRUE(in.GetKeyUp(Key::W));
    EXPECT_FALSE(in.GetMouseButton(0));
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    ASSERT_EQ(in.TouchCount(), 1);
    EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Canceled);
    in.BeginFrame();
    EXPECT_EQ(in.TouchCount(), 0);
}

// Pieces are joined in order of arrival, and the two bytes of the UTF-8 letter come through
// unchanged.
TEST(InputState, TypedTextLastsOneFrame) {
    InputState in;
    in.BeginFrame();
    in.AppendText("tr");
    in.AppendText("\xc3\xbc");
    EXPECT_EQ(in.InputString(), "tr\xc3\xbc");
    in.BeginFrame();
    EXPECT_EQ(in.InputString(), "");
}

// None is also the answer for an unknown name, so a misspelt key reads as not pressed rather than
// failing. "enter" is a second name for Return.
TEST(Keys, NamesRoundTripAndIgnoreCase) {
    for (size_t i = 1; i < kKeyCount; ++i) {
        auto k = static_cast<Key>(i);
        EXPECT_EQ(KeyFromName(KeyName(k)), k) << KeyName(k);
    }
    EXPECT_EQ(KeyFromName("Left Shift"), Key::LeftShift);
    EXPECT_EQ(KeyFromName("ESCAPE"), Key::Escape);
    EXPECT_EQ(KeyFromName("enter"), Key::Return);
    EXPECT_EQ(KeyFromName("F12"), Key::F12);
    EXPECT_EQ(KeyFromName("none"), Key::None);
    EXPECT_EQ(KeyFromName("hyper"), Key::None);
    EXPECT_EQ(KeyFromName(""), Key::None);
    InputState in;
    EXPECT_FALSE(in.GetKey("hyper"));
}

}  // namespace
}  // namespace eng
