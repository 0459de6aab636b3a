/*
 * Keeps a camera on a sphere around its target. OnGUI turns pointer events into the shared isDrag
 * flag, LateUpdate changes the angles x and y from the drag or from the free spin, and Place turns
 * them into a rotation and position. Start takes the first angles from where the scene put the
 * camera. After a long enough drag, a repeating StartCounting call clears the flag a moment after
 * release.
 */
#include "level/orbit_rotation.h"

#include <cmath>

#include "platform/device/platform.h"
#include "platform/engine/engine.h"
#include "platform/physics/rigidbody.h"

using namespace eng;

Ref<Rotation> Rotation::instance;
bool Rotation::isDrag = false;

void Rotation::Describe(TypeBuilder<Rotation>& t) {
    t.classField("instance", &Rotation::instance).classField("isDrag", &Rotation::isDrag);
    t.field("target", &Rotation::target)
        .field("distance", &Rotation::distance)
        .field("xSpeed", &Rotation::xSpeed)
        .field("ySpeed", &Rotation::ySpeed)
        .field("yMinLimit", &Rotation::yMinLimit)
        .field("yMaxLimit", &Rotation::yMaxLimit)
        .field("rotationSpeed", &Rotation::rotationSpeed)
        .field("x", &Rotation::x)
        .field("y", &Rotation::y)
        .field("position", &Rotation::position)
        .field("rotation", &Rotation::rotation)
        .field("counter", &Rotation::counter)
        .field("mouseUpPosition", &Rotation::mouseUpPosition)
        .field("mouseDownPosition", &Rotation::mouseDownPosition)
        .field("xMouseMoved", &Rotation::xMouseMoved)
        .field("yMouseMoved", &Rotation::yMouseMoved)
        .op("StartCounting", &Rotation::StartCounting);
}

// Corrects by a single turn, then clamps. With limits -20 and 80, 370 becomes 10, while 800
// becomes 440 and ends at 80.
float Rotation::ClampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    return std::fmax(min, std::fmin(max, angle));
}

void Rotation::Awake() {
    if (!instance) instance = this;
}

// Needs a target; both callers check for one first. The angle x turns about the vertical axis and
// y tilts, hence the swapped order in Euler. With both at 0 and a distance of 40, the camera sits
// at the target plus (0, 0, -40).
void Rotation::Place() {
    rotation = Quaternion::Euler(y, x, 0);
    position = rotation * Vector3(0, 0, -distance) + target->position();
    transform().SetRotation(rotation);
    transform().SetPosition(position);
}

void Rotation::Start() {
    // Without a target the camera stays where the scene put it.
    if (!target) return;
    // Facing the target first makes the angles read below describe the line of sight, so the orbit
    // starts from the camera's own side.
    transform().LookAt(*target);
    isDrag = false;
    Vector3 e = transform().eulerAngles();
    x = e.y;
    y = e.x;
    // Place sets the rotation itself; physics must not turn the body as well.
    if (auto* body = GetComponent<Rigidbody>()) body->freezeRotation = true;
    Place();
}

void Rotation::Update() {
    // A second finger ends the drag, so a two-finger gesture does not turn the camera.
    if (Platform::Device().IsMobile() && Platform::Input().TouchCount() > 1) isDrag = false;
}

void Rotation::LateUpdate() {
    if (!target) return;
    if (isDrag) {
        if (Platform::Device().IsMobile()) {
            const auto& touches = Platform::Input().Touches();
            if (!touches.empty()) {
                // Drag deltas are per-frame movement already, so they are not scaled by frame
                // time. A delta of 10 at xSpeed 250 turns 20 degrees.
                x += touches[0].deltaPosition.x * xSpeed * 0.008f;
                y -= touches[0].deltaPosition.y * ySpeed * 0.008f;
            }
        } else {
            x += Platform::Input().GetAxis("Mouse X") * xSpeed * 0.02f;
            y -= Platform::Input().GetAxis("Mouse Y") * ySpeed * 0.02f;
        }
    } else {
        // Free spin is scaled by frame time: rotationSpeed 10 with xSpeed 250 gives 50 degrees per
        // second. The default of 0 stands still.
        x += rotationSpeed * Time::deltaTime() * xSpeed * 0.02f;
    }
    y = ClampAngle(y, yMinLimit, yMaxLimit);
    Place();
}

void Rotation::OnGUI(const InterfaceEvent& e) {
    bool mobile = Platform::Device().IsMobile();
    if (mobile && Platform::Input().TouchCount() > 1) isDrag = false;
    Vector3 pointer = Platform::Input().MousePosition();
    if (mobile) {
        const auto& touches = Platform::Input().Touches();
        // With no touch listed, the event's own position is used instead.
        pointer = touches.empty() ? e.position : Vector3(touches[0].position.x, touches[0].position.y, 0);
    }
    switch (e.type) {
        case InterfaceEventType::MouseDown:
            mouseDownPosition = pointer;
            break;
        case InterfaceEventType::MouseDrag:
            // A new drag cancels the countdown left by the previous release, which would otherwise
            // clear isDrag while the pointer is moving.
            CancelInvoke("StartCounting");
            counter = 0;
            isDrag = true;
            break;
        case InterfaceEventType::MouseUp:
            mouseUpPosition = pointer;
            xMouseMoved = std::fabs(mouseUpPosition.x - mouseDownPosition.x);
            yMouseMoved = std::fabs(mouseUpPosition.y - mouseDownPosition.y);
            // Both axes must have moved at least 5 for the delayed end: (20, 12) starts the
            // countdown, while (100, 3) ends the drag at once.
            if (xMouseMoved < 5 || yMouseMoved < 5)
                isDrag = false;
            else
                InvokeRepeating("StartCounting", 0.02f, 0.02f);
            break;
    }
}

// Adds one frame's time per call. At 60 frames per second the first call adds about 0.017 and ends
// the drag; at 0.004 per frame it takes three.
void Rotation::StartCounting() {
    counter += Time::deltaTime();
    if (counter > 0.01f) isDrag = false;
}
