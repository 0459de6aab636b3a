#pragma once
// The world seen from straight above. North stays up (world +z up the screen, +x to the right) and
// the view sits on what the driving camera follows, so the road turns under a truck that turns.
// The camera's follow distance and height set the zoom, and the camera's own shake moves the picture.
//
// Every active mesh is drawn as its footprint on the ground, lowest top first, so what stands
// higher covers what lies under it. Trigger zones show as see-through outlines on top. The sky's
// hour darkens the whole picture.
#include <cstdint>
#include <vector>

#include "app/painter.h"
#include "platform/math/color.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace eng {
class Engine;
class GameObject;
class MeshRenderer;
class Collider;
}  // namespace eng

namespace app {

class WorldView {
  public:
    // Draws the world of the loaded scenes seen from above into the whole painter surface
    // (clears it first). Draws nothing but the ground colour when there is no camera; when the
    // driving camera goes off within a scene (cut scenes), the last view stays.
    void Draw(Painter& painter, const eng::Engine& engine);
    // Screen pixel of a world point as the last Draw placed it (tests, debugging).
    Point WorldToScreen(const eng::Vector3& world) const;

    // Pixels per world unit in the last Draw; 0 before anything was looked at.
    float pixelsPerUnit() const { return view_.scale; }
    // False when the last Draw had nothing to look from and showed only the ground.
    bool hasView() const { return hasView_; }

    // World units from the view centre to the nearer screen edge for an orbit camera that far
    // behind and that high above its target.
    static float HalfViewFor(float distance, float height);

  private:
    struct View {
        float centreX = 0, centreZ = 0;  // world point at the middle of the screen
        float scale = 0;                 // pixels per world unit
        float shakeX = 0, shakeY = 0;    // pixels the camera shake moves the picture by
        float width = 0, height = 0;     // screen size
    };
    struct P2 {
        float x = 0, z = 0;  // a point on the ground plane
    };
    // A convex outline in the pool with its colour.
    struct Patch {
        uint32_t first = 0, count = 0;
        eng::Color color;
    };
    struct Item {
        float top = 0;  // world height of the highest point; drawing order
        uint32_t seq = 0;
        Patch shape;
        uint32_t detailFirst = 0, detailCount = 0;  // extra patches drawn on top (stripes, glass)
        float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    };

    bool FindView(const eng::Engine& engine, float width, float height, View& out) const;
    void Collect(const eng::Engine& engine);
    void AddMesh(const eng::MeshRenderer& renderer);
    void AddZone(const eng::Collider& collider);
    // Quads on the top face of a box-like mesh, in its own space scaled to `size`.
    void AddTopQuad(const eng::Vector3& pos, const eng::Quaternion& rot, const eng::Vector3& size, float u0,
                    float u1, float w0, float w1, bool alongX, const eng::Color& color);
    // Convex hull of scratch_ appended to the pool; the number of points kept.
    uint32_t HullIntoPool();
    bool Visible(const Item& item) const;
    void FillPatch(Painter& painter, const Patch& patch, float alpha);
    void OutlinePatch(Painter& painter, const Patch& patch, const eng::Color& color, float thickness);
    eng::Color Lit(const eng::Color& c) const;

    View view_;
    bool hasView_ = false;
    int viewSceneLoads_ = -1;  // scene load the held view belongs to
    float light_ = 1;          // colour factor of the sky's hour

    // Rebuilt every frame; kept to reuse their storage.
    std::vector<P2> pool_;
    std::vector<P2> scratch_;
    std::vector<Item> items_;
    std::vector<Patch> details_;
    std::vector<Patch> zones_;
    std::vector<uint32_t> order_;
    std::vector<const eng::GameObject*> stack_;
    std::vector<Point> screen_;
};

}  // namespace app
