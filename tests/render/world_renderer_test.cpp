// The 3D world drawn from the shipped scenes through the driving camera, read back at regions: it
// follows the truck, moves with the camera's distance, height and shake, shows hit props red, the
// night level dark with the truck's headlights on the road, and the turning truck in the garage.
// Colours are checked with a tolerance, so the software rasteriser and a GPU both pass.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/draw_list_extraction.h"
#include "frontend/painter.h"
#include "level/game_manager.h"
#include "level/vehicle_collision.h"
#include "platform/engine/engine.h"
#include "platform/math/angles.h"
#include "platform/media/renderer.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain_collider.h"
#include "platform/vehicle/orbit_camera.h"
#include "platform/vehicle/vehicle_input.h"
#include "platform/vehicle/vehicle_wheel.h"
#include "render/world_renderer.h"
#include "support/game_fixture.h"

using namespace eng;

namespace {

constexpr int kWidth = 640, kHeight = 360;

class WorldRendererTest : public testing_support::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        std::string error;
        painter_ = app::Painter::Offscreen(kWidth, kHeight, error);
        ASSERT_NE(painter_, nullptr) << error;
    }

    GameObject& Truck() { return *Game_Manager::_Instance->Vehicle_Selected; }
    // Parks the truck at a spot on the map, facing north, and puts the driving camera behind it.
    void Park(float x, float z) {
        Truck().transform().SetPosition({x, Truck().transform().position().y, z});
        Truck().transform().SetRotation(Quaternion::identity());
        Truck().GetComponent<Rigidbody>()->SetVelocity(Vector3::zero());
        if (OrbitCamera* orbit = OrbitCamera::Find()) orbit->SnapToTarget();
    }
    void Draw() {
        extraction_.Fill(engine(), list_);
        view_.Draw(*painter_, list_);
    }
    // Where a renderer is drawn: the centre of its model's box, its turn and its size.
    struct Placed {
        Vector3 position, size, right, up;
    };
    static Placed PlacementOf(const MeshRenderer& r) {
        const render::Mat4 m = app::DrawListExtraction::ModelOf(r).world;
        auto column = [&m](int c) { return Vector3(m.at(0, c), m.at(1, c), m.at(2, c)); };
        return {column(3),
                {column(0).magnitude(), column(1).magnitude(), column(2).magnitude()},
                column(0).normalized(),
                column(1).normalized()};
    }
    Color PixelAt(const Vector3& world) {
        const app::Point p = view_.WorldToScreen(world);
        return painter_->MeanColor({p.x - 1, p.y - 1, 3, 3});
    }
    Color Mean() {
        return painter_->MeanColor({0, 0, static_cast<float>(kWidth), static_cast<float>(kHeight)});
    }
    static float Brightness(const Color& c) { return (c.r + c.g + c.b) / 3; }
    static bool RedDominant(const Color& c) { return c.r > 0.3f && c.g < 0.35f * c.r && c.b < 0.35f * c.r; }
    static bool BlueDominant(const Color& c) { return c.b > c.r + 0.1f && c.b > c.g + 0.05f; }
    float FromCentre(const Vector3& world) const {
        const app::Point p = view_.WorldToScreen(world);
        return std::hypot(p.x - kWidth * 0.5f, p.y - kHeight * 0.5f);
    }

    std::unique_ptr<app::Painter> painter_;
    app::DrawListExtraction extraction_;
    render::DrawList list_;
    render::WorldRenderer view_;
};

TEST_F(WorldRendererTest, HitPropShowsRed) {
    EnterLevel(2);
    GameObject& crate = Find("Levels/Level_02/Props/Crate_4_Stack/Crate");
    Transform& stack = *crate.transform().parent();  // the stack carries the mesh
    const Vector3 at = stack.position();
    Park(at.x - 4, at.z - 12);  // the crate ahead and to the right of the truck
    Draw();
    const Color before = PixelAt(at);
    EXPECT_FALSE(RedDominant(before)) << before.ToString();
    // The crate's own brown, not the road or the ground around it.
    EXPECT_GT(before.r, before.b * 1.3f) << before.ToString();

    // The truck's collision handling, as the physics reports a contact on the crate's west face.
    Collision hit;
    hit.gameObject = &crate;
    hit.collider = crate.GetComponent<Collider>();
    hit.transform = &crate.transform();
    hit.contacts.push_back({at - Vector3(0.8f, 0, 0), Vector3(-1, 0, 0)});
    Truck().GetComponent<Vehicle_collision>()->OnCollisionEnter(hit);
    ASSERT_EQ(crate.tag(), "Untagged") << "the hit did not count";
    Seconds(2);  // the hit burst drawn over the crate is gone by then
    Park(at.x - 4, at.z - 12);

    Draw();
    const Color after = PixelAt(stack.position());
    EXPECT_TRUE(RedDominant(after)) << after.ToString();
    // Only the hit crate: the other crates share its material and keep their colour.
    const Vector3 other = Find("Levels/Level_02/Props/Crate_1_Stack").transform().position();
    Park(other.x - 4, other.z - 12);
    Draw();
    EXPECT_FALSE(RedDominant(PixelAt(other))) << PixelAt(other).ToString();
}

