#pragma once
// Base of every piece of game logic attached to a scene object.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace eng {

class GameObject;
class Transform;
struct TypeInfo;
struct Collision;
class Collider;
struct InterfaceEvent;

class Component : public Object {
  public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    const std::string& name() const;
    const TypeInfo& type() const { return *type_; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled, on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;
    bool CompareTag(std::string_view tag) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Timed routines. They belong to this component and stop when its object is deactivated
    // or it is destroyed (not when only the component is disabled).
    RoutineHandle StartCoroutine(Routine routine, std::string name = {});
    // By registered operation name; the operation must return Routine.
    RoutineHandle StartCoroutine(std::string_view name);
    void StopCoroutine(RoutineHandle handle);
    void StopCoroutine(std::string_view name);  // every running routine started under that name
    void StopAllCoroutines();

    // Scheduled calls of a registered operation without argument, in game seconds. They run while
    // the object is inactive and end with the component.
    void Invoke(std::string_view operation, float delay);
    void InvokeRepeating(std::string_view operation, float delay, float rate);
    void CancelInvoke(std::string_view operation);
    void CancelInvoke();
    bool IsInvoking(std::string_view operation) const;
    bool IsInvoking() const;

    // Engine hooks; see engine.h for when each runs.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnGUI(const InterfaceEvent&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnDestroy() {}

  private:
    friend class GameObject;
    friend class Engine;
    friend class Scheduler;
    friend class SceneLoader;

    GameObject* gameObject_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enabledNotified_ = false;  // OnEnable ran and no OnDisable since
    bool destroyQueued_ = false;
    bool destroyed_ = false;
    // Where this component sits in each of the engine's per-frame hook lists (valid while it is in
    // the list, i.e. from Awake until it is destroyed).
    uint32_t hookSlot_[4] = {0, 0, 0, 0};
    std::vector<uint64_t> routines_;
    std::vector<uint64_t> invokes_;
};

}  // namespace eng
