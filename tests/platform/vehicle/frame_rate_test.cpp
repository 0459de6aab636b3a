// One drive, the same pedals and wheel at the same game times, ends in the same place at every
// frame rate, bit for bit: the automatic box shifts, steering turns, brakes and the reverse gear
// all act on physics steps, never on frames.
#include <gtest/gtest.h>

#include <vector>

#include "vehicle_test_util.h"

using namespace eng;
using vehicle_testing::VehicleTest;

namespace {

struct Sample {
    Vector3 position;
    Quaternion rotation;
    int gear;
    bool operator==(const Sample&) const = default;
};

// One engine, world and truck: a fresh one for each frame rate, so only the frame length differs.
class DriveWorld : public VehicleTest {
  public:
    void TestBody() override {}

    // The inputs change on tenths of a second, a frame boundary at every rate tried.
    static void InputAt(int tenth, VehicleController& truck) {
        if (tenth == 0) Drive(1);                 // away from rest, up through the gears
        if (tenth == 40) Drive(1, 0.6f);          // a long bend
        if (tenth == 70) Drive(0.5f, -0.3f);      // easing off and back
        if (tenth == 95) Drive(0, 0, 1);          // stop
        if (tenth == 130) truck.RequestGear(-1);  // reverse
        if (tenth == 135) Drive(1, 0.2f);         // and back up
        if (tenth == 160) Drive(0);               // coast
    }

    std::vector<Sample> Play(int fps) {
        VehicleController& truck = MakeTruck();
        std::vector<Sample> out;
        const int perTenth = fps / 10;
        for (int tenth = 0; tenth < 180; ++tenth) {
            InputAt(tenth, truck);
            for (int f = 0; f < perTenth; ++f) {
                clock.Advance(1.0 / fps);
                engine.Step();
            }
            out.push_back({truck.transform().position(), truck.transform().rotation(), truck.currentGear});
        }
        return out;
    }
};

TEST(FrameRateDrive, TheSameInputsGiveTheSamePositionsAtEveryFrameRate) {
    std::vector<std::vector<Sample>> runs;
    const int rates[] = {20, 30, 60, 120, 240};
    for (int fps : rates) {
        DriveWorld world;
        runs.push_back(world.Play(fps));
    }
    const std::vector<Sample>& base = runs[0];
    bool shifted = false;
    for (const Sample& s : base)
        shifted = shifted || s.gear >= 2;
    ASSERT_TRUE(shifted) << "the drive used the automatic box";
    ASSERT_GT(base[90].position.magnitude(), 30.0f) << "the truck went somewhere";
    for (size_t r = 1; r < runs.size(); ++r)
        for (size_t i = 0; i < base.size(); ++i)
            ASSERT_TRUE(runs[r][i] == base[i])
                << rates[r] << " fps differs from 20 fps at " << i / 10.0
                << " s: " << runs[r][i].position.ToString() << " vs " << base[i].position.ToString()
                << ", gear " << runs[r][i].gear << " vs " << base[i].gear;
}

}  // namespace
