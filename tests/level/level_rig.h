/*
 * Runs the gameplay components on an engine whose time moves as tests call Frame, with the level
 * assembled from plain objects. The LevelRig constructor resets the process-wide services and
 * loads build scene 2. BuildLevel then stores the chosen level and vehicle, creates the objects
 * and wires them into Game_Manager and, unless told not to, GP_Manager. A test can still change
 * fields before its next Frame, which runs the set-up. The returned LevelParts points into the
 * current scene, so a test that loads a scene again has to call BuildLevel again and use the new
 * result.
 */
#pragma once
// A bare engine on a manual clock and a small gameplay scene built in code, for the level
// components' own tests. Build indices 0 to 2 are empty scenes made in code, so scene loads of
// the outcome buttons can be watched without the shipped data.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ads/admob_manager.h"
#include "ads/ads_controller.h"
#include "app/register_types.h"
#include "core/keys.h"
#include "level/game_manager.h"
#include "level/gp_manager.h"
#include "level/vehicle_collision.h"
#include "level/vehicle_feedback.h"
#include "menu/reward_button_lvls.h"
#include "platform/analytics_sdk/analytics_service.h"
#include "platform/device/log.h"
#include "platform/device/platform.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/media/audio.h"
#include "platform/media/material.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/prefs_store.h"
#include "platform/sky/sky_time_of_day.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/orbit_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_input.h"
#include "support/temp_dir.h"

namespace level_rig {

// Default frame length in seconds, so 30 frames move the clock by half a second.
inline constexpr double kFrame = 1.0 / 60;

// Checks the axes one by one, not the distance, so a point may be off by tol on all three at once
// and still pass. A NaN coordinate fails, because its comparison is false. Both vectors go into
// the failure text.
inline ::testing::AssertionResult Near(const eng::Vector3& a, const eng::Vector3& b, float tol = 1e-4f) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.ToString() << " is not " << b.ToString();
}

// Two rotations are the same when they send the three axes to the same places.
inline ::testing::AssertionResult SameRotation(const eng::Quaternion& a, const eng::Quaternion& b,
                                               float tol = 1e-4f) {
    // Comparing turned axes instead of the four components lets q and -q pass as equal, since both
    // describe the same rotation.
    for (eng::Vector3 axis : {eng::Vector3::right(), eng::Vector3::up(), eng::Vector3::forward()}) {
        if (!Near(a * axis, b * axis, tol))
            return ::testing::AssertionFailure() << a.ToString() << " is not " << b.ToString();
    }
    return ::testing::AssertionSuccess();
}

// What BuildLevel puts in the scene; every pointer stays valid until the scene is replaced.
struct LevelParts {
    // Plain pointers to objects the engine's scene holds: copying this struct is fine, and it
    // frees nothing.
    eng::GameObject* managerObject = nullptr;
    Game_Manager* gm = nullptr;
    std::vector<eng::GameObject*> levels;
    std::vector<eng::GameObject*> vehicles;
    std::vector<eng::GameObject*> starts;
    std::vector<eng::GameObject*> trailers;          // per vehicle, the holder of the trailer variants
    std::vector<eng::GameObject*> standingTrailers;  // per vehicle, the trailer the zone belongs to
    // In the order of cut_scene_lvl1 to cut_scene_lvl6, so index 0 is cut_scene_lvl1.
    std::array<eng::GameObject*, 6> cutScenes{};
    eng::GameObject* woodsCut = nullptr;
    eng::GameObject* rovoCamera = nullptr;
    eng::OrbitCamera* orbit = nullptr;
    eng::GameObject* canvas = nullptr;
    eng::Text* lifeText = nullptr;
    eng::GameObject* hitEffect = nullptr;
    eng::SkyTimeOfDay* sky = nullptr;
    eng::Image* fuel = nullptr;

    // From here down the pointers stay null when LevelOptions::outcome is false.
    eng::GameObject* outcomeObject = nullptr;
    GP_Manager* gp = nullptr;
    eng::GameObject* completePanel = nullptr;
    eng::GameObject* failedPanel = nullptr;
    eng::Text* failReason = nullptr;
    eng::GameObject* pausePanel = nullptr;
    eng::GameObject* nextButton = nullptr;
    eng::GameObject* loadingAds = nullptr;
    eng::Text* pointsText = nullptr;
    eng::Text* totalPointsText = nullptr;
    // Locked and real forms of the control-change and horn buttons.
    eng::GameObject* controlAd = nullptr;
    eng::GameObject* controlBtn = nullptr;
    std::array<eng::GameObject*, 3> hornAd{};
    std::array<eng::GameObject*, 3> horn{};

    // BuildLevel leaves Vehicle_Selected alone, so this and lives() are for use after the first
    // Frame has run the set-up. Before that, reach a vehicle through vehicles[i].
    eng::GameObject& vehicle() const { return *gm->Vehicle_Selected; }
    Vehicle_collision& lives() const { return *vehicle().GetComponent<Vehicle_collision>(); }
};

