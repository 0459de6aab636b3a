// What scripts give a tester: held controls and keys, placing the truck, zones reached where they
// are, hits under gravity, expectations that compare or deny, and the app off the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "ads/admob_manager.h"
#include "app/session_options.h"
#include "harness/script_runner.h"
#include "platform/engine/engine.h"
#include "support/game_fixture.h"

namespace {

class ScriptHarness : public testing_support::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        AdmobManager::_isInitialized.reset();
    }
    int Run(const std::string& script) {
        out_.str({});
        err_.str({});
        std::istringstream in(script);
        return app::RunScript(in, "test.txt", SessionOptions(dir_.path()), out_, err_);
    }
    // A fresh session in a level, with no ad filling, so nothing covers the game.
    static std::string IntoLevel(int level) {
        return "ads fill=0\nboot\nadvance 7\ncall Main_Menu.LevelSelect " + std::to_string(level) +
               "\nadvance 4\nexpect scene 2\n";
    }
    // The values printed by the script's queries, in order.
    std::vector<eng::Json> Values() const {
        std::vector<eng::Json> out;
        std::istringstream lines(out_.str());
        for (std::string line; std::getline(lines, line);)
            out.push_back(eng::Json::parse(line)["value"]);
        return out;
    }
    std::ostringstream out_, err_;
};

constexpr char kTruckAt[] = "Game_Manager.Vehicle_Selected.position";

