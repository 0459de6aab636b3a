// How the shipped trucks handle, on open flat ground away from any level's road: a released pedal
// coasts to a stop in a believable time, full braking stops within a truck's length or four, and a
// keyboard (steer -1/0/+1, throttle on or off, decisions ten times a second, 0.15 s late) takes
// a 90-degree corner at 30 km/h.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "level/game_manager.h"
#include "level/vehicle_recovery.h"
#include "platform/engine/engine.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_input.h"
#include "support/game_fixture.h"

using namespace eng;

namespace {

constexpr float kKmh = 1 / 3.6f;

class Handling : public testing_support::GameFixture, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Level 7 has no trailer, lift or timer; the open ground south of every road is empty.
        EnterLevel(7, GetParam());
        truck = VehicleController::Player();
        ASSERT_NE(truck, nullptr);
        body = truck->GetComponent<Rigidbody>();
        // The open ground is the floor under the world: no putting the truck back on the road.
        Game_Manager::_Instance->GetComponent<VehicleRecovery>()->SetEnabled(false);
        truck->transform().SetPosition({-190, 0.3f, -100});
        truck->transform().SetRotation(Quaternion::Euler(0, 90, 0));  // along +x
        body->SetVelocity(Vector3::zero());
        VehicleInput::Reset();
        Seconds(1);  // settle on the springs
    }
    void TearDown() override {
        VehicleInput::Reset();
        GameFixture::TearDown();
    }
    float Speed() const { return Vector3::Dot(body->velocity(), truck->transform().forward()); }
    float Heading() const {
        Vector3 f = truck->transform().forward();
        float h = std::atan2(f.x, f.z) * kRad2Deg;  // 90 along +x, grows turning right
        return h < 0 ? h + 360 : h;
    }
    // One fixed step at a time, with the input of that moment.
    void Step(DrivingInput in) {
        VehicleInput::Set(in);
        Frames(1);
    }
    void UpTo(float speed) {
        for (int i = 0; i < 60 * 30 && Speed() < speed; ++i)
            Step({1, 0, 0, false});
        ASSERT_GE(Speed(), speed);
    }
    double Now() { return engine().time().time; }

    VehicleController* truck = nullptr;
    Rigidbody* body = nullptr;
};

TEST_P(Handling, CoastsDownFrom50KmhInFifteenToFortySeconds) {
    UpTo(50 * kKmh);
    const double t0 = Now();
    while (Speed() > 0.2f && Now() - t0 < 60)
        Step({});
    const double coast = Now() - t0;
    RecordProperty("coast_seconds", std::to_string(coast));
    EXPECT_GE(coast, 15.0) << "truck " << GetParam() << " stopped after " << coast << " s";
    EXPECT_LE(coast, 40.0) << "truck " << GetParam();
}

TEST_P(Handling, FullBrakingFrom50KmhStopsWithin25Metres) {
    UpTo(50 * kKmh);
    const Vector3 from = truck->transform().position();
    const double t0 = Now();
    while (Speed() > 0.05f && Now() - t0 < 10)
        Step({0, 0, 1, false});
    const float distance = Vector3::Distance(truck->transform().position(), from);
    RecordProperty("braking_metres", std::to_string(distance));
    EXPECT_LE(distance, 25.0f) << "truck " << GetParam();
    EXPECT_GE(distance, 8.0f) << "a truck is not a wall";
    EXPECT_LT(std::fabs(Heading() - 90), 3.0f) << "and it stops straight";
}

TEST_P(Handling, TakesA90DegreeCornerAt30KmhOnTheKeyboard) {
    // The keys as a person presses them: decided ten times a second, landing 0.15 s later.
    std::deque<std::pair<double, DrivingInput>> pending;
    DrivingInput keys;
    double nextDecision = 0;
    const float cruise = 30 * kKmh;
    bool turning = false, turned = false;
    Vector3 cornerStart;
    float slowest = 100, widestSlip = 0;
    const double t0 = Now();
    while (Now() - t0 < 20) {
        const double now = Now();
        if (now >= nextDecision) {
            DrivingInput d;
            d.throttle = Speed() < cruise ? 1.0f : 0.0f;  // on below 30 km/h, off above
            if (!turning && !turned && Now() - t0 > 6 && std::fabs(Speed() - cruise) < 1.5f) {
                turning = true;
                cornerStart = truck->transform().position();
            }
            if (turning && Heading() - 90 >= 80) {
                turning = false;
                turned = true;
            }
            d.steer = turning ? 1.0f : 0.0f;
            pending.push_back({now + 0.15, d});
            nextDecision = now + 0.1;
        }
        while (!pending.empty() && pending.front().first <= now + 1e-9) {
            keys = pending.front().second;
            pending.pop_front();
        }
        Step(keys);
        if (turning) {
            slowest = std::min(slowest, Speed());
            Vector3 v = body->velocity();
            Vector3 right = truck->transform().right();
            widestSlip = std::max(widestSlip, std::fabs(Vector3::Dot(v, right)));
        }
        if (turned && Now() - t0 > 6 && Heading() - 90 > 80 && keys.steer == 0 && pending.empty()) break;
    }
    ASSERT_TRUE(turned) << "truck " << GetParam() << " never got round";
    // Settled on the new heading: it points along +z-ward right turn (heading 180) within a few degrees.
    Seconds(1);
    EXPECT_NEAR(Heading(), 180, 12) << "truck " << GetParam();
    const Vector3 moved = truck->transform().position() - cornerStart;
    EXPECT_LT(std::fabs(moved.x), 25.0f) << "the corner fits a road junction";
    EXPECT_GT(slowest, 20 * kKmh) << "it kept its way through the corner";
    EXPECT_LT(widestSlip, 1.5f) << "the tyres held; no slide at 30 km/h";
}

INSTANTIATE_TEST_SUITE_P(EveryTruck, Handling, ::testing::Range(0, 5));

}  // namespace
