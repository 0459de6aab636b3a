// Which vehicle is the player's, the mobile control scheme, and the driving camera.
#include <gtest/gtest.h>

#include <cmath>

#include "support/error_lines.h"
#include "vehicle_test_util.h"

using namespace eng;
using vehicle_testing::VehicleTest;

namespace {

using PlayerVehicleTest = VehicleTest;

// Each truck is enabled as MakeTruck builds it and so becomes the player at once. The order of
// calls matters throughout, because every check builds on the enabled state the earlier ones left
// behind.
TEST_F(PlayerVehicleTest, FollowsEnableDisableAndDestroy) {
    VehicleController& first = MakeTruck("First");
    EXPECT_EQ(VehicleController::Player(), &first);
    VehicleController& second = MakeTruck("Second");
    EXPECT_EQ(VehicleController::Player(), &second) << "the vehicle enabled last wins";

    // Disabling the player clears it and does not hand over to another vehicle: first is still
    // enabled here, yet Player() is null until first is itself switched off and on again.
    second.SetEnabled(false);
    EXPECT_EQ(VehicleController::Player(), nullptr);
    first.SetEnabled(false);
    first.SetEnabled(true);
    EXPECT_EQ(VehicleController::Player(), &first);
    second.SetEnabled(true);
    EXPECT_EQ(VehicleController::Player(), &second);

    // Disabling one that is not the player leaves the player alone.
    first.SetEnabled(false);
    EXPECT_EQ(VehicleController::Player(), &second);

    second.gameObject().SetActive(false);
    EXPECT_EQ(VehicleController::Player(), nullptr) << "deactivating the object counts as disabling";
    second.gameObject().SetActive(true);
    EXPECT_EQ(VehicleController::Player(), &second);

    // The check comes after one full frame, so it does not demand that the player is cleared
    // inside the Destroy call itself.
    Destroy(second.gameObject());
    Run(kStep);
    EXPECT_EQ(VehicleController::Player(), nullptr);
}

TEST_F(PlayerVehicleTest, NonPlayerVehiclesNeverTakeOver) {
    VehicleController& player = MakeTruck("Player");
    VehicleController& traffic = MakeTruck("Traffic");
    // MakeTruck has already made traffic the player by enabling it last, so clearing the flag is
    // not enough and SetPlayer has to put the first truck back. The off and on that follows then
    // takes traffic through both paths with isPlayer false.
    traffic.isPlayer = false;
    VehicleController::SetPlayer(&player);
    traffic.SetEnabled(false);
    traffic.SetEnabled(true);
    EXPECT_EQ(VehicleController::Player(), &player);
}

TEST(VehicleControlsTest, SchemeAcceptsTheFourLayoutsAndRefusesTheRest) {
    testing_support::ExpectErrorLine("Unknown mobile control scheme");
    Log::Get().Clear();
    for (int scheme : {0, 1, 2, 3}) {
        VehicleControls::SetMobileControlScheme(scheme);
        EXPECT_EQ(VehicleControls::MobileControlScheme(), scheme);
    }
    // Starting from 2 tells refusal apart from clamping: clamping would turn -1 into 0, and 4 or
    // 100 into 3, while a refused value leaves 2 in place.
    VehicleControls::SetMobileControlScheme(2);
    for (int bad : {-1, 4, 100}) {
        // Cleared on every round, so the count of one below belongs to this call alone.
        Log::Get().Clear();
        VehicleControls::SetMobileControlScheme(bad);
        EXPECT_EQ(VehicleControls::MobileControlScheme(), 2) << bad;
        ASSERT_EQ(Log::Get().Lines().size(), 1u) << bad;
        EXPECT_EQ(Log::Get().Lines()[0].level, LogLevel::Error);
        EXPECT_NE(Log::Get().Lines()[0].text.find(std::to_string(bad)), std::string::npos);
    }
    // The scheme is static state that outlives this test, so it must not stay at 2 for tests run
    // later in the same process.
    VehicleControls::SetMobileControlScheme(VehicleControls::kButtons);
}

TEST(VehicleInputTest, SetGetAndReset) {
    // The three numbers differ, so two swapped fields would show, and each is exact in binary,
    // which lets the checks below use plain equality on floats.
    VehicleInput::Set({0.5f, -0.25f, 0.75f, true});
    DrivingInput in = VehicleInput::Get();
    EXPECT_EQ(in.throttle, 0.5f);
    EXPECT_EQ(in.steer, -0.25f);
    EXPECT_EQ(in.brake, 0.75f);
    EXPECT_TRUE(in.handbrake);
    VehicleInput::Reset();
    in = VehicleInput::Get();
    EXPECT_EQ(in.throttle, 0.0f);
    EXPECT_EQ(in.steer, 0.0f);
    EXPECT_EQ(in.brake, 0.0f);
    EXPECT_FALSE(in.handbrake);
}

// A bare object stands in for the truck, so no physics moves the target and the expected camera
// positions are plain arithmetic on its position and yaw.
class OrbitCameraTest : public VehicleTest {
  protected:
    OrbitCameraTest() {
        targetObject = &engine.CreateObject("Truck");
        cam = &engine.CreateObject("RovoCamera").AddComponent<OrbitCamera>();
        cam->target = &targetObject->transform();
    }
    // Moves only the target. The camera catches up when the engine steps, so call Run before
    // reading CameraAt.
    void Place(Vector3 at, float yaw) {
        targetObject->transform().SetPosition(at);
        targetObject->transform().SetEulerAngles({0, yaw, 0});
    }
    Vector3 CameraAt() const { return cam->transform().position(); }
    // Points the camera at the target.
    void ExpectLooksAtTarget() const {
        // The aim is the target's own position, not a point above it, so a camera 10 back and 5 up
        // must tilt down.
        const Vector3 toTarget = (targetObject->transform().position() - CameraAt()).normalized();
        EXPECT_TRUE(Vector3::Approximately(cam->transform().forward(), toTarget, 1e-3f))
            << cam->transform().forward().ToString() << " vs " << toTarget.ToString();
    }

