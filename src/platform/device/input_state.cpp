/*
 * Keeps the held state of mouse, keys, pad and touches together with what changed during the
 * current frame, and merges mouse or touch into one pointer. BeginFrame must run before a frame's
 * input is fed in, because it wipes the down and up flags, the typed text and the finished
 * touches. The setters then record changes, with Press turning held states into edges, and the
 * getters can read those until the next BeginFrame.
 */
#include "platform/device/input_state.h"

#include <algorithm>
#include <cmath>

#include "platform/math/angles.h"

namespace eng {

namespace {
bool Finished(TouchPhase p) {
    return p == TouchPhase::Ended || p == TouchPhase::Canceled;
}
bool ValidButton(int b) {
    return b >= 0 && b < InputState::kMouseButtons;
}
bool ValidKey(Key k) {
    return k != Key::None && static_cast<size_t>(k) < kKeyCount;
}
}  // namespace

void InputState::BeginFrame() {
    // Taken before anything is cleared, since Pointer reads the touches and flags that the steps
    // below change. The edges are dropped because they belong to the previous frame.
    pointerAtFrameStart_ = Pointer();
    pointerAtFrameStart_.pressed = pointerAtFrameStart_.released = false;

    // A finished touch stays readable for the rest of the frame it ended in and goes only here.
    std::erase_if(touches_, [](const Touch& t) { return Finished(t.phase); });
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector3::zero();
    }
    beganThisFrame_.clear();

    mouseAtFrameStart_ = mousePosition_;
    for (auto& f : mouse_)
        f.down = f.up = false;
    for (auto& f : keys_)
        f.down = f.up = false;
    for (auto& f : padButtons_)
        f.down = f.up = false;
    text_.clear();
}

bool InputState::GetMouseButton(int b) const {
    return ValidButton(b) && mouse_[static_cast<size_t>(b)].held;
}
bool InputState::GetMouseButtonDown(int b) const {
    return ValidButton(b) && mouse_[static_cast<size_t>(b)].down;
}
bool InputState::GetMouseButtonUp(int b) const {
    return ValidButton(b) && mouse_[static_cast<size_t>(b)].up;
}

bool InputState::GetKey(Key k) const {
    return ValidKey(k) && keys_[static_cast<size_t>(k)].held;
}
bool InputState::GetKeyDown(Key k) const {
    return ValidKey(k) && keys_[static_cast<size_t>(k)].down;
}
bool InputState::GetKeyUp(Key k) const {
    return ValidKey(k) && keys_[static_cast<size_t>(k)].up;
}

// Looks at keys and mouse buttons; pad buttons do not count.
bool InputState::AnyKeyDown() const {
    auto down = [](const Flags& f) { return f.down; };
    return std::any_of(keys_.begin(), keys_.end(), down) || std::any_of(mouse_.begin(), mouse_.end(), down);
}

// The two mouse names ignore anything stored by SetAxis, and a name never set reads 0. For
// Horizontal and Vertical the keys add to the stored value: 0.5 with D held makes 1.5, clamped to
// 1. Other names come back unclamped.
float InputState::GetAxis(std::string_view name) const {
    if (name == "Mouse X") return MouseDelta().x * kMouseAxisPerPixel;
    if (name == "Mouse Y") return MouseDelta().y * kMouseAxisPerPixel;
    auto it = axes_.find(name);
    float set = it == axes_.end() ? 0.0f : it->second;
    auto keyAxis = [this](Key neg1, Key neg2, Key pos1, Key pos2) {
        float v = 0;
        // Two keys for one direction count once, and opposite directions cancel to 0.
        if (GetKey(neg1) || GetKey(neg2)) v -= 1;
        if (GetKey(pos1) || GetKey(pos2)) v += 1;
        return v;
    };
    if (name == "Horizontal")
        return Clamp(set + keyAxis(Key::LeftArrow, Key::A, Key::RightArrow, Key::D), -1, 1);
    if (name == "Vertical") return Clamp(set + keyAxis(Key::DownArrow, Key::S, Key::UpArrow, Key::W), -1, 1);
    return set;
}

PointerState InputState::Pointer() const {
    PointerState p;
    if (touchDrivesPointer_) {
        if (touches_.empty()) {
            p.position = lastTouchPosition_;
            return p;
        }
        // The first touch in the list drives the pointer; a second finger takes over only once
        // BeginFrame has erased the first.
        const Touch& t = touches_.front();
        p.position = t.position;
        p.down = !Finished(t.phase);
        p.released = Finished(t.phase);
        // Asks the list of began ids rather than the phase: a tap that starts and ends within one
        // frame already reads Ended, yet must report both pressed and released.
        p.pressed =
            std::find(beganThisFrame_.begin(), beganThisFrame_.end(), t.fingerId) != beganThisFrame_.end();
        return p;
    }
    p.position = mousePosition_;
    p.down = mouse_[0].held;
    p.pressed = mouse_[0].down;
    p.released = mouse_[0].up;
    return p;
}

