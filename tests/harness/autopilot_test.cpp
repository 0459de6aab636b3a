// The autopilot drives every shipped level to its finish with every truck, with pedal and wheel
// and as a keyboard can: proof that each level is a real route from start to finish and that a
// person with a keyboard can drive it. And a level played twice plays out the same, bit for bit.
#include <gtest/gtest.h>
#include <ostream>

#include <sstream>
#include <tuple>
#include <vector>

#include "harness/autopilot.h"
#include "harness/autoplay.h"
#include "level/game_manager.h"
#include "level/gp_manager.h"
#include "level/level_extras.h"
#include "level/vehicle_collision.h"
#include "platform/engine/engine.h"
#include "platform/physics/rigidbody.h"
#include "support/design_counts.h"
#include "support/game_fixture.h"

using namespace eng;

namespace {

struct Drive {
    int level;
    int truck;
    bool digital;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const Drive& r, std::ostream* os) {
    *os << (r.digital ? "keys" : "pedals") << ", truck " << r.truck << ", level " << r.level;
}

class AutopilotRun : public testing_support::GameFixture, public ::testing::WithParamInterface<Drive> {};

TEST_P(AutopilotRun, CompletesTheLevel) {
    const Drive d = GetParam();
    EnterLevel(d.level, d.truck);
    app::Autopilot pilot(engine(), d.digital);
    GameObject& levelRoot = *Game_Manager::_Instance->Levels[static_cast<size_t>(d.level)];
    float limit = levelRoot.GetComponent<LevelRoute>()->timeLimit;
    GP_Manager& outcome = *GP_Manager::_Instance;
    double t0 = engine().time().time;
    while (!outcome.Complete_Panel->activeSelf() && !outcome.Failed_Panel->activeSelf() &&
           engine().time().time - t0 < limit)
        Frames(1);
    auto* lives = Game_Manager::_Instance->Vehicle_Selected->GetComponent<Vehicle_collision>();
    EXPECT_TRUE(outcome.Complete_Panel->activeSelf())
        << "level " << d.level << " truck " << d.truck << (d.digital ? " (keyboard)" : "") << " after "
        << engine().time().time - t0 << " s, lives " << lives->currentLives << ", truck at "
        << Game_Manager::_Instance->Vehicle_Selected->transform().position().ToString() << ", route point "
        << pilot.target();
    EXPECT_FALSE(outcome.Failed_Panel->activeSelf());
}

std::vector<Drive> EveryDrive() {
    std::vector<Drive> out;
    for (int digital = 0; digital < 2; ++digital)
        for (int truck = 0; truck < testing_support::Design().trucks; ++truck)
            for (int level = 0; level < testing_support::Design().levels; ++level)
                out.push_back({level, truck, digital == 1});
    return out;
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, AutopilotRun, ::testing::ValuesIn(EveryDrive()), [](const auto& tp) {
    const Drive& d = tp.param;
    return std::string(d.digital ? "Keyboard" : "Pedals") + "_Truck" + std::to_string(d.truck) + "_Level" +
           std::to_string(d.level);
});

// Where every body of the level stands, once a second.
class Repeat : public testing_support::GameFixture {
  protected:
    std::vector<Vector3> Play(int level, int truck, bool digital) {
        Start();  // a cold start each time: the same inputs from the very first frame
        EnterLevel(level, truck);
        app::Autopilot pilot(engine(), digital);
        std::vector<Vector3> trace;
        for (int second = 0; second < 45; ++second) {
            Seconds(1);
            for (Rigidbody* rb : Game_Manager::_Instance->Levels[static_cast<size_t>(level)]
                                     ->GetComponentsInChildren<Rigidbody>())
                trace.push_back(rb->transform().position());
            GameObject& v = *Game_Manager::_Instance->Vehicle_Selected;
            trace.push_back(v.transform().position());
            trace.push_back(v.transform().eulerAngles());
            for (Rigidbody* rb : v.GetComponentsInChildren<Rigidbody>())  // the trailer, once hitched
                trace.push_back(rb->transform().position());
        }
        pilot.SetEnabled(false);
        return trace;
    }
};

TEST_F(Repeat, ALevelPlayedTwiceEndsTheSameBitForBit) {
    // Level 1: a trailer to hitch, wood to load, props to knock about.
    for (bool digital : {false, true}) {
        SCOPED_TRACE(digital ? "keyboard" : "pedals");
        const std::vector<Vector3> first = Play(1, 2, digital);
        const std::vector<Vector3> second = Play(1, 2, digital);
        ASSERT_EQ(first.size(), second.size());
        ASSERT_GT(first.size(), 100u);
        EXPECT_NE(first.front(), first.back()) << "something moved";
        for (size_t i = 0; i < first.size(); ++i)
            ASSERT_EQ(first[i], second[i])
                << "sample " << i << ": " << testing::PrintToString(first[i].x) << " "
                << testing::PrintToString(first[i].y) << " vs " << testing::PrintToString(second[i].x) << " "
                << testing::PrintToString(second[i].y);
    }
}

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
    // The same outcome and lives, in the same time to a frame: the menu's interstitials pause the
    // game by different amounts before each play, which moves the fixed steps' phase at the
    // level's start, and a frame can tip the printed tenth.
    auto seconds = [](const std::string& play) { return std::stod(play.substr(play.find(" in ") + 4)); };
    auto withoutTime = [](const std::string& play) {
        return play.substr(0, play.find(" in ")) + play.substr(play.find(" s, "));
    };
    for (size_t i = 1; i < plays.size(); ++i) {
        EXPECT_EQ(withoutTime(plays[i]), withoutTime(plays[0])) << out.str();
        EXPECT_NEAR(seconds(plays[i]), seconds(plays[0]), 0.1 + 1e-9) << out.str();
    }
}

}  // namespace

namespace {

// A level that runs out of time is reported, left through the pause panel, and the run goes on.
TEST_F(Autoplayed, ALevelOutOfTimeIsLeftAndTheNextOnePlayed) {
    app::GameRuntime& game = Start();
    std::ostringstream out;
    app::Autoplay player(game, out);
    app::AutoplayOptions options;
    options.levels = {0, 0};     // the first level twice: the next one stays locked
    options.levelTimeLimit = 3;  // no truck reaches a finish in 3 s
    EXPECT_EQ(player.Run(options), 1) << out.str();
    const std::string text = out.str();
    const size_t first = text.find("level 0: timeout in 3.0 s");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("level 0: timeout in 3.0 s", first + 1), std::string::npos) << text;
    EXPECT_EQ(text.find("could not get back"), std::string::npos) << text;
    EXPECT_NE(text.find("autoplay: 0 of 2 levels completed"), std::string::npos) << text;
}

}  // namespace
