/*
 * Gives the driver feedback through the camera and the device. camera_angle writes its distance
 * and height to the driving camera late in each frame, so other code changes the view by setting
 * those fields. CollisionEffects scales a shake by impact speed and runs it as a coroutine around
 * a rest position stored in Start.
 */
#include "level/vehicle_feedback.h"

#include <algorithm>

#include "platform/device/log.h"
#include "platform/device/platform.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/physics/collision.h"

using namespace eng;

void camera_angle::Describe(TypeBuilder<camera_angle>& t) {
    t.field("rovo_camera", &camera_angle::rovo_camera)
        .field("camera_distance", &camera_angle::camera_distance)
        .field("camera_height", &camera_angle::camera_height);
}

void camera_angle::LateUpdate() {
    // Looked up anew each frame, so a camera that appears, vanishes or is replaced is picked up
    // without wiring.
    GameObject* holder = GameObject::Find("RovoCamera");
    // Without the driving camera there is nothing to override this frame.
    rovo_camera = holder ? holder->GetComponent<OrbitCamera>() : nullptr;
    if (!rovo_camera) return;
    rovo_camera->distance = camera_distance;
    rovo_camera->height = camera_height;
}

void CollisionEffects::Describe(TypeBuilder<CollisionEffects>& t) {
    t.field("mainCamera", &CollisionEffects::mainCamera)
        .field("baseShakeDuration", &CollisionEffects::baseShakeDuration)
        .field("baseShakeIntensity", &CollisionEffects::baseShakeIntensity)
        .field("enableVibration", &CollisionEffects::enableVibration)
        .field("originalCameraPosition", &CollisionEffects::originalCameraPosition)
        .op("Vibrate", &CollisionEffects::Vibrate);
}

void CollisionEffects::Start() {
    // A camera assigned in the scene takes precedence over the main one.
    if (!mainCamera) mainCamera = Camera::main();
    if (mainCamera) originalCameraPosition = mainCamera->transform().localPosition();
}

void CollisionEffects::OnCollisionEnter(const Collision& collision) {
    float s = collision.relativeVelocity.magnitude();
    if (s > 2.0f && enableVibration) Platform::Vibration().Vibrate();
    float f = s / 10.0f;
    // One shake at a time: two running together would both write the camera position.
    if (shakeCoroutine) {
        StopCoroutine(shakeCoroutine);
        shakeCoroutine = {};
    }
    // At impact speed 10 the default settings give 0.2 s and strength 0.3. At 30 the duration
    // would be 0.6 and is cut to 0.5; at 1 both values rise to 0.1.
    float duration = std::clamp(f * baseShakeDuration, 0.1f, 0.5f);
    float intensity = std::clamp(f * baseShakeIntensity, 0.1f, 1.0f);
    shakeCoroutine = StartCoroutine(CameraShake(duration, intensity), "CameraShake");
}

void CollisionEffects::Vibrate(int) {
    Platform::Vibration().Vibrate();
}

Routine CollisionEffects::CameraShake(float duration, float intensity) {
    // Without a camera there is nothing to shake.
    if (!mainCamera) co_return;
    float elapsed = 0;
    while (elapsed < duration) {
        float r1 = Random::Range(-1.0f, 1.0f);
        float r2 = Random::Range(-1.0f, 1.0f);
        if (!mainCamera) co_return;
        // Each offset starts from the stored rest position, so the shake does not drift.
        mainCamera->transform().SetLocalPosition(originalCameraPosition +
                                                 Vector3(r1 * intensity, r2 * intensity, 0));
        // Real time: a shake ends even when the impact failed the level and stopped game time.
        elapsed += Time::unscaledDeltaTime();
        co_await NextFrame{};
    }
    // Puts the camera back exactly, since the last random offset is rarely zero.
    if (mainCamera) mainCamera->transform().SetLocalPosition(originalCameraPosition);
    shakeCoroutine = {};
}
