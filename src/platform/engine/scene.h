#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/game_object.h"

namespace eng {

class Engine;

// Owns its objects. A scene that is not live (being built by the loader, or a copy being made)
// gives its objects no lifecycle calls until the engine adopts it.
class Scene {
  public:
    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    bool live() const { return live_; }

    // A new active object at the root, or under `parent` (which must be in this scene).
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    const std::vector<GameObject*>& rootObjects() const { return roots_; }
    size_t objectCount() const { return objects_.size(); }
    // The objects built so far, in file order; a prefab instance kept unbuilt (scene_file.h) is its
    // root alone until something needs the rest. Such roots are inactive, like all they hold.
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    // A root object by name, then down a '/'-joined path of child names.
    GameObject* FindPath(std::string_view path) const;

  private:
    friend class Engine;
    friend class GameObject;
    friend class Transform;
    friend class SceneLoader;

    void AddRoot(GameObject* go) { roots_.push_back(go); }
    // Moves the objects from index `from` to the end (a deferred part just built under `root`) to
    // right after `root`, so objects stay in file order.
    void PlaceAfter(const GameObject& root, size_t from);
    void RemoveRoot(GameObject* go);
    // Moves an object and its children into another scene, keeping their order.
    void MoveSubtree(GameObject& root, Scene& to);

    std::string name_;
    int buildIndex_;
    bool live_ = false;
    bool objectsDirty_ = false;  // some objects are marked for removal
    Engine* engine_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
};

}  // namespace eng
