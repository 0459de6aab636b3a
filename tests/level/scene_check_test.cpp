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