void InputState::SetMousePosition(const Vector3& pos) {
    mousePosition_ = {pos.x, pos.y, 0};
}

// Moves the frame-start position along, so the jump leaves no difference between the two.
void InputState::WarpMouse(const Vector3& pos) {
    SetMousePosition(pos);
    mouseAtFrameStart_ = mousePosition_;
}

// Repeating the current state does nothing, so a repeated key press raises no second down. A press
// and release within one frame leaves held false with both down and up set.
void InputState::Press(Flags& f, bool held) {
    if (held == f.held) return;
    f.held = held;
    (held ? f.down : f.up) = true;
}

void InputState::SetMouseButton(int b, bool held) {
    if (ValidButton(b)) Press(mouse_[static_cast<size_t>(b)], held);
}

void InputState::SetKey(Key k, bool held) {
    if (ValidKey(k)) Press(keys_[static_cast<size_t>(k)], held);
}

void InputState::SetAxis(std::string_view name, float value) {
    auto it = axes_.find(name);
    if (it == axes_.end())
        axes_.emplace(std::string(name), value);
    else
        it->second = value;
}

void InputState::AppendText(std::string_view utf8) {
    text_ += utf8;
}

// The pointer leads into touches_, so use it before adding or erasing a touch.
Touch* InputState::FindTouch(int fingerId) {
    auto it = std::find_if(touches_.begin(), touches_.end(),
                           [&](const Touch& t) { return t.fingerId == fingerId; });
    return it == touches_.end() ? nullptr : &*it;
}

void InputState::TouchBegan(int fingerId, const Vector3& position) {
    Touch t{fingerId, {position.x, position.y, 0}, Vector3::zero(), TouchPhase::Began};
    // A known id is overwritten in place, which keeps one entry per finger and its place in the
    // order Pointer relies on.
    if (Touch* live = FindTouch(fingerId))
        *live = t;
    else
        touches_.push_back(t);
    beganThisFrame_.push_back(fingerId);
    lastTouchPosition_ = t.position;
}

void InputState::TouchMoved(int fingerId, const Vector3& position) {
    Touch* t = FindTouch(fingerId);
    if (!t || Finished(t->phase)) return;
    Vector3 p{position.x, position.y, 0};
    // Adds up over the frame and must precede the position update: moves from x 10 to 14 to 20
    // leave a delta of 10.
    t->deltaPosition += p - t->position;
    t->position = p;
    // A finger that lands and moves within one frame still reports that it began.
    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
    lastTouchPosition_ = p;
}

void InputState::TouchEnded(int fingerId, const Vector3& position) {
    Touch* t = FindTouch(fingerId);
    if (!t || Finished(t->phase)) return;
    Vector3 p{position.x, position.y, 0};
    t->deltaPosition += p - t->position;
    t->position = p;
    t->phase = TouchPhase::Ended;
    lastTouchPosition_ = p;
}

void InputState::TouchCanceled(int fingerId) {
    Touch* t = FindTouch(fingerId);
    if (t && !Finished(t->phase)) t->phase = TouchPhase::Canceled;
}

// Goes through Press rather than clearing the flags, so whatever was held still reports its up
// edge this frame. Values stored by SetAxis stay.
void InputState::ReleaseAll() {
    for (auto& f : mouse_)
        Press(f, false);
    for (auto& f : keys_)
        Press(f, false);
    for (auto& t : touches_)
        if (!Finished(t.phase)) t.phase = TouchPhase::Canceled;
    ReleasePad();
}

void InputState::SetPadAxis(PadAxis axis, float value) {
    const size_t i = static_cast<size_t>(axis);
    if (i >= kPadAxisCount) return;
    const bool trigger = axis == PadAxis::LeftTrigger || axis == PadAxis::RightTrigger;
    // The finite test is needed because clamp would let NaN through. Triggers run from 0 to 1 and
    // other axes from -1 to 1, so -0.3 becomes 0 on a trigger but stays on a stick.
    pad_[i] = std::isfinite(value) ? std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f) : 0.0f;
}

void InputState::SetPadButton(PadButton button, bool held) {
    const size_t i = static_cast<size_t>(button);
    if (i < kPadButtonCount) Press(padButtons_[i], held);
}

void InputState::ReleasePad() {
    pad_.fill(0);
    for (auto& f : padButtons_)
        Press(f, false);
}

}  // namespace eng