TEST_F(ScriptHarness, HeldControlsAndKeysDriveTheTruck) {
    struct Case {
        const char* name;
        std::string hands;
        float forward, right;  // at least this far ahead and to the right of the start (m); NAN: at most 1 m
    };
    const Case cases[] = {
        {"nothing held", "", NAN, NAN},
        {"throttle held", "hold throttle 1\n", 3, NAN},
        {"W held", "key down w\n", 3, NAN},
        {"Up held", "key down up\n", 3, NAN},
        {"throttle held and let go", "hold throttle 1\nrelease throttle\n", NAN, NAN},
        {"a key held and let go", "key down w\nkey up w\n", NAN, NAN},
        {"steering left while driving", "hold throttle 1\nhold steer -1\n", 1, -0.5f},
        {"steering right by keys", "key down w\nkey down d\n", 1, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_EQ(Run(IntoLevel(0) + "get " + kTruckAt + "\nget Game_Manager.Vehicle_Selected.rotation\n" +
                      c.hands + "advance 1.5\nget " + kTruckAt + "\n"),
                  0)
            << err_.str();
        const std::vector<eng::Json> v = Values();
        ASSERT_EQ(v.size(), 3u);
        // Ahead and to the right in the truck's own heading at the start.
        const float yaw = v[1][1].get<float>() * eng::kDeg2Rad;
        const float dx = v[2][0].get<float>() - v[0][0].get<float>(),
                    dz = v[2][2].get<float>() - v[0][2].get<float>();
        const float ahead = dx * std::sin(yaw) + dz * std::cos(yaw),
                    right = dx * std::cos(yaw) - dz * std::sin(yaw);
        if (std::isnan(c.forward)) {
            EXPECT_LT(std::fabs(ahead), 1.0f);
        } else {
            EXPECT_GT(ahead, c.forward);
        }
        if (std::isnan(c.right)) {
            EXPECT_LT(std::fabs(right), 1.0f);
        } else if (c.right < 0) {
            EXPECT_LT(right, c.right);
        } else {
            EXPECT_GT(right, c.right);
        }
    }
}

TEST_F(ScriptHarness, KeysWorkTheBrakePedalAndThePauseButton) {
    const std::string drag = "expect get Game_Manager.Vehicle_Selected.Rigidbody.drag ";
    EXPECT_EQ(Run(IntoLevel(0) + "key down space\nframes 2\n" + drag + "5\nkey up space\nframes 2\n" + drag +
                  "0.05\nkey press escape\nframes 2\nexpect get GP_Manager.Pause_Panel.active true\n"
                  "key press escape\nframes 2\nexpect get GP_Manager.Pause_Panel.active false\n"),
              0)
        << err_.str();
}

TEST_F(ScriptHarness, BadHandsStopTheScript) {
    const std::pair<const char*, const char*> cases[] = {
        {"hold throttle 2", "throttle takes -1 to 1"}, {"hold brake -1", "brake takes 0 to 1"},
        {"hold gas 1", "no control \"gas\""},          {"release gas", "no control \"gas\""},
        {"key down nokey", "no key \"nokey\""},        {"key hit w", "key takes down, up or press"},
        {"place 1 2 z 0", "place takes a point"},
    };
    for (const auto& [line, message] : cases) {
        SCOPED_TRACE(line);
        SetUp();
        EXPECT_EQ(Run(IntoLevel(0) + line + "\n"), 2);
        EXPECT_NE(err_.str().find(message), std::string::npos) << err_.str();
    }
}

// Hitch the trailer, drive off at an angle, place the truck elsewhere facing east: the trailer
// comes along in the same place behind it, and a second later both stand where they were put.
TEST_F(ScriptHarness, PlacePutsTheTruckAndItsTrailerThereAtRest) {
    const std::string trailer = "object Vehicles/Rover/Trailer/Trailer_0\n";
    const std::string pose =
        std::string("get ") + kTruckAt + "\nget Game_Manager.Vehicle_Selected.rotation\n" + trailer;
    ASSERT_EQ(Run(IntoLevel(0) +
                  "enter connect\nadvance 8\nhold throttle 0.6\nhold steer 0.5\nadvance 2\nrelease\n" + pose +
                  "place 50 0.3 40 90\n" + pose + "advance 1\n" + pose),
              0)
        << err_.str();
    const std::vector<eng::Json> v = Values();
    ASSERT_EQ(v.size(), 9u);
    auto vec = [](const eng::Json& j) {
        return eng::Vector3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
    };
    const eng::Vector3 truckBefore = vec(v[0]), trailerBefore = vec(v[2]["position"]);
    const float yawBefore = v[1][1].get<float>();
    const eng::Vector3 truckPlaced = vec(v[3]), trailerPlaced = vec(v[5]["position"]);
    EXPECT_NEAR(truckPlaced.x, 50, 1e-4);
    EXPECT_NEAR(truckPlaced.z, 40, 1e-4);
    EXPECT_NEAR(v[4][1].get<float>(), 90, 1e-3);
    // The trailer is as far behind the truck, and at the same angle off the truck's heading.
    const eng::Vector3 behindBefore = trailerBefore - truckBefore, behindPlaced = trailerPlaced - truckPlaced;
    EXPECT_NEAR(behindPlaced.magnitude(), behindBefore.magnitude(), 1e-3);
    auto offHeading = [](const eng::Vector3& behind, float yaw) {
        const float bearing = std::atan2(behind.x, behind.z) * eng::kRad2Deg;  // 0: +z, 90: +x
        return std::remainder(bearing - yaw, 360.0f);
    };
    EXPECT_NEAR(offHeading(behindPlaced, 90), offHeading(behindBefore, yawBefore), 2.0f);
    // At rest: a second later neither has gone anywhere (they settle on their wheels).
    EXPECT_LT((vec(v[6]) - truckPlaced).magnitude(), 0.6f);
    EXPECT_LT((vec(v[8]["position"]) - trailerPlaced).magnitude(), 1.5f);
    EXPECT_NEAR(v[7][1].get<float>(), 90, 2);
}

// The lift's zone sits at the far end of its deck, off the lift's origin: the truck is put into the
// zone itself. A finish is reached at its own height.
TEST_F(ScriptHarness, EnterReachesTheZoneWhereItIs) {
    EXPECT_EQ(Run(IntoLevel(4) + "enter UpLift\n"), 0) << err_.str();
    SetUp();
    EXPECT_EQ(
        Run(IntoLevel(4) + "enter Finish\nadvance 12\nexpect event \"LEVEL COMPLETE FUNCTION CALLED\"\n"), 0)
        << err_.str();
}

// Put above the road, a truck sent at a prop falls onto the road on the way and hits it there.
TEST_F(ScriptHarness, HitFollowsGravity) {
    ASSERT_EQ(Run(IntoLevel(0) + "get " + kTruckAt + "\n"), 0) << err_.str();
    const eng::Json start = Values().at(0);
    SetUp();
    const std::string high = "place " + start[0].dump() + " " + std::to_string(start[1].get<float>() + 1.5f) +
                             " " + start[2].dump() + " 0\n";
    EXPECT_EQ(Run(IntoLevel(0) + high + "hit Prob\nexpect get " + kTruckAt + ".1 < " +
                  std::to_string(start[1].get<float>() + 1) + "\n"),
              0)
        << err_.str();
}

TEST_F(ScriptHarness, ExpectationsCompareAndDeny) {
    struct Case {
        std::string lines;
        int status;
    };
    const Case cases[] = {
        {"expect pref Mode1 > 0", 0},
        {"expect pref Mode1 < 1", 1},
        {"expect pref Mode1 >= 1", 0},
        {"expect pref Mode1 != 1", 1},
        {"expect pref Mode1 between 0 1", 0},
        {"expect pref Mode1 between 2 3", 1},
        {"expect pref Mode1 ~ 1", 2},
        {"expect pref Mode1 > one", 2},
        {"expect get Main_Menu.Is_Level_locked > 0", 1},  // not a number: no comparison holds
        {"expect ads-state formats.Banner.loads >= 0", 0},
        {"expect not event USER_CLICKED_NOTHING", 0},
        {"expect not pref Mode1 1", 1},
        {"expect not not pref Mode1 1", 2},
        {"expect quit", 1},
        {"expect not quit", 0},
        {"call Main_Menu.Main_Menu_Buttons Yes\nexpect quit", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        SetUp();
        EXPECT_EQ(Run("boot\nadvance 7\n" + c.lines + "\n"), c.status) << err_.str();
    }
}

// Off the screen the game stands still: the truck does not move however long the app is away, nor
// does the level's clock; back on the screen it drives on.
TEST_F(ScriptHarness, InTheBackgroundGameTimeAndPhysicsStop) {
    ASSERT_EQ(Run(IntoLevel(0) + "get " + kTruckAt + "\nhold throttle 1\napp background\nadvance 3\nget " +
                  kTruckAt + "\napp foreground\nadvance 1.5\nget " + kTruckAt + "\n"),
              0)
        << err_.str();
    const std::vector<eng::Json> v = Values();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[1], v[0]) << "nothing moved in the background";
    EXPECT_GT(v[2][2].get<float>(), v[0][2].get<float>() + 2) << "back on the screen it drives";
}

}  // namespace
