/*
 * Stores a local pose per transform and works out world poses on demand by climbing the parent
 * links, so no cached world value can go stale. World setters convert their argument into the
 * parent's space and end in the local setters, whose Touch raises the version and lists a watched
 * transform with the engine. SetParent keeps child lists, scene roots and watch counts in step
 * while the links change. Reads through children() build deferred content first, whereas code here
 * that uses children_ directly relies on that having happened.
 */
#include "platform/engine/transform.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"

namespace eng {

namespace {
// A parent flattened to scale 0 on an axis has no inverse there, so that axis gives 0 rather than
// infinity or NaN.
float SafeDiv(float a, float b) {
    return b == 0.0f ? 0.0f : a / b;
}
}  // namespace

const std::string& Transform::name() const {
    return gameObject_.name();
}
const std::shared_ptr<LifeToken>& Transform::lifeToken() const {
    return gameObject_.lifeToken();
}

void Transform::SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    Touch();
}
void Transform::SetLocalRotation(const Quaternion& q) {
    // Normalizing here keeps rounding errors from piling up when Rotate multiplies onto the stored
    // value again and again.
    localRotation_ = q.normalized();
    Touch();
}
void Transform::SetLocalScale(const Vector3& s) {
    localScale_ = s;
    Touch();
}

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

// Multiplies axis by axis and ignores rotations between the levels, so skew from a turned child
// under an unevenly scaled parent is not represented.
Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

// Scales, then rotates, then moves. With position (10, 0, 0), no rotation and scale 2, local (1,
// 0, 0) becomes (12, 0, 0).
Vector3 Transform::TransformPoint(const Vector3& local) const {
    return position() + rotation() * Vector3::Scale(lossyScale(), local);
}

// Undoes TransformPoint in reverse order: in the same example, (12, 0, 0) loses the position to
// give (2, 0, 0), then divides by 2 to give (1, 0, 0).
Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    Vector3 v = Quaternion::Inverse(rotation()) * (world - position());
    Vector3 s = lossyScale();
    return {SafeDiv(v.x, s.x), SafeDiv(v.y, s.y), SafeDiv(v.z, s.z)};
}

void Transform::SetPosition(const Vector3& p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quaternion& q) {
    SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::Translate(const Vector3& delta, Space relativeTo) {
    // A Self delta is turned but not scaled, so its length is in world units whatever the object's
    // scale.
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const Vector3& eulers, Space relativeTo) {
    Quaternion q = Quaternion::Euler(eulers);
    // Multiplying on the right turns about the object's own axes; on the left, about the world's.
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float degrees, Space relativeTo) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    Vector3 d = worldPoint - position();
    // Closer than about a millionth of a unit there is no usable direction, so the rotation stays.
    if (d.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(d, worldUp));
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return *t;
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

void Transform::ListMove() {
    Scene* s = gameObject_.scene();
    if (!s || !s->live_ || !s->engine_ || s->engine_->movesMuted_) return;
    s->engine_->movedTransforms_.push_back(this);
    // Set only once really listed, so a move ignored above does not block a later one from being
    // listed.
    moveListed_ = true;
}

void Transform::AddWatchers(int own, int below) {
    watched_ = static_cast<uint32_t>(static_cast<int>(watched_) + own);
    // The loop starts at this transform, so one watch on a grandchild adds 1 to it, its parent and
    // its grandparent. Touch can then test a single counter.
    for (Transform* t = this; t; t = t->parent_)
        t->watchers_ = static_cast<uint32_t>(static_cast<int>(t->watchers_) + below);
}

bool Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return true;
    // A cycle would make every climb up the parents endless.
    if (newParent && newParent->IsChildOf(*this)) return false;
    // What is watched under this transform is counted under its new parents from now on.
    const int watchers = static_cast<int>(watchers_);
    // Must run while parent_ still leads to the old ancestors.
    if (watchers)
        for (Transform* t = parent_; t; t = t->parent_)
            t->watchers_ = static_cast<uint32_t>(static_cast<int>(t->watchers_) - watchers);
    if (newParent) newParent->gameObject_.EnsureBuilt();  // the new child comes after its content

    // The world pose has to be read before the parent link changes, as it is derived through that
    // link.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();

    Scene* scene = gameObject_.scene();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), this));
    } else if (scene) {
        scene->RemoveRoot(&gameObject_);
    }
    parent_ = newParent;
    // With no new parent, the object becomes a root of the scene it is already in.
    Scene* target = newParent ? newParent->gameObject().scene() : scene;
    if (target && scene && target != scene) scene->MoveSubtree(gameObject_, *target);
    if (newParent)
        newParent->children_.push_back(this);
    else if (target)
        target->AddRoot(&gameObject_);
    if (watchers)
        for (Transform* t = parent_; t; t = t->parent_)
            t->watchers_ = static_cast<uint32_t>(static_cast<int>(t->watchers_) + watchers);

    if (worldPositionStays) {
        if (parent_) {
            Vector3 ps = parent_->lossyScale();
            // World scale 2 under a parent of scale 4 is stored as 0.5.
            localScale_ = {SafeDiv(worldScale.x, ps.x), SafeDiv(worldScale.y, ps.y),
                           SafeDiv(worldScale.z, ps.z)};
        } else {
            localScale_ = worldScale;
        }
        SetRotation(worldRot);
        SetPosition(worldPos);
    }
    // Needed even when the local pose is kept, because a new parent can still change the world
    // pose.
    Touch();
    // Comes last, when the links, scene and pose are final.
    if (target && target->engine_) target->engine_->ApplyActiveChange(gameObject_);
    return true;
}

Transform* Transform::GetChild(int index) const {
    // childCount() builds deferred content, which makes the direct use of children_ below valid.
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    const std::vector<Transform*>* list = nullptr;
    if (parent_) {
        list = &parent_->children_;
    } else if (Scene* s = gameObject_.scene()) {
        const auto& roots = s->rootObjects();
        for (size_t i = 0; i < roots.size(); ++i)
            if (roots[i] == &gameObject_) return static_cast<int>(i);
        return 0;
    }
    if (!list) return 0;
    auto it = std::find(list->begin(), list->end(), this);
    return static_cast<int>(it - list->begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) {
        // A root's index is its place among the scene's roots, as GetSiblingIndex reads it.
        Scene* s = gameObject_.scene();
        if (!s) return;
        auto& roots = s->roots_;
        auto it = std::find(roots.begin(), roots.end(), &gameObject_);
        if (it == roots.end()) return;
        roots.erase(it);
        // Clamped after removal: with three roots, index 5 becomes 2, the last place.
        index = std::clamp(index, 0, static_cast<int>(roots.size()));
        roots.insert(roots.begin() + index, &gameObject_);
        return;
    }
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}

// Takes the first child of a matching name at each level and never backtracks, so with two
// children "A", "A/B" searches only the first. An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children()) {
            if (c->name() == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

// Const so that children(), a const reader, can trigger the build.
void Transform::BuildContent() const {
    gameObject_.EnsureBuilt();
}

std::string Transform::ToString() const {
    return name() + " (Transform)";
}

}  // namespace eng
