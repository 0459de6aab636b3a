// The autopilot drives every shipped level to its finish with every truck of the garage: proof that
// each level is a real route from start to finish, whatever the truck weighs and pulls.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>

#include "app/autopilot.h"
#include "app/autoplay.h"
#include "level/game_manager.h"
#include "level/gp_manager.h"
#include "level/level_extras.h"
#include "level/vehicle_collision.h"
#include "platform/engine/engine.h"
#include "support/game_fixture.h"

using namespace eng;

namespace {

class AutopilotRun : public testing_support::GameFixture,
                     public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(AutopilotRun, CompletesTheLevel) {
    const auto [level, vehicle] = GetParam();
    EnterLevel(level, vehicle);
    app::Autopilot pilot(engine());
    GameObject& levelRoot = *Game_Manager::_Instance->Levels[static_cast<size_t>(level)];
    float limit = levelRoot.GetComponent<LevelRoute>()->timeLimit;
    GP_Manager& outcome = *GP_Manager::_Instance;
    double t0 = engine().time().time;
    while (!outcome.Complete_Panel->activeSelf() && !outcome.Failed_Panel->activeSelf() &&
           engine().time().time - t0 < limit)
        Frames(1);
    auto* lives = Game_Manager::_Instance->Vehicle_Selected->GetComponent<Vehicle_collision>();
    EXPECT_TRUE(outcome.Complete_Panel->activeSelf())
        << "level " << level << ", truck " << vehicle << " after " << engine().time().time - t0
        << " s, lives " << lives->currentLives << ", truck at "
        << Game_Manager::_Instance->Vehicle_Selected->transform().position().ToString() << ", route point "
        << pilot.target();
    EXPECT_FALSE(outcome.Failed_Panel->activeSelf());
}

std::string RunName(const ::testing::TestParamInfo<std::tuple<int, int>>& run) {
    return "Level" + std::to_string(std::get<0>(run.param)) + "_Truck" +
           std::to_string(std::get<1>(run.param));
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, AutopilotRun,
                         ::testing::Combine(::testing::Range(0, 20), ::testing::Range(0, 5)), RunName);

// The level loaded again has a new route, which may take the old one's place in memory: the
// autopilot starts it from its first point all the same.
class Autoplayed : public testing_support::GameFixture {};

TEST_F(Autoplayed, ALevelPlayedAgainPlaysLikeTheFirstTime) {
    app::GameRuntime& game = Start();
    std::ostringstream out;
    app::Autoplay player(game, out);
    app::AutoplayOptions options;
    options.levels = {0, 0, 0};
    EXPECT_EQ(player.Run(options), 0) << out.str();
    std::istringstream lines(out.str());
    std::vector<std::string> plays;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("level 0: ", 0) == 0) plays.push_back(line.substr(0, line.find(", points")));
    ASSERT_EQ(plays.size(), 3u) << out.str();
    EXPECT_EQ(plays[1], plays[0]);
    EXPECT_EQ(plays[2], plays[0]);
}

}  // namespace
