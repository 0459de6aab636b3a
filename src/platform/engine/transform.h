#pragma once
// Position, rotation and scale of a scene object, relative to its parent.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace eng {

class GameObject;

enum class Space { World, Self };

class Transform {
  public:
    explicit Transform(GameObject& owner) : gameObject_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return gameObject_; }
    const std::string& name() const;
    const std::shared_ptr<LifeToken>& lifeToken() const;

    // Local pose, relative to the parent.
    const Vector3& localPosition() const { return localPosition_; }
    const Quaternion& localRotation() const { return localRotation_; }
    const Vector3& localScale() const { return localScale_; }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& q);
    void SetLocalScale(const Vector3& s);
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }

    // World pose.
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(const Vector3& world) const {
        return Quaternion::Inverse(rotation()) * world;
    }

    void Translate(const Vector3& delta, Space relativeTo = Space::Self);
    // Euler rotation in degrees; about own axes by default.
    void Rotate(const Vector3& eulers, Space relativeTo = Space::Self);
    void Rotate(const Vector3& axis, float degrees, Space relativeTo = Space::Self);
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vector3::up());
    void LookAt(const Transform& target, const Vector3& worldUp = Vector3::up()) {
        LookAt(target.position(), worldUp);
    }

    // Hierarchy. Children keep their order; the index is the sibling index.
    Transform* parent() const { return parent_; }
    Transform& root();
    // Keeps the world pose by default; otherwise keeps the local pose under the new parent.
    // Refuses (returns false) to make an object its own ancestor.
    bool SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children().size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const {
        if (contentDeferred_) [[unlikely]]
            BuildContent();
        return children_;
    }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    // A child by name, or a path of names joined by '/'; inactive children count too.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& other) const;  // true for itself too

    // Changes whenever this transform's local pose changes; physics uses it to follow code moves.
    uint64_t version() const { return version_; }
    // A system that follows this transform's world pose watches it: from then on a move of it or of
    // any parent lists it with the engine (Engine::TakeMovedTransforms), so the system costs what
    // moved, never a walk of everything it follows. Each Watch is undone by one Unwatch.
    void Watch() { AddWatchers(1, 1); }
    void Unwatch() { AddWatchers(-1, -1); }
    // Watches on this transform itself, and on it and everything under it.
    uint32_t watches() const { return watched_; }
    uint32_t watchesBelow() const { return watchers_; }

    // The engine's text description of a transform, as log lines print it.
    std::string ToString() const;

  private:
    friend class GameObject;
    friend class Scene;
    friend class Engine;
    void Touch() {
        ++version_;
        if (watchers_ && !moveListed_) ListMove();
    }
    void ListMove();
    void AddWatchers(int own, int below);
    void BuildContent() const;

    GameObject& gameObject_;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    uint64_t version_ = 0;
    uint32_t watched_ = 0;   // watches on this transform
    uint32_t watchers_ = 0;  // watches on it and every transform under it
    bool moveListed_ = false;
    bool contentDeferred_ = false;  // the object's children are not built yet
};

}  // namespace eng
