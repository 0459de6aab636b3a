#pragma once
// Materials: how a surface is drawn. Renderers that name the same material share one Material
// from the library; a renderer that changes its own look gets a private copy (Renderer::material).
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/registry.h"
#include "platform/math/color.h"
#include "platform/media/assets.h"

namespace eng {

// The surfaces a material can be drawn with; scene data names one per material ("asphalt"), and
// "plain" (the default) is the colour alone.
const std::vector<std::string>& SurfaceNames();
bool IsSurfaceName(const std::string& name);

struct Material {
    ENG_RECORD(Material)
    std::string name;
    Color color = Color::white();
    Texture mainTexture;
    Vector2 mainTextureOffset;      // scrolls the texture (a moving road, a conveyor)
    std::string surface = "plain";  // one of SurfaceNames()
};

// The process's shared materials by name. A name asked for the first time gets a white material
// without texture, so scene data only has to define the materials that look different.
class MaterialLibrary {
  public:
    // The shared material of that name, made on first use. The empty name is the default material.
    static std::shared_ptr<Material> Get(const std::string& name);
    // Null when nothing has asked for or defined that name yet.
    static std::shared_ptr<Material> Find(const std::string& name);
    static std::vector<std::string> Names();
    // Forgets every material and the catalogue; renderers that hold one keep theirs. For tests and
    // fresh sessions.
    static void Clear();
    // The game's materials, defined now: from then on scene data naming any other material is a
    // load error (without a catalogue a new name gets a white material).
    static void Catalogue(const std::vector<Material>& materials);
    // False for a name scene data may not use.
    static bool Allows(const std::string& name);

    static constexpr const char* kDefaultName = "Default-Material";

  private:
    static MaterialLibrary& Instance();
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<Material>> materials_;
    bool catalogued_ = false;
};

// Scene data's way to give a shared material its look: on waking it sets the colour and texture of
// the library material `name`. Put it on an object that starts active, ahead of the renderers that
// draw with it (any order works for drawing, since they share the one material).
class MaterialDefinition : public Component {
    ENG_COMPONENT(MaterialDefinition)
  public:
    std::string name;
    Color color = Color::white();
    Texture texture;
    std::string surface = "plain";

    void Awake() override;
    // Writes this definition into the library now.
    void Apply() const;
};

}  // namespace eng
