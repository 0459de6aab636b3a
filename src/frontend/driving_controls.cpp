/*
 * Turns the frame's keys, pointers and controller into one driving input, and draws the on-screen
 * controls as they stand. Update settles which pointers are held and how far the wheel is turned,
 * rebuilds state_ from empty, has Keys add the keyboard and controller, then puts state_ through
 * MapDrivingInput and hands the result to eng::VehicleInput. The held pointers, the wheel and the
 * brake key last from frame to frame, and Release clears them together whenever the controls stop
 * being usable. Draw changes none of this; it shows what the last Update left.
 */
#include "frontend/driving_controls.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "frontend/ui_layout.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/orbit_camera.h"

namespace app {

namespace {

constexpr const char* kCanvasPath = "Rovo_convas";
constexpr const char* kSteeringPath = "Rovo_convas/Steering";
constexpr const char* kPedalsPath = "Rovo_convas/Pedals";
constexpr const char* kBrakePath = "Rovo_convas/BrakeButton";
constexpr const char* kGearReversePath = "Rovo_convas/Gear_R";
constexpr const char* kGearDrivePath = "Rovo_convas/Gear_D";
constexpr const char* kPauseButtonPath = "HUD/PauseButton";
constexpr const char* kPausePanelPath = "HUD/Pause_Panel";
constexpr const char* kResumePath = "HUD/Pause_Panel/Resume";

constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;

float Clamp1(float v) {
    return std::clamp(v, -1.0f, 1.0f);
}

// The object itself or one below it.
bool Under(const eng::GameObject& go, const eng::GameObject* ancestor) {
    // A null ancestor matches nothing, so an area missing from the scene can be passed in without
    // a check.
    return ancestor && go.transform().IsChildOf(ancestor->transform());
}

float HalfSide(const ScreenRect& r) {
    return 0.5f * std::min(r.w, r.h);
}

Point Centre(const ScreenRect& r) {
    return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}

// A screen point in DrivingPointer units of the area.
Point Local(const ScreenRect& r, Point p) {
    // Half the shorter side is the unit on both axes, so a circle stays round in an oblong area
    // and the long axis runs past 1. In a 200 by 100 area at the origin, the point (150, 25) is
    // (50 / 50, 25 / 50) = (1, 0.5). An area with no size gives the centre instead of dividing by
    // zero.
    const float half = HalfSide(r);
    if (half <= 0) return {};
    const Point c = Centre(r);
    return {(p.x - c.x) / half, (c.y - p.y) / half};
}

void PressButton(eng::Scene& scene, const char* path) {
    // A missing object, or one without a Button, is passed over silently, so callers need not
    // check the path first.
    if (eng::GameObject* go = scene.FindPath(path))
        if (auto* button = go->GetComponent<eng::Button>()) button->Press();
}

// The joystick's reading of a drag: nothing inside the dead zone, at most the unit circle.
Point Stick(float x, float y) {
    const float len = std::hypot(x, y);
    // Unlike PastDeadZone this does not rescale: a drag just past the zone starts at about 0.12,
    // not 0. A drag outside the circle keeps its direction and loses its length, so (3, 4) becomes
    // (0.6, 0.8).
    if (len < kJoystickDeadZone) return {};
    const float k = len > 1 ? 1 / len : 1.0f;
    return {x * k, y * k};
}

}  // namespace

namespace {

// 0 up to the dead zone, then linear to 1 at full travel; the sign kept.
float PastDeadZone(float v, float zone) {
    // A NaN would pass through the later clamps and reach the truck, so a reading that is not
    // finite counts as rest.
    if (!std::isfinite(v)) return 0;
    const float a = std::min(std::abs(v), 1.0f);
    if (a <= zone) return 0;
    // Rescales what is left past the zone so the output starts at 0 with no jump. With a zone of
    // 0.15, -0.575 gives (0.575 - 0.15) / 0.85 = 0.5, returned as -0.5.
    const float k = (a - zone) / (1 - zone);
    return v < 0 ? -k : k;
}

}  // namespace

PadDriving MapPad(float stickX, float rightTrigger, float leftTrigger) {
    PadDriving out;
    out.steer = PastDeadZone(stickX, kPadStickDeadZone);
    // A trigger reading below zero counts as not pulled. Otherwise a negative brake would add
    // throttle when MapDrivingInput subtracts it.
    out.throttle = std::max(0.0f, PastDeadZone(rightTrigger, kPadTriggerDeadZone));
    out.brake = std::max(0.0f, PastDeadZone(leftTrigger, kPadTriggerDeadZone));
    return out;
}

eng::DrivingInput MapDrivingInput(const DrivingState& s) {
    // The left trigger is the pulled-back pedal, as Down is: the service brake while rolling
    // forward, backing up once stopped.
    float throttle = s.padThrottle - s.padBrake, steer = s.padSteer;
    // From here each source only adds its share, and the sums are clamped once at the end. Up and
    // Down together cancel to 0, while Up with a half-pulled right trigger makes 1.5 and ends as
    // 1.
    bool handbrake = s.handbrake;
    if (s.forward) throttle += 1;
    if (s.back) throttle -= 1;
    if (s.right) steer += 1;
    if (s.left) steer -= 1;
    bool onWheel = false;
    for (const DrivingPointer& p : s.pointers) {
        switch (p.area) {
            case DrivingArea::Pedals:
                // The exact middle counts as gas. Each finger adds its own share, so one on each
                // half cancel out.
                throttle += p.y >= 0 ? 1.0f : -1.0f;
                break;
            case DrivingArea::Brake:
                handbrake = true;
                break;
            case DrivingArea::Steering:
                switch (s.scheme) {
                    case eng::VehicleControls::kButtons:
                        // A press exactly on the centre line steers right; Draw splits the halves
                        // the same way.
                        steer += p.x < 0 ? -1.0f : 1.0f;
                        break;
                    case eng::VehicleControls::kTilt:
                        steer += Clamp1(p.screenX);
                        break;
                    case eng::VehicleControls::kSteeringWheel:
                        // Only a flag is set, because the turn is shared: two fingers on the wheel
                        // must not add wheelDegrees twice.
                        onWheel = true;
                        break;
                    case eng::VehicleControls::kJoystick: {
                        const Point stick = Stick(p.x, p.y);
                        steer += stick.x;
                        throttle += stick.y;
                        break;
                    }
                    // An unknown scheme ignores pointers on Steering, while the pedals, brake,
                    // keys and controller still work.
                    default:
                        break;
                }
                break;
            case DrivingArea::Free:
                // A pointer on no widget steers only in the tilt scheme; in the others it drives
                // nothing.
                if (s.scheme == eng::VehicleControls::kTilt) steer += Clamp1(p.screenX);
                break;
            case DrivingArea::None:
                break;
        }
    }
    // The wheel only steers while held: let go, it is straight again.
    if (onWheel) steer += Clamp1(s.wheelDegrees / kWheelFullLockDegrees);
    eng::DrivingInput out;
    // Clamping only after everything is added keeps the result independent of the order of the
    // pointers.
    out.throttle = Clamp1(throttle);
    out.steer = Clamp1(steer);
    // The service brake is Down while rolling forward (the truck reads a pulled-back pedal so); the
    // brake pedal and Space are the hand-brake.
    out.handbrake = handbrake;
    return out;
}

float TurnWheel(float wheelDegrees, float fromX, float fromY, float toX, float toY) {
    // Either end inside the hub leaves the turn as it was. Update still moves wheelLast_ along, so
    // a drag straight across the hub adds no sudden half turn when it comes out on the other side.
    if (std::hypot(fromX, fromY) < kWheelHubRadius || std::hypot(toX, toY) < kWheelHubRadius)
        return wheelDegrees;
    // Angles from twelve o'clock, clockwise: a drag to the right turns the wheel right.
    float swept = (std::atan2(toX, toY) - std::atan2(fromX, fromY)) * kDegrees;
    // atan2 jumps at six o'clock, so the difference is brought back to the shorter way round. From
    // 170 to -170 degrees the raw difference is -340, which becomes a 20 degree turn to the right.
    // This needs each step to be under half a turn.
    if (swept > 180) swept -= 360;
    if (swept <= -180) swept += 360;
    // Travel beyond full lock is dropped, not stored, so dragging back starts to unwind the wheel
    // at once.
    return std::clamp(wheelDegrees + swept, -kWheelFullLockDegrees, kWheelFullLockDegrees);
}

// Also forgets the canvas, so the next one found is taken as new. Release alone is for controls
// that are covered or hidden while their scene stays loaded.
void DrivingControls::Reset() {
    Release();
    canvas_.reset();
}

void DrivingControls::Release() {
    // The tracker's pointers and the areas in held_ are matched by id, so both are emptied
    // together.
    tracker_.Clear();
    held_.clear();
    wheelHeld_ = false;
    wheelDegrees_ = 0;
    // This flag records that the pedal was sent PointerDown and is still owed a PointerUp.
    // Update's ad branch therefore sends the PointerUp before it calls Release.
    brakeKeyDown_ = false;
    state_ = {};
    // Callers pass input_ to eng::VehicleInput right after Release, and that is how the truck gets
    // zeros.
    input_ = {};
}

void DrivingControls::Update(const eng::InputState& input, eng::Engine& engine, int width, int height) {
    eng::Scene* scene = engine.activeScene();
    eng::GameObject* canvas = scene ? scene->FindPath(kCanvasPath) : nullptr;
    if (!canvas) {
        // Without a canvas there is nothing to drive: what was held is dropped and VehicleInput is
        // not written.
        if (canvas_.raw()) Reset();
        return;
    }
    if (canvas_.get() != canvas) {
        // A new gameplay scene: nothing held carries over from the last one (or the menu).
        Reset();
        canvas_ = canvas;
    }
    // One snapshot serves the whole frame, so the test for a covering ad and the later click tests
    // agree with each other.
    const eng::ads::ScreenState ads = eng::ads::AdNetwork::Get().Screen();
    if (AdsCoverGame(ads)) {
        // A full-screen ad takes the keys and the screen: nothing drives, Escape does not pause the
        // level under it, and what was held drives again only when pressed anew (keys read as
        // held, at once). Space lets the brake pedal up, as the fingers on it are let go.
        if (brakeKeyDown_)
            if (eng::GameObject* pedal = scene->FindPath(kBrakePath))
                if (auto* trigger = pedal->GetComponent<eng::EventTrigger>()) trigger->PointerUp();
        Release();
        // Release has just zeroed input_, so this must come after it; before it, last frame's
        // driving would be sent again.
        eng::VehicleInput::Set(input_);
        return;
    }
    if (!canvas->activeInHierarchy()) {
        // The controls are hidden (a cut scene): everything they hold is let go, and what was held
        // drives again only when it is pressed anew once they are back.
        Release();
        eng::VehicleInput::Set(input_);
        PauseKey(input, *scene);  // the pause button is not one of them
        return;
    }

    const int scheme = eng::VehicleControls::MobileControlScheme();
    const std::vector<PointerEvent> events = tracker_.Update(input, height);
    const std::vector<LaidOutWidget> widgets = UiLayout(width, height).Collect(engine);
    eng::GameObject* steering = scene->FindPath(kSteeringPath);
    eng::GameObject* pedals = scene->FindPath(kPedalsPath);
    eng::GameObject* brake = scene->FindPath(kBrakePath);
    // Null when Steering is not laid out this frame; the wheel can then be neither grabbed nor
    // turned.
    const LaidOutWidget* steeringWidget = FindLaidOut(widgets, steering);

    // Changing the scheme in the middle of a drag drops the wheel's turn, so coming back to the
    // wheel finds it straight.
    if (scheme != eng::VehicleControls::kSteeringWheel) {
        wheelHeld_ = false;
        wheelDegrees_ = 0;
    }
    for (const PointerEvent& e : events) {
        switch (e.phase) {
            case PointerPhase::Down: {
                // None is kept for a press that an ad takes or that lands on some other widget. It
                // is still recorded, so sliding that finger onto a pedal later does not start
                // driving.
                DrivingArea area = DrivingArea::None;
                if (!AdsTakeClick(ads, e.position, width, height)) {
                    eng::GameObject* hit = HitWidget(widgets, e.position);
                    if (!hit)
                        area = DrivingArea::Free;
                    else if (Under(*hit, steering))
                        area = DrivingArea::Steering;
                    else if (Under(*hit, pedals))
                        area = DrivingArea::Pedals;
                    else if (Under(*hit, brake))
                        area = DrivingArea::Brake;
                }
                // Keeps one entry per id, so a press with an id already listed replaces its old
                // area.
                std::erase_if(held_, [&](const Held& h) { return h.id == e.id; });
                held_.push_back({e.id, area});
                // The first pointer on the wheel owns it until let go. A second finger there is
                // recorded as held but cannot turn the wheel or take it over.
                if (area == DrivingArea::Steering && scheme == eng::VehicleControls::kSteeringWheel &&
                    !wheelHeld_ && steeringWidget) {
                    wheelHeld_ = true;
                    wheelPointer_ = e.id;
                    wheelLast_ = Local(steeringWidget->rect, e.position);
                }
                break;
            }
            case PointerPhase::Move:
                if (wheelHeld_ && e.id == wheelPointer_ && steeringWidget) {
                    const Point to = Local(steeringWidget->rect, e.position);
                    // The turn is built up from one move to the next, not measured from the press,
                    // which keeps each step short enough for TurnWheel to tell its direction.
                    wheelDegrees_ = TurnWheel(wheelDegrees_, wheelLast_.x, wheelLast_.y, to.x, to.y);
                    wheelLast_ = to;
                }
                break;
            case PointerPhase::Up:
            // A cancelled pointer is let go just as a lifted one is, so nothing stays pressed.
            case PointerPhase::Cancel:
                std::erase_if(held_, [&](const Held& h) { return h.id == e.id; });
                if (wheelHeld_ && e.id == wheelPointer_) {
                    // The wheel springs back.
                    wheelHeld_ = false;
                    wheelDegrees_ = 0;
                }
                break;
        }
    }

    // Built anew each frame, so nothing let go can linger. Keys fills in the rest below and has to
    // run before MapDrivingInput.
    state_ = {};
    state_.scheme = scheme;
    state_.wheelDegrees = wheelDegrees_;
    // Positions come from the tracker and areas from held_, joined by id. A pointer with no
    // recorded area is skipped, since it is not known where it went down.
    for (const PointerTracker::Held& h : tracker_.held()) {
        auto it = std::find_if(held_.begin(), held_.end(), [&](const Held& x) { return x.id == h.id; });
        if (it == held_.end()) continue;
        DrivingPointer p;
        p.area = it->area;
        // Maps 0..width to -1..1: x = 960 on a 1280 wide screen gives 0.5. With no width it reads
        // as the middle and does not steer.
        p.screenX = width > 0 ? Clamp1(h.position.x / static_cast<float>(width) * 2 - 1) : 0.0f;
        const eng::GameObject* areaObject = p.area == DrivingArea::Steering ? steering
                                            : p.area == DrivingArea::Pedals ? pedals
                                            : p.area == DrivingArea::Brake  ? brake
                                                                            : nullptr;
        // Free and None have no object to measure from, so they keep x and y at 0 and carry only
        // screenX.
        if (areaObject) {
            // An area that is not on screen now (a cut scene hid the controls) drives nothing.
            const LaidOutWidget* w = FindLaidOut(widgets, areaObject);
            if (!w) continue;
            const Point local = Local(w->rect, h.position);
            p.x = local.x;
            p.y = local.y;
        }
        state_.pointers.push_back(p);
    }
    Keys(input, *scene);
    input_ = MapDrivingInput(state_);
    eng::VehicleInput::Set(input_);
}

void DrivingControls::Keys(const eng::InputState& input, eng::Scene& scene) {
    using eng::Key;
    state_.forward = input.GetKey(Key::UpArrow) || input.GetKey(Key::W);
    state_.back = input.GetKey(Key::DownArrow) || input.GetKey(Key::S);
    state_.left = input.GetKey(Key::LeftArrow) || input.GetKey(Key::A);
    state_.right = input.GetKey(Key::RightArrow) || input.GetKey(Key::D);
    using eng::PadAxis;
    using eng::PadButton;
    const PadDriving pad = MapPad(input.GetPadAxis(PadAxis::LeftX), input.GetPadAxis(PadAxis::RightTrigger),
                                  input.GetPadAxis(PadAxis::LeftTrigger));
    state_.padSteer = pad.steer;
    state_.padThrottle = pad.throttle;
    state_.padBrake = pad.brake;

    // Taken on the frame of the press, not while held, so holding the key does not press the gear
    // button again every frame.
    if (input.GetKeyDown(Key::R) || input.GetPadButtonDown(PadButton::LeftShoulder))
        PressButton(scene, kGearReversePath);
    if (input.GetKeyDown(Key::F) || input.GetPadButtonDown(PadButton::RightShoulder))
        PressButton(scene, kGearDrivePath);

    // Space (or the controller's A / X) works the hand-brake pedal exactly as a finger on it does;
    // it stays down while any of them is held.
    const bool brakeDown = input.GetKeyDown(Key::Space) || input.GetPadButtonDown(PadButton::A) ||
                           input.GetPadButtonDown(PadButton::X);
    const bool brakeHeld =
        input.GetKey(Key::Space) || input.GetPadButton(PadButton::A) || input.GetPadButton(PadButton::X);
    eng::GameObject* pedal = scene.FindPath(kBrakePath);
    eng::EventTrigger* trigger = pedal ? pedal->GetComponent<eng::EventTrigger>() : nullptr;
    // The flag keeps PointerDown and PointerUp in pairs: pressing A while Space is already down
    // sends no second PointerDown. It is set even when the pedal has no trigger, so the hand-brake
    // input works without one.
    if (brakeDown && !brakeKeyDown_) {
        brakeKeyDown_ = true;
        if (trigger) trigger->PointerDown();
    }
    // Tested after the press, so a tap that begins and ends within one frame still sends the pedal
    // both its down and its up.
    if (brakeKeyDown_ && !brakeHeld) {
        brakeKeyDown_ = false;
        if (trigger) trigger->PointerUp();
    }
    // Follows the flag, not brakeHeld: Space held through a Release does nothing until it is
    // pressed again.
    state_.handbrake = brakeKeyDown_;

    PauseKey(input, scene);
    PadCamera(input);
}

void DrivingControls::PadCamera(const eng::InputState& input) {
    // The camera is moved directly and not through state_, so the driving input is unaffected.
    // Without an orbit camera the stick does nothing.
    eng::OrbitCamera* orbit = eng::OrbitCamera::Find();
    if (!orbit) return;
    using eng::PadAxis;
    if (input.GetPadButtonDown(eng::PadButton::RightStick)) {
        orbit->orbitX = 0;
        // Level is used if the camera's limits allow it, otherwise the nearest limit: with a
        // minimum of 10 the reset lands on 10.
        orbit->orbitY = std::clamp(0.0f, orbit->minOrbitY, orbit->maxOrbitY);
        return;
    }
    // By the real time the frame took, so the camera turns as fast at 10 fps as at 240.
    const float dt = eng::Time::unscaledDeltaTime();
    // Written this way round so that a NaN is turned away along with zero and negative times.
    if (!(dt > 0)) return;
    const float yaw = PastDeadZone(input.GetPadAxis(PadAxis::RightX), kPadStickDeadZone);
    // The stick's y grows downwards; pushed up, the camera climbs to look down on the truck.
    const float pitch = -PastDeadZone(input.GetPadAxis(PadAxis::RightY), kPadStickDeadZone);
    // Full tilt for 0.1 s turns 150 * 0.1 = 15 degrees. The yaw has no limits, so the camera can
    // go round and round; only the pitch is clamped.
    orbit->orbitX += yaw * kPadOrbitYawRate * dt;
    orbit->orbitY =
        std::clamp(orbit->orbitY + pitch * kPadOrbitPitchRate * dt, orbit->minOrbitY, orbit->maxOrbitY);
}

void DrivingControls::PauseKey(const eng::InputState& input, eng::Scene& scene) {
    // Only the press itself counts; a held key would otherwise pause and resume on alternate
    // frames.
    if (!input.GetKeyDown(eng::Key::Escape) && !input.GetPadButtonDown(eng::PadButton::Start)) return;
    eng::GameObject* panel = scene.FindPath(kPausePanelPath);
    if (panel && panel->activeInHierarchy())
        PressButton(scene, kResumePath);
    else
        PressButton(scene, kPauseButtonPath);  // does nothing while hidden or not interactable
}

// --- drawing -----------------------------------------------------------------------------------

namespace {

const eng::Color kIdle{1, 1, 1, 0.55f};
const eng::Color kLit{1, 0.82f, 0.2f, 0.9f};
const eng::Color kInk{0.08f, 0.09f, 0.11f, 0.7f};

void Arrow(Painter& p, Point c, float size, float dx, float dy, const eng::Color& colour) {
    // A triangle pointing along (dx, dy), screen axes.
    const float s = size * 0.5f;
    // The triangle is as long as it is wide, provided (dx, dy) has length 1. At the origin with
    // size 20 and direction (0, -1), the tip is (0, -10) and the base runs from (10, 10) to (-10,
    // 10).
    const Point tip{c.x + dx * s, c.y + dy * s};
    const Point a{c.x - dx * s - dy * s, c.y - dy * s + dx * s};
    const Point b{c.x - dx * s + dy * s, c.y - dy * s - dx * s};
    p.FillPolygon({tip, a, b}, colour);
}

void Ring(Painter& p, Point c, float radius, float thickness, const eng::Color& colour) {
    constexpr int kSegments = 40;
    for (int i = 0; i < kSegments; ++i) {
        // Each segment spans 9 degrees. Sine for x and minus cosine for y start the ring at twelve
        // o'clock and go clockwise, the same convention as the wheel's angle.
        const float a0 = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / kSegments;
        const float a1 = 2 * std::numbers::pi_v<float> * static_cast<float>(i + 1) / kSegments;
        p.Line({c.x + radius * std::sin(a0), c.y - radius * std::cos(a0)},
               {c.x + radius * std::sin(a1), c.y - radius * std::cos(a1)}, colour, thickness);
    }
}

}  // namespace

void DrivingControls::Draw(Painter& painter, const eng::Engine& engine) const {
    const eng::Scene* scene = engine.activeScene();
    if (!scene || !scene->FindPath(kCanvasPath)) return;
    const std::vector<LaidOutWidget> widgets = UiLayout(painter.width(), painter.height()).Collect(engine);
    const LaidOutWidget* steering = FindLaidOut(widgets, scene->FindPath(kSteeringPath));
    const LaidOutWidget* pedals = FindLaidOut(widgets, scene->FindPath(kPedalsPath));
    const int scheme = eng::VehicleControls::MobileControlScheme();

    // These come from held pointers alone, so steering or driving by key or controller does not
    // light the arrows.
    bool steerLeft = false, steerRight = false, gas = false, reverse = false;
    Point stick;
    for (const DrivingPointer& p : state_.pointers) {
        if (p.area == DrivingArea::Steering) {
            (p.x < 0 ? steerLeft : steerRight) = true;
            // With several pointers on Steering the knob shows the last one, while the driving
            // input adds them all up.
            stick = Stick(p.x, p.y);
        }
        if (p.area == DrivingArea::Pedals) (p.y >= 0 ? gas : reverse) = true;
    }

    if (steering) {
        const ScreenRect& r = steering->rect;
        const Point c = Centre(r);
        const float half = HalfSide(r);
        const float line = std::max(2.0f, half * 0.08f);
        switch (scheme) {
            case eng::VehicleControls::kButtons:
                Arrow(painter, {r.x + r.w * 0.25f, c.y}, half, -1, 0, steerLeft ? kLit : kIdle);
                Arrow(painter, {r.x + r.w * 0.75f, c.y}, half, 1, 0, steerRight ? kLit : kIdle);
                break;
            case eng::VehicleControls::kTilt: {
                // The bar across the area, its marker where the steering stands.
                const ScreenRect bar{r.x + r.w * 0.06f, c.y - line, r.w * 0.88f, 2 * line};
                painter.FillRect(bar, kIdle);
                painter.OutlineRect(bar, kInk, 1);
                // Uses the final steer, so keys and the controller move the marker too. In an area
                // 400 wide the bar is 352, and a steer of 0.5 puts the marker 88 pixels right of
                // the centre.
                const float mx = c.x + input_.steer * bar.w * 0.5f;
                painter.FillRect({mx - line, c.y - half * 0.45f, 2 * line, half * 0.9f},
                                 input_.steer != 0 ? kLit : kInk);
                break;
            }
            case eng::VehicleControls::kSteeringWheel: {
                const float radius = half * 0.85f;
                const bool held = wheelHeld_;
                Ring(painter, c, radius, line * 1.6f, held ? kLit : kIdle);
                // The wheel's top mark, turned with the wheel.
                const float a = wheelDegrees_ / kDegrees;
                const Point top{c.x + radius * std::sin(a), c.y - radius * std::cos(a)};
                painter.Line(c, top, held ? kLit : kIdle, line);
                painter.FillCircle(top, line * 1.8f, kInk);
                break;
            }
            case eng::VehicleControls::kJoystick: {
                const float radius = half * 0.9f;
                painter.FillCircle(c, radius, {kIdle.r, kIdle.g, kIdle.b, 0.3f});
                Ring(painter, c, radius, line, kIdle);
                // Stick has already limited the offset to the unit circle, so the knob's centre
                // stays on or inside the ring and rests in the middle within the dead zone. The
                // minus turns y up into screen y down.
                const Point knob{c.x + stick.x * radius, c.y - stick.y * radius};
                painter.FillCircle(knob, half * 0.35f, stick.x != 0 || stick.y != 0 ? kLit : kIdle);
                painter.FillCircle(knob, half * 0.12f, kInk);
                break;
            }
            default:
                break;
        }
    }
    if (pedals) {
        const ScreenRect& r = pedals->rect;
        const float size = std::min(r.w, r.h) * 0.35f;
        // The arrows sit at a quarter and three quarters of the height, in the middle of the
        // halves that MapDrivingInput reads as gas and reverse.
        Arrow(painter, {r.x + r.w * 0.5f, r.y + r.h * 0.25f}, size, 0, -1, gas ? kLit : kIdle);
        Arrow(painter, {r.x + r.w * 0.5f, r.y + r.h * 0.75f}, size, 0, 1, reverse ? kLit : kIdle);
    }
}

}  // namespace app
