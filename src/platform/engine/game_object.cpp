/*
 * Keeps an object's components and its link to the engine, and answers lookups by type, name and
 * tag. Adding or reading components first calls EnsureBuilt, which lands in BuildDeferred while
 * content is still waiting. Active changes and new components are stored on the object first and
 * then reported to the engine, if the scene has one. The static lookups scan the loaded scenes of
 * the current engine and find nothing without one.
 */
#include "platform/engine/game_object.h"

#include "platform/device/diagnostics.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"

namespace eng {

GameObject::GameObject(std::string name, Scene* scene)
    : name_(std::move(name)), scene_(scene), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (scene_ && scene_->engine_) {
        scene_->engine_->ApplyActiveChange(*this);
        // Checked after the change is applied, because activation may itself run the deferred
        // build that sets this flag.
        if (active && contentFailed_) scene_->engine_->PartFailed(*this);
    }
}

Component& GameObject::Attach(std::unique_ptr<Component> c, const TypeInfo& type) {
    EnsureBuilt();  // the content's components come first
    c->gameObject_ = this;
    c->type_ = &type;
    Component& ref = *c;
    components_.push_back(std::move(c));
    if (scene_ && scene_->engine_) scene_->engine_->OnComponentAdded(ref);
    return ref;
}

Component& GameObject::AddComponent(const TypeInfo& type) {
    // Registration leaves create empty for abstract components and for data records.
    if (!type.create) throw std::logic_error(type.name + " cannot be added to an object");
    return Attach(type.create(), type);
}

void GameObject::DeferContent(std::shared_ptr<DeferredContent> content) {
    deferred_ = std::move(content);
    transform_.contentDeferred_ = deferred_ != nullptr;
}

void GameObject::BuildDeferred() const {
    // Logically const: the content is there already, it only takes shape now.
    auto& self = const_cast<GameObject&>(*this);
    // Emptied before Build runs: Build adds components through calls that come back to
    // EnsureBuilt, which would otherwise start the same build again. The local pointer keeps the
    // content alive meanwhile.
    std::shared_ptr<DeferredContent> content = std::move(self.deferred_);
    self.transform_.contentDeferred_ = false;
    Scene* scene = scene_;
    const size_t before = scene ? scene->objects_.size() : 0;
    try {
        content->Build(self);
    } catch (const std::exception& e) {
        // Nothing half-built stays. The object is inactive, so none of it was ever created (no hook
        // ran) and it goes without any.
        self.components_.clear();
        self.transform_.children_.clear();
        // Drops the objects appended since the build began: with 10 before and 13 now, the last 3
        // go.
        if (scene) scene->objects_.resize(before);
        self.contentFailed_ = true;
        Diagnostics::Get().Error("Scene '" + (scene ? scene->name() : std::string()) + "': '" + path() +
                                 "' couldn't be built: " + e.what());
        return;
    }
    if (scene) scene->PlaceAfter(self, before);
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    EnsureBuilt();
    for (const auto& c : components_) {
        // Matches the exact registered type; unlike the template version, asking for a base type
        // does not find a derived component.
        if (!c->destroyed_ && c->type_ == &type) return c.get();
    }
    return nullptr;
}

std::string GameObject::path() const {
    std::string p = name_;
    // Walks up, prepending each parent: "Lamp", "Room/Lamp", "House/Room/Lamp".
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
