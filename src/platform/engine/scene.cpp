/*
 * Creates a scene's objects, keeps them in order and moves them between scenes. Objects are owned
 * through objects_, while roots_ and the transforms' child lists hold plain pointers into it, so a
 * change of place must update both sides. CreateObject and MoveSubtree also keep each object's
 * scene_ in step with its owner.
 */
#include "platform/engine/scene.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace eng {

Scene::~Scene() = default;

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    if (parent) parent->gameObject().EnsureBuilt();  // a new child comes after the parent's content
    auto go = std::make_unique<GameObject>(std::move(name), this);
    GameObject& ref = *go;
    objects_.push_back(std::move(go));
    if (parent) {
        Scene* ps = parent->gameObject().scene();
        ref.transform_.parent_ = parent;
        parent->children_.push_back(&ref.transform_);
        if (ps && ps != this) MoveSubtree(ref, *ps);
    } else {
        roots_.push_back(&ref);
    }
    // Read back from the object, because MoveSubtree may just have handed it to the parent's
    // scene.
    Scene* s = ref.scene_;
    if (s->engine_) s->engine_->ApplyActiveChange(ref);
    return ref;
}

void Scene::PlaceAfter(const GameObject& root, size_t from) {
    if (from >= objects_.size()) return;
    auto at = std::find_if(objects_.begin(), objects_.begin() + static_cast<std::ptrdiff_t>(from),
                           [&](const std::unique_ptr<GameObject>& g) { return g.get() == &root; });
    if (at == objects_.begin() + static_cast<std::ptrdiff_t>(from)) return;
    // Brings the tail forward in one rotation. With objects A R B x y, root R and from 3, the
    // result is A R x y B.
    std::rotate(at + 1, objects_.begin() + static_cast<std::ptrdiff_t>(from), objects_.end());
}

void Scene::RemoveRoot(GameObject* go) {
    auto it = std::find(roots_.begin(), roots_.end(), go);
    if (it != roots_.end()) roots_.erase(it);
}

void Scene::MoveSubtree(GameObject& root, Scene& to) {
    if (&to == this) return;
    std::vector<GameObject*> moving;
    std::vector<Transform*> stack{&root.transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        moving.push_back(&t->gameObject());
        for (auto it = t->children().rbegin(); it != t->children().rend(); ++it)
            stack.push_back(*it);
    }
    bool wasRoot = std::find(roots_.begin(), roots_.end(), &root) != roots_.end();
    if (wasRoot) RemoveRoot(&root);
    // Keep the relative order of the moved objects.
    for (GameObject* g : moving)
        g->marked_ = true;
    // Objects that stay go to the front and marked ones to the back, both in their old order. The
    // pointers moved out below are then empty and erased together.
    auto mid = std::stable_partition(objects_.begin(), objects_.end(),
                                     [](const std::unique_ptr<GameObject>& g) { return !g->marked_; });
    for (auto it = mid; it != objects_.end(); ++it) {
        (*it)->scene_ = &to;
        (*it)->marked_ = false;
        to.objects_.push_back(std::move(*it));
    }
    objects_.erase(mid, objects_.end());
    // A subtree that hung under a parent does not become a root here; its parent link is left
    // alone.
    if (wasRoot) to.roots_.push_back(&root);
}

GameObject* Scene::FindPath(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (GameObject* r : roots_) {
        // Roots may share a name, so a failed search below one goes on to the next.
        if (r->name() != first) continue;
        if (slash == std::string_view::npos) return r;
        if (Transform* t = r->transform().Find(path.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

}  // namespace eng
