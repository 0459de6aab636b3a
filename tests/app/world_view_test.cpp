// The top-down world picture drawn from the shipped gameplay scene: it follows the truck, zooms with
// the driving camera, shakes with it, shows hit props red and the night level dark.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "app/painter.h"
#include "app/world_view.h"
#include "level/game_manager.h"
#include "level/vehicle_collision.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/orbit_camera.h"
#include "support/game_fixture.h"

using namespace eng;

namespace {

constexpr int kWidth = 640, kHeight = 360;

class WorldViewTest : public testing_support::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        std::string error;
        painter_ = app::Painter::Offscreen(kWidth, kHeight, error);
        ASSERT_NE(painter_, nullptr) << error;
    }

    GameObject& Truck() { return *Game_Manager::_Instance->Vehicle_Selected; }
    // Parks the truck at a spot on the map, facing north.
    void Park(float x, float z) {
        Truck().transform().SetPosition({x, Truck().transform().position().y, z});
        Truck().transform().SetRotation(Quaternion::identity());
        Truck().GetComponent<Rigidbody>()->SetVelocity(Vector3::zero());
    }
    void Draw() { view_.Draw(*painter_, engine()); }
    Color PixelAt(const Vector3& world) const {
        const app::Point p = view_.WorldToScreen(world);
        return painter_->ReadPixel(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
    }
    Color Mean() const {
        return painter_->MeanColor({0, 0, static_cast<float>(kWidth), static_cast<float>(kHeight)});
    }
    static float Brightness(const Color& c) { return (c.r + c.g + c.b) / 3; }
    static bool RedDominant(const Color& c) { return c.r > 0.4f && c.g < 0.25f * c.r && c.b < 0.25f * c.r; }
    float FromCentre(const Vector3& world) const {
        const app::Point p = view_.WorldToScreen(world);
        return std::hypot(p.x - kWidth * 0.5f, p.y - kHeight * 0.5f);
    }

    std::unique_ptr<app::Painter> painter_;
    app::WorldView view_;
};

TEST_F(WorldViewTest, HitPropShowsRed) {
    EnterLevel(2);
    GameObject& crate = Find("Levels/Level_02/Props/Crate_4_Stack/Crate");
    Transform& stack = *crate.transform().parent();  // the stack carries the mesh
    const Vector3 at = stack.position();
    Park(at.x + 7, at.z);
    Frames(1);

    Draw();
    const Color before = PixelAt(at);
    EXPECT_FALSE(RedDominant(before)) << before.ToString();
    // The crate's own brown, not the road or the ground around it.
    EXPECT_GT(before.r, before.b * 1.5f) << before.ToString();

    // The truck's collision handling, as the physics reports a contact on the crate's east face.
    Collision hit;
    hit.gameObject = &crate;
    hit.collider = crate.GetComponent<Collider>();
    hit.transform = &crate.transform();
    hit.contacts.push_back({at + Vector3(0.8f, 0, 0), Vector3(1, 0, 0)});
    Truck().GetComponent<Vehicle_collision>()->OnCollisionEnter(hit);
    ASSERT_EQ(crate.tag(), "Untagged") << "the hit did not count";
    Seconds(2);  // the hit burst drawn over the crate is gone by then

    Draw();
    const Color after = PixelAt(stack.position());
    EXPECT_TRUE(RedDominant(after)) << after.ToString();
    // Only the hit crate: the other crates share its material and keep their colour.
    const Vector3 other = Find("Levels/Level_02/Props/Crate_1_Stack").transform().position();
    Park(other.x + 7, other.z);
    Draw();
    EXPECT_FALSE(RedDominant(PixelAt(other))) << PixelAt(other).ToString();
}

TEST_F(WorldViewTest, NightLevelIsDarker) {
    EnterLevel(2);
    Draw();
    ASSERT_TRUE(view_.hasView());
    const float day = Brightness(Mean());
    EnterLevel(3);  // the game sets this level's sky to the small hours
    Draw();
    ASSERT_TRUE(view_.hasView());
    const float night = Brightness(Mean());
    EXPECT_LT(night, 0.6f * day) << "day " << day << ", night " << night;
    EXPECT_GT(night, 0.02f) << "the night level is still visible";
}