    GameObject* targetObject = nullptr;
    OrbitCamera* cam = nullptr;
};

TEST_F(OrbitCameraTest, SitsBehindAndAboveTheTargetAndTurnsWithIt) {
    // Yaw and orbitX add up to one heading. At yaw 90 the target faces +x, so 10 behind it is x =
    // 5 - 10 = -5, giving (-5, 5, 3); yaw 0 with orbitX 90 must land on the same spot.
    struct Case {
        float yaw, orbitX;
        Vector3 expected;  // for a target at (5, 0, 3), distance 10, height 5, level pitch
    } cases[] = {
        {0, 0, {5, 5, -7}},  {90, 0, {-5, 5, 3}},  {180, 0, {5, 5, 13}},
        {0, 90, {-5, 5, 3}}, {-90, 0, {15, 5, 3}},
    };
    for (const Case& c : cases) {
        Place({5, 0, 3}, c.yaw);
        cam->orbitX = c.orbitX;
        cam->orbitY = 0;
        // With smoothing left at its default, a single frame has to bring the camera all the way,
        // even between cases on opposite sides of the target.
        Run(kStep);
        EXPECT_TRUE(Vector3::Approximately(CameraAt(), c.expected, 1e-3f))
            << "yaw " << c.yaw << " orbitX " << c.orbitX << ": " << CameraAt().ToString();
        ExpectLooksAtTarget();
    }
}

TEST_F(OrbitCameraTest, UsesTheDistanceAndHeightSetThisFrame) {
    Place({0, 0, 0}, 0);
    cam->distance = 20;
    cam->height = 2;
    Run(kStep);
    EXPECT_TRUE(Vector3::Approximately(CameraAt(), {0, 2, -20}, 1e-3f)) << CameraAt().ToString();
}

TEST_F(OrbitCameraTest, PitchIsClampedToTheOrbitLimits) {
    // Inputs lie beyond, on and between the limits of -10 and 80 degrees. For 120 the pitch
    // becomes 80, so the camera sits at y = 10 * sin 80 + 5, about 14.85, and z = -10 * cos 80,
    // about -1.74.
    struct Case {
        float orbitY, pitch;
    } cases[] = {{120, 80}, {80, 80}, {30, 30}, {-10, -10}, {-50, -10}};
    for (const Case& c : cases) {
        Place({0, 0, 0}, 0);
        cam->orbitY = c.orbitY;
        Run(kStep);
        const float p = c.pitch * kDeg2Rad;
        // Positive pitch looks down, so the camera rises and closes in over the target.
        const Vector3 expected{0, 10 * std::sin(p) + 5, -10 * std::cos(p)};
        EXPECT_TRUE(Vector3::Approximately(CameraAt(), expected, 1e-3f))
            << "orbitY " << c.orbitY << ": " << CameraAt().ToString() << " vs " << expected.ToString();
        // The clamped angle is written back to orbitY, so turning past a limit does not build up
        // an excess that must be unwound first.
        EXPECT_FLOAT_EQ(cam->orbitY, c.pitch);
    }
}

TEST_F(OrbitCameraTest, SmoothingClosesInOverSeveralFrames) {
    Place({0, 0, 0}, 0);
    // Settles the camera at z = -10 before smoothing is turned on. The target then jumps to z =
    // 30, which puts the new resting place at 30 - 10 = 20, the upper bound used below.
    Run(kStep);
    cam->smoothing = 5;
    Place({0, 0, 30}, 0);
    Run(kStep);
    const float after1 = CameraAt().z;
    EXPECT_GT(after1, -10.0f);
    EXPECT_LT(after1, 20.0f) << "one frame moves only part of the way";
    Run(3);
    EXPECT_NEAR(CameraAt().z, 20, 1e-2f);
    ExpectLooksAtTarget();
}

TEST_F(OrbitCameraTest, FindReturnsTheFirstActiveCamera) {
    EXPECT_EQ(OrbitCamera::Find(), cam);
    // Two cameras are now active, and the older one must win. The steps below rule them out in
    // different ways, one by its object and one by its component.
    OrbitCamera& spare = engine.CreateObject("Spare").AddComponent<OrbitCamera>();
    EXPECT_EQ(OrbitCamera::Find(), cam);
    cam->gameObject().SetActive(false);
    EXPECT_EQ(OrbitCamera::Find(), &spare);
    spare.SetEnabled(false);
    EXPECT_EQ(OrbitCamera::Find(), nullptr);
}

TEST_F(OrbitCameraTest, NoTargetLeavesTheCameraWhereItIs) {
    cam->transform().SetPosition({1, 2, 3});
    // This test makes no truck either, so there is no player vehicle to fall back on.
    cam->target.reset();
    Run(kStep);
    EXPECT_EQ(CameraAt(), Vector3(1, 2, 3));
}

TEST_F(OrbitCameraTest, WithoutATargetItFollowsThePlayerVehicle) {
    cam->target.reset();
    VehicleController& truck = MakeTruck("Player");
    truck.transform().SetPosition({20, 0, -4});
    Run(kStep);
    // Behind and above the player's truck, looking at it.
    const Vector3 offset = CameraAt() - truck.transform().position();
    EXPECT_NEAR(offset.y, cam->height, 1e-3f);
    EXPECT_NEAR(std::hypot(offset.x, offset.z), cam->distance, 1e-3f);
    const Vector3 toTruck = (truck.transform().position() - CameraAt()).normalized();
    EXPECT_TRUE(Vector3::Approximately(cam->transform().forward(), toTruck, 1e-3f));

    // A parked (inactive) player leaves the camera where it was.
    const Vector3 before = CameraAt();
    truck.gameObject().SetActive(false);
    // Moved far off, so a camera that still followed the truck would visibly leave its place.
    truck.transform().SetPosition({90, 0, 90});
    Run(kStep);
    EXPECT_EQ(CameraAt(), before);
}

TEST(VehicleRegistry, EveryFieldIsDescribed) {
    // No fixture runs here, so the test registers the types itself. Fields are looked up by
    // string, so a renamed or dropped one fails here and not at compile time.
    RegisterVehicleTypes();
    const TypeInfo* vc = TypeRegistry::Get().Find("VehicleController");
    ASSERT_NE(vc, nullptr);
    for (const char* f : {"fuelTank", "fuelCapacity", "fuelPerSecond", "engineRunning", "maxEngineTorque",
                          "maxSpeed", "reverseSpeed", "steerRate", "currentGear", "neutralGear",
                          "semiAutomaticGear", "gearChangeTime", "changingGear", "isPlayer"})
        EXPECT_NE(vc->Field(f), nullptr) << f;
    const TypeInfo* oc = TypeRegistry::Get().Find("OrbitCamera");
    ASSERT_NE(oc, nullptr);
    for (const char* f :
         {"target", "distance", "height", "minOrbitY", "maxOrbitY", "orbitX", "orbitY", "smoothing"})
        EXPECT_NE(oc->Field(f), nullptr) << f;
    EXPECT_NE(TypeRegistry::Get().Find("Rigidbody"), nullptr) << "vehicle scenes name physics types too";
}

}  // namespace
