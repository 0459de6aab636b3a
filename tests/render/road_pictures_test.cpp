// The road as the driving camera shows it, read back at points of the road itself: through a bend
// the lane stays asphalt between its lines (no stripes fanned across it), the edge line is there all
// the way round, and beside a lake the road is dry. Points come from the road's own geometry.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "app/draw_list_extraction.h"
#include "frontend/painter.h"
#include "level/game_manager.h"
#include "level/road_surface.h"
#include "platform/engine/engine.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/orbit_camera.h"
#include "render/world_renderer.h"
#include "support/game_fixture.h"

using namespace eng;

namespace {

constexpr int kWidth = 640, kHeight = 360;

class RoadPictures : public testing_support::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        std::string error;
        painter_ = app::Painter::Offscreen(kWidth, kHeight, error);
        ASSERT_NE(painter_, nullptr) << error;
    }
    RoadSurface& Road(int level) {
        char path[32];
        std::snprintf(path, sizeof path, "Levels/Level_%02d/Road", level);
        return *Find(path).GetComponent<RoadSurface>();
    }
    // The truck on the road `along` metres from its start, facing along it, the camera behind.
    void ParkOnRoad(RoadSurface& road, float along) {
        const road::Section s = road.geometry().At(along);
        GameObject& truck = *Game_Manager::_Instance->Vehicle_Selected;
        truck.transform().SetPosition(s.centre + Vector3(0, 0.1f, 0));
        truck.transform().SetRotation(Quaternion::LookRotation(s.forward, Vector3::up()));
        truck.GetComponent<Rigidbody>()->SetVelocity(Vector3::zero());
        if (OrbitCamera* orbit = OrbitCamera::Find()) orbit->SnapToTarget();
    }
    void Draw() {
        extraction_.Fill(engine(), list_);
        view_.Draw(*painter_, list_);
        ASSERT_TRUE(view_.hasView());
        // Below the top of the truck's roof the truck may stand in front of the road.
        const Vector3 truck = Game_Manager::_Instance->Vehicle_Selected->transform().position();
        truckTop_ = view_.WorldToScreen(truck + Vector3(0, 4.5f, 0)).y;
    }
    // The colour at a point of the road's surface, when the camera sees it clear of the truck.
    bool Seen(RoadSurface& road, float along, float right, Color& out) {
        const road::Section s = road.geometry().At(along);
        const Vector3 p = s.centre + s.lateral * right + Vector3(0, 0.02f, 0);
        app::Point at;
        if (!view_.WorldToScreen(p, at)) return false;
        if (at.x < 4 || at.y < 4 || at.x > kWidth - 4 || at.y > kHeight - 4 || at.y > truckTop_) return false;
        out = painter_->MeanColor({at.x - 1, at.y - 1, 3, 3});
        return true;
    }
    static float Brightness(const Color& c) { return (c.r + c.g + c.b) / 3; }
    static bool Watery(const Color& c) { return c.b > c.r + 0.3f && c.b > c.g + 0.1f; }

    std::unique_ptr<app::Painter> painter_;
    app::DrawListExtraction extraction_;
    render::DrawList list_;
    render::WorldRenderer view_;
    float truckTop_ = kHeight;
};

TEST_F(RoadPictures, ABendKeepsItsLaneClearAndItsEdgeLine) {
    // Level 1's first corner: the road bends left about 40 m from the start.
    EnterLevel(1);
    RoadSurface& road = Road(1);
    const float half = road.width / 2;
    ParkOnRoad(road, 30);
    Draw();
    int lane = 0, laneDark = 0, edge = 0, edgeBright = 0;
    for (float along = 42; along <= 75; along += 1.5f) {
        for (float right : {-half + 1.5f, -half / 2, -1.0f, 1.0f, half / 2, half - 1.5f}) {
            Color c;
            if (!Seen(road, along, right, c)) continue;
            ++lane;
            if (Brightness(c) < 0.5f) ++laneDark;
        }
        for (float side : {-1.0f, 1.0f}) {
            // The line, thin at a distance, still shows lighter than the asphalt just inside it.
            Color line, asphalt;
            if (!Seen(road, along, side * (half - road::kEdgeLineInset - road::kEdgeLineWidth / 2), line) ||
                !Seen(road, along, side * (half - 1.5f), asphalt))
                continue;
            ++edge;
            if (Brightness(line) > Brightness(asphalt) + 0.05f) ++edgeBright;
        }
    }
    ASSERT_GT(lane, 40) << "the bend is in view";
    EXPECT_EQ(laneDark, lane) << "stripes across the lane";
    ASSERT_GT(edge, 10);
    // Far off the 0.2 m line is under a pixel and a prop or a post may stand in front: most of it.
    EXPECT_GT(edgeBright * 10, edge * 6) << "the edge line breaks in the bend";
}

// The levels with a lake or the sea by the road: driving along it, the road is never under water.
class RoadByTheWater : public RoadPictures, public testing::WithParamInterface<int> {};

TEST_P(RoadByTheWater, TheRoadIsDry) {
    const int level = GetParam();
    EnterLevel(level);
    RoadSurface& road = Road(level);
    const float half = road.width / 2;
    int seen = 0, wet = 0;
    for (float at = 10; at < road.geometry().length - 30; at += 20) {
        ParkOnRoad(road, at);
        Draw();
        for (float along = at + 8; along <= at + 28; along += 2)
            for (float right : {-half + 1, -2.0f, 2.0f, half - 1}) {
                Color c;
                if (!Seen(road, along, right, c)) continue;
                ++seen;
                if (Watery(c)) ++wet;
            }
    }
    ASSERT_GT(seen, 50);
    EXPECT_EQ(wet, 0) << "water over the road at " << wet << " of " << seen << " points";
}

INSTANTIATE_TEST_SUITE_P(Lakes, RoadByTheWater, testing::Values(2, 7, 14, 18),
                         [](const auto& tp) { return "Level" + std::to_string(tp.param); });

}  // namespace
