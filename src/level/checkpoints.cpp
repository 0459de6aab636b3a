/*
 * Shows the checkpoints of the played level one at a time. Awake collects the children of that
 * level's container, hides them and shows the first; each GotoNextCk call then moves on by one,
 * with temp as the current index and CkChildNo as the count. ARROW swaps two guide objects on a
 * trigger, and RotateCheckpoint spins its object through SpinOwnAxis.
 */
#include "level/checkpoints.h"

#include "core/keys.h"
#include "level/game_manager.h"
#include "platform/device/log.h"
#include "platform/engine/engine.h"
#include "platform/prefs/prefs_store.h"

using namespace eng;

Ref<Checkpoint_Manager> Checkpoint_Manager::instPath;

void Checkpoint_Manager::Describe(TypeBuilder<Checkpoint_Manager>& t) {
    t.field("CheckPoint_Parent", &Checkpoint_Manager::CheckPoint_Parent)
        .field("CkPointChilds", &Checkpoint_Manager::CkPointChilds)
        .field("levelNo", &Checkpoint_Manager::levelNo)
        .field("CkChildNo", &Checkpoint_Manager::CkChildNo)
        .field("temp", &Checkpoint_Manager::temp)
        .op("GotoNextCk", &Checkpoint_Manager::GotoNextCk);
}

void Checkpoint_Manager::Awake() {
    Time::setTimeScale(1);
    // An instance already registered keeps its place.
    if (!instPath) instPath = this;
    levelNo = PlayedLevelNumber();
    // Reset before the level check, so that after a failure the count is 0 and GotoNextCk does
    // nothing.
    CkChildNo = 0;
    temp = 0;
    CkPointChilds.clear();
    if (levelNo < 0 || static_cast<size_t>(levelNo) >= CheckPoint_Parent.size() ||
        !CheckPoint_Parent[static_cast<size_t>(levelNo)]) {
        Log::Get().Error("Checkpoint_Manager: no checkpoints for level " + std::to_string(levelNo));
        return;
    }
    Transform& container = *CheckPoint_Parent[static_cast<size_t>(levelNo)];
    // The order of the children in the hierarchy is the order of the route.
    for (Transform* child : container.children()) {
        CkPointChilds.emplace_back(child);
        child->gameObject().SetActive(false);
        ++CkChildNo;
    }
    // A container without children has nothing to show.
    if (!CkPointChilds.empty() && CkPointChilds[0]) CkPointChilds[0]->gameObject().SetActive(true);
}

void Checkpoint_Manager::GotoNextCk() {
    // Stops at the last checkpoint, which stays visible: with 3 children and temp at 2, 3 == 2 + 1
    // returns.
    if (CkChildNo == 0 || CkChildNo == temp + 1) return;
    // An empty reference is passed over, yet temp still advances.
    if (auto& cur = CkPointChilds[static_cast<size_t>(temp)]) cur->gameObject().SetActive(false);
    ++temp;
    if (auto& next = CkPointChilds[static_cast<size_t>(temp)]) next->gameObject().SetActive(true);
}

void ARROW::Describe(TypeBuilder<ARROW>& t) {
    t.field("CurrentArrow", &ARROW::CurrentArrow).field("NextArrow", &ARROW::NextArrow);
}

void ARROW::OnTriggerEnter(Collider&) {
    if (!CurrentArrow && !NextArrow) return;
    // Hiding comes first, so an object set in both fields ends up shown.
    if (CurrentArrow) CurrentArrow->SetActive(false);
    if (NextArrow) NextArrow->SetActive(true);
}

// Turns about one axis only, x before y before z; with no flag set nothing moves.
void SpinOwnAxis(Transform& t, float degrees, bool x, bool y, bool z) {
    if (x)
        t.Rotate(Vector3::right(), degrees, Space::Self);
    else if (y)
        t.Rotate(Vector3::up(), degrees, Space::Self);
    else if (z)
        t.Rotate(Vector3::forward(), degrees, Space::Self);
}

void RotateCheckpoint::Describe(TypeBuilder<RotateCheckpoint>& t) {
    t.field("rotateSpeed", &RotateCheckpoint::rotateSpeed)
        .field("rotateX", &RotateCheckpoint::rotateX)
        .field("rotateY", &RotateCheckpoint::rotateY)
        .field("rotateZ", &RotateCheckpoint::rotateZ);
}

void RotateCheckpoint::Update() {
    // rotateSpeed is in degrees per Update call, not per second.
    SpinOwnAxis(transform(), rotateSpeed, rotateX, rotateY, rotateZ);
}
