#pragma once
// The 3D world through the main camera: every active, enabled MeshRenderer drawn as its model at
// its world pose and scale, in its material's colour and procedural surface, lit by the sky's
// sun (with one shadow map), fogged with distance under a sky gradient. At night the player's
// truck lights the road with its headlights.
//
// Instances are batched by shape: one instanced draw per shape carries every renderer's pose,
// colour and surface, so a level costs a few dozen draw calls however many props it has.
#include <array>
#include <map>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"
#include "render/mat4.h"
#include "render/mesh_library.h"
#include "render/painter.h"

namespace eng {
class Engine;
class GameObject;
class MeshFilter;
class MeshRenderer;
class TerrainCollider;
}  // namespace eng

namespace render {

// Sun, sky and fog for an hour of the sky's clock.
struct Lighting {
    eng::Vector3 toSun;  // unit vector towards the sun (the moon at night)
    eng::Color sun;      // colour times strength of that light
    eng::Color ambientSky, ambientGround;
    eng::Color zenith, horizon;
    float fogDensity = 0;
    float headlights = 0;  // 0 by day .. 1 at night
    static Lighting At(float hours, float lightLevel);
};

// A mesh's buffers on the GL context.
struct GpuMesh {
    unsigned vao = 0, vbo = 0, ibo = 0;
    int indexCount = 0;
};

// Where a renderer's model is drawn: its object's pose, with a wheel object's wheel hung down by
// the suspension and a trailer stood on its object's origin at road level.
struct Placement {
    eng::Vector3 position, size;
    eng::Quaternion rotation;
    bool ownWheels = false;  // the body rolls on wheel objects: the model's own wheels are left out
};

class WorldRenderer {
  public:
    static Placement PlacementOf(const eng::MeshRenderer& renderer);

    WorldRenderer() = default;
    ~WorldRenderer();
    WorldRenderer(const WorldRenderer&) = delete;
    WorldRenderer& operator=(const WorldRenderer&) = delete;

    // Draws the world of the loaded scenes into the painter's whole target (clearing it first).
    // With no main camera the sky and ground show alone; when the camera goes off within a scene
    // (cut scenes) the last view stays.
    void Draw(Painter& painter, const eng::Engine& engine);

    // Screen pixel of a world point as the last Draw saw it (tests, debugging); false behind the camera.
    bool WorldToScreen(const eng::Vector3& world, Point& out) const;
    Point WorldToScreen(const eng::Vector3& world) const;
    // False when the last Draw had no camera to look through.
    bool hasView() const { return hasView_; }
    // What the last Draw sent: instanced draws, triangles and renderers drawn.
    int drawCalls() const { return drawCalls_; }
    long long triangles() const { return triangles_; }
    int instances() const { return instanceCount_; }

  private:
    struct Instance {
        float model[16];
        float colour[4];
        float params[4];  // surface, emissive, texture offset x, y
    };
    struct Batch {
        std::vector<Instance> items;
    };
    using ShapeMesh = GpuMesh;

    // Ground drawn from a renderer's sibling height field: one mesh per field, remade when it changes.
    struct TerrainMesh {
        ShapeMesh mesh;
        size_t signature = 0;
        bool used = false;
    };
    // Generated geometry (a road) goes the same way, keyed by its filter and remade by version.
    struct TerrainDraw {
        const eng::TerrainCollider* field = nullptr;
        const eng::MeshFilter* filter = nullptr;
        Instance instance{};
        const TerrainMesh* mesh = nullptr;
    };
    void PrepareTerrains();
    void DrawTerrains(bool shadowPass);

    bool MakeGl();
    void Collect(const eng::Engine& engine);
    void AddRenderer(const eng::MeshRenderer& renderer);
    bool FindView(const eng::Engine& engine, float aspect);
    void DrawBatches(unsigned program, bool shadowPass, bool blended);
    void DrawShadows(const eng::Vector3& focus);

    bool glReady_ = false, glFailed_ = false;
    unsigned program_ = 0, shadowProgram_ = 0, skyProgram_ = 0;
    unsigned instanceVbo_ = 0, skyVao_ = 0;
    unsigned shadowFbo_ = 0, shadowTexture_ = 0;
    std::array<ShapeMesh, kShapeCount> meshes_{};

    std::array<Batch, kShapeCount> opaque_{}, blended_{};
    std::vector<const eng::GameObject*> stack_;
    std::vector<Instance> upload_;
    std::map<const void*, TerrainMesh> terrainMeshes_;
    std::vector<TerrainDraw> terrains_;

    Mat4 view_, projection_, viewProjection_, lightViewProjection_;
    eng::Vector3 eye_, focus_;
    float fov_ = 60;
    bool hasView_ = false;
    int viewSceneLoads_ = -1;
    float width_ = 1, height_ = 1;

    float hours_ = 12, lightLevel_ = 1;
    bool haveLamps_ = false;
    eng::Vector3 lampPos_[2], lampDir_;

    int drawCalls_ = 0, instanceCount_ = 0;
    long long triangles_ = 0;
};

}  // namespace render
