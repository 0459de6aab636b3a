#pragma once
// The driving camera: sits behind and above its target, turning with it. Game code may change
// distance and height every frame; each placement uses the values it finds. The arm swings round
// behind the heading at followRate, looks back while the target reverses, sits higher and farther
// while a trailer is hitched, and stops short of scenery between the target and the camera.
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
    float orbitX = 0;           // yaw added to the target's, degrees
    float orbitY = 0;           // pitch, degrees; positive looks down on the target
    float smoothing = 0;        // 0 snaps into place; above 0 closes in at this rate per second
    float followRate = 0;       // 0 turns with the target at once; above 0 swings behind at this rate
    float reverseSpeed = 0;     // backing faster than this (m/s) turns the camera round; 0 never
    float trailerDistance = 0;  // least follow distance while a trailer is hitched
    float trailerHeight = 0;    // least follow height while a trailer is hitched
    float lookHeight = 0;       // the point looked at, above the target's origin
    float clearance = 0.3f;     // how far in front of scenery the arm stops

    // Where the camera belongs for the target's pose now once settled (orbitY clamped to the pitch
    // limits), before scenery shortens the arm.
    Vector3 DesiredPosition() const;
    // Whether the camera is looking back because the target reverses.
    bool lookingBack() const { return reversing_; }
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
    // The heading the arm settles behind: the target's, turned round while it reverses.
    float WantedYaw(const Transform& t) const;
    Vector3 ArmEnd(const Transform& t, float yaw) const;
    Vector3 LookPoint(const Transform& t) const;
    // The camera position pulled in front of any scenery between the look point and `at`.
    Vector3 Unblocked(const Transform& t, Vector3 at) const;
    void UpdateReversing(const Transform& t);

    float followYaw_ = 0;
    bool haveYaw_ = false;
    bool reversing_ = false;
};

}  // namespace eng
