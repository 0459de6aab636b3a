// The shipped gameplay scene: it loads for every level and vehicle, and every level carries the
// pieces level play relies on.
#include <gtest/gtest.h>

#include <set>

#include "level/game_manager.h"
#include "level/gp_manager.h"
#include "platform/device/log.h"
#include "support/design_counts.h"
#include "support/game_fixture.h"

using namespace eng;

namespace {

// Checks the gameplay scene from two sides. SceneCheck enters levels through the running game and
// looks at the live Game_Manager instance, while ShippedScene loads the scene file on its own in
// SetUp and examines the object tree through the shared gm pointer. Expected level and truck
// numbers come from Design(), so the scene is held against the design counts instead of against
// itself. Start() has to run before a level is entered or the file is loaded. The helpers find
// pieces by tag or component type at any depth, so the tests depend little on how a level nests
// its objects.
class SceneCheck : public testing_support::GameFixture {};

// Goes through every pairing in one running game, so state left behind by one level can show up as
// a failure in the next. Level and vehicle numbers count from zero.
TEST_F(SceneCheck, LoadsForEveryLevelAndVehicle) {
    Start();
    for (int level = 0; level < testing_support::Design().levels; ++level) {
        for (int vehicle = 0; vehicle < testing_support::Design().trucks; ++vehicle) {
            EnterLevel(level, vehicle);
            // Read again on each pass, so the checks look at the manager of the level just entered
            // and not at a pointer kept from the one before.
            Game_Manager* gm = Game_Manager::_Instance.get();
            ASSERT_NE(gm, nullptr) << level << "/" << vehicle;
            EXPECT_EQ(gm->Level_Number, level);
            EXPECT_EQ(gm->Vehicle_Number, vehicle);
            // Asserted, not expected, because the next line goes through this reference.
            ASSERT_TRUE(gm->Vehicle_Selected);
            // activeInHierarchy also needs the truck's parents to be active; activeSelf alone
            // would miss a truck hidden by its parent.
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
#include "menu/main_menu.h"
#include "platform/engine/scene_file.h"
#include "platform/media/animator.h"
#include "platform/media/renderer.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicle_controller.h"

namespace {

// The scene as its file gives it, before anything runs.
class ShippedScene : public testing_support::GameFixture {
  protected:
    // Loads a separate copy of the scene that the fixture owns, then finds its Game_Manager among
    // the listed objects. A failed assertion here keeps the test body from running, so the tests
    // may use gm without checking it.
    void SetUp() override {
        GameFixture::SetUp();
        Start();
        SceneLoader loader(std::filesystem::path(TRUCK_SOURCE_DIR) / "data");
        scene = loader.Load("scenes/game_play.json", "Game_Play", 2);
        for (const auto& go : scene->objects())
            if (auto* m = go->GetComponent<Game_Manager>()) gm = m;
        ASSERT_NE(gm, nullptr);
    }
    // Walks the tree depth first with its own stack and includes the root itself. Nothing is
    // filtered by active state. Children are taken from the back of the stack, so of two siblings
    // A and B, B is reported first; callers therefore count the result, visit all of it, or index
    // it only after asserting that it has one entry.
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
    // Passes true so that components on inactive objects are counted as well.
    template <class T>
    static size_t CountIn(GameObject& root) {
        return root.GetComponentsInChildren<T>(true).size();
    }
    // Owns the loaded objects. The raw gm pointer leads into this scene and is good only while the
    // scene is held.
    std::unique_ptr<Scene> scene;
    Game_Manager* gm = nullptr;
};

// Levels, Starting_point and ParkingEndiTimeLine are parallel lists: index n means the same level
// in each. Their sizes are asserted first because the loop indexes by the design count.
TEST_F(ShippedScene, DirectoryCoversEveryLevelAndVehicle) {
    const auto levels = static_cast<size_t>(testing_support::Design().levels);
    ASSERT_EQ(gm->Levels.size(), levels);
    ASSERT_EQ(gm->Starting_point.size(), levels);
    // Only the size is checked here, since an entry may be empty; EveryLevelIsARouteWithItsPieces
    // counts the filled ones.
    ASSERT_EQ(gm->ParkingEndiTimeLine.size(), levels);
    ASSERT_EQ(gm->Vehicles.size(), static_cast<size_t>(testing_support::Design().trucks));
    for (size_t n = 0; n < levels; ++n) {
        EXPECT_TRUE(gm->Levels[n]) << n;
        EXPECT_TRUE(gm->Starting_point[n]) << n;
    }
    // These references are looked up by name in the type's field table, so the strings must match
    // the registered field names letter for letter, odd spellings included.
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
    EXPECT_EQ(gp->Total_Points.size(), levels);
    // Goes through the field table instead of a list of names, so a reference field added to
    // GP_Manager is checked with no change here. Fields that hold plain values are skipped.
    for (const auto& f : gp->type().fields) {
        if (!f.isRef) continue;
        EXPECT_NE(f.target(gp), nullptr) << "GP_Manager." << f.name;
    }
}

// Vehicles ship switched off; entering a level activates the chosen one, which
// LoadsForEveryLevelAndVehicle checks.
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
        // The trailer must exist before its children are counted. The count is exact, so adding or
        // removing a trailer child in the scene means changing this number too.
        ASSERT_TRUE(vc->Trailer);
        EXPECT_EQ(vc->Trailer->transform().childCount(), 6);
        EXPECT_TRUE(vc->woods_lvl2);
        // A collider that stays on when the level rule switches the box collider off.
        EXPECT_GE(v->GetComponentsInChildren<Collider>(true).size(), 2u);
        // The hands may sit on any child, and the vehicle is inactive at this point, hence the
        // search that includes inactive objects.
        EXPECT_NE(v->GetComponentInChildren<MovePlayerHands>(true), nullptr);
    }
}

// Pieces that each level needs are checked inside the loop. Pieces that only some levels have are
// counted there and compared with a minimum after it.
TEST_F(ShippedScene, EveryLevelIsARouteWithItsPieces) {
    int ends = 0, lifts = 0, hazards = 0, timers = 0;
    for (int n = 0; n < testing_support::Design().levels; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        GameObject& level = *gm->Levels[static_cast<size_t>(n)];
        // Found by name as a child of the level root; each child of this object is taken to be one
        // checkpoint.
        Transform* checkpoints = level.transform().Find("Checkpoints");
        ASSERT_NE(checkpoints, nullptr);
        EXPECT_GE(checkpoints->childCount(), 3);
        for (Transform* ck : checkpoints->children()) {
            EXPECT_NE(ck->gameObject().GetComponent<ARROW>(), nullptr);
            EXPECT_NE(ck->gameObject().GetComponentInChildren<RotateCheckpoint>(true), nullptr);
            auto* gate = ck->gameObject().GetComponent<TriggerEvent>();
            ASSERT_NE(gate, nullptr);
            // Exactly one call is wanted: with none the index below would be out of range, and a
            // second would fire on the same entry.
            ASSERT_EQ(gate->onEnter.calls.size(), 1u);
            EXPECT_EQ(gate->onEnter.calls[0].method, "GotoNextCk");
        }
        auto props = Tagged(level, "Prob");
        EXPECT_GE(props.size(), 6u);
        // Sorts the props by where their body sits: on the prop itself or on its direct parent. A
        // body further up counts as none. Both arrangements must occur in every level.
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
        // A prop without a body would stand as a post and hold a truck: every shipped one is
        // knocked away (the code's way for a body-less prop is tested on its own).
        EXPECT_EQ(none, 0);
        // Fatal rocks: at least two, each banded in warning stripes so it never reads as a prop.
        auto fatal = Tagged(level, "Failed");
        EXPECT_GE(fatal.size(), 2u);
        for (GameObject* rock : fatal) {
            EXPECT_NE(rock->GetComponent<Collider>(), nullptr) << rock->path();
            // One striped renderer is enough, so a rock with a plain body and a separate striped
            // band passes.
            bool striped = false;
            for (MeshRenderer* m : rock->GetComponentsInChildren<MeshRenderer>(true))
                striped |= m->sharedMaterial().name == "stripes";
            EXPECT_TRUE(striped) << rock->path();
        }
        auto finish = Tagged(level, "Finish");
        ASSERT_EQ(finish.size(), 1u);
        EXPECT_GE(finish[0]->transform().childCount(), 1);
        // Counts levels with an end sequence. The checks after the loop accept 15 or more, but
        // fewer than all levels.
        if (gm->ParkingEndiTimeLine[static_cast<size_t>(n)]) ++ends;
        // Hitching hides the truck for good outside the levels that have a cut scene for it.
        auto hitches = Tagged(level, "connect");
        // n counts from zero, so this covers the first six levels; from n = 6 on there must be no
        // hitch zone at all.
        if (n <= 5) {
            ASSERT_EQ(hitches.size(), 1u);
            ASSERT_NE(hitches[0]->transform().parent(), nullptr)
                << "the zone is a child of the standing trailer";
            GameObject* cut = gm->HitchingCutScene(n);
            ASSERT_NE(cut, nullptr);
            ASSERT_GE(cut->transform().childCount(), 2);
            // The second child of the cut scene needs at least one child per vehicle. The
            // assertion above makes GetChild(1) valid.
            EXPECT_GE(cut->transform().GetChild(1)->childCount(), static_cast<int>(gm->Vehicles.size()));
        } else {
            EXPECT_TRUE(hitches.empty());
        }
        auto woods = Tagged(level, "woods");
        // Only the second level, n = 1, has a woods zone.
        EXPECT_EQ(woods.size(), n == 1 ? 1u : 0u);
        for (GameObject* w : woods)
            EXPECT_GE(w->transform().childCount(), 1);
        // Adds 0 or 1, so this counts levels and not pieces: two lifts in one level still add one.
        // The hazards and timers below work the same way.
        lifts += !Tagged(level, "UpLift").empty();
        for (GameObject* l : Tagged(level, "UpLift"))
            EXPECT_NE(l->GetComponent<Animator>(), nullptr);
        hazards += !Tagged(level, "Enemy").empty();
        // The Animator is expected on the parent of the tagged object, unlike a lift, which
        // carries its own.
        for (GameObject* e : Tagged(level, "Enemy"))
            EXPECT_NE(e->transform().parent()->gameObject().GetComponent<Animator>(), nullptr);
        timers += level.GetComponent<Timer>() != nullptr;
        auto* route = level.GetComponent<LevelRoute>();
        ASSERT_NE(route, nullptr);
        EXPECT_GE(route->waypoints.size(), 4u);
    }
    EXPECT_GE(ends, 15);
    EXPECT_LT(ends, testing_support::Design().levels) << "one level finishes without an end sequence";
    EXPECT_GE(lifts, 2);
    EXPECT_GE(hazards, 2);
    EXPECT_GE(timers, 2);
    // Summed over all levels, so one of each kind anywhere in the scene is enough.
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

// Sum of the flat distances between the route's points: how far the autopilot drives.
float RouteLength(const LevelRoute& route) {
    float length = 0;
    // Starts at the second point, so a route with no points or a single one has length 0.
    for (size_t i = 1; i < route.waypoints.size(); ++i) {
        Vector3 d = route.waypoints[i]->position() - route.waypoints[i - 1]->position();
        // Height is dropped so that hills add nothing: from (0, 0, 0) to (3, 9, 4) counts as 5.
        d.y = 0;
        length += d.magnitude();
    }
    return length;
}

// Pairs level n with level n + 10, so 0 goes with 10 and 9 with 19. The comparisons are strict: if
// the easy route is 500 long, the hard one must exceed 600, and equal prop counts fail.
TEST_F(ShippedScene, TheSecondModeIsLongerWithMorePropsAndObstacles) {
    for (size_t n = 0; n < 10; ++n) {
        SCOPED_TRACE("levels " + std::to_string(n) + " and " + std::to_string(n + 10));
        GameObject& easy = *gm->Levels[n];
        GameObject& hard = *gm->Levels[n + 10];
        EXPECT_GT(RouteLength(*hard.GetComponent<LevelRoute>()),
                  1.2f * RouteLength(*easy.GetComponent<LevelRoute>()));
        EXPECT_GT(Tagged(hard, "Prob").size(), Tagged(easy, "Prob").size());
        EXPECT_GT(Tagged(hard, "Failed").size(), Tagged(easy, "Failed").size());
    }
}

// Every truck is a model of its own: cab, chassis, lights and exhaust as drawn child objects, in
// its own paint, with its own mass and engine.
TEST_F(ShippedScene, EveryTruckLooksAndDrivesItsOwnWay) {
    // Sets drop duplicates, so their sizes reach the number of vehicles only if no two trucks
    // share an entry.
    std::set<std::string> paints;
    // Mass and torque are compared as a pair: two trucks may share one of the values but not both.
    std::set<std::pair<float, float>> tunings;
    for (auto& v : gm->Vehicles) {
        SCOPED_TRACE(v->name());
        Transform* model = v->transform().Find("Model");
        ASSERT_NE(model, nullptr);
        for (const char* piece : {"Cab", "Chassis", "BumperFront", "TaillightL", "TaillightR"}) {
            Transform* t = model->Find(piece);
            ASSERT_NE(t, nullptr) << piece;
            EXPECT_NE(t->gameObject().GetComponent<MeshRenderer>(), nullptr) << piece;
        }
        // Either style of lamp will do, and only the left headlight is looked for. The exhaust
        // below likewise accepts a single pipe or a left one.
        bool lights = model->Find("HeadlightL") || model->Find("LightBar");
        bool exhaust = model->Find("Exhaust") || model->Find("ExhaustL");
        EXPECT_TRUE(lights);
        EXPECT_TRUE(exhaust);
        EXPECT_GE(model->gameObject().GetComponentsInChildren<MeshRenderer>(true).size(), 12u);
        paints.insert(model->Find("Cab")->gameObject().GetComponent<MeshRenderer>()->sharedMaterial().name);
        tunings.insert(
            {v->GetComponent<Rigidbody>()->mass, v->GetComponent<VehicleController>()->maxEngineTorque});
    }
    EXPECT_EQ(paints.size(), gm->Vehicles.size());
    EXPECT_EQ(tunings.size(), gm->Vehicles.size());
}

// The garage sells the trucks the levels spawn: same names (the ownership keys), same order, same
// prices.
TEST_F(ShippedScene, TheGarageSellsTheTrucksTheLevelsDrive) {
    SceneLoader loader(std::filesystem::path(TRUCK_SOURCE_DIR) / "data");
    auto menu = loader.Load("scenes/menu.json", "Menu", 1);
    Main_Menu* mm = nullptr;
    // Searches below each listed object, inactive ones included, because the menu component may
    // sit deeper in the tree.
    for (const auto& go : menu->objects())
        if (auto* m = go->GetComponentInChildren<Main_Menu>(true)) mm = m;
    ASSERT_NE(mm, nullptr);
    // The loop uses one index for both lists, so their lengths must agree first.
    ASSERT_EQ(mm->Vehicles.size(), gm->Vehicles.size());
    for (size_t i = 0; i < gm->Vehicles.size(); ++i) {
        EXPECT_EQ(mm->Vehicles[i]->name(), gm->Vehicles[i]->name()) << i;
        EXPECT_EQ(mm->Vehicles[i]->GetComponent<VehicleProperty>()->Price,
                  gm->Vehicles[i]->GetComponent<VehicleProperty>()->Price)
            << gm->Vehicles[i]->name();
    }
}

// A level start costs the level played: the other levels and the trucks not chosen stay unbuilt,
// through the set-up, the checkpoints and a few seconds of play.
TEST_F(SceneCheck, BuildsOnlyThePlayedLevelAndTruck) {
    EnterLevel(7, 2);
    // Playing on for a while catches content that would be built only after the level has started.
    Seconds(3);
    Game_Manager* gm = Game_Manager::_Instance.get();
    ASSERT_NE(gm, nullptr);
    ASSERT_EQ(gm->Levels.size(), static_cast<size_t>(testing_support::Design().levels));
    for (size_t l = 0; l < gm->Levels.size(); ++l) {
        ASSERT_TRUE(gm->Levels[l]);
        // The expected value flips at the played level: deferred for 6 and 8, built for 7.
        EXPECT_EQ(gm->Levels[l]->contentDeferred(), l != 7) << "level " << l;
    }
    for (size_t v = 0; v < gm->Vehicles.size(); ++v)
        EXPECT_EQ(gm->Vehicles[v]->contentDeferred(), v != 2) << "vehicle " << v;
    // Makes sure the played level really has its content, and is not merely marked as built.
    EXPECT_GT(gm->Levels[7]->transform().childCount(), 5);
}

}  // namespace
