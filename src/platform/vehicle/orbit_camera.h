#pragma once
// The driving camera: sits behind and above its target, turning with it. Game code may change
// distance and height every frame; each placement uses the values it finds.
#include <vector>

#include "platform/engine/registry.h"
#include "platform/engine/transform.h"

namespace eng {

class OrbitCamera : public Component {
    ENG_COMPONENT(OrbitCamera)
  public:
    Ref<Transform> target;  // empty: the player vehicle, while it is active
    float distance = 10;
    float height = 5;
    float minOrbitY = -10;  // degrees of pitch
    float maxOrbitY = 80;
    float orbitX = 0;     // yaw added to the target's, degrees
    float orbitY = 0;     // pitch, degrees; positive looks down on the target
    float smoothing = 0;  // 0 snaps into place; above 0 closes in at this rate per second

    // Where the camera belongs for the target's pose now (orbitY clamped to the pitch limits).
    Vector3 DesiredPosition() const;
    // Places the camera at once, skipping the smoothing (after a teleport or a scene load).
    void SnapToTarget();

    // The first active and enabled orbit camera, or nullptr.
    static OrbitCamera* Find();

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

  private:
    // What the camera follows now, or nullptr.
    const Transform* Focus() const;
    void Place(bool snap);
};

}  // namespace eng