// level and vehicle are stored as given and not checked against the two counts, so keep them below
// levelCount and vehicleCount. With outcome false there is no GP_Manager and there are no panels
// or buttons.
struct LevelOptions {
    int level = 0;
    int vehicle = 0;
    int levelCount = 20;
    int vehicleCount = 3;
    bool outcome = true;
};

// A different value for each level, so points taken from the wrong index show up: level 0 gives
// 100, level 2 gives 120, level 19 gives 290.
inline int PointsOf(int level) {
    return 100 + 10 * level;
}

// Prefs, logs, recorded events, random state and the reward flags are shared by the whole process,
// so the constructor puts them in a known state before each test. Derived fixtures call BuildLevel
// themselves, with the options they need.
class LevelRig : public ::testing::Test {
  protected:
    // The fakes are in place before the engine is constructed. Physics and the component types
    // follow before any scene is loaded.
    LevelRig() : fakes(eng::Platform::ResetToFakes()), engine(clock) {
        eng::PhysicsWorld::Install(engine);
        app::RegisterAllTypes();
        engine.SetBuildScenes({{"Start", ""}, {"Menu", ""}, {"Game_Play", ""}}, nullptr);
        engine.LoadSceneNow(2);
        // Cleared after the scene load, so that lines written while starting up do not count
        // towards the test.
        eng::Log::Get().Clear();
        eng::Log::Get().SetEnabled(true);
        eng::AnalyticsService::Get().Clear();
        eng::AudioLog::Get().Clear();
        eng::MaterialLibrary::Clear();
        eng::VehicleInput::Reset();
        eng::PlayerPrefs::Use(nullptr);
        // A fixed seed makes random draws repeat from run to run.
        eng::Random::InitState(1234);
        Reward_Button_Lvls::IsFrom_Rewaded = false;
        Reward_Button_Lvls::Rewaded_Level = -1;
    }
    ~LevelRig() override {
        Reward_Button_Lvls::IsFrom_Rewaded = false;
        Reward_Button_Lvls::Rewaded_Level = -1;
        // disk_ is destroyed after this body has run, so the prefs have to let go of its pointer
        // here or they would keep a dangling one into the next test.
        eng::PlayerPrefs::Use(nullptr);
    }

    // One frame of `seconds` on the clock (game time follows at the time scale).
    void Frame(double seconds = kFrame) {
        // The clock moves first, so the step already sees the new time.
        clock.Advance(seconds);
        engine.Step();
    }
    void Frames(int n, double seconds = kFrame) {
        for (int i = 0; i < n; ++i)
            Frame(seconds);
    }

    eng::GameObject& Make(std::string name, eng::GameObject* parent = nullptr, bool active = true) {
        // The engine keeps the object; the reference is for wiring. Without a parent it becomes a
        // root of the scene.
        eng::GameObject& go = engine.CreateObject(std::move(name), parent ? &parent->transform() : nullptr);
        if (!active) go.SetActive(false);
        return go;
    }

    // A store backed by a file in a temporary folder, so a flush can be seen on disk.
    eng::PrefsStore& DiskPrefs() {
        // Made on the first call and reused after that. Call it before BuildLevel if the level and
        // vehicle keys should land in this store, because BuildLevel writes to whichever store is
        // in use at that moment.
        if (!disk_) {
            disk_ = std::make_unique<eng::PrefsStore>(dir_ / "prefs.json");
            eng::PlayerPrefs::Use(disk_.get());
        }
        return *disk_;
    }
    // The store as it is on disk now.
    eng::PrefsStore Reread() const { return eng::PrefsStore(dir_ / "prefs.json"); }

    static std::vector<std::string> EventNames() {
        std::vector<std::string> out;
        for (const auto& e : eng::AnalyticsService::Get().Events())
            out.push_back(e.name);
        return out;
    }
    static size_t CountEvent(const std::string& name) {
        size_t n = 0;
        for (const auto& e : eng::AnalyticsService::Get().Events())
            n += e.name == name;
        return n;
    }
    static size_t ErrorLines() {
        size_t n = 0;
        for (const auto& l : eng::Log::Get().Lines())
            n += l.level == eng::LogLevel::Error;
        return n;
    }

    // The ads facade with the recording ad unit manager behind it, kept across loads (as the
    // start-up scene provides it).
    AdmobManager& AddFacade() {
        eng::GameObject& go = Make("Ads");
        auto& manager = go.AddComponent<AdmobManager>();
        // Both components sit on the same object, so the controller's pointer lives as long as the
        // controller does.
        go.AddComponent<AdsController>()._admobManager = &manager;
        return manager;
    }

