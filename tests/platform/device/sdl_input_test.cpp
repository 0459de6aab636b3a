/*
 * Checks how SDL events turn into the game's input state, with no window or device needed. Small
 * builders make each event by hand, Feed() hands it to the feeder, and the assertions then read
 * the InputState it wrote to. The returned bool tells whether the event was used. BeginFrame()
 * ends what belongs to one frame, such as presses, releases and movement, while held keys and
 * buttons stay, so its place between the events matters in each test.
 */
#include "platform/device/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace eng {
namespace {

// SDL_Event is a union whose type says which member is valid, so each builder fills only the
// member that goes with its type. The y given here counts from the top of the window, as SDL
// reports it.
SDL_Event MouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event MouseButton(bool down, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// Positions are fractions of the window from 0 to 1, not pixels; the feeder scales them.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// SDL sets `repeat` to non-zero for the presses it generates while a key is held down.
SDL_Event KeyEvent(bool down, SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

// For a size change, data1 and data2 carry the new width and height; other events here leave them
// at 0.
SDL_Event Window(Uint8 event, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

// The raw range is lopsided, from -32768 to 32767, and the controller test feeds both ends.
SDL_Event PadAxisEvent(Uint8 axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

SDL_Event PadButtonEvent(bool down, Uint8 button) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = button;
    return e;
}

class SdlInputFeederTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The size has to be known before any pointer event, because rows are flipped against the
        // height and finger positions are scaled by it.
        feeder.SetScreenSize(800, 600);
        input.BeginFrame();
    }
    bool Feed(const SDL_Event& e) { return feeder.Consume(e, input); }

    SdlInputFeeder feeder;
    InputState input;
};

TEST_F(SdlInputFeederTest, MouseRowsCountFromTheBottom) {
    EXPECT_TRUE(Feed(MouseMotion(10, 0)));
    // Row 0 from the top becomes 600 - 1 - 0 = 599.
    EXPECT_EQ(input.MousePosition(), Vector3(10, 599, 0));
    EXPECT_EQ(input.MouseDelta(), Vector3::zero());  // first sight of the cursor is no movement

    input.BeginFrame();
    EXPECT_TRUE(Feed(MouseMotion(30, 100)));
    // The cursor went from (10, 599) to (30, 499), which gives (20, -100).
    EXPECT_EQ(input.MouseDelta(), Vector3(20, -100, 0));  // moving down the screen is negative y

    EXPECT_TRUE(Feed(MouseButton(true, SDL_BUTTON_LEFT, 40, 599)));
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    // A button event carries a position as well and moves the cursor: row 599 becomes 600 - 1 -
    // 599 = 0.
    EXPECT_EQ(input.MousePosition(), Vector3(40, 0, 0));
    EXPECT_TRUE(Feed(MouseButton(true, SDL_BUTTON_RIGHT, 40, 599)));
    // The right button is number 1 in the game but 3 in SDL, where 2 is the middle one, so
    // subtracting one would not do.
    EXPECT_TRUE(input.GetMouseButton(1));
    EXPECT_TRUE(Feed(MouseButton(false, SDL_BUTTON_LEFT, 40, 599)));
    // The left button went down in this same frame; a release does not have to wait for the next
    // BeginFrame().
    EXPECT_TRUE(input.GetMouseButtonUp(0));

    EXPECT_TRUE(Feed(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768)));
    EXPECT_TRUE(Feed(MouseMotion(0, 0)));
    // The new height counts from the next event on: 768 - 1 - 0 = 767.
    EXPECT_EQ(input.MousePosition(), Vector3(0, 767, 0));
}

TEST_F(SdlInputFeederTest, FingersGetSmallReusableIdsAndPixelPositions) {
    EXPECT_TRUE(Feed(Finger(SDL_FINGERDOWN, 90001, 0.0f, 0.0f)));
    EXPECT_TRUE(Feed(Finger(SDL_FINGERDOWN, 90002, 1.0f, 1.0f)));
    ASSERT_EQ(input.TouchCount(), 2);
    EXPECT_EQ(input.Touches()[0].fingerId, 0);
    EXPECT_EQ(input.Touches()[0].position, Vector3(0, 599, 0));  // top-left
    EXPECT_EQ(input.Touches()[1].fingerId, 1);
    // A fraction of 1 lands on the last pixel, 799 and not 800, so the scale is the width minus
    // one.
    EXPECT_EQ(input.Touches()[1].position, Vector3(799, 0, 0));  // bottom-right

    input.BeginFrame();
    EXPECT_TRUE(Feed(Finger(SDL_FINGERMOTION, 90001, 0.5f, 0.0f)));
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Moved);
    // 0.5 * 799 = 399.5: finger positions keep their fraction and are not rounded to whole pixels.
    EXPECT_FLOAT_EQ(input.Touches()[0].deltaPosition.x, 399.5f);
    EXPECT_TRUE(Feed(Finger(SDL_FINGERUP, 90001, 0.5f, 0.0f)));
    // A lifted finger stays in the list as Ended for the rest of the frame, so the game can see it
    // go.
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Ended);

    input.BeginFrame();
    EXPECT_FALSE(Feed(Finger(SDL_FINGERMOTION, 90001, 0.1f, 0.1f)));  // lifted finger is unknown
    EXPECT_TRUE(Feed(Finger(SDL_FINGERDOWN, 90003, 0.25f, 0.5f)));
    ASSERT_EQ(input.TouchCount(), 2);
    EXPECT_EQ(input.Touches()[1].fingerId, 0);  // the freed id is handed out again
}

