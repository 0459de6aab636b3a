/*
 * Moves level decoration from per-frame engine callbacks and lists the fields each component
 * exposes through Describe. EditorPath holds an ordered waypoint list, and MovePathScript walks it
 * as a loop, stepping its own transform towards one point at a time. The other components are
 * independent of that pair: one passes its transform to a spin helper, one slides a texture, and
 * one pins the animator's hands to two target transforms. References that can be unset are tested
 * before use, so a partly filled scene leaves the component idle.
 */
#include "level/scenery.h"

#include <algorithm>

#include "level/checkpoints.h"
#include "platform/engine/engine.h"

using namespace eng;

void EditorPath::Describe(TypeBuilder<EditorPath>& t) {
    t.field("rayColor", &EditorPath::rayColor)
        .field("path_objs", &EditorPath::path_objs)
        .field("theArray", &EditorPath::theArray);
}

// Walks the hierarchy with an explicit stack instead of recursion. The component's own transform
// is left out, and theArray is not touched.
void EditorPath::RebuildFromChildren() {
    path_objs.clear();
    std::vector<Transform*> stack;
    auto pushChildren = [&stack](Transform& t) {
        // Pushed in reverse because the stack pops last in, first out. With children A (holding
        // A1) and B, the list comes out as A, A1, B.
        for (auto it = t.children().rbegin(); it != t.children().rend(); ++it)
            stack.push_back(*it);
    };
    pushChildren(transform());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        // Skipping before the push also drops everything below an inactive object.
        if (!t->gameObject().activeInHierarchy()) continue;
        path_objs.emplace_back(t);
        pushChildren(*t);
    }
}

void MovePathScript::Describe(TypeBuilder<MovePathScript>& t) {
    t.field("PathFollow", &MovePathScript::PathFollow)
        .field("currentWayPointID", &MovePathScript::currentWayPointID)
        .field("speed", &MovePathScript::speed)
        .field("reachDisance", &MovePathScript::reachDisance)
        .field("rotationSpeed", &MovePathScript::rotationSpeed);
}

void MovePathScript::Update() {
    // Without a path or waypoints there is nowhere to go: stay put.
    if (!PathFollow || PathFollow->path_objs.empty()) return;
    auto& points = PathFollow->path_objs;
    // The index can come from scene data or outlive a shorter list, so it is checked before it is
    // used as a subscript.
    if (currentWayPointID < 0 || static_cast<size_t>(currentWayPointID) >= points.size())
        currentWayPointID = 0;
    Transform* waypoint = points[static_cast<size_t>(currentWayPointID)].get();
    // An empty slot costs one frame and passes the turn to the next point; the modulo keeps a
    // one-point list at 0.
    if (!waypoint) {
        currentWayPointID = (currentWayPointID + 1) % static_cast<int>(points.size());
        return;
    }
    Vector3 w = waypoint->position();
    Vector3 p = transform().position();
    float d = Vector3::Distance(p, w);
    Vector3 moved = Vector3::MoveTowards(p, w, speed * Time::deltaTime());
    transform().SetPosition(moved);
    Vector3 look = w - moved;
    // Once the point is reached the direction has no length and gives no heading, so the current
    // rotation stays.
    if (look.sqrMagnitude() > 1e-10f) {
        Quaternion target = Quaternion::LookRotation(look, Vector3::up());
        // The blend factor is capped at 1: 0.02 s at speed 5 turns a tenth of the way, while a 0.5
        // s frame would otherwise give 2.5.
        transform().SetRotation(Quaternion::Slerp(transform().rotation(), target,
                                                  std::min(1.0f, Time::deltaTime() * rotationSpeed)));
    }
    // The distance was taken before this frame's step, so the switch follows a frame that began
    // within reach.
    if (d <= reachDisance) ++currentWayPointID;
    if (currentWayPointID >= static_cast<int>(points.size())) currentWayPointID = 0;
}

void RotateGameObject::Describe(TypeBuilder<RotateGameObject>& t) {
    t.field("rotateSpeed", &RotateGameObject::rotateSpeed)
        .field("rotateX", &RotateGameObject::rotateX)
        .field("rotateY", &RotateGameObject::rotateY)
        .field("rotateZ", &RotateGameObject::rotateZ);
}

void RotateGameObject::Update() {
    SpinOwnAxis(transform(), rotateSpeed, rotateX, rotateY, rotateZ);
}

void Offset_Change::Describe(TypeBuilder<Offset_Change>& t) {
    t.field("scrollSpeed", &Offset_Change::scrollSpeed).field("rend", &Offset_Change::rend);
}

void Offset_Change::Start() {
    rend = GetComponent<Renderer>();
}

void Offset_Change::Update() {
    if (!rend) return;
    // Derived from absolute time, not accumulated: at speed 0.5 the offset is 1.5 after 3 seconds.
    rend->material().mainTextureOffset = Vector2(Time::time() * scrollSpeed, 0);
}

void InverseHands::Describe(TypeBuilder<InverseHands>& t) {
    t.field("leftHand", &InverseHands::leftHand).field("rightHand", &InverseHands::rightHand);
}

void MovePlayerHands::Describe(TypeBuilder<MovePlayerHands>& t) {
    t.field("shouldMoveHands", &MovePlayerHands::shouldMoveHands)
        .field("Hands", &MovePlayerHands::Hands)
        .field("myAnimator", &MovePlayerHands::myAnimator);
}

void MovePlayerHands::Start() {
    myAnimator = GetComponent<Animator>();
}

void MovePlayerHands::OnAnimatorIK(int) {
    if (!shouldMoveHands || !myAnimator) return;
    myAnimator->SetIKPositionWeight(AvatarIKGoal::LeftHand, 1);
    myAnimator->SetIKPositionWeight(AvatarIKGoal::RightHand, 1);
    if (Hands.leftHand) {
        myAnimator->SetIKPosition(AvatarIKGoal::LeftHand, Hands.leftHand->position());
        myAnimator->SetIKRotation(AvatarIKGoal::LeftHand, Hands.leftHand->rotation());
    }
    if (Hands.rightHand) {
        myAnimator->SetIKPosition(AvatarIKGoal::RightHand, Hands.rightHand->position());
        myAnimator->SetIKRotation(AvatarIKGoal::RightHand, Hands.rightHand->rotation());
    }
}

void uGUITools::Describe(TypeBuilder<uGUITools>&) {}
