// The driving camera on a shipped level: it swings behind the truck's heading within a second of a
// turn, whatever the frame rate; sits higher and farther with a trailer hitched; looks back while
// reversing; and never ends on the far side of scenery between it and the truck.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/math/angles.h"
#include "platform/physics/collider.h"
#include "platform/physics/hitch_joint.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/orbit_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_input.h"
#include "support/game_fixture.h"

using namespace eng;

namespace {

class ChaseCamera : public testing_support::GameFixture {
  protected:
    // Level 7 has no trailer; the open ground south of every road is empty.
    void Enter(double fps = 60) {
        fps_ = fps;
        EnterLevel(7, 0);
        truck = VehicleController::Player();
        ASSERT_NE(truck, nullptr);
        body = truck->GetComponent<Rigidbody>();
        cam = OrbitCamera::Find();
        ASSERT_NE(cam, nullptr);
        Park({-190, 0.3f, -100}, 90);
        Seconds(1);  // settle on the springs
    }
    void TearDown() override {
        VehicleInput::Reset();
        GameFixture::TearDown();
    }
    void Park(Vector3 at, float heading) {
        truck->transform().SetPosition(at);
        truck->transform().SetRotation(Quaternion::Euler(0, heading, 0));
        body->SetVelocity(Vector3::zero());
        VehicleInput::Reset();
    }
    Vector3 CameraAt() const { return cam->transform().position(); }
    // Degrees between the truck's heading and the way the camera looks from behind it, in the
    // ground plane (0: right behind).
    float OffBehind() const {
        const Vector3 f = truck->transform().forward();
        const Vector3 toTruck = truck->transform().position() - CameraAt();
        const float heading = std::atan2(f.x, f.z) * kRad2Deg;
        const float view = std::atan2(toTruck.x, toTruck.z) * kRad2Deg;
        return std::fabs(DeltaAngle(heading, view));
    }
    float Arm() const {
        const Vector3 d = CameraAt() - truck->transform().position();
        return std::hypot(d.x, d.z);
    }

    VehicleController* truck = nullptr;
    Rigidbody* body = nullptr;
    OrbitCamera* cam = nullptr;
};

TEST_F(ChaseCamera, SettlesBehindTheHeadingWithinASecondOfATurn) {
    Enter();
    EXPECT_LT(OffBehind(), 3.0f);
    // Turn the truck 90 degrees at once: the camera swings round, not jumps.
    Park(truck->transform().position(), 180);
    Frames(1);
    EXPECT_GT(OffBehind(), 60.0f) << "one frame swings only part of the way";
    Seconds(1);
    EXPECT_LT(OffBehind(), 5.0f) << "a second later it is behind the heading";
}

TEST_F(ChaseCamera, SameSwingAtThirtyAndOneHundredTwentyFps) {
    float off[2] = {}, arm[2] = {};
    const double rates[2] = {30, 120};
    for (int i = 0; i < 2; ++i) {
        Enter(rates[i]);
        Park(truck->transform().position(), 180);
        Seconds(0.3);
        off[i] = OffBehind();
        arm[i] = Arm();
    }
    EXPECT_GT(off[0], 10.0f) << "still swinging after 0.3 s";
    EXPECT_NEAR(off[0], off[1], 2.0f);
    EXPECT_NEAR(arm[0], arm[1], 0.3f);
}

TEST_F(ChaseCamera, LooksBackWhileReversingAndAheadAgainAfter) {
    Enter();
    for (int i = 0; i < 60 * 15 && Vector3::Dot(body->velocity(), truck->transform().forward()) > -2.5f;
         ++i) {
        VehicleInput::Set({-1, 0, 0, false});
        Frames(1);
    }
    Seconds(1);
    ASSERT_LT(Vector3::Dot(body->velocity(), truck->transform().forward()), -1.5f);
    EXPECT_TRUE(cam->lookingBack());
    // The camera is ahead of the truck's nose, looking back over the way it is going.
    EXPECT_GT(180.0f - OffBehind(), 0.0f);
    EXPECT_LT(180.0f - OffBehind(), 10.0f) << OffBehind();
    for (int i = 0; i < 60 * 6; ++i) {
        VehicleInput::Set({1, 0, 0, false});
        Frames(1);
    }
    EXPECT_FALSE(cam->lookingBack());
    EXPECT_LT(OffBehind(), 10.0f);
}

TEST_F(ChaseCamera, HigherAndFartherWithATrailerHitched) {
    Enter();
    const float armAlone = Arm();
    const float upAlone = CameraAt().y - truck->transform().position().y;
    GameObject& trailer = engine().CreateObject("TestTrailer");
    trailer.transform().SetPosition(truck->transform().position() - truck->transform().forward() * 8);
    trailer.transform().SetRotation(truck->transform().rotation());
    trailer.AddComponent<BoxCollider>().size = {2.5f, 3, 8};
    trailer.AddComponent<Rigidbody>().mass = 2000;
    HitchJoint& hitch = trailer.AddComponent<HitchJoint>();
    hitch.connectedBody = Ref<Rigidbody>(body);
    hitch.anchor = {0, 0, 4};
    hitch.connectedAnchor = {0, 0, -4};
    Seconds(1);
    ASSERT_TRUE(hitch.connected());
    EXPECT_GT(Arm(), armAlone + 3) << "farther";
    EXPECT_GT(CameraAt().y - truck->transform().position().y, upAlone + 2) << "higher";
}

TEST_F(ChaseCamera, AWallBetweenKeepsTheCameraOnTheTrucksSide) {
    Enter();
    // A wall across the arm, 5 m behind the truck (which faces +x).
    const Vector3 truckAt = truck->transform().position();
    GameObject& wall = engine().CreateObject("TestWall");
    wall.transform().SetPosition(truckAt - Vector3(5, 0, 0));
    wall.AddComponent<BoxCollider>().size = {0.5f, 30, 30};
    Seconds(0.5);
    const float wallBack = truckAt.x - 5 + 0.25f;  // the wall's face toward the truck
    EXPECT_GT(CameraAt().x, wallBack) << CameraAt().ToString();
    EXPECT_LT(CameraAt().x, truck->transform().position().x) << "still behind the truck";
}

}  // namespace