    // The gameplay pieces the level components expect, with "level" and "Vehicle_no" stored as
    // the menu would. Nothing has started yet: the first Frame runs the set-up.
    LevelParts BuildLevel(const LevelOptions& o = {}) {
        // Written before the first Frame, so the set-up finds the choice already stored.
        eng::PlayerPrefs::SetInt(keys::kLevel, o.level);
        eng::PlayerPrefs::SetInt(keys::kVehicleNo, o.vehicle);
        LevelParts p;
        p.managerObject = &Make("GameManager");
        p.gm = &p.managerObject->AddComponent<Game_Manager>();
        if (o.outcome) BuildOutcome(p, o.levelCount);

        eng::GameObject& camTarget = Make("CamTarget");
        p.rovoCamera = &Make("RovoCamera");
        p.orbit = &p.rovoCamera->AddComponent<eng::OrbitCamera>();
        p.orbit->target = &camTarget.transform();
        p.canvas = &Make("RCC Canvas");
        p.lifeText = &Make("LivesLabel").AddComponent<eng::Text>();
        // An inactive template; tests find its copies by the name HitEffect(Clone).
        p.hitEffect = &Make("HitEffect", nullptr, false);
        p.sky = &Make("Sky").AddComponent<eng::SkyTimeOfDay>();
        p.fuel = &Make("FuelGauge").AddComponent<eng::Image>();
        for (int i = 0; i < 6; ++i) {
            // Child order is fixed: the camera first, then the holder with one hidden model per
            // vehicle, where the model's index is the vehicle's index.
            eng::GameObject& cut = Make("CutScene_" + std::to_string(i), nullptr, false);
            Make("Camera", &cut);
            eng::GameObject& holder = Make("Models", &cut);
            for (int v = 0; v < o.vehicleCount; ++v)
                Make("Model_" + std::to_string(v), &holder, false);
            p.cutScenes[static_cast<size_t>(i)] = &cut;
        }
        p.woodsCut = &Make("CutScene_Woods", nullptr, false);

        eng::GameObject& levelRoot = Make("Levels");
        eng::GameObject& startRoot = Make("StartPoints");
        // World poses of the start points differ from their local ones.
        startRoot.transform().SetPosition({0, 0, 100});
        startRoot.transform().SetRotation(eng::Quaternion::Euler(0, 90, 0));
        for (int i = 0; i < o.levelCount; ++i) {
            p.levels.push_back(&Make("Level_" + std::to_string(i), &levelRoot));
            eng::GameObject& s = Make("Start_" + std::to_string(i), &startRoot);
            // Under the turned root, local x runs along world -z and local z along world +x.
            // Start_2 is at local (20, 0.5, 3) with a yaw of 10, which comes out at world (3, 0.5,
            // 80) with a yaw of 100. Code that mixed up local and world poses would miss by a wide
            // margin.
            s.transform().SetLocalPosition({static_cast<float>(i) * 10, 0.5f, 3});
            s.transform().SetLocalRotation(eng::Quaternion::Euler(0, static_cast<float>(i) * 5, 0));
            p.starts.push_back(&s);
        }
        eng::GameObject& vehicleRoot = Make("Vehicles");
        vehicleRoot.transform().SetPosition({3, 0, -7});
        for (int v = 0; v < o.vehicleCount; ++v)
            BuildVehicle(p, vehicleRoot, v);

        Game_Manager& gm = *p.gm;
        gm.rovo_camera = p.rovoCamera;
        gm.Rovo_convas = p.canvas;
        // The lists are filled in creation order, so an index means the same thing in gm and in p.
        for (auto* l : p.levels)
            gm.Levels.emplace_back(l);
        for (auto* v : p.vehicles)
            gm.Vehicles.emplace_back(v);
        for (auto* s : p.starts)
            gm.Starting_point.emplace_back(s);
        gm.cut_scene_lvl1 = p.cutScenes[0];
        gm.cut_scene_lvl2 = p.cutScenes[1];
        gm.cut_scene_lvl3 = p.cutScenes[2];
        gm.cut_scene_lvl4 = p.cutScenes[3];
        gm.cut_scene_lvl5 = p.cutScenes[4];
        gm.cut_scene_lvl6 = p.cutScenes[5];
        gm.cut_scene_lvl2_woods = p.woodsCut;
        gm.Fual_Image = p.fuel;
        // One empty entry per level, so an index below levelCount stays in range.
        gm.ParkingEndiTimeLine.resize(static_cast<size_t>(o.levelCount));
        gm.hitEfect = p.hitEffect;
        gm.lifeText = p.lifeText;
        gm.NIMBO_TIMEOBJ = p.sky;
        return p;
    }

