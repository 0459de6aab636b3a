#include "platform/engine/game_object.h"

#include "platform/engine/engine.h"
#include "platform/engine/scene.h"

namespace eng {

GameObject::GameObject(std::string name, Scene* scene)
    : name_(std::move(name)), scene_(scene), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (scene_ && scene_->engine_) scene_->engine_->ApplyActiveChange(*this);
}

Component& GameObject::Attach(std::unique_ptr<Component> c, const TypeInfo& type) {
    c->gameObject_ = this;
    c->type_ = &type;
    Component& ref = *c;
    components_.push_back(std::move(c));
    if (scene_ && scene_->engine_) scene_->engine_->OnComponentAdded(ref);
    return ref;
}

Component& GameObject::AddComponent(const TypeInfo& type) {
    if (!type.create) throw std::logic_error(type.name + " cannot be added to an object");
    return Attach(type.create(), type);
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (const auto& c : components_) {
        if (!c->destroyed_ && c->type_ == &type) return c.get();
    }
    return nullptr;
}

std::string GameObject::path() const {
    std::string p = name_;
    for (const Transform* t = transform_.parent(); t; t = t->parent())
        p = t->name() + "/" + p;
    return p;
}

GameObject* GameObject::Find(std::string_view name) {
    Engine* e = Engine::CurrentOrNull();
    if (!e) return nullptr;
    for (Scene* s : e->loadedScenes()) {
        for (const auto& go : s->objects()) {
            if (go->activeInHierarchy_ && !go->destroyQueued_ && go->name_ == name) return go.get();
        }
    }
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    Engine* e = Engine::CurrentOrNull();
    if (!e) return out;
    for (Scene* s : e->loadedScenes()) {
        for (const auto& go : s->objects()) {
            if (go->activeInHierarchy_ && !go->destroyQueued_ && go->tag_ == tag) out.push_back(go.get());
        }
    }
    return out;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    auto all = FindGameObjectsWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

}  // namespace eng
