#pragma once
// A scene object: name, tag, active flag, transform, components.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/transform.h"

namespace eng {

class Scene;
class Engine;
class GameObject;

// Components and children of an object that are built on first need: a prefab instance that is
// inactive in its scene file keeps its content unbuilt until it is first activated or anything
// looks inside it (see scene_file.h).
class DeferredContent {
  public:
    virtual ~DeferredContent() = default;
    // Builds the root's components and its children under it. Throws on bad data.
    virtual void Build(GameObject& root) = 0;
};

class GameObject final : public Object {
  public:
    GameObject(std::string name, Scene* scene);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    // Tags compare exactly, case-sensitive.
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Deactivating calls OnDisable and stops routines on this object and its active children;
    // activating wakes, enables and queues the start of what was not yet created or started.
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    template <class T>
    T& AddComponent();
    Component& AddComponent(const TypeInfo& type);

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    Component* GetComponent(const TypeInfo& type) const;
    const std::vector<std::unique_ptr<Component>>& components() const {
        EnsureBuilt();
        return components_;
    }

    // Content not built yet (see DeferredContent). Reading components or children builds it, and so
    // does activation, so game code never sees the difference; the object stays inactive meanwhile.
    bool contentDeferred() const { return deferred_ != nullptr; }
    void DeferContent(std::shared_ptr<DeferredContent> content);
    void EnsureBuilt() const {
        if (deferred_) [[unlikely]]
            BuildDeferred();
    }

    // Path of names from the root, joined by '/'.
    std::string path() const;
    bool destroyQueued() const { return destroyQueued_; }

    // The first active object with that name, in any loaded scene.
    static GameObject* Find(std::string_view name);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
    static GameObject* FindWithTag(std::string_view tag);

  private:
    friend class Engine;
    friend class Scene;
    friend class Transform;
    friend class SceneLoader;
    friend class Component;

    Component& Attach(std::unique_ptr<Component> c, const TypeInfo& type);
    void RefreshActiveInHierarchy();
    void BuildDeferred() const;

    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyQueued_ = false;
    bool marked_ = false;  // scratch flag for batch work on many objects
    Scene* scene_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    std::shared_ptr<DeferredContent> deferred_;
    // Its deferred content failed to build: it stays empty, and switching it on fails the scene.
    bool contentFailed_ = false;
};

}  // namespace eng

#include "platform/engine/registry.h"

namespace eng {

template <class T>
T& GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    const TypeInfo& type = TypeRegistry::Get().Ensure<T>();
    return static_cast<T&>(Attach(std::make_unique<T>(), type));
}

template <class T>
T* GameObject::GetComponent() const {
    EnsureBuilt();
    for (const auto& c : components_) {
        if (c->destroyed_) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    EnsureBuilt();
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (c->destroyed_) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    EnsureBuilt();
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.children()) {
        if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    EnsureBuilt();
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    for (T* t : GetComponents<T>())
        out.push_back(t);
    for (Transform* child : transform_.children()) {
        for (T* t : child->gameObject().GetComponentsInChildren<T>(includeInactive))
            out.push_back(t);
    }
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent()) {
        if (T* c = t->gameObject().GetComponent<T>()) return c;
    }
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

}  // namespace eng
