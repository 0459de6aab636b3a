/*
 * Declares components that the engine drives through overridden callbacks, with public fields that
 * double as scene data. MovePathScript depends on an EditorPath for its points, while
 * MovePlayerHands embeds the plain InverseHands record for its two targets.
 */
#pragma once
// Scenery that moves without physics: path followers, spinners, scrolling surfaces and the
// driver figure's hands.
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/media/animator.h"
#include "platform/media/renderer.h"

class EditorPath : public eng::Component {
    ENG_COMPONENT(EditorPath)
  public:
    eng::Color rayColor = eng::Color::white();
    // Order matters: followers visit the entries by index. Entries are references and may be null.
    std::vector<eng::Ref<eng::Transform>> path_objs;
    std::vector<eng::Ref<eng::Transform>> theArray;

    // What the editor drawing rebuilds the list from: active descendants, depth first.
    void RebuildFromChildren();
};

class MovePathScript : public eng::Component {
    ENG_COMPONENT(MovePathScript)
  public:
    eng::Ref<EditorPath> PathFollow;
    // Index into the path's path_objs; Update resets it to 0 when it falls outside the list.
    int currentWayPointID = 0;
    float speed = 0;
    // Distance at which a waypoint counts as reached, in world units.
    float reachDisance = 1;
    float rotationSpeed = 5;

    void Update() override;
};

class RotateGameObject : public eng::Component {
    ENG_COMPONENT(RotateGameObject)
  public:
    float rotateSpeed = 2;
    bool rotateX = false;
    bool rotateY = false;
    bool rotateZ = false;

    void Update() override;
};

class Offset_Change : public eng::Component {
    ENG_COMPONENT(Offset_Change)
  public:
    float scrollSpeed = 0.5f;
    // Start overwrites this with the renderer on the same object.
    eng::Ref<eng::Renderer> rend;

    void Start() override;
    void Update() override;
};

struct InverseHands {
    ENG_RECORD(InverseHands)
    eng::Ref<eng::Transform> leftHand;
    eng::Ref<eng::Transform> rightHand;
};

class MovePlayerHands : public eng::Component, public eng::AnimatorIKReceiver {
    ENG_COMPONENT(MovePlayerHands)
  public:
    bool shouldMoveHands = true;
    InverseHands Hands;
    // Filled by Start from the same object; while null, the IK callback does nothing.
    eng::Ref<eng::Animator> myAnimator;

    void Start() override;
    void OnAnimatorIK(int layerIndex) override;
};

class uGUITools : public eng::Component {
    ENG_COMPONENT(uGUITools)
};
