/*
 * Holds the shared materials in one map behind a mutex and lets scene components set their look.
 * Get creates a missing entry while Find does not; Catalogue fills the map, then closes the set of
 * names that Allows accepts. A MaterialDefinition writes into the same object the renderers hold,
 * so either may come first. The lock covers the map and the flag, not the fields of a Material
 * already handed out.
 */
#include "platform/media/material.h"

#include <algorithm>

namespace eng {

const std::vector<std::string>& SurfaceNames() {
    static const std::vector<std::string> names = {"plain", "asphalt", "grass",   "gravel", "water", "wood",
                                                   "metal", "stripes", "checker", "glass",  "glow"};
    return names;
}

bool IsSurfaceName(const std::string& name) {
    const auto& names = SurfaceNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

void Material::Describe(TypeBuilder<Material>& t) {
    t.field("name", &Material::name)
        .field("color", &Material::color)
        .field("mainTexture", &Material::mainTexture)
        .field("mainTextureOffset", &Material::mainTextureOffset)
        .field("surface", &Material::surface)
        .check(&Material::surface, IsSurfaceName, "expected a surface name");
}

MaterialLibrary& MaterialLibrary::Instance() {
    static MaterialLibrary library;
    return library;
}

std::shared_ptr<Material> MaterialLibrary::Get(const std::string& name) {
    const std::string key = name.empty() ? kDefaultName : name;
    MaterialLibrary& lib = Instance();
    std::lock_guard lock(lib.mutex_);
    // A new key gets a null pointer here, which is filled before the lock is released.
    auto& slot = lib.materials_[key];
    if (!slot) {
        slot = std::make_shared<Material>();
        slot->name = key;
    }
    return slot;
}

std::shared_ptr<Material> MaterialLibrary::Find(const std::string& name) {
    const std::string key = name.empty() ? kDefaultName : name;
    MaterialLibrary& lib = Instance();
    std::lock_guard lock(lib.mutex_);
    auto it = lib.materials_.find(key);
    return it == lib.materials_.end() ? nullptr : it->second;
}

std::vector<std::string> MaterialLibrary::Names() {
    MaterialLibrary& lib = Instance();
    std::lock_guard lock(lib.mutex_);
    std::vector<std::string> out;
    for (const auto& [n, m] : lib.materials_)
        out.push_back(n);
    // The hash map has no dependable order, so sorting gives callers a repeatable list.
    std::sort(out.begin(), out.end());
    return out;
}

void MaterialLibrary::Clear() {
    MaterialLibrary& lib = Instance();
    std::lock_guard lock(lib.mutex_);
    lib.materials_.clear();
    // Left set, the flag would make Allows refuse every non-empty name against the emptied map.
    lib.catalogued_ = false;
}

void MaterialLibrary::Catalogue(const std::vector<Material>& materials) {
    // Assigns into the existing object instead of swapping the pointer, so renderers already
    // holding it take the new look. Get locks the non-recursive mutex itself, so this function may
    // lock only after these calls.
    for (const Material& m : materials)
        *Get(m.name) = m;
    Get("");  // the default material is always there
    MaterialLibrary& lib = Instance();
    std::lock_guard lock(lib.mutex_);
    lib.catalogued_ = true;
}

bool MaterialLibrary::Allows(const std::string& name) {
    MaterialLibrary& lib = Instance();
    std::lock_guard lock(lib.mutex_);
    // The empty name passes because Get maps it to the default material.
    return !lib.catalogued_ || name.empty() || lib.materials_.count(name) > 0;
}

void MaterialDefinition::Describe(TypeBuilder<MaterialDefinition>& t) {
    t.field("name", &MaterialDefinition::name)
        .field("color", &MaterialDefinition::color)
        .field("texture", &MaterialDefinition::texture)
        .field("surface", &MaterialDefinition::surface)
        .check(&MaterialDefinition::surface, IsSurfaceName, "expected a surface name");
}

void MaterialDefinition::Awake() {
    Apply();
}

void MaterialDefinition::Apply() const {
    // The texture offset is not written, so applying again keeps the current scroll.
    std::shared_ptr<Material> m = MaterialLibrary::Get(name);
    m->color = color;
    m->mainTexture = texture;
    m->surface = surface;
}

}  // namespace eng
