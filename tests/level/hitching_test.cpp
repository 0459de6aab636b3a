// Trailer hitching: the cut scene of the level, and 6.1 s later the vehicle back with the trailer
// variant of the level.
#include <gtest/gtest.h>
#include <ostream>

#include "level_rig.h"

using namespace eng;
using level_rig::LevelParts;
using level_rig::LevelRig;

namespace {

// One row per level: what should play when that level's trailer is hitched, and what the vehicle
// should pull afterwards. The two indices are separate because they part ways from level 2 on,
// where cut scene 2 leads to variant 3.
struct HitchRow {
    int level;
    int cutScene;  // index of the level's hitching cut scene, -1 for none
    int variant;   // child of the trailer shown afterwards, -1 for none
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const HitchRow& r, std::ostream* os) {
    *os << "level " << r.level;
}

// Level 6 is the row with no hitching cut scene, so it checks that nothing is brought back at the
// end.
const HitchRow kHitches[] = {
    {0, 0, 0}, {1, 1, 1}, {2, 2, 3}, {3, 3, 4}, {4, 4, 5}, {5, 5, 2}, {6, -1, -1},
};

class Hitching : public LevelRig, public ::testing::WithParamInterface<HitchRow> {
  protected:
    // The hitching zone hangs under the standing trailer of the vehicle.
    Collider& Zone(LevelParts& p, int vehicle) {
        // The zone's pose differs from its parent's, so a vehicle placed on the trailer and not on
        // the zone would fail the test. For vehicle 2 the trailer stands at (500, 0, 540) and the
        // zone at (500, 0, 534), turned by 30 degrees.
        GameObject& zone = Make("HitchZone", p.standingTrailers[static_cast<size_t>(vehicle)]);
        zone.SetTag("connect");
        zone.transform().SetLocalPosition({0, 0, -6});
        zone.transform().SetLocalRotation(Quaternion::Euler(0, 30, 0));
        auto& c = zone.AddComponent<BoxCollider>();
        c.isTrigger = true;
        return c;
    }
    // One flag per trailer child, in child order, so index n of the result is Variant_n.
    static std::vector<bool> Variants(const LevelParts& p, int vehicle) {
        std::vector<bool> out;
        for (Transform* t : p.trailers[static_cast<size_t>(vehicle)]->transform().children())
            out.push_back(t->gameObject().activeSelf());
        return out;
    }
};

TEST_P(Hitching, ShowsTheLevelsCutSceneThenItsTrailer) {
    const HitchRow& row = GetParam();
    const int vehicle = 2;
    LevelParts p = BuildLevel({.level = row.level, .vehicle = vehicle});
    // The first frame selects the vehicle; p.lives() goes through that selection and must not be
    // used before it.
    Frame();
    Collider& zone = Zone(p, vehicle);
    // The handler is called directly, so the test needs no driving and no physics contact.
    p.lives().OnTriggerEnter(zone);

    // These checks hold for level 6 too: vehicle, camera and canvas are hidden although no cut
    // scene plays.
    EXPECT_FALSE(zone.gameObject().activeSelf());
    EXPECT_FALSE(p.vehicle().activeSelf());
    EXPECT_FALSE(p.rovoCamera->activeSelf());
    EXPECT_FALSE(p.canvas->activeSelf());
    EXPECT_EQ(p.lives().trailer_model.get(), p.standingTrailers[vehicle]);
    EXPECT_TRUE(level_rig::Near(p.vehicle().transform().position(), zone.transform().position()));
    EXPECT_TRUE(level_rig::SameRotation(p.vehicle().transform().rotation(), zone.transform().rotation()));
    for (int i = 0; i < 6; ++i) {
        GameObject& cut = *p.cutScenes[static_cast<size_t>(i)];
        EXPECT_EQ(cut.activeSelf(), i == row.cutScene) << "cut scene " << i;
        if (i != row.cutScene) continue;
        // Child 0 of a cut scene is its camera and child 1 the holder of the models, in the order
        // BuildLevel makes them.
        Transform& models = *cut.transform().GetChild(1);
        for (int v = 0; v < 3; ++v)
            EXPECT_EQ(models.GetChild(v)->gameObject().activeSelf(), v == vehicle) << v;
    }

    // The two checks stand 0.1 s before and after the 6.1 s mark, so small rounding in the summed
    // frames does not decide the result.
    Frames(60, 0.1);  // 6 s: still in the cut scene
    EXPECT_FALSE(p.vehicle().activeSelf());
    Frames(2, 0.1);  // 6.2 s

    // The whole list is compared, so a second variant left showing fails as well as a wrong one.
    std::vector<bool> expected(6, false);
    if (row.variant >= 0) expected[static_cast<size_t>(row.variant)] = true;
    EXPECT_EQ(Variants(p, vehicle), expected);
    // Without a cut scene the vehicle, camera and canvas stay hidden, and the standing trailer is
    // not taken away.
    const bool back = row.cutScene >= 0;
    EXPECT_EQ(p.vehicle().activeSelf(), back);
    EXPECT_EQ(p.rovoCamera->activeSelf(), back);
    EXPECT_EQ(p.canvas->activeSelf(), back);
    EXPECT_EQ(p.standingTrailers[vehicle]->activeSelf(), !back);
    for (GameObject* cut : p.cutScenes)
        EXPECT_FALSE(cut->activeSelf());
    EXPECT_EQ(p.loadingAds->activeSelf(), back);  // the interstitial overlay after hitching
}

INSTANTIATE_TEST_SUITE_P(Levels, Hitching, ::testing::ValuesIn(kHitches),
                         [](const auto& tp) { return "Level" + std::to_string(tp.param.level); });

TEST(TrailerVariant, ByLevelNumber) {
    const int expected[] = {0, 1, 3, 4, 5, 2};
    for (int level = 0; level < 6; ++level)
        EXPECT_EQ(Vehicle_collision::TrailerVariant(level), expected[level]);
    // One value below the range, the first one past it, one further on and the last of the rig's
    // 20 levels.
    for (int level : {-1, 6, 10, 19})
        EXPECT_EQ(Vehicle_collision::TrailerVariant(level), -1);
}

class HitchEnd : public LevelRig {};

TEST_F(HitchEnd, CameraFollowsTheTrailerFromThen) {
    LevelParts p = BuildLevel({.level = 1, .vehicle = 0});
    Frame();
    // Truck_On is called directly, so this covers the end of hitching without the zone or the
    // wait. The rig starts the camera at 25 and 7, so 32 and 9 can only come from this call.
    p.lives().Truck_On();
    auto* cam = p.vehicle().GetComponent<camera_angle>();
    EXPECT_FLOAT_EQ(cam->camera_distance, 32);
    EXPECT_FLOAT_EQ(cam->camera_height, 9);
    Frames(3);
    EXPECT_FLOAT_EQ(p.orbit->distance, 32);
    EXPECT_FLOAT_EQ(p.orbit->height, 9);
}

TEST_F(HitchEnd, EndsEveryCutSceneWhateverTheLevel) {
    LevelParts p = BuildLevel({.level = 4, .vehicle = 0});
    Frame();
    // All six are switched on, including the five that do not belong to level 4, so an ending that
    // hides just the current level's cut scene would fail.
    for (GameObject* cut : p.cutScenes)
        cut->SetActive(true);
    p.lives().Truck_On();
    for (GameObject* cut : p.cutScenes)
        EXPECT_FALSE(cut->activeSelf());
}

}  // namespace