TEST_F(WorldRendererTest, NightLevelIsDarkerAndTheHeadlightsLightTheRoad) {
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

    // The same road ahead of the truck and behind it, off the lane marking: only the lamps tell
    // them apart. Ahead lies to the side, where the cab does not hide it from the driving camera.
    const Transform& t = Truck().transform();
    Vector3 ahead = t.position() + t.forward() * 9.0f + t.right() * 2.5f;
    Vector3 behind = t.position() - t.forward() * 6.0f + t.right() * 2.5f;
    ahead.y = behind.y = 0.05f;
    const float lit = Brightness(PixelAt(ahead)), dark = Brightness(PixelAt(behind));
    EXPECT_GT(lit, dark * 1.5f + 0.02f) << "ahead " << lit << ", behind " << dark;
}

TEST_F(WorldRendererTest, CutSceneKeepsTheLastView) {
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
    EXPECT_TRUE(BlueDominant(PixelAt(truck))) << "the truck is still drawn, " << PixelAt(truck).ToString();
}

TEST_F(WorldRendererTest, GarageShowsTheChosenTruckTurning) {
    Start();
    ASSERT_TRUE(engine().LoadSceneNow(engine().BuildIndexOf("Menu")));
    Frames(2);
    Find("Canvas/Panels/Garage").SetActive(true);
    Frames(1);
    GameObject& model = Find("Canvas/Panels/Garage/Vehicles/Rover/Model");
    ASSERT_TRUE(model.activeInHierarchy());
    Draw();
    ASSERT_TRUE(view_.hasView());
    // The first truck's blue body on the turntable, where the browser's (see-through) picture of it is.
    const Vector3 body = model.transform().position() + Vector3(0, 0.5f, 0);
    const app::ScreenRect area = ScreenRectOf(Find("Canvas/Panels/Garage/Vehicles/Rover"), kWidth, kHeight);
    const app::Point at = view_.WorldToScreen(body);
    EXPECT_TRUE(area.Contains(at.x, at.y)) << at.x << ", " << at.y;
    EXPECT_TRUE(BlueDominant(PixelAt(body))) << PixelAt(body).ToString();

    const Color first = painter_->MeanColor(area);
    const float yaw = model.transform().eulerAngles().y;
    Frames(90);
    EXPECT_GT(std::fabs(eng::DeltaAngle(model.transform().eulerAngles().y, yaw)), 10.0f);
    Draw();
    const Color later = painter_->MeanColor(area);
    const float change =
        std::fabs(later.r - first.r) + std::fabs(later.g - first.g) + std::fabs(later.b - first.b);
    EXPECT_GT(change, 0.003f) << "the picture shows the truck turning";
}

TEST_F(WorldRendererTest, ArrowOverTheTruckIsSeenOverIt) {
    EnterLevel(2);
    // The first guide arrow hovers over the road; park right under it (no frame runs, so the
    // hitching zone next to it stays untouched).
    const Vector3 arrow = Find("Levels/Level_02/GuideArrows/Arrow_0").transform().position();
    Park(arrow.x, arrow.z);
    Draw();
    const Color top = PixelAt(arrow);
    EXPECT_TRUE(top.r > 0.2f && top.g > 0.6f * top.r && top.b < 0.4f * top.r)
        << "arrow yellow, " << top.ToString();
    // The truck's back, under and behind the arrow, is still the truck: its load box, as high as
    // the body rides over the truck's origin on the road.
    const Vector3 rear = Truck().transform().position() + Vector3(0, 1.6f, -2.8f);
    EXPECT_TRUE(BlueDominant(PixelAt(rear))) << PixelAt(rear).ToString();
}