TEST_F(SdlInputFeederTest, KeysMapToGameKeysAndRepeatsAreNoNewPress) {
    EXPECT_TRUE(Feed(KeyEvent(true, SDLK_a)));
    EXPECT_TRUE(Feed(KeyEvent(true, SDLK_7)));
    EXPECT_TRUE(Feed(KeyEvent(true, SDLK_F12)));
    EXPECT_TRUE(Feed(KeyEvent(true, SDLK_LSHIFT)));
    EXPECT_TRUE(Feed(KeyEvent(true, SDLK_AC_BACK)));
    EXPECT_TRUE(input.GetKeyDown(Key::A));
    EXPECT_TRUE(input.GetKeyDown(Key::Alpha7));
    EXPECT_TRUE(input.GetKeyDown(Key::F12));
    EXPECT_TRUE(input.GetKeyDown(Key::LeftShift));
    EXPECT_TRUE(input.GetKeyDown(Key::Escape));  // the handset's back button
    EXPECT_FALSE(input.GetKey(Key::B));
    // A key without a counterpart in the game is refused and left to the caller.
    EXPECT_FALSE(Feed(KeyEvent(true, SDLK_CAPSLOCK)));

    input.BeginFrame();
    // The repeat counts as used, but it only leaves the key held; without this, holding a key
    // would look like pressing it again and again.
    EXPECT_TRUE(Feed(KeyEvent(true, SDLK_a, 1)));
    EXPECT_TRUE(input.GetKey(Key::A));
    EXPECT_FALSE(input.GetKeyDown(Key::A));
    EXPECT_TRUE(Feed(KeyEvent(false, SDLK_a)));
    EXPECT_TRUE(input.GetKeyUp(Key::A));
}

TEST_F(SdlInputFeederTest, TextInputIsCollected) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The text is UTF-8: a two-byte letter followed by a plain one. Both events must be joined
    // byte for byte, in order.
    SDL_strlcpy(e.text.text, "\xc3\xa9t", sizeof e.text.text);
    EXPECT_TRUE(Feed(e));
    EXPECT_TRUE(Feed(e));
    EXPECT_EQ(input.InputString(), "\xc3\xa9t\xc3\xa9t");
}

