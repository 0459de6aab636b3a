/*
 * Turns the frame's mouse and touch samples into ordered pointer events and sends each to an ad's
 * close control, an interface object or the driving camera. PointerTracker compares the samples
 * with the pointers it holds. PointerRouter keeps a Press for each pointer that went down, and the
 * kind chosen then decides what later moves and the release do. Listeners run in the middle of
 * this and may change panels or destroy objects, so the layout is collected per event and targets
 * are looked up again through their Ref.
 */
#include "frontend/pointer_router.h"

#include <algorithm>

#include "frontend/ad_overlay.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/vehicle/orbit_camera.h"

namespace app {

// --- tracking ----------------------------------------------------------------------------------

PointerTracker::Held* PointerTracker::Find(int id) {
    // The result points into held_, so adding or removing a pointer makes it stale. Update sets
    // its copy to null after a Remove when it goes on with the same sample.
    auto it = std::find_if(held_.begin(), held_.end(), [id](const Held& h) { return h.id == id; });
    return it == held_.end() ? nullptr : &*it;
}

void PointerTracker::Remove(int id) {
    std::erase_if(held_, [id](const Held& h) { return h.id == id; });
}

// Works in two passes: samples against the held pointers, then held pointers against the samples
// to end those with no sample left. A pointer stays in held_ from its Down until its Up or Cancel.
std::vector<PointerEvent> PointerTracker::Update(const eng::InputState& input, int screenHeight) {
    struct Sample {
        int id;
        Point position;
        bool held = false, began = false, ended = false, canceled = false;
    };
    std::vector<Sample> samples;
    // When fingers drive the pointer but none is listed, the sample list stays empty, so whatever
    // was still held is cancelled at the end.
    if (input.TouchDrivesPointer() || !input.Touches().empty()) {
        for (const eng::Touch& t : input.Touches()) {
            Sample s{t.fingerId, FromInputPosition(t.position.x, t.position.y, screenHeight)};
            s.ended = t.phase == eng::TouchPhase::Ended;
            s.canceled = t.phase == eng::TouchPhase::Canceled;
            // Any phase other than Ended and Canceled counts as down, so a finger that rests still
            // keeps its place in held_.
            s.held = !s.ended && !s.canceled;
            // A finger we never saw that has already lifted touched down and up within this frame.
            s.began = t.phase == eng::TouchPhase::Began || (s.ended && !Find(t.fingerId));
            samples.push_back(s);
        }
    } else {
        const eng::Vector3 m = input.MousePosition();
        Sample s{kMousePointerId, FromInputPosition(m.x, m.y, screenHeight)};
        // All three flags can be set in one frame. A held button let go and pressed again gives
        // ended, began and held together, which comes out as Up, then Down, and the pointer is
        // held again.
        s.held = input.GetMouseButton(0);
        s.began = input.GetMouseButtonDown(0);
        s.ended = input.GetMouseButtonUp(0);
        samples.push_back(s);
    }

    std::vector<PointerEvent> out;
    auto emit = [&out](PointerPhase phase, int id, Point p) { out.push_back({phase, id, p}); };
    for (const Sample& s : samples) {
        Held* h = Find(s.id);
        if (h && s.canceled) {
            emit(PointerPhase::Cancel, s.id, s.position);
            Remove(s.id);
            continue;
        }
        if (h && s.ended) {
            // Up goes out before the test for a new press below, so a release and a fresh press
            // under one id keep their order. Clearing h keeps the later branches off the removed
            // entry.
            emit(PointerPhase::Up, s.id, s.position);
            Remove(s.id);
            h = nullptr;
        } else if (h && s.began) {
            // A new finger under the id of one still down: the old one is gone without a release.
            emit(PointerPhase::Cancel, s.id, h->position);
            Remove(s.id);
            h = nullptr;
        }
        if (s.began && !s.canceled) {
            // A press that is already over gets its Down and Up here and never enters held_;
            // otherwise the last loop or the next frame would have to end it a second time.
            emit(PointerPhase::Down, s.id, s.position);
            if (s.held)
                held_.push_back({s.id, s.position});
            else
                emit(PointerPhase::Up, s.id, s.position);
        } else if (h && s.held) {
            // A pointer that rests gives no event. The stored position moves along with each Move,
            // so a later Cancel can report where the pointer was last seen.
            if (h->position.x != s.position.x || h->position.y != s.position.y) {
                h->position = s.position;
                emit(PointerPhase::Move, s.id, s.position);
            }
        } else if (h) {
            // Known as down, yet neither held nor released in this sample: the release went by
            // unseen, so it ends as a Cancel and cannot count as a click.
            emit(PointerPhase::Cancel, s.id, h->position);
            Remove(s.id);
        }
    }
    // Pointers that are not there any more (the mouse once a finger lands, a finger that vanished).
    for (size_t i = 0; i < held_.size();) {
        const int id = held_[i].id;
        if (std::none_of(samples.begin(), samples.end(), [id](const Sample& s) { return s.id == id; })) {
            emit(PointerPhase::Cancel, id, held_[i].position);
            // The index stays put after an erase, since the next pointer has moved into this slot.
            held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return out;
}

// --- hits --------------------------------------------------------------------------------------

namespace {

// Asks for the component's own enabled flag, not whether its object is active; Move tests
// activeInHierarchy separately.
template <class T>
T* Enabled(const eng::GameObject& go) {
    T* c = go.GetComponent<T>();
    return c && c->enabled() ? c : nullptr;
}

// A Button, EventTrigger or InputField alone is not enough to be hit: without an enabled Image,
// Text or Slider on the same object it is reached only through a child that has one.
bool TakesHits(const eng::GameObject& go) {
    // A slider is drawn by itself (track and handle), so it takes hits without an image.
    return Enabled<eng::Image>(go) || Enabled<eng::Text>(go) || Enabled<eng::Slider>(go);
}

bool HasHandler(const eng::GameObject& go) {
    return Enabled<eng::Button>(go) || Enabled<eng::EventTrigger>(go) || Enabled<eng::Slider>(go) ||
           Enabled<eng::InputField>(go);
}

// Undoes the canvas fit and flips y, as listeners get points measured upwards from the bottom.
// With scale 2, no offset and a canvas 360 high, the pixel (200, 100) becomes (100, 310). Without
// a laid-out widget or canvas the point stays in screen pixels with y flipped: 100 on a 720 high
// screen becomes 620.
eng::PointerEventData CanvasPoint(const LaidOutWidget* w, Point p, int id, int width, int height) {
    eng::PointerEventData d;
    d.pointerId = id;
    if (!w || !w->canvas) {
        d.x = p.x;
        d.y = static_cast<float>(height) - p.y;
        return d;
    }
    const CanvasFit fit = FitCanvas(*w->canvas, width, height);
    // A scale of zero or less is replaced by 1 so the divisions below stay finite.
    const float scale = fit.scale > 0 ? fit.scale : 1.0f;
    d.x = (p.x - fit.offsetX) / scale;
    d.y = w->canvas->height() - (p.y - fit.offsetY) / scale;
    return d;
}

// The slider's value for a pointer at x. The handle's centre runs inside the track by the
// handle's radius, as the interface draws it, so the handle stays under the finger.
void DragSlider(eng::Slider& slider, const LaidOutWidget& w, float x) {
    const ScreenRect& r = w.rect;
    if (r.w <= 0) return;
    // For a track at x 100, 200 wide and 20 high, the inset is 9 and the centre runs from 109 to
    // 291, so a pointer at 200 gives t = 0.5. Points beyond either end clamp to the minimum or
    // maximum.
    float inset = std::min(r.h * 0.45f, r.w * 0.5f);
    // On a track too short for its handle the range would shrink to nothing: 60 wide and 100 high
    // gives an inset of 30 and a range of 0. The full width is used then, which keeps the divisor
    // above zero.
    if (r.w - 2 * inset <= 1) inset = 0;
    const float t = std::clamp((x - (r.x + inset)) / (r.w - 2 * inset), 0.0f, 1.0f);
    slider.SetValue(slider.minValue + t * (slider.maxValue - slider.minValue));
}

}  // namespace

// Walks the list backwards because later widgets are drawn over earlier ones. Handlers are not
// asked for here, so a plain image still shields what lies beneath it.
eng::GameObject* HitWidget(const std::vector<LaidOutWidget>& widgets, Point p) {
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it)
        if (it->rect.Contains(p.x, p.y) && TakesHits(*it->object)) return it->object;
    return nullptr;
}

// Each object is tested before the canvas check, so a handler on the canvas object itself still
// counts, and the walk never goes past that canvas.
eng::GameObject* PointerHandler(eng::GameObject& hit) {
    for (eng::Transform* t = &hit.transform(); t; t = t->parent()) {
        eng::GameObject& go = t->gameObject();
        if (HasHandler(go)) return &go;
        if (go.GetComponent<eng::Canvas>()) break;
    }
    return nullptr;
}

bool AdsCoverGame(const eng::ads::ScreenState& screen) {
    return screen.fullScreen || screen.consentFormShowing;
}

bool AdsTakeClick(const eng::ads::ScreenState& screen, Point p, int width, int height) {
    if (AdsCoverGame(screen)) return true;
    // Banner areas are in the pixels of the ads' own screen and must be mapped to this picture's
    // size before they are compared with the point.
    return std::any_of(screen.banners.begin(), screen.banners.end(), [&](const eng::ads::BannerOnScreen& b) {
        return FromAdPixels(b.area, screen, width, height).Contains(p.x, p.y);
    });
}

// --- routing -----------------------------------------------------------------------------------

void PointerRouter::Update(const eng::InputState& input, eng::Engine& engine, int width, int height) {
    const bool covered = AdsCoverGame(eng::ads::AdNetwork::Get().Screen());
    // Goes over a copy because Up erases from presses_. The tracker keeps holding these pointers,
    // so their real release arrives later, finds no press and does nothing.
    if (covered) {
        // The ad came up over what the pointers held: the game lets go of it without a click.
        for (const Press& p : std::vector<Press>(presses_))
            if (p.kind == Kind::Widget)
                if (const PointerTracker::Held* h = FindHeld(p.id))
                    Up({PointerPhase::Cancel, p.id, h->position}, false, engine, width, height);
        // Sweeps out widget presses whose pointer the tracker no longer holds. AdClose presses
        // must stay, since they are made under a full-screen ad and wait for their release there.
        std::erase_if(presses_, [](const Press& p) { return p.kind == Kind::Widget; });
    }
    // Runs under an ad too: the close control needs the events, and the tracker has to stay in
    // step with the fingers.
    for (const PointerEvent& e : tracker_.Update(input, height)) {
        switch (e.phase) {
            case PointerPhase::Down:
                Down(e, engine, width, height);
                break;
            case PointerPhase::Move:
                Move(e, engine, width, height);
                break;
            case PointerPhase::Up:
                Up(e, true, engine, width, height);
                break;
            case PointerPhase::Cancel:
                Up(e, false, engine, width, height);
                break;
        }
    }
    // Typing under the ad is the ad's: nothing reaches the focused field.
    if (!covered) Type(input);
}

const PointerTracker::Held* PointerRouter::FindHeld(int id) const {
    for (const PointerTracker::Held& h : tracker_.held())
        if (h.id == id) return &h;
    return nullptr;
}

void PointerRouter::CancelAll(eng::Engine& engine, int width, int height) {
    // Each pointer ends through Up with released false, so listeners hear PointerUp and no click
    // follows. With the tracker cleared afterwards, a mouse button still down gives no events
    // until it is pressed anew.
    for (const PointerTracker::Held& h : std::vector<PointerTracker::Held>(tracker_.held()))
        Up({PointerPhase::Cancel, h.id, h.position}, false, engine, width, height);
    presses_.clear();
    tracker_.Clear();
}

// Leaves one Press per pointer, of kind Nothing when no one takes it. The ads are asked first,
// then the widgets, then the world, and the press is stored after the listeners have run.
void PointerRouter::Down(const PointerEvent& e, eng::Engine& engine, int width, int height) {
    Press press;
    press.id = e.id;
    const eng::ads::ScreenState screen = eng::ads::AdNetwork::Get().Screen();
    if (screen.fullScreen) {
        const ScreenRect close = FromAdPixels(screen.fullScreen->closeButton, screen, width, height);
        // The close control can only be pressed once it is drawn.
        if (AdCloseControlVisible(*screen.fullScreen) && close.Contains(e.position.x, e.position.y))
            press.kind = Kind::AdClose;
    } else if (!AdsTakeClick(screen, e.position, width, height)) {
        // Collected per event: what an earlier event ran may have changed the panels.
        const std::vector<LaidOutWidget> widgets = UiLayout(width, height).Collect(engine);
        eng::GameObject* hit = HitWidget(widgets, e.position);
        eng::GameObject* target = hit ? PointerHandler(*hit) : nullptr;
        eng::InputField* field = target ? Enabled<eng::InputField>(*target) : nullptr;
        // A null field drops the focus, so a press anywhere on the game outside a field ends
        // typing. Presses an ad takes do not get here and leave the focus alone.
        SetFocus(field);
        if (!hit && eng::OrbitCamera::Find()) {
            press.kind = Kind::Orbit;
            // The starting point for the drag: the first Move turns the camera by the distance
            // from here.
            press.last = e.position;
        }
        if (target) {
            press.kind = Kind::Widget;
            press.target = target;
            if (auto* trigger = Enabled<eng::EventTrigger>(*target))
                trigger->Dispatch(eng::EventTriggerType::PointerDown,
                                  CanvasPoint(FindLaidOut(widgets, target), e.position, e.id, width, height));
            // The value is set on the press itself, so a tap on the track moves the handle without
            // any drag. The target is asked for again because the trigger's listener has just run.
            if (auto* slider = Enabled<eng::Slider>(*target); slider && press.target)
                if (const LaidOutWidget* w = FindLaidOut(widgets, target))
                    DragSlider(*slider, *w, e.position.x);
        }
    }
    // An older press under the same id gives way, so the searches by id in Move and Up find one
    // press at most.
    std::erase_if(presses_, [&](const Press& p) { return p.id == e.id; });
    presses_.push_back(press);
}

void PointerRouter::Move(const PointerEvent& e, eng::Engine& engine, int width, int height) {
    auto it = std::find_if(presses_.begin(), presses_.end(), [&](const Press& p) { return p.id == e.id; });
    if (it != presses_.end() && it->kind == Kind::Orbit) {
        if (eng::OrbitCamera* orbit = eng::OrbitCamera::Find(); orbit && width > 0) {
            // Both axes use the width, so a drag turns at the same rate in either direction: on a
            // 1280 wide screen 64 pixels are 9 degrees.
            const float degreesPerPixel = 180.0f / static_cast<float>(width);
            orbit->orbitX += (e.position.x - it->last.x) * degreesPerPixel;
            orbit->orbitY = std::clamp(orbit->orbitY + (e.position.y - it->last.y) * degreesPerPixel,
                                       orbit->minOrbitY, orbit->maxOrbitY);
        }
        // Updated even when there is no camera at the moment, so one that appears during the drag
        // does not jump by the distance missed.
        it->last = e.position;
        return;
    }
    // Of the widgets only sliders follow a move; buttons and triggers are judged by where the
    // pointer is let go.
    if (it == presses_.end() || it->kind != Kind::Widget) return;
    eng::GameObject* target = it->target.get();
    if (!target) return;
    auto* slider = Enabled<eng::Slider>(*target);
    if (!slider) return;
    if (!target->activeInHierarchy()) {
        // The slider went away under the finger (its panel closed): the drag ends there, and the
        // finger moving on changes nothing, even once the slider is back.
        it->kind = Kind::Nothing;
        return;
    }
    // Laid out anew for each move, since the panel may have shifted since the press. A slider that
    // is not in the layout keeps its value.
    const std::vector<LaidOutWidget> widgets = UiLayout(width, height).Collect(engine);
    if (const LaidOutWidget* w = FindLaidOut(widgets, target)) DragSlider(*slider, *w, e.position.x);
}

// Ends a press for a release and for a cancel alike; `released` is what allows a click or the
// closing of an ad.
void PointerRouter::Up(const PointerEvent& e, bool released, eng::Engine& engine, int width, int height) {
    auto it = std::find_if(presses_.begin(), presses_.end(), [&](const Press& p) { return p.id == e.id; });
    if (it == presses_.end()) return;
    // Copied and erased before any listener runs, so the press is already over if a listener leads
    // back into this router.
    const Press press = *it;
    presses_.erase(it);

    const eng::ads::ScreenState screen = eng::ads::AdNetwork::Get().Screen();
    if (press.kind == Kind::AdClose) {
        // Closing takes a real release inside the control, with a full-screen ad still up and its
        // control still visible.
        if (!released || !screen.fullScreen || !AdCloseControlVisible(*screen.fullScreen)) return;
        const ScreenRect close = FromAdPixels(screen.fullScreen->closeButton, screen, width, height);
        if (close.Contains(e.position.x, e.position.y)) eng::ads::AdNetwork::Get().PressClose();
        return;
    }
    eng::GameObject* target = press.target.get();
    if (press.kind != Kind::Widget || !target) return;

    // Layout and point are taken before PointerUp is sent, so the click test below goes by what
    // was laid out when the pointer was let go, not by what the listener changes.
    const std::vector<LaidOutWidget> widgets = UiLayout(width, height).Collect(engine);
    const eng::PointerEventData data =
        CanvasPoint(FindLaidOut(widgets, target), e.position, e.id, width, height);
    // The trigger always hears the pointer go, so a held pedal never sticks.
    eng::Ref<eng::EventTrigger> trigger = Enabled<eng::EventTrigger>(*target);
    if (trigger) trigger->Dispatch(eng::EventTriggerType::PointerUp, data);
    if (!released || AdsTakeClick(screen, e.position, width, height)) return;

    // A click only when let go over the same target, with nothing come up over it meanwhile.
    eng::GameObject* hit = HitWidget(widgets, e.position);
    // Compares handlers, not the widgets hit, so a press on a button's label that is let go over
    // its picture still counts as a click.
    if (!hit || PointerHandler(*hit) != target || !press.target) return;
    if (trigger) trigger->Dispatch(eng::EventTriggerType::PointerClick, data);
    // The trigger's calls may have taken the object away.
    if (!press.target) return;
    // The button comes last, after the trigger has heard PointerUp and PointerClick.
    if (auto* button = Enabled<eng::Button>(*target)) button->Press();
}

void PointerRouter::SetFocus(eng::InputField* field) {
    eng::InputField* current = focused_.get();
    // A second tap on the focused field skips the Unfocus, so its editing is not ended and begun
    // again.
    if (current && current != field) current->Unfocus();
    focused_ = field;
    if (field) field->Focus();
}

void PointerRouter::Type(const eng::InputState& input) {
    eng::InputField* field = focusedField();
    // A field that was disabled, closed or lost its focus by itself is forgotten here, so typing
    // does not return to it when its panel opens again.
    if (!field) {
        focused_.reset();
        return;
    }
    // Text goes in before the keys are looked at, so a Backspace in the same frame acts on what
    // was just typed, and Enter ends typing after that text has arrived.
    if (!input.InputString().empty()) field->Append(input.InputString());
    if (input.GetKeyDown(eng::Key::Backspace)) field->Backspace();
    if (input.GetKeyDown(eng::Key::Return)) SetFocus(nullptr);
}

eng::InputField* PointerRouter::focusedField() const {
    eng::InputField* field = focused_.get();
    return field && field->isFocused() && field->isActiveAndEnabled() ? field : nullptr;
}

bool PointerRouter::WantsTextInput() const {
    // The field keeps its focus while an ad covers the game, so text input is wanted again once
    // the ad is gone.
    return focusedField() != nullptr && !AdsCoverGame(eng::ads::AdNetwork::Get().Screen());
}

}  // namespace app
