// Handling of the player truck: drive, top speed, fuel, gears, steering, brakes and grip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/error_lines.h"
#include "vehicle_test_util.h"

using namespace eng;
using vehicle_testing::VehicleTest;

namespace {

using DrivingTest = VehicleTest;

TEST_F(DrivingTest, ThrottleDrivesAlongTheNoseUpToTopSpeed) {
    VehicleController& truck = MakeTruck("Truck", 90);  // nose along +x
    Drive(1);
    Run(1);
    const Vector3 early = truck.GetComponent<Rigidbody>()->velocity();
    EXPECT_GT(early.x, 1.0f);
    EXPECT_NEAR(early.z, 0, 1e-3f) << "no drift off the heading";

    float fastest = 0;
    for (int i = 0; i < 600; ++i) {  // 12 s, well past the time to reach top speed
        Run(kStep);
        fastest = std::max(fastest, Speed(truck));
    }
    EXPECT_LE(fastest, truck.maxSpeed + 1e-3f) << "never faster than maxSpeed";
    EXPECT_NEAR(ForwardSpeed(truck), truck.maxSpeed, 0.05f) << "and it gets there";
    EXPECT_GT(truck.transform().position().x, 100.0f);
    EXPECT_NEAR(truck.transform().position().z, 0, 1e-2f);
}

TEST_F(DrivingTest, MoreTorquePullsHarder) {
    VehicleController& weak = MakeTruck("Weak");
    VehicleController& strong = MakeTruck("Strong");
    strong.transform().SetPosition({20, 0, 0});
    strong.maxEngineTorque = weak.maxEngineTorque * 2;
    // Both read the input: one player at a time, so drive each in turn for the same time.
    VehicleController::SetPlayer(&weak);
    Drive(1);
    Run(1);
    VehicleController::SetPlayer(&strong);
    Run(1);
    EXPECT_NEAR(ForwardSpeed(strong), 2 * ForwardSpeed(weak), 0.05f);
}

TEST_F(DrivingTest, FuelBurnsWithThePedalOnly) {
    struct Case {
        float throttle;
        float burnedIn2s;
    } cases[] = {{1, 1.0f}, {0, 0}, {-0.5f, 0.5f}, {0.25f, 0.25f}};
    for (const Case& c : cases) {
        VehicleController& truck = MakeTruck();
        truck.fuelPerSecond = 0.5f;
        Drive(c.throttle);
        Run(2);
        EXPECT_NEAR(truck.fuelTank, 100 - c.burnedIn2s, 1e-3f) << "throttle " << c.throttle;
        truck.SetEnabled(false);
    }
}

TEST_F(DrivingTest, AnEmptyTankStopsAtZeroAndTheTruckRollsNoFurther) {
    VehicleController& truck = MakeTruck();
    truck.fuelTank = 0.05f;
    truck.fuelPerSecond = 1;
    Drive(1);
    Run(1);
    EXPECT_EQ(truck.fuelTank, 0.0f) << "never below empty";
    EXPECT_FALSE(truck.CanDrive());
    const float speedWhenDry = ForwardSpeed(truck);
    Run(1);
    EXPECT_LE(ForwardSpeed(truck), speedWhenDry + 1e-4f) << "no more drive once dry";
}

TEST_F(DrivingTest, NoDriveWithoutFuelEngineOrGear) {
    struct Case {
        const char* what;
        void (*set)(VehicleController&);
    } cases[] = {
        {"empty tank", [](VehicleController& v) { v.fuelTank = 0; }},
        {"engine off", [](VehicleController& v) { v.engineRunning = false; }},
        {"neutral", [](VehicleController& v) { v.neutralGear = true; }},
        {"between gears", [](VehicleController& v) { v.changingGear = true; }},
    };
    for (const Case& c : cases) {
        VehicleController& truck = MakeTruck(c.what);
        c.set(truck);
        Drive(1);
        Run(1);
        EXPECT_LT(Speed(truck), 1e-4f) << c.what;
        EXPECT_LT(truck.transform().position().magnitude(), 1e-4f) << c.what;
        Destroy(truck.gameObject());
        Run(kStep);
    }
}

TEST_F(DrivingTest, EngineOffBurnsNoFuel) {
    VehicleController& truck = MakeTruck();
    truck.engineRunning = false;
    Drive(1);
    Run(2);
    EXPECT_EQ(truck.fuelTank, 100.0f);
}

TEST_F(DrivingTest, ReverseGearEngagesAfterTheChangeTimeAndBacksUp) {
    VehicleController& truck = MakeTruck();
    truck.gearChangeTime = 0.2f;
    Drive(1);
    truck.RequestGear(-1);
    EXPECT_TRUE(truck.changingGear);
    Run(0.1);
    EXPECT_EQ(truck.currentGear, 0) << "still changing";
    EXPECT_TRUE(truck.changingGear);
    EXPECT_LT(Speed(truck), 1e-4f) << "no drive while the gear changes";
    Run(0.14);
    EXPECT_EQ(truck.currentGear, -1);
    EXPECT_FALSE(truck.changingGear);

    float fastestBack = 0;
    for (int i = 0; i < 300; ++i) {
        Run(kStep);
        fastestBack = std::max(fastestBack, -ForwardSpeed(truck));
    }
    EXPECT_NEAR(-ForwardSpeed(truck), truck.reverseSpeed, 0.05f) << "backs up at the reverse limit";
    EXPECT_LE(fastestBack, truck.reverseSpeed + 1e-3f);
    EXPECT_LT(truck.transform().position().z, -10.0f);
}

TEST_F(DrivingTest, NegativeThrottleInAForwardGearBacksUpToTheReverseLimit) {
    VehicleController& truck = MakeTruck();
    Drive(-1);
    Run(8);
    EXPECT_NEAR(ForwardSpeed(truck), -truck.reverseSpeed, 0.05f);
}

TEST_F(DrivingTest, ANewGearRequestReplacesOneInProgress) {
    VehicleController& truck = MakeTruck();
    truck.gearChangeTime = 0.2f;
    truck.RequestGear(-1);
    Run(0.1);
    truck.RequestGear(2);
    Run(0.14);
    EXPECT_EQ(truck.currentGear, 0) << "the first change was dropped, the second is still running";
    EXPECT_TRUE(truck.changingGear);
    Run(0.1);
    EXPECT_EQ(truck.currentGear, 2);
    EXPECT_FALSE(truck.changingGear);
}

TEST_F(DrivingTest, GearChangeStartsByItsRegisteredName) {
    VehicleController& truck = MakeTruck();
    const OpInfo* op = truck.type().Op("ChangeGear");
    ASSERT_NE(op, nullptr);
    ASSERT_TRUE(op->routine);
    ASSERT_EQ(op->arg, ArgKind::Int);
    Arg gear;
    gear.kind = ArgKind::Int;
    gear.i = 3;
    truck.StartCoroutine(op->start(truck, gear), "ChangeGear");
    Run(0.3);
    EXPECT_EQ(truck.currentGear, 3);
}

TEST_F(DrivingTest, GearsOutsideTheBoxAreRefused) {
    testing_support::ExpectErrorLine("No gear -2 on 'Truck'");
    testing_support::ExpectErrorLine("No gear 6 on 'Truck'");
    VehicleController& truck = MakeTruck();
    for (int gear : {-2, 6}) {
        truck.RequestGear(gear);
        Run(0.3);
        EXPECT_EQ(truck.currentGear, 0) << gear;
        EXPECT_FALSE(truck.changingGear) << gear;
    }
    EXPECT_TRUE(Log::Get().Contains("No gear 6"));
}

TEST_F(DrivingTest, SteeringTurnsByItsSignOnlyWhileRolling) {
    struct Case {
        float steer;
        float sideOfTravel;  // sign of x after the turn
    } cases[] = {{1, 1}, {-1, -1}};
    for (const Case& c : cases) {
        VehicleController& truck = MakeTruck();
        Drive(1);
        Run(3);
        Drive(1, c.steer);
        Run(0.5);
        const Vector3 nose = Forward(truck);
        EXPECT_GT(nose.x * c.sideOfTravel, 0.3f) << "steer " << c.steer;
        EXPECT_GT(truck.transform().position().x * c.sideOfTravel, 0.0f) << "steer " << c.steer;
        Destroy(truck.gameObject());
        Run(kStep);
    }
}

TEST_F(DrivingTest, NoTurningOnTheSpot) {
    VehicleController& truck = MakeTruck();
    truck.engineRunning = false;
    Drive(0, 1);
    Run(1);
    EXPECT_NEAR(Forward(truck).x, 0, 1e-5f);
    EXPECT_NEAR(Forward(truck).z, 1, 1e-5f);
}

TEST_F(DrivingTest, FullLockAtSpeedTurnsAtTheSteerRate) {
    VehicleController& truck = MakeTruck();
    truck.steerRate = 90;
    Drive(1);
    Run(3);  // 7.5 m/s, past the speed of full steering
    Drive(1, 1);
    Run(0.5);
    const float yaw = std::atan2(Forward(truck).x, Forward(truck).z) * kRad2Deg;
    EXPECT_NEAR(yaw, 45, 3);
}

TEST_F(DrivingTest, BrakesStopTheTruckWithoutBackingUp) {
    struct Case {
        float brake;
        bool handbrake;
    } cases[] = {{1, false}, {0, true}};
    for (const Case& c : cases) {
        VehicleController& truck = MakeTruck();
        Drive(1);
        Run(4);
        ASSERT_GT(ForwardSpeed(truck), 9.0f);
        Drive(0, 0, c.brake, c.handbrake);
        float slowest = 100;
        for (int i = 0; i < 75; ++i) {  // 1.5 s
            Run(kStep);
            slowest = std::min(slowest, ForwardSpeed(truck));
        }
        EXPECT_NEAR(ForwardSpeed(truck), 0, 1e-3f) << "brake " << c.brake << " handbrake " << c.handbrake;
        EXPECT_GE(slowest, -1e-3f) << "brakes never push it backward";
        Destroy(truck.gameObject());
        Run(kStep);
    }
}

TEST_F(DrivingTest, CoastingKeepsItsSpeed) {
    // Against the brake test: releasing the pedal alone is not braking.
    VehicleController& truck = MakeTruck();
    Drive(1);
    Run(2);
    const float before = ForwardSpeed(truck);
    Drive(0);
    Run(1);
    EXPECT_NEAR(ForwardSpeed(truck), before, 1e-2f);
}

TEST_F(DrivingTest, TyresKillSidewaysSliding) {
    VehicleController& truck = MakeTruck();  // nose along +z
    truck.GetComponent<Rigidbody>()->SetVelocity({10, 0, 0});
    Run(0.5);
    EXPECT_LT(std::fabs(truck.GetComponent<Rigidbody>()->velocity().x), 0.1f);
}

TEST_F(DrivingTest, OnlyThePlayerVehicleReadsTheInput) {
    VehicleController& parked = MakeTruck("Parked");
    parked.isPlayer = false;
    VehicleController& player = MakeTruck("Player");
    player.transform().SetPosition({20, 0, 0});
    Run(kStep);
    // Enabled last, but not a player vehicle: it must not take the input.
    parked.SetEnabled(false);
    parked.SetEnabled(true);
    ASSERT_EQ(VehicleController::Player(), &player);
    Drive(1);
    Run(1);
    EXPECT_GT(ForwardSpeed(player), 1.0f);
    EXPECT_LT(Speed(parked), 1e-4f);
    EXPECT_EQ(parked.fuelTank, 100.0f);
}

TEST_F(DrivingTest, RunsAreRepeatable) {
    auto drive = [this](const char* name) {
        VehicleController& truck = MakeTruck(name, 30);
        Drive(0.8f, 0.6f, 0.1f);
        Run(2);
        Drive(-0.3f, -1);
        Run(1);
        const Vector3 p = truck.transform().position();
        Destroy(truck.gameObject());
        Run(kStep);
        return p;
    };
    const Vector3 a = drive("First");
    const Vector3 b = drive("Second");
    EXPECT_EQ(a, b);
}

}  // namespace