TEST_F(SdlInputFeederTest, FocusChangesReachTheCallbackAndLoseHeldInput) {
    std::vector<bool> reports;
    // The callback keeps a reference to the local vector, so no focus event may be fed once this
    // test's body has ended.
    feeder.SetFocusCallback([&](bool focused) { reports.push_back(focused); });
    Feed(KeyEvent(true, SDLK_w));
    Feed(MouseButton(true, SDL_BUTTON_LEFT, 5, 5));

    EXPECT_TRUE(Feed(Window(SDL_WINDOWEVENT_FOCUS_LOST)));
    // No key-up was fed: losing focus does the releasing itself, as the real release may go to
    // another window.
    EXPECT_FALSE(input.GetKey(Key::W));
    EXPECT_FALSE(input.GetMouseButton(0));
    EXPECT_TRUE(Feed(Window(SDL_WINDOWEVENT_FOCUS_GAINED)));
    EXPECT_FALSE(Feed(Window(SDL_WINDOWEVENT_MOVED)));
    // The window move added no report, so the list holds just the loss and the return.
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));
}

TEST_F(SdlInputFeederTest, ControllerSticksTriggersAndButtonsReachTheInput) {
    EXPECT_TRUE(Feed(PadAxisEvent(SDL_CONTROLLER_AXIS_LEFTX, -32768)));
    EXPECT_TRUE(Feed(PadAxisEvent(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767)));
    EXPECT_TRUE(Feed(PadAxisEvent(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 16384)));
    EXPECT_TRUE(Feed(PadButtonEvent(true, SDL_CONTROLLER_BUTTON_A)));
    EXPECT_TRUE(Feed(PadButtonEvent(true, SDL_CONTROLLER_BUTTON_START)));
    EXPECT_TRUE(Feed(PadButtonEvent(true, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)));
    // Both ends must reach exactly -1 and 1 although their raw sizes differ by one.
    EXPECT_FLOAT_EQ(input.GetPadAxis(PadAxis::LeftX), -1.0f);
    EXPECT_FLOAT_EQ(input.GetPadAxis(PadAxis::RightTrigger), 1.0f);
    // 16384 / 32767 is about 0.50002, so the middle is compared with a tolerance.
    EXPECT_NEAR(input.GetPadAxis(PadAxis::LeftTrigger), 0.5f, 0.001f);
    EXPECT_TRUE(input.GetPadButtonDown(PadButton::A));
    EXPECT_TRUE(input.GetPadButton(PadButton::Start));
    EXPECT_TRUE(input.GetPadButton(PadButton::RightShoulder));
    EXPECT_FALSE(input.GetPadButton(PadButton::B));

    input.BeginFrame();
    EXPECT_TRUE(input.GetPadButton(PadButton::A)) << "held over frames";
    EXPECT_FALSE(input.GetPadButtonDown(PadButton::A)) << "down only in its frame";
    Feed(PadButtonEvent(false, SDL_CONTROLLER_BUTTON_A));
    EXPECT_TRUE(input.GetPadButtonUp(PadButton::A));
    EXPECT_FALSE(input.GetPadButton(PadButton::A));
}

TEST_F(SdlInputFeederTest, PullingTheControllerOutLetsGoOfAllItHeld) {
    Feed(PadAxisEvent(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767));
    Feed(PadAxisEvent(SDL_CONTROLLER_AXIS_LEFTX, 20000));
    Feed(PadButtonEvent(true, SDL_CONTROLLER_BUTTON_X));
    // The press is now a frame old, so the button is merely held when the controller goes.
    input.BeginFrame();

    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = 7;  // one never opened: still nothing may stay held
    EXPECT_TRUE(Feed(removed));
    // Goes through each axis, including those that never moved.
    for (size_t a = 0; a < kPadAxisCount; ++a)
        EXPECT_EQ(input.GetPadAxis(static_cast<PadAxis>(a)), 0.0f) << "axis " << a;
    EXPECT_FALSE(input.GetPadButton(PadButton::X));
    EXPECT_TRUE(input.GetPadButtonUp(PadButton::X)) << "its release is seen, as a real one would be";

    // Losing the window's focus lets go of the controller too.
    Feed(PadAxisEvent(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767));
    // The trigger was pulled again just before, since the removal had already set it to 0 and the
    // check would otherwise prove nothing.
    Feed(Window(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_EQ(input.GetPadAxis(PadAxis::RightTrigger), 0.0f);
}

}  // namespace
}  // namespace eng
