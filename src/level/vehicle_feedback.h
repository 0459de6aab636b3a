/*
 * Declares two independent components: one holds camera settings that are applied every frame, the
 * other holds the settings and running state of the impact shake.
 */
#pragma once
// On every vehicle: the driving camera's follow override, and the shake and vibration of impacts.
#include "platform/engine/game_object.h"
#include "platform/media/camera.h"
#include "platform/vehicle/orbit_camera.h"

class camera_angle : public eng::Component {
    ENG_COMPONENT(camera_angle)
  public:
    eng::Ref<eng::OrbitCamera> rovo_camera;
    // Hitching a trailer raises this to 32 and the height to 9.
    float camera_distance = 10;
    float camera_height = 5;

    void LateUpdate() override;
};

class CollisionEffects : public eng::Component {
    ENG_COMPONENT(CollisionEffects)
  public:
    eng::Ref<eng::Camera> mainCamera;
    float baseShakeDuration = 0.2f;
    float baseShakeIntensity = 0.3f;
    bool enableVibration = true;
    // Local position captured once in Start; each shake offsets from it and returns to it.
    eng::Vector3 originalCameraPosition;
    // Empty when no shake is running.
    eng::RoutineHandle shakeCoroutine;

    void Start() override;
    void OnCollisionEnter(const eng::Collision& collision) override;
    void Vibrate(int durationMs);
    eng::Routine CameraShake(float duration, float intensity);
};
