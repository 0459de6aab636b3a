#pragma once
// The 3D world of a draw list: every model at its world matrix in its colour and surface, the
// ground of its height fields and the meshes the game made, lit by the sun of the sky's hour (with
// one shadow map), fogged with distance under a sky gradient. At night the list's lamps light the
// road.
//
// Instances are batched by shape: one instanced draw per shape carries every model's pose, colour
// and surface, so a level costs a few dozen draw calls however many props it has.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"
#include "render/draw_list.h"
#include "render/mat4.h"
#include "render/mesh_library.h"
#include "render/painter.h"
#include "render/quality.h"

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

// Value noise (green) and its three-octave sum (red) of the surfaces, `period` noise cells a side
// at `size` texels, tiling: baked once when the renderer starts.
struct NoiseTexture {
    int size = 0, period = 0;
    std::vector<uint8_t> texels;  // RG, row by row
};
NoiseTexture BakeNoise(int size, int period);

class WorldRenderer {
  public:
    WorldRenderer() = default;
    ~WorldRenderer();
    WorldRenderer(const WorldRenderer&) = delete;
    WorldRenderer& operator=(const WorldRenderer&) = delete;

    // Draws the list into the painter's whole target (clearing it first). With no view the
    // list's ground colour fills it.
    void Draw(Painter& painter, const DrawList& list);

    // The shadow and resolution of the pictures from now on (High's by default). Below a scale of
    // 1 the world is drawn at that share of the target's size and stretched over it.
    void SetQuality(const Quality& quality);
    // The resolution of the next pictures, within the quality's range (the dynamic resolution's).
    void SetScale(float scale);
    const Quality& quality() const { return quality_; }
    float scale() const { return scale_; }

    // Screen pixel of a world point as the last Draw saw it (tests, debugging); false behind the camera.
    bool WorldToScreen(const eng::Vector3& world, Point& out) const;
    Point WorldToScreen(const eng::Vector3& world) const;
    // False when the last Draw had no view to look through.
    bool hasView() const { return hasView_; }
    // What the last Draw sent: instanced draws, triangles and things drawn.
    int drawCalls() const { return drawCalls_; }
    long long triangles() const { return triangles_; }
    int instances() const { return instanceCount_; }
    // Why the world could not be drawn, once: the caller says so where it reports errors.
    std::string TakeFailure() { return std::exchange(failure_, {}); }

  private:
    struct Instance {
        float model[16];
        float colour[4];
        float params[4];  // surface, emissive, texture offset x, y
    };
    struct Batch {
        std::vector<Instance> items;
    };
    // A mesh made from the list (a height field's ground, a game-made mesh), kept while its id is drawn.
    struct KeptMesh {
        GpuMesh mesh;
        uint64_t version = 0;
        bool used = false;
    };
    struct OwnDraw {
        const GpuMesh* mesh = nullptr;
        Instance instance{};
        bool blended = false;
    };

    bool MakeGl();
    void Collect(const DrawList& list);
    void AddModel(const ModelDraw& draw);
    void AddParticles(const DrawList& list);
    void PrepareMeshes(const DrawList& list);
    const GpuMesh& Kept(uint64_t id, uint64_t version, const std::function<MeshData()>& make);
    void FindView(const DrawList& list, float aspect);
    void DrawBatches(bool shadowPass, bool blended);
    void DrawOwn(bool shadowPass, bool blended);
    void DrawShadows(const eng::Vector3& focus);
    bool MakeShadowMap();
    // Binds where the world is drawn: the painter's target, or the smaller picture stretched over it.
    void BindWorldTarget(Painter& painter, int& width, int& height);
    void Compose(Painter& painter);

    bool glReady_ = false, glFailed_ = false;
    std::string failure_;
    unsigned program_ = 0, shadowProgram_ = 0, skyProgram_ = 0;
    unsigned instanceVbo_ = 0, skyVao_ = 0;
    unsigned shadowFbo_ = 0, shadowTexture_ = 0;
    int shadowSize_ = 0;
    unsigned noiseTexture_ = 0;
    unsigned smallFbo_ = 0, smallColour_ = 0, smallDepth_ = 0, composeProgram_ = 0;
    int smallW_ = 0, smallH_ = 0;
    bool small_ = false;
    Quality quality_;
    float scale_ = 1;
    std::array<GpuMesh, kShapeCount> meshes_{};

    std::array<Batch, kShapeCount> opaque_{}, blended_{};
    std::map<uint64_t, KeptMesh> kept_;
    std::vector<OwnDraw> own_;

    Mat4 view_, projection_, viewProjection_, lightViewProjection_;
    eng::Vector3 eye_, focus_;
    eng::Quaternion eyeRotation_;
    float fov_ = 60;
    bool hasView_ = false;
    float width_ = 1, height_ = 1;

    float hours_ = 12, lightLevel_ = 1;

    int drawCalls_ = 0, instanceCount_ = 0;
    long long triangles_ = 0;
};

}  // namespace render
