// The renderer on a hand-made draw list, no game behind it: a mesh the game made is drawn and kept
// on the GPU by its id and version (new data under the same version is not read), one gone from
// the list goes, and particles face the lens in their own colour.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frontend/painter.h"
#include "render/draw_list.h"
#include "render/world_renderer.h"

namespace {

using eng::Color;
using eng::Vector3;

constexpr int kSize = 64;

// A wall of two triangles across the view, 10 m ahead of a lens at the origin looking along +z.
std::shared_ptr<render::MeshData> Wall() {
    auto m = std::make_shared<render::MeshData>();
    m->vertices = {
        {-20, -20, 10, 0, 0, -1}, {20, -20, 10, 0, 0, -1}, {20, 20, 10, 0, 0, -1}, {-20, 20, 10, 0, 0, -1}};
    m->indices = {0, 1, 2, 0, 2, 3};
    return m;
}

class DrawListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        painter_ = app::Painter::Offscreen(kSize, kSize, error);
        ASSERT_NE(painter_, nullptr) << error;
        list_.view.has = true;
        list_.view.fieldOfView = 60;
    }
    Color Centre() {
        view_.Draw(*painter_, list_);
        return painter_->MeanColor({kSize / 2 - 2, kSize / 2 - 2, 4, 4});
    }
    std::unique_ptr<app::Painter> painter_;
    render::DrawList list_;
    render::WorldRenderer view_;
};

TEST_F(DrawListTest, AGameMadeMeshIsKeptByItsVersion) {
    const Color sky = Centre();
    render::MeshDraw wall;
    wall.id = 7;
    wall.version = 1;
    wall.data = Wall();
    wall.look.colour = Color(1, 0, 0, 1);
    wall.look.surface = render::Surface::Glow;  // lit by itself: its colour whatever the sun does
    list_.meshes.push_back(wall);
    const Color red = Centre();
    EXPECT_GT(red.r, red.g + 0.3f) << red.ToString();
    EXPECT_GT(view_.triangles(), 2);

    // Same id and version: the kept mesh is drawn, the new (empty) data is not read.
    list_.meshes[0].data = std::make_shared<render::MeshData>();
    EXPECT_EQ(Centre(), red);
    // A new version is made afresh: nothing to draw now.
    list_.meshes[0].version = 2;
    const Color empty = Centre();
    EXPECT_NEAR(empty.r, sky.r, 0.02f);
    // Gone from the list, gone from the picture; back with data, drawn again.
    list_.meshes.clear();
    EXPECT_NEAR(Centre().r, sky.r, 0.02f);
    wall.version = 3;
    list_.meshes.push_back(wall);
    EXPECT_EQ(Centre(), red);
}

TEST_F(DrawListTest, ParticlesFaceTheLensInTheirColour) {
    const Color sky = Centre();
    list_.particles.push_back({Vector3(0, 0, 5), 1.0f, Color(0, 1, 0, 1)});
    const Color seen = Centre();
    EXPECT_GT(seen.g, seen.r + 0.3f) << seen.ToString();
    // Seen from the side the square still faces the lens.
    list_.view.eye = Vector3(-5, 0, 5);
    list_.view.rotation = eng::Quaternion::Euler({0, 90, 0});
    const Color side = Centre();
    EXPECT_GT(side.g, side.r + 0.3f) << side.ToString() << " sky " << sky.ToString();
}

TEST_F(DrawListTest, WithoutAViewTheGroundColourFills) {
    list_.view.has = false;
    list_.ground = Color(0.2f, 0.4f, 0.8f, 1);
    list_.lightLevel = 1;
    const Color c = Centre();
    EXPECT_NEAR(c.b, 0.8f, 0.02f);
    EXPECT_FALSE(view_.hasView());
}

TEST(DrawListDigest, ChangesWithWhatIsSeenAndNotWithTheClock) {
    render::DrawList list;
    list.view.has = true;
    list.models.push_back({0, render::Mat4::Translation({1, 0, 0}), {}});
    const uint64_t d = render::Digest(list);
    list.seconds = 12.5f;
    EXPECT_EQ(render::Digest(list), d) << "still water is still";
    render::DrawList moved = list;
    moved.models[0].world = render::Mat4::Translation({1, 0, 0.01f});
    EXPECT_NE(render::Digest(moved), d);
    render::DrawList recoloured = list;
    recoloured.models[0].look.colour = Color(1, 0, 0, 1);
    EXPECT_NE(render::Digest(recoloured), d);
    render::DrawList more = list;
    more.particles.push_back({});
    EXPECT_NE(render::Digest(more), d);
    render::DrawList turned = list;
    turned.view.rotation = eng::Quaternion::Euler({0, 1, 0});
    EXPECT_NE(render::Digest(turned), d);
}

}  // namespace