// The truck rolls on its wheel objects: each is drawn where its suspension holds it, on the road,
// turned with the steering and the spin; the truck model's own wheels make way for them.
TEST_F(WorldRendererTest, WheelsAreDrawnOnTheRoadSteeringAndSpinning) {
    EnterLevel(2);
    Transform& truck = Truck().transform();
    const MeshRenderer& front = *truck.Find("Wheel_FL")->gameObject().GetComponent<MeshRenderer>();
    const MeshRenderer& rear = *truck.Find("Wheel_RL")->gameObject().GetComponent<MeshRenderer>();
    const VehicleWheel& frontWheel = *front.gameObject().GetComponent<VehicleWheel>();
    VehicleInput::Set({1, 1, 0, false});
    Seconds(1.5);
    VehicleInput::Reset();
    ASSERT_TRUE(frontWheel.grounded());
    ASSERT_GT(frontWheel.steerAngle, 5.0f);
    for (const MeshRenderer* wheel : {&front, &rear}) {
        const Placed at = PlacementOf(*wheel);
        const float radius = wheel->gameObject().GetComponent<VehicleWheel>()->radius;
        // The road's top is 5 cm up.
        EXPECT_NEAR(at.position.y - 0.05f, radius, 0.08f) << wheel->gameObject().name();
        EXPECT_NEAR(at.size.z, 2 * radius, 0.05f);
    }
    const Quaternion toTruck = Quaternion::Inverse(truck.rotation());
    const Vector3 axle = toTruck * PlacementOf(front).right;
    EXPECT_NEAR(std::atan2(-axle.z, axle.x) * kRad2Deg, frontWheel.steerAngle, 1.0f) << "drawn steering";
    const Vector3 spoke = PlacementOf(rear).up;
    Seconds(0.1);
    const Vector3 later = PlacementOf(rear).up;
    EXPECT_LT(Vector3::Dot(spoke, later), 0.99f) << "drawn rolling";
    // The truck's model carries no wheels of its own: the four wheel objects are all that is drawn.
    int wheels = 0;
    for (const MeshRenderer* r : truck.gameObject().GetComponentsInChildren<MeshRenderer>())
        if (r->mesh == "wheel") ++wheels;
    EXPECT_EQ(wheels, 4);
}

// The hitched trailer's object sits at road level; its model's wheels stand on the road under it.
TEST_F(WorldRendererTest, TheTrailerStandsOnItsWheels) {
    EnterLevel(0);
    Transform& variants = *Truck().transform().Find("Trailer");
    variants.gameObject().SetActive(true);
    GameObject& trailer = variants.GetChild(0)->gameObject();
    trailer.SetActive(true);
    const Vector3 up = trailer.transform().up();
    int wheels = 0;
    for (const MeshRenderer* r : trailer.GetComponentsInChildren<MeshRenderer>()) {
        if (r->mesh != "wheel") continue;
        ++wheels;
        const Placed w = PlacementOf(*r);
        const float bottom = Vector3::Dot(w.position - trailer.transform().position(), up) - w.size.y * 0.5f;
        EXPECT_NEAR(bottom, 0.0f, 0.05f) << r->gameObject().name() << " stands on the road";
    }
    EXPECT_GE(wheels, 2);
}

// Ground with a height field beside its "terrain" renderer is drawn in the field's shape: a hill
// ahead of the truck stands against the sky where flat ground would leave sky.
TEST_F(WorldRendererTest, AHeightFieldDrawsAsAHill) {
    EnterLevel(2);
    Transform& truck = Truck().transform();
    Vector3 centre = truck.position() + truck.forward() * 45.0f;
    centre.y = 0;
    GameObject& hill = truck.gameObject().scene()->CreateObject("Hill");
    hill.transform().SetPosition(centre);
    auto& field = hill.AddComponent<TerrainCollider>();
    field.size = {40, 0, 40};
    field.resolution = 17;
    for (int j = 0; j < 17; ++j)
        for (int i = 0; i < 17; ++i) {
            const float d = std::hypot(static_cast<float>(i - 8), static_cast<float>(j - 8)) / 8.0f;
            field.heights.push_back(14.0f * std::max(0.0f, 1.0f - d));
        }
    field.MarkChanged();
    auto& ground = hill.AddComponent<MeshRenderer>();
    ground.mesh = "terrain";
    ground.SetSharedMaterial("ground");
    if (OrbitCamera* orbit = OrbitCamera::Find()) orbit->SnapToTarget();

    // Halfway up the hill, above the camera's own height: sky unless the hill is drawn.
    const Vector3 slope = centre + Vector3(0, 8, 0);
    Draw();
    const Color withHill = PixelAt(slope);
    EXPECT_FALSE(BlueDominant(withHill)) << withHill.ToString();
    EXPECT_GT(withHill.g, withHill.b) << "the ground's green, " << withHill.ToString();

    std::fill(field.heights.begin(), field.heights.end(), 0.0f);
    field.MarkChanged();
    Draw();
    const Color flat = PixelAt(slope);
    EXPECT_TRUE(BlueDominant(flat)) << "flat ground leaves the sky, " << flat.ToString();
}

struct CameraCase {
    const char* name;
    float distance, height;
};
void PrintTo(const CameraCase& c, std::ostream* os) {
    *os << c.name << " (distance " << c.distance << ", height " << c.height << ")";
}