TEST_F(WorldViewTest, CutSceneKeepsTheLastViewAndTheMenuShowsOnlyGround) {
    EnterLevel(2);
    Draw();
    const Vector3 truck = Truck().transform().position();
    const app::Point before = view_.WorldToScreen(truck);
    // Cut scenes switch the driving camera off and play around the truck's last spot.
    Find("RovoCamera").SetActive(false);
    Draw();
    EXPECT_TRUE(view_.hasView());
    EXPECT_NEAR(view_.WorldToScreen(truck).x, before.x, 0.01f);
    EXPECT_NEAR(view_.WorldToScreen(truck).y, before.y, 0.01f);
    EXPECT_GT(PixelAt(truck).b, PixelAt(truck).r + 0.2f) << "the truck is still drawn";

    ASSERT_TRUE(engine().LoadSceneNow(engine().BuildIndexOf("Menu")));
    Frames(2);
    Draw();
    EXPECT_FALSE(view_.hasView());
    const Color corner = painter_->ReadPixel(0, 0);
    const Color mean = Mean();
    EXPECT_NEAR(mean.r, corner.r, 1e-3f);
    EXPECT_NEAR(mean.g, corner.g, 1e-3f);
    EXPECT_NEAR(mean.b, corner.b, 1e-3f);
    EXPECT_GT(corner.g, corner.b) << "ground green, " << corner.ToString();
}

TEST_F(WorldViewTest, HigherThingsCoverLowerOnes) {
    EnterLevel(2);
    // The first guide arrow hovers over the road; park right under it (no frame runs, so the
    // hitching zone next to it stays untouched).
    const Vector3 arrow = Find("Levels/Level_02/GuideArrows/Arrow_0").transform().position();
    Park(arrow.x, arrow.z);
    Draw();
    const Color top = PixelAt(arrow);
    EXPECT_TRUE(top.r > 0.6f && top.g > 0.5f && top.b < 0.3f) << "arrow yellow, " << top.ToString();
    // Behind the arrow the truck still covers the road.
    const Color rear = PixelAt(arrow - Vector3(0, 0, 2.5f));
    EXPECT_GT(rear.b, rear.r + 0.2f) << rear.ToString();
}

struct CameraCase {
    const char* name;
    float distance, height;
};
void PrintTo(const CameraCase& c, std::ostream* os) {
    *os << c.name << " (distance " << c.distance << ", height " << c.height << ")";
}

class WorldViewZoom : public WorldViewTest, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(WorldViewZoom, FartherOrHigherCameraShowsMoreWorld) {
    EnterLevel(2);
    OrbitCamera* orbit = OrbitCamera::Find();
    ASSERT_NE(orbit, nullptr);
    const Vector3 point = Truck().transform().position() + Vector3(6, 0, 4);
    Draw();
    const float nearPx = FromCentre(point);
    ASSERT_GT(nearPx, 20.0f);

    orbit->distance = GetParam().distance;
    orbit->height = GetParam().height;
    Draw();
    const float farPx = FromCentre(point);
    EXPECT_LT(farPx, nearPx * 0.9f) << "default " << nearPx << " px, now " << farPx << " px";
    // The truck in the middle still is the truck.
    EXPECT_LT(FromCentre(Truck().transform().position()), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cameras, WorldViewZoom,
                         ::testing::Values(CameraCase{"TrailerHitched", 32, 9},
                                           CameraCase{"LevelTen", 16, 18}, CameraCase{"OnlyHigher", 14, 16},
                                           CameraCase{"OnlyFarther", 28, 7}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(WorldViewTest, FollowsTheTruckAndShakesWithTheCamera) {
    EnterLevel(2);
    Park(20, 57.5f);  // on the second stretch of road, well away from the start
    Frames(2);
    Draw();
    const Vector3 truck = Truck().transform().position();
    const app::Point p = view_.WorldToScreen(truck);
    EXPECT_NEAR(p.x, kWidth * 0.5f, 1.0f);
    EXPECT_NEAR(p.y, kHeight * 0.5f, 1.0f);
    // What is drawn there is the truck's blue body.
    const Color body = PixelAt(truck);
    EXPECT_GT(body.b, body.r + 0.2f) << body.ToString();
    EXPECT_GT(body.b, body.g + 0.1f) << body.ToString();

    // A shake moves the camera inside its rig, as the collision effects do.
    Transform& lens = Find("RovoCamera/MainCamera").transform();
    lens.SetLocalPosition({0.6f, -0.3f, 0});
    Draw();
    const app::Point shaken = view_.WorldToScreen(truck);
    EXPECT_GT(std::fabs(shaken.x - p.x), 3.0f);
    EXPECT_GT(std::fabs(shaken.y - p.y), 1.5f);
    EXPECT_GT(PixelAt(truck).b, PixelAt(truck).r + 0.2f) << "the picture moved with the truck in it";
    lens.SetLocalPosition(Vector3::zero());
    Draw();
    EXPECT_NEAR(view_.WorldToScreen(truck).x, p.x, 0.01f);
}

}  // namespace
