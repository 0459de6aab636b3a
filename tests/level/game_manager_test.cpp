// Level set-up: the chosen level and vehicle, the start pose, the per-level rules, the fuel gauge
// and the gear buttons.
#include <gtest/gtest.h>
#include <ostream>

#include "level_rig.h"
#include "support/error_lines.h"

using namespace eng;
using level_rig::LevelOptions;
using level_rig::LevelParts;
using level_rig::LevelRig;

namespace {

struct LevelRuleRow {
    int level;
    float timeOfDay;
    bool boxCollider;
    float minOrbit, maxOrbit, distance, height;  // the driving camera after the first frame
    float torque;
    float scale;
    // While enabled, this component overwrites the camera's distance and height, so those rows
    // expect 25 and 7. In the rows for levels 10 and 19 it is off and the set-up's 16 and 18
    // remain.
    bool cameraOverride;  // camera_angle enabled
    bool impactFeedback;  // CollisionEffects enabled
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const LevelRuleRow& r, std::ostream* os) {
    *os << "level " << r.level;
}

// Scene values: sky at 12, orbit (-10, 80, 10, 5), camera_angle imposing (25, 7), torque 250,
// scale 1, box collider and camera_angle enabled, CollisionEffects disabled.
const LevelRuleRow kLevelRules[] = {
    {2, 12.0f, false, -10, 80, 25, 7, 250, 1.0f, true, false},
    {3, 4.3f, false, -10, 80, 25, 7, 250, 1.0f, true, false},
    {4, 12.0f, false, -10, 80, 25, 7, 250, 1.0f, true, false},
    {9, 12.0f, false, -10, 80, 25, 7, 250, 1.0f, true, false},
    {10, 12.0f, true, 0, 0, 16, 18, 400, 1.1f, false, true},
    {19, 12.0f, true, 0, 0, 16, 18, 400, 1.1f, false, true},
};

// The levels sit at the edges of the rules: 2 and 4 enclose level 3 with its different sky, 9 and
// 10 straddle the step to the second set of values, and 19 is the last of the 20 levels.
class LevelRules : public LevelRig, public ::testing::WithParamInterface<LevelRuleRow> {};

TEST_P(LevelRules, AppliesTheRuleOfTheLevel) {
    const LevelRuleRow& row = GetParam();
    LevelParts p = BuildLevel({.level = row.level, .vehicle = 1});
    // Several frames: the scale must grow once, and the camera values must survive the override.
    Frames(5);

    GameObject& v = p.vehicle();
    EXPECT_EQ(&v, p.vehicles[1]);
    EXPECT_FLOAT_EQ(p.sky->timeOfDay, row.timeOfDay);
    EXPECT_EQ(v.GetComponent<BoxCollider>()->enabled(), row.boxCollider);
    EXPECT_FLOAT_EQ(p.orbit->minOrbitY, row.minOrbit);
    EXPECT_FLOAT_EQ(p.orbit->maxOrbitY, row.maxOrbit);
    EXPECT_FLOAT_EQ(p.orbit->distance, row.distance);
    EXPECT_FLOAT_EQ(p.orbit->height, row.height);
    EXPECT_FLOAT_EQ(v.GetComponent<VehicleController>()->maxEngineTorque, row.torque);
    EXPECT_TRUE(level_rig::Near(v.transform().localScale(), Vector3(row.scale, row.scale, row.scale), 1e-5f));
    EXPECT_EQ(v.GetComponent<camera_angle>()->enabled(), row.cameraOverride);
    EXPECT_EQ(v.GetComponent<CollisionEffects>()->enabled(), row.impactFeedback);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelRules, ::testing::ValuesIn(kLevelRules),
                         [](const auto& tp) { return "Level" + std::to_string(tp.param.level); });

class LevelSetUp : public LevelRig {};

TEST_F(LevelSetUp, GrowsEachAxisOfTheVehicleByATenth) {
    LevelParts p = BuildLevel({.level = 12});
    // Unequal axes tell adding from multiplying: 0.1 is added to each, giving 2.1, 1.1 and 0.6,
    // where a factor of 1.1 would give 2.2, 1.1 and 0.55. A scale of 1 could not show the
    // difference.
    p.vehicles[0]->transform().SetLocalScale({2, 1, 0.5f});
    Frames(3);
    EXPECT_TRUE(level_rig::Near(p.vehicle().transform().localScale(), {2.1f, 1.1f, 0.6f}, 1e-5f));
}

TEST_F(LevelSetUp, StartsAtNormalSpeedAfterAPausedLevel) {
    BuildLevel({.level = 5});
    // Set after the level is built, so it is the first frame that has to bring the speed back to
    // 1.
    Time::setTimeScale(0);
    Frame();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(LevelSetUp, PublishesItselfAndTheChosenVehicle) {
    LevelParts p = BuildLevel({.level = 6, .vehicle = 2});
    // Building the level does not publish the manager; code that reads _Instance finds it empty
    // until the first frame has run.
    EXPECT_FALSE(Game_Manager::_Instance);
    Frame();
    EXPECT_EQ(Game_Manager::_Instance.get(), p.gm);
    EXPECT_EQ(p.gm->Level_Number, 6);
    EXPECT_EQ(p.gm->Vehicle_Number, 2);
    EXPECT_EQ(p.gm->Vehicle_Selected.get(), p.vehicles[2]);
}

TEST_F(LevelSetUp, NeverSpawnsATruckThePlayerDoesNotOwn) {
    struct Case {
        const char* name;
        int ownership;  // the stored vehicle's key; -1: absent (no menu ran)
        int spawned;
    };
    // In this order: a key once written cannot be taken away again.
    const Case cases[] = {{"no key written", -1, 2}, {"owned", 1, 2}, {"not owned", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.LoadSceneNow(2);
        if (c.ownership >= 0) PlayerPrefs::SetInt("Vehicle_2IsUnlock", c.ownership);
        if (c.ownership == 0) testing_support::ExpectErrorLine("does not own vehicle 2 (Vehicle_2)");
        LevelParts p = BuildLevel({.level = 1, .vehicle = 2});
        Frame();
        EXPECT_EQ(p.gm->Vehicle_Selected.get(), p.vehicles[static_cast<size_t>(c.spawned)]);
        EXPECT_TRUE(p.vehicles[static_cast<size_t>(c.spawned)]->activeSelf());
    }
}

TEST_F(LevelSetUp, PutsTheVehicleOnTheStartPoint) {
    LevelParts p = BuildLevel({.level = 7, .vehicle = 1});
    Frame();
    Transform& start = p.starts[7]->transform();
    Transform& v = p.vehicle().transform();
    // The start point's world pose becomes the vehicle's own pose.
    EXPECT_TRUE(level_rig::Near(v.localPosition(), start.position()));
    EXPECT_TRUE(level_rig::SameRotation(v.localRotation(), start.rotation()));
    // If the start point's world and local positions were equal, the checks above could not tell
    // which of them was copied.
    EXPECT_FALSE(level_rig::Near(start.position(), start.localPosition()));
}

TEST_F(LevelSetUp, ShowsOnlyTheChosenLevelAndVehicle) {
    LevelParts p = BuildLevel({.level = 13, .vehicle = 2});
    // Whatever the scene left active is switched off.
    p.vehicles[0]->SetActive(true);
    for (GameObject* l : p.levels)
        l->SetActive(true);
    // All 20 levels are on at this point, so the set-up must switch 19 off and not merely switch
    // level 13 on.
    Frame();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(p.levels[static_cast<size_t>(i)]->activeSelf(), i == 13) << i;
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(p.vehicles[static_cast<size_t>(v)]->activeSelf(), v == 2) << v;
}

TEST_F(LevelSetUp, ReadsTheChoicesWhenCreated) {
    LevelParts p = BuildLevel({.level = 4, .vehicle = 1});
    // A change after creation is not seen by this scene's set-up.
    PlayerPrefs::SetInt(keys::kLevel, 8);
    PlayerPrefs::SetInt(keys::kVehicleNo, 2);
    // Level 8 and vehicle 2 both exist, so they would be taken up if this frame read the
    // preferences again.
    Frame();
    EXPECT_EQ(p.gm->Level_Number, 4);
    EXPECT_EQ(p.gm->Vehicle_Selected.get(), p.vehicles[1]);
}

TEST_F(LevelSetUp, ASecondSceneReplacesTheDeadInstance) {
    BuildLevel({.level = 1});
    Frame();
    Game_Manager* first = Game_Manager::_Instance.get();
    ASSERT_NE(first, nullptr);
    engine.LoadSceneNow(2);
    // The static reference reads as empty once its object is gone, which leaves the place free for
    // the next scene's manager.
    EXPECT_FALSE(Game_Manager::_Instance);
    LevelParts again = BuildLevel({.level = 2});
    Frame();
    EXPECT_EQ(Game_Manager::_Instance.get(), again.gm);
}

struct FallbackRow {
    const char* name;
    int storedLevel;
    int storedVehicle;
    int level;  // what the set-up plays
    int vehicle;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const FallbackRow& r, std::ostream* os) {
    *os << r.name;
}

const FallbackRow kFallbacks[] = {
    {"LevelPastTheEnd", 25, 1, 0, 1},
    {"NegativeLevel", -1, 1, 0, 1},
    {"VehiclePastTheEnd", 4, 7, 4, 0},
    {"NegativeVehicle", 4, -3, 4, 0},
};

class SetUpFallback : public LevelRig, public ::testing::WithParamInterface<FallbackRow> {};

TEST_P(SetUpFallback, PlaysTheFirstEntryAndSaysSo) {
    const FallbackRow& row = GetParam();
    testing_support::ExpectErrorLine(row.storedLevel != row.level ? "Game_Manager: the game has no level "
                                                                  : "Game_Manager: no vehicle ");
    // The same scene with numbers it has, for the count of diagnostic lines.
    size_t plainErrors = 0;
    {
        BuildLevel({.level = row.level, .vehicle = row.vehicle});
        Frame();
        plainErrors = ErrorLines();
        engine.LoadSceneNow(2);
        Log::Get().Clear();
    }
    LevelParts p = BuildLevel({.level = row.storedLevel, .vehicle = row.storedVehicle});
    Frames(2);
    EXPECT_EQ(p.gm->Level_Number, row.level);
    EXPECT_EQ(p.gm->Vehicle_Number, row.vehicle);
    EXPECT_EQ(p.gm->Vehicle_Selected.get(), p.vehicles[static_cast<size_t>(row.vehicle)]);
    EXPECT_TRUE(p.vehicles[static_cast<size_t>(row.vehicle)]->activeSelf());
    EXPECT_TRUE(p.levels[static_cast<size_t>(row.level)]->activeSelf());
    // Placed there; a frame of gravity may have let it settle a little since.
    EXPECT_TRUE(level_rig::Near(p.vehicle().transform().localPosition(),
                                p.starts[static_cast<size_t>(row.level)]->transform().position(), 0.05f));
    EXPECT_EQ(ErrorLines(), plainErrors + 1);
}

// The cases are named from the row because test names may not hold a minus sign, as one made from
// level -1 would.
INSTANTIATE_TEST_SUITE_P(Numbers, SetUpFallback, ::testing::ValuesIn(kFallbacks),
                         [](const auto& tp) { return std::string(tp.param.name); });

struct FuelRow {
    float fuel;
    // This is fuel / 60 held between 0 and 1: 30 gives 0.5, 90 would give 1.5 but shows 1, and -5
    // shows 0.
    float gauge;
    bool engineOn;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const FuelRow& r, std::ostream* os) {
    *os << "fuel " << r.fuel;
}

class FuelGauge : public LevelRig, public ::testing::WithParamInterface<FuelRow> {};

TEST_P(FuelGauge, ShowsFuelOverSixtyAndStopsAnEmptyEngine) {
    const FuelRow& row = GetParam();
    LevelParts p = BuildLevel({.level = 1, .vehicle = 2});
    Frame();
    auto* controller = p.vehicle().GetComponent<VehicleController>();
    // The fuel changes after the set-up frame, so it is the running level that has to notice it in
    // the next one.
    controller->fuelTank = row.fuel;
    Frame();
    EXPECT_FLOAT_EQ(p.fuel->fillAmount(), row.gauge);
    EXPECT_EQ(controller->engineRunning, row.engineOn);
}

INSTANTIATE_TEST_SUITE_P(Tank, FuelGauge,
                         ::testing::Values(FuelRow{30, 0.5f, true}, FuelRow{60, 1, true},
                                           FuelRow{90, 1, true}, FuelRow{0, 0, false},
                                           FuelRow{-5, 0, false}));

TEST_F(LevelSetUp, RefillingDoesNotRestartTheEngine) {
    LevelParts p = BuildLevel({.level = 1});
    Frame();
    auto* controller = p.vehicle().GetComponent<VehicleController>();
    controller->fuelTank = 0;
    Frame();
    // Running dry is one-way for the engine: the gauge follows the new fuel to 45 / 60 = 0.75, but
    // engineRunning stays false.
    controller->fuelTank = 45;
    Frames(2);
    EXPECT_FLOAT_EQ(p.fuel->fillAmount(), 0.75f);
    EXPECT_FALSE(controller->engineRunning);
}

struct GearRow {
    const char* name;
    // A pointer to the button's method lets one test body press either button.
    void (Game_Manager::*press)();
    // The value of currentGear once the change has finished: -1 for reverse, 0 for drive.
    int gear;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const GearRow& r, std::ostream* os) {
    *os << r.name;
}

class GearButtons : public LevelRig, public ::testing::WithParamInterface<GearRow> {};

TEST_P(GearButtons, ChangeGearOnThePlayerVehicle) {
    const GearRow& row = GetParam();
    LevelParts p = BuildLevel({.level = 1, .vehicle = 0});
    Frame();
    // The package's player vehicle is another one than the level's selected vehicle.
    GameObject& other = Make("PlayerTruck", nullptr, false);
    auto& player = other.AddComponent<VehicleController>();
    // Activating the object makes its controller the player vehicle, which the next line confirms
    // before anything relies on it.
    other.SetActive(true);
    ASSERT_EQ(VehicleController::Player(), &player);
    // Gear 3 differs from both expected results, and the two flags below start opposite to what a
    // press sets, so the later checks see real changes.
    player.currentGear = 3;
    player.neutralGear = true;
    player.semiAutomaticGear = false;
    auto* selected = p.vehicle().GetComponent<VehicleController>();
    selected->currentGear = 3;

    (p.gm->*row.press)();
    EXPECT_FALSE(player.neutralGear);
    EXPECT_TRUE(player.semiAutomaticGear);
    // A press only starts the change: changingGear is set at once, and currentGear is checked
    // after the gear-change time has passed.
    EXPECT_TRUE(player.changingGear);
    Frames(30);  // half a second: past the gear-change time
    EXPECT_EQ(player.currentGear, row.gear);
    EXPECT_FALSE(player.changingGear);
    // The selected vehicle was put in gear 3 too; finding it unchanged shows that the buttons act
    // on the player vehicle alone.
    EXPECT_EQ(selected->currentGear, 3);

    // Again: the flags stay as they are after every press.
    (p.gm->*row.press)();
    // A second press must set the flags again and not toggle them back.
    EXPECT_FALSE(player.neutralGear);
    EXPECT_TRUE(player.semiAutomaticGear);
}

INSTANTIATE_TEST_SUITE_P(Buttons, GearButtons,
                         ::testing::Values(GearRow{"Reverse", &Game_Manager::Gear_R, -1},
                                           GearRow{"Drive", &Game_Manager::Gear_D, 0}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(LevelSetUp, GearButtonsWithoutAPlayerVehicleDoNothing) {
    LevelParts p = BuildLevel({.level = 1});
    Frame();
    // Cleared by hand, so that the gear calls find no player vehicle. They must then return
    // without turning to the selected vehicle instead.
    VehicleController::SetPlayer(nullptr);
    p.gm->Gear_R();
    p.gm->Gear_D();
    p.gm->Ful_Consuption();
    auto* selected = p.vehicle().GetComponent<VehicleController>();
    EXPECT_FALSE(selected->changingGear);
    EXPECT_FALSE(selected->semiAutomaticGear);
}

}  // namespace