class WorldRendererZoom : public WorldRendererTest, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(WorldRendererZoom, FartherOrHigherCameraShowsMoreWorld) {
    EnterLevel(2);
    OrbitCamera* orbit = OrbitCamera::Find();
    ASSERT_NE(orbit, nullptr);
    orbit->SnapToTarget();
    // Beside the truck, across the view: in perspective what lies ahead stretches as the camera tips down.
    const Vector3 point = Truck().transform().position() + Vector3(6, 0, 0);
    Draw();
    const float nearPx = FromCentre(point);
    ASSERT_GT(nearPx, 20.0f);

    orbit->distance = GetParam().distance;
    orbit->height = GetParam().height;
    orbit->SnapToTarget();
    Draw();
    const float farPx = FromCentre(point);
    EXPECT_LT(farPx, nearPx * 0.9f) << "default " << nearPx << " px, now " << farPx << " px";
    // The camera still looks at the truck.
    EXPECT_LT(FromCentre(Truck().transform().position()), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cameras, WorldRendererZoom,
                         ::testing::Values(CameraCase{"TrailerHitched", 32, 9},
                                           CameraCase{"LevelTen", 16, 18}, CameraCase{"OnlyHigher", 14, 16},
                                           CameraCase{"OnlyFarther", 28, 7}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(WorldRendererTest, FollowsTheTruckAndShakesWithTheCamera) {
    EnterLevel(2);
    Park(20, 57.5f);  // on the second stretch of road, well away from the start
    Frames(2);
    Draw();
    const Vector3 truck = Truck().transform().position();
    const app::Point p = view_.WorldToScreen(truck);
    EXPECT_NEAR(p.x, kWidth * 0.5f, 1.0f);
    EXPECT_NEAR(p.y, kHeight * 0.5f, 1.0f);
    // What is drawn there is the truck's blue body.
    EXPECT_TRUE(BlueDominant(PixelAt(truck))) << PixelAt(truck).ToString();

    // A shake moves the camera inside its rig, as the collision effects do.
    Transform& lens = Find("RovoCamera/MainCamera").transform();
    lens.SetLocalPosition({0.6f, -0.3f, 0});
    Draw();
    const app::Point shaken = view_.WorldToScreen(truck);
    EXPECT_GT(std::fabs(shaken.x - p.x), 3.0f);
    EXPECT_GT(std::fabs(shaken.y - p.y), 1.5f);
    EXPECT_TRUE(BlueDominant(PixelAt(truck))) << "the picture moved with the truck in it";
    lens.SetLocalPosition(Vector3::zero());
    Draw();
    EXPECT_NEAR(view_.WorldToScreen(truck).x, p.x, 0.01f);
}

// The light presets draw the world smaller, with fewer shadow texels and baked surfaces: the same
// world, region by region, as the full preset shows it.
TEST_F(WorldRendererTest, EveryPresetShowsTheSameWorld) {
    EnterLevel(2);
    auto regions = [this] {
        std::vector<Color> out;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i)
                out.push_back(painter_->MeanColor(
                    {i * kWidth / 4.0f, j * kHeight / 3.0f, kWidth / 4.0f, kHeight / 3.0f}));
        return out;
    };
    Draw();
    const std::vector<Color> high = regions();
    for (render::Graphics g : {render::Graphics::Medium, render::Graphics::Low}) {
        SCOPED_TRACE(render::GraphicsName(g));
        const render::Quality q = render::QualityFor(g, true);
        view_.SetQuality(q);
        painter_->SetSamples(q.samples);
        Draw();
        EXPECT_LT(view_.scale(), 1.0f);
        const std::vector<Color> seen = regions();
        for (size_t k = 0; k < seen.size(); ++k) {
            EXPECT_NEAR(seen[k].r, high[k].r, 0.06f) << k;
            EXPECT_NEAR(seen[k].g, high[k].g, 0.06f) << k;
            EXPECT_NEAR(seen[k].b, high[k].b, 0.06f) << k;
        }
    }
}

// Every level at its start, as the player first sees it: the batches stay few.
TEST_F(WorldRendererTest, EveryLevelDrawsInFewBatches) {
    int busiest = 0;
    for (int level = 0; level < 20; ++level) {
        EnterLevel(level);
        Draw();
        ASSERT_TRUE(view_.hasView()) << "level " << level;
        EXPECT_LE(view_.drawCalls(), 150) << "level " << level;
        EXPECT_GT(view_.instances(), 20) << "level " << level;
        busiest = std::max(busiest, view_.drawCalls());
    }
    RecordProperty("busiest_level_draw_calls", busiest);
}

}  // namespace
