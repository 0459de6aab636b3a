#pragma once
// The level's checkpoint sequence, the guide arrows and the spinning markers.
#include <vector>

#include "platform/engine/game_object.h"

class Checkpoint_Manager : public eng::Component {
    ENG_COMPONENT(Checkpoint_Manager)
  public:
    static eng::Ref<Checkpoint_Manager> instPath;

    std::vector<eng::Ref<eng::Transform>> CheckPoint_Parent;
    std::vector<eng::Ref<eng::Transform>> CkPointChilds;
    int levelNo = 0;
    int CkChildNo = 0;
    int temp = 0;

    void Awake() override;
    void GotoNextCk();
};

class ARROW : public eng::Component {
    ENG_COMPONENT(ARROW)
  public:
    eng::Ref<eng::GameObject> CurrentArrow;
    eng::Ref<eng::GameObject> NextArrow;

    void OnTriggerEnter(eng::Collider& other) override;
};

// Spins its object by a fixed step every frame (not scaled by frame time).
class RotateCheckpoint : public eng::Component {
    ENG_COMPONENT(RotateCheckpoint)
  public:
    float rotateSpeed = 2;
    bool rotateX = false;
    bool rotateY = false;
    bool rotateZ = false;

    void Update() override;
};

// Turns a transform about one of its own axes by `degrees`: X first, then Y, then Z.
void SpinOwnAxis(eng::Transform& t, float degrees, bool x, bool y, bool z);
