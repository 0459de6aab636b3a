// The autopilot drives every shipped level to its finish with the default truck: proof that each
// level is a real route from start to finish.
#include <gtest/gtest.h>

#include <sstream>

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

class AutopilotRun : public testing_support::GameFixture, public ::testing::WithParamInterface<int> {};

TEST_P(AutopilotRun, CompletesTheLevel) {
    const int level = GetParam();
    EnterLevel(level);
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
        << "level " << level << " after " << engine().time().time - t0 << " s, lives " << lives->currentLives
        << ", truck at " << Game_Manager::_Instance->Vehicle_Selected->transform().position().ToString()
        << ", route point " << pilot.target();
    EXPECT_FALSE(outcome.Failed_Panel->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, AutopilotRun, ::testing::Range(0, 20));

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
