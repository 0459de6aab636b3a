// The hand-brake button: strong drag on the level's vehicle, released 2 s after each press.
#include <gtest/gtest.h>

#include "level/vehicle_parts.h"
#include "level_rig.h"

using namespace eng;
using level_rig::LevelParts;
using level_rig::LevelRig;

namespace {

class HandBrake : public LevelRig {
  protected:
    void SetUp() override {
        p = BuildLevel({.level = 1, .vehicle = 1});
        brake = &Make("BrakeButton").AddComponent<Brake>();
        Frame(0.25);
        body = p.vehicle().GetComponent<Rigidbody>();
        body->drag = 0.05f;
        body->angularDrag = 0.1f;
    }
    bool Braking() const { return body->drag == 5.0f && body->angularDrag == 5.0f; }
    bool Normal() const { return body->drag == 0.05f && body->angularDrag == 0.1f; }

    LevelParts p;
    Brake* brake = nullptr;
    Rigidbody* body = nullptr;
};

TEST_F(HandBrake, HeldDownItReleasesAfterTwoSeconds) {
    brake->brake_down();
    EXPECT_TRUE(Braking());
    Frames(7, 0.25);  // 1.75 s
    EXPECT_TRUE(Braking());
    Frame(0.25);  // 2 s, still held
    EXPECT_TRUE(Normal());
    Frames(4, 0.25);
    brake->brake_up();  // let go at 3 s: nothing changes
    EXPECT_TRUE(Normal());
}

TEST_F(HandBrake, LettingGoReleasesAtOnce) {
    brake->brake_down();
    Frame(0.25);
    brake->brake_up();
    EXPECT_TRUE(Normal());
    Frames(12, 0.25);
    EXPECT_TRUE(Normal());
}

TEST_F(HandBrake, AnEarlierPressEndsALaterOnesBraking) {
    brake->brake_down();
    Frames(2, 0.25);
    brake->brake_up();
    Frames(2, 0.25);
    brake->brake_down();  // second press at 1 s
    Frames(3, 0.25);      // 1.75 s
    EXPECT_TRUE(Braking());
    Frame(0.25);  // 2 s: the first press's release
    EXPECT_TRUE(Normal());
    Frames(4, 0.25);  // 3 s: the second press's release changes nothing more
    EXPECT_TRUE(Normal());
}

TEST_F(HandBrake, WaitsInGameTime) {
    brake->brake_down();
    Time::setTimeScale(0);
    Frames(20, 0.25);
    EXPECT_TRUE(Braking());
    Time::setTimeScale(1);
    Frames(8, 0.25);
    EXPECT_TRUE(Normal());
}

TEST_F(HandBrake, ActsOnTheSelectedVehicleOnly) {
    Rigidbody* other = p.vehicles[0]->GetComponent<Rigidbody>();
    const float drag = other->drag;
    brake->brake_down();
    EXPECT_FLOAT_EQ(other->drag, drag);
    EXPECT_TRUE(Braking());
}

}  // namespace
