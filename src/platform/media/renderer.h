#pragma once
// What draws an object. Scene data names the shared material ("sharedMaterial": "road"); game code
// that recolours one truck asks for `material()`, which gives that renderer its own copy so every
// other renderer of the shared material keeps its look.
//
// A renderer is drawn while it is active and enabled: the component's own enabled flag (the scene
// file's "enabled" key, SetEnabled in code) is the renderer's visibility.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/registry.h"
#include "platform/media/material.h"

namespace eng {

// A renderer's link to its shared material; scene data writes it as the material name.
class SharedMaterial {
  public:
    SharedMaterial() = default;
    explicit SharedMaterial(std::shared_ptr<Material> m) : material_(std::move(m)) {}
    // The library's default material when nothing was set.
    const std::shared_ptr<Material>& get() const;

  private:
    mutable std::shared_ptr<Material> material_;
};

template <>
struct ValueTraits<SharedMaterial> : PlainTraits<SharedMaterial> {
    static std::string Name() { return "Material"; }
    static void FromJson(SharedMaterial& v, const Json& j, const ReadContext&) {
        if (j.is_null()) {
            v = SharedMaterial(MaterialLibrary::Get(""));
            return;
        }
        if (!j.is_string()) detail::Expected("a material name or null", j);
        const std::string name = j.get<std::string>();
        if (!MaterialLibrary::Allows(name)) throw DataError("unknown material '" + name + "'");
        v = SharedMaterial(MaterialLibrary::Get(name));
    }
    static Json ToJson(const SharedMaterial& v) { return v.get()->name; }
    static bool FromText(SharedMaterial& v, std::string_view t) {
        const std::string name = t == "null" ? std::string() : std::string(t);
        if (!MaterialLibrary::Allows(name)) return false;
        v = SharedMaterial(MaterialLibrary::Get(name));
        return true;
    }
};

class Renderer : public Component {
    ENG_COMPONENT(Renderer)
  public:
    Renderer() = default;
    ~Renderer() override = 0;

    // The library material every renderer naming it shares; changing it changes all of them.
    Material& sharedMaterial() const { return *shared_.get(); }
    const std::shared_ptr<Material>& sharedMaterialPtr() const { return shared_.get(); }
    // Replaces the shared material and drops this renderer's own copy.
    void SetSharedMaterial(std::shared_ptr<Material> m);
    void SetSharedMaterial(const std::string& name) { SetSharedMaterial(MaterialLibrary::Get(name)); }

    // This renderer's own material, copied from the shared one the first time it is asked for.
    Material& material();
    bool hasOwnMaterial() const { return own_ != nullptr; }
    // What the front-end draws: the own copy once made, else the shared material.
    const Material& displayedMaterial() const { return own_ ? *own_ : sharedMaterial(); }

  protected:
    template <class T>
    static void DescribeRenderer(TypeBuilder<T>& t) {
        t.field("sharedMaterial", &Renderer::shared_);
    }

  private:
    SharedMaterial shared_;
    std::unique_ptr<Material> own_;
};

// The shapes a MeshRenderer can name: the renderer draws each, and scene data naming any other
// is a load error.
const std::vector<std::string>& MeshNames();
bool IsMeshName(const std::string& name);

// Draws a simple shape (one of MeshNames()) scaled to `size` before the object's own scale.
// "terrain" is the ground of the TerrainCollider on the same object.
class MeshRenderer final : public Renderer {
    ENG_COMPONENT(MeshRenderer)
  public:
    std::string mesh = "box";
    Vector3 size = Vector3::one();

    ~MeshRenderer() override;
    void OnEnable() override;
    void OnDisable() override;

    // Every renderer that is active and enabled now, in the order they were enabled: what the
    // draw list is made from, without walking the scenes.
    static const std::vector<MeshRenderer*>& Shown();

  private:
    void Hide();
    size_t shownSlot_ = kNotShown;
    static constexpr size_t kNotShown = static_cast<size_t>(-1);
};

}  // namespace eng