  private:
    void BuildOutcome(LevelParts& p, int levelCount) {
        p.outcomeObject = &Make("GP");
        p.gp = &p.outcomeObject->AddComponent<GP_Manager>();
        GP_Manager& gp = *p.gp;
        p.completePanel = &Make("Complete_Panel", nullptr, false);
        p.failedPanel = &Make("Failed_Panel", nullptr, false);
        p.pausePanel = &Make("Pause_Panel", nullptr, false);
        p.failReason = &Make("Reason", p.failedPanel).AddComponent<eng::Text>();
        p.nextButton = &Make("Next", p.completePanel);
        p.loadingAds = &Make("LoadingADS", nullptr, false);
        p.pointsText = &Make("Points", p.completePanel).AddComponent<eng::Text>();
        p.totalPointsText = &Make("TotalPoints", p.completePanel).AddComponent<eng::Text>();
        // The locked forms start visible and the real ones hidden, the state before anything is
        // unlocked.
        p.controlAd = &Make("Cntrl_btn_AD");
        p.controlBtn = &Make("Cntrl_Btn", nullptr, false);
        for (size_t i = 0; i < 3; ++i) {
            p.hornAd[i] = &Make("HornAd_" + std::to_string(i));
            p.horn[i] = &Make("Horn_" + std::to_string(i), nullptr, false);
        }
        gp.Complete_Panel = p.completePanel;
        gp.Failed_Panel = p.failedPanel;
        gp.Failed_Reason_Text = p.failReason;
        gp.Pause_Panel = p.pausePanel;
        gp.Nxt_Btn = p.nextButton;
        gp.LoadingADS = p.loadingAds;
        gp.points_text = p.pointsText;
        gp.Total_Points_text = p.totalPointsText;
        gp.Cntrl_btn_AD = p.controlAd;
        gp.Cntrl_Btn = p.controlBtn;
        gp.Hornbtn1AD = p.hornAd[0];
        gp.Hornbtn2AD = p.hornAd[1];
        gp.Hornbtn3AD = p.hornAd[2];
        gp.Hornbtn = p.horn[0];
        gp.Hornbtn2 = p.horn[1];
        gp.Hornbtn3 = p.horn[2];
        // Indexed by level like the other lists, so a test can compare with PointsOf(level).
        for (int i = 0; i < levelCount; ++i)
            gp.Total_Points.push_back(PointsOf(i));
    }

    void BuildVehicle(LevelParts& p, eng::GameObject& root, int v) {
        // Vehicles start inactive, as the scene data has them; the set-up activates one.
        eng::GameObject& go = Make("Vehicle_" + std::to_string(v), &root, false);
        // With the root's offset, vehicle 0 waits at world (-47, 0, -57) and vehicle 1 at (-97, 0,
        // -57). No start point is there, so a move to the start can be seen.
        go.transform().SetLocalPosition({-50.0f * static_cast<float>(v + 1), 0, -50});
        go.AddComponent<eng::Rigidbody>();
        go.AddComponent<eng::BoxCollider>().size = {2, 2, 4};
        go.AddComponent<eng::VehicleController>();
        auto& audio = go.AddComponent<eng::AudioSource>();
        auto& lives = go.AddComponent<Vehicle_collision>();
        lives.audioSource = &audio;
        // Three different names, so AudioLog::Count can tell which sound was played.
        lives.collisionSound = eng::AudioClip("crash");
        lives.FailSound = eng::AudioClip("fail");
        lives.CompleteSound = eng::AudioClip("complete");
        auto& cam = go.AddComponent<camera_angle>();
        cam.camera_distance = 25;
        cam.camera_height = 7;
        go.AddComponent<CollisionEffects>().SetEnabled(false);

        // A child of the vehicle, so it travels along; its six variants start hidden.
        eng::GameObject& trailer = Make("Trailer", &go);
        for (int i = 0; i < 6; ++i)
            Make("Variant_" + std::to_string(i), &trailer, false);
        lives.Trailer = &trailer;
        eng::GameObject& standing = Make("StandingTrailer_" + std::to_string(v));
        // A root object, so it stays put when the vehicle moves. Vehicle 1's stands at (500, 0,
        // 520), well away from the starts.
        standing.transform().SetPosition({500, 0, 500.0f + 20.0f * static_cast<float>(v)});
        lives.trailer_model = &standing;
        lives.woods_lvl2 = &Make("Woods", &go, false);

        p.vehicles.push_back(&go);
        p.trailers.push_back(&trailer);
        p.standingTrailers.push_back(&standing);
    }

    // Declared before disk_ so that the store is destroyed first, while its folder still exists.
    testing_support::TempDir dir_;
    std::unique_ptr<eng::PrefsStore> disk_;

  protected:
    // The order matters: the clock has to exist before the engine is built on it, and the engine
    // is destroyed before the clock and the fakes.
    eng::PlatformFakes fakes;
    eng::ManualClock clock;
    eng::Engine engine;
};

}  // namespace level_rig
