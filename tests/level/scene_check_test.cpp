// The shipped gameplay scene: it loads for every level and vehicle, and every level carries the
// pieces level play relies on.
#include <gtest/gtest.h>

#include <set>

#include "level/game_manager.h"
#include "level/gp_manager.h"
#include "platform/device/log.h"
#include "support/game_fixture.h"

using namespace eng;

namespace {

class SceneCheck : public testing_support::GameFixture {};

TEST_F(SceneCheck, LoadsForEveryLevelAndVehicle) {
    Start();
    for (int level = 0; level < 20; ++level) {
        for (int vehicle = 0; vehicle < 5; ++vehicle) {
            EnterLevel(level, vehicle);
            Game_Manager* gm = Game_Manager::_Instance.get();
            ASSERT_NE(gm, nullptr) << level << "/" << vehicle;
            EXPECT_EQ(gm->Level_Number, level);
            EXPECT_EQ(gm->Vehicle_Number, vehicle);
            ASSERT_TRUE(gm->Vehicle_Selected);
            EXPECT_TRUE(gm->Vehicle_Selected->activeInHierarchy());
        }
    }
}

}  // namespace

#include "level/checkpoints.h"
#include "level/level_extras.h"
#include "level/level_timer.h"
#include "level/scenery.h"
#include "level/vehicle_collision.h"
#include "level/vehicle_feedback.h"
#include "level/vehicle_parts.h"
#include "platform/engine/scene_file.h"
#include "platform/media/animator.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicle_controller.h"

namespace {

// The scene as its file gives it, before anything runs.
class ShippedScene : public testing_support::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        Start();
        SceneLoader loader(std::filesystem::path(TRUCK_SOURCE_DIR) / "data");
        scene = loader.Load("scenes/game_play.json", "Game_Play", 2);
        for (const auto& go : scene->objects())
            if (auto* m = go->GetComponent<Game_Manager>()) gm = m;
        ASSERT_NE(gm, nullptr);
    }
    static std::vector<GameObject*> Tagged(GameObject& root, const std::string& tag) {
        std::vector<GameObject*> out;
        std::vector<Transform*> stack{&root.transform()};
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            if (t->gameObject().CompareTag(tag)) out.push_back(&t->gameObject());
            for (Transform* c : t->children())
                stack.push_back(c);
        }
        return out;
    }
    template <class T>
    static size_t CountIn(GameObject& root) {
        return root.GetComponentsInChildren<T>(true).size();
    }
    std::unique_ptr<Scene> scene;
    Game_Manager* gm = nullptr;
};

TEST_F(ShippedScene, DirectoryCoversEveryLevelAndVehicle) {
    ASSERT_EQ(gm->Levels.size(), 20u);
    ASSERT_EQ(gm->Starting_point.size(), 20u);
    ASSERT_EQ(gm->ParkingEndiTimeLine.size(), 20u);
    ASSERT_GE(gm->Vehicles.size(), 5u);
    for (size_t n = 0; n < 20; ++n) {
        EXPECT_TRUE(gm->Levels[n]) << n;
        EXPECT_TRUE(gm->Starting_point[n]) << n;
    }
    for (const char* f : {"rovo_camera", "Rovo_convas", "cut_scene_lvl1", "cut_scene_lvl2",
                          "cut_scene_lvl2_woods", "cut_scene_lvl3", "cut_scene_lvl4", "cut_scene_lvl5",
                          "cut_scene_lvl6", "Fual_Image", "hitEfect", "lifeText", "NIMBO_TIMEOBJ"}) {
        EXPECT_NE(gm->type().Field(f)->target(gm), nullptr) << f;
    }
    EXPECT_EQ(gm->rovo_camera->name(), "RovoCamera");
    GP_Manager* gp = nullptr;
    for (const auto& go : scene->objects())
        if (auto* g = go->GetComponent<GP_Manager>()) gp = g;
    ASSERT_NE(gp, nullptr);
    EXPECT_EQ(gp->Total_Points.size(), 20u);
    for (const auto& f : gp->type().fields) {
        if (!f.isRef) continue;
        EXPECT_NE(f.target(gp), nullptr) << "GP_Manager." << f.name;
    }
}

TEST_F(ShippedScene, EveryVehicleIsCompleteAndStartsInactive) {
    for (auto& v : gm->Vehicles) {
        ASSERT_TRUE(v);
        SCOPED_TRACE(v->name());
        EXPECT_FALSE(v->activeSelf());
        EXPECT_NE(v->GetComponent<VehicleController>(), nullptr);
        EXPECT_NE(v->GetComponent<Rigidbody>(), nullptr);
        EXPECT_NE(v->GetComponent<BoxCollider>(), nullptr);
        EXPECT_NE(v->GetComponent<camera_angle>(), nullptr);
        EXPECT_NE(v->GetComponent<CollisionEffects>(), nullptr);
        EXPECT_NE(v->GetComponent<VehicleProperty>(), nullptr);
        EXPECT_NE(v->GetComponent<TrafficData>(), nullptr);
        auto* vc = v->GetComponent<Vehicle_collision>();
        ASSERT_NE(vc, nullptr);
        ASSERT_TRUE(vc->Trailer);
        EXPECT_EQ(vc->Trailer->transform().childCount(), 6);
        EXPECT_TRUE(vc->woods_lvl2);
        // A collider that stays on when the level rule switches the box collider off.
        EXPECT_GE(v->GetComponentsInChildren<Collider>(true).size(), 2u);
        EXPECT_NE(v->GetComponentInChildren<MovePlayerHands>(true), nullptr);
    }
}

