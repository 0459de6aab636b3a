/*
 * Holds the camera's settings together with its working state, so the angles, the last placement
 * and the drag measurements persist between callbacks.
 */
#pragma once
// A stand-alone orbit camera: circles its target, turned by dragging, turning on its own when free.
#include "platform/device/interface_events.h"
#include "platform/engine/game_object.h"

class Rotation : public eng::Component {
    ENG_COMPONENT(Rotation)
  public:
    static eng::Ref<Rotation> instance;
    // Static, so a drag seen by one instance applies to them all.
    static bool isDrag;

    eng::Ref<eng::Transform> target;
    float distance = 40;
    float xSpeed = 250;
    float ySpeed = 120;
    float yMinLimit = -20;
    float yMaxLimit = 80;
    float rotationSpeed = 0;
    // Orbit angles in degrees: x goes around the target and is not limited, y is clamped between
    // yMinLimit and yMaxLimit in LateUpdate.
    float x = 0;
    float y = 0;
    eng::Vector3 position;
    eng::Quaternion rotation;
    float counter = 0;
    eng::Vector3 mouseUpPosition;
    eng::Vector3 mouseDownPosition;
    float xMouseMoved = 0;
    float yMouseMoved = 0;

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnGUI(const eng::InterfaceEvent& e) override;
    void StartCounting();

    static float ClampAngle(float angle, float min, float max);

  private:
    void Place();
};