TEST_F(ShippedScene, EveryLevelIsARouteWithItsPieces) {
    int ends = 0, lifts = 0, hazards = 0, timers = 0;
    for (int n = 0; n < 20; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        GameObject& level = *gm->Levels[static_cast<size_t>(n)];
        Transform* checkpoints = level.transform().Find("Checkpoints");
        ASSERT_NE(checkpoints, nullptr);
        EXPECT_GE(checkpoints->childCount(), 3);
        for (Transform* ck : checkpoints->children()) {
            EXPECT_NE(ck->gameObject().GetComponent<ARROW>(), nullptr);
            EXPECT_NE(ck->gameObject().GetComponentInChildren<RotateCheckpoint>(true), nullptr);
            auto* gate = ck->gameObject().GetComponent<TriggerEvent>();
            ASSERT_NE(gate, nullptr);
            ASSERT_EQ(gate->onEnter.calls.size(), 1u);
            EXPECT_EQ(gate->onEnter.calls[0].method, "GotoNextCk");
        }
        auto props = Tagged(level, "Prob");
        EXPECT_GE(props.size(), 6u);
        int onProp = 0, onParent = 0, none = 0;
        for (GameObject* p : props) {
            if (p->GetComponent<Rigidbody>())
                ++onProp;
            else if (p->transform().parent() &&
                     p->transform().parent()->gameObject().GetComponent<Rigidbody>())
                ++onParent;
            else
                ++none;
            EXPECT_NE(p->GetComponent<Collider>(), nullptr) << p->path();
        }
        EXPECT_GT(onProp, 0);
        EXPECT_GT(onParent, 0);
        EXPECT_GT(none, 0);
        EXPECT_FALSE(Tagged(level, "Failed").empty());
        auto finish = Tagged(level, "Finish");
        ASSERT_EQ(finish.size(), 1u);
        EXPECT_GE(finish[0]->transform().childCount(), 1);
        if (gm->ParkingEndiTimeLine[static_cast<size_t>(n)]) ++ends;
        // Hitching hides the truck for good outside the levels that have a cut scene for it.
        auto hitches = Tagged(level, "connect");
        if (n <= 5) {
            ASSERT_EQ(hitches.size(), 1u);
            ASSERT_NE(hitches[0]->transform().parent(), nullptr)
                << "the zone is a child of the standing trailer";
            GameObject* cut = gm->HitchingCutScene(n);
            ASSERT_NE(cut, nullptr);
            ASSERT_GE(cut->transform().childCount(), 2);
            EXPECT_GE(cut->transform().GetChild(1)->childCount(), static_cast<int>(gm->Vehicles.size()));
        } else {
            EXPECT_TRUE(hitches.empty());
        }
        auto woods = Tagged(level, "woods");
        EXPECT_EQ(woods.size(), n == 1 ? 1u : 0u);
        for (GameObject* w : woods)
            EXPECT_GE(w->transform().childCount(), 1);
        lifts += !Tagged(level, "UpLift").empty();
        for (GameObject* l : Tagged(level, "UpLift"))
            EXPECT_NE(l->GetComponent<Animator>(), nullptr);
        hazards += !Tagged(level, "Enemy").empty();
        for (GameObject* e : Tagged(level, "Enemy"))
            EXPECT_NE(e->transform().parent()->gameObject().GetComponent<Animator>(), nullptr);
        timers += level.GetComponent<Timer>() != nullptr;
        auto* route = level.GetComponent<LevelRoute>();
        ASSERT_NE(route, nullptr);
        EXPECT_GE(route->waypoints.size(), 4u);
    }
    EXPECT_GE(ends, 15);
    EXPECT_LT(ends, 20) << "one level finishes without an end sequence";
    EXPECT_GE(lifts, 2);
    EXPECT_GE(hazards, 2);
    EXPECT_GE(timers, 2);
    size_t movers = 0, spinners = 0, scrollers = 0;
    for (auto& l : gm->Levels) {
        movers += CountIn<MovePathScript>(*l);
        spinners += CountIn<RotateGameObject>(*l);
        scrollers += CountIn<Offset_Change>(*l);
    }
    EXPECT_GT(movers, 0u);
    EXPECT_GT(spinners, 0u);
    EXPECT_GT(scrollers, 0u);
}

// A level start costs the level played: the other levels and the trucks not chosen stay unbuilt,
// through the set-up, the checkpoints and a few seconds of play.
TEST_F(SceneCheck, BuildsOnlyThePlayedLevelAndTruck) {
    EnterLevel(7, 2);
    Seconds(3);
    Game_Manager* gm = Game_Manager::_Instance.get();
    ASSERT_NE(gm, nullptr);
    ASSERT_EQ(gm->Levels.size(), 20u);
    for (size_t l = 0; l < gm->Levels.size(); ++l) {
        ASSERT_TRUE(gm->Levels[l]);
        EXPECT_EQ(gm->Levels[l]->contentDeferred(), l != 7) << "level " << l;
    }
    for (size_t v = 0; v < gm->Vehicles.size(); ++v)
        EXPECT_EQ(gm->Vehicles[v]->contentDeferred(), v != 2) << "vehicle " << v;
    EXPECT_GT(gm->Levels[7]->transform().childCount(), 5);
}

}  // namespace
