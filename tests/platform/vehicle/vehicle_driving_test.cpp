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

// Every later check reads the one long run set up here: an early look at the heading after 1 s,
// then 30 s at full throttle for the limit, the gears and the distance.
TEST_F(DrivingTest, ThrottleDrivesAlongTheNoseUpToTopSpeed) {
    VehicleController& truck = MakeTruck("Truck", 90);  // nose along +x
    Drive(1);
    Run(1);
    // A copy taken after one second, while the truck is still gaining speed. With the nose along
    // +x, motion along z would be sideways drift.
    const Vector3 early = truck.GetComponent<Rigidbody>()->velocity();
    EXPECT_GT(early.x, 1.0f);
    EXPECT_NEAR(early.z, 0, 0.02f) << "no drift off the heading";

    float fastest = 0;
    for (int i = 0; i < 1500; ++i) {  // 30 s, well past the time to reach top speed
        Run(kStep);
        // Sampled after every step, because a brief overshoot of maxSpeed would not show in the
        // speed at the end of the run.
        fastest = std::max(fastest, Speed(truck));
    }
    EXPECT_LE(fastest, truck.maxSpeed + 0.1f) << "never faster than maxSpeed";
    EXPECT_NEAR(ForwardSpeed(truck), truck.maxSpeed, 0.3f) << "and it gets there";
    EXPECT_GT(truck.currentGear, 2) << "the box shifted up on the way";
    EXPECT_GT(truck.transform().position().x, 300.0f);
    // The allowed drift grows with the distance covered: 3 m sideways after 300 m.
    EXPECT_LT(std::fabs(truck.transform().position().z), 0.01f * truck.transform().position().x)
        << "straight within a hundredth of the way";
}

TEST_F(DrivingTest, MoreTorquePullsHarder) {
    // In top gear, where the tyres are not the limit, twice the torque gains speed about twice as fast.
    auto gain = [this](float torque) {
        // Each call measures a truck of its own and destroys it, so the second measurement does
        // not meet the first truck or its speed.
        VehicleController& truck = MakeTruck();
        // With automatic shifting left on, the box could leave the top gear set by hand on the
        // next line, and the two runs might compare different gears.
        truck.semiAutomaticGear = false;
        truck.currentGear = VehicleController::kTopGear;
        truck.maxEngineTorque = torque;
        truck.GetComponent<Rigidbody>()->SetVelocity({0, 0, 8});
        // Half a second of coasting lets the truck settle after its speed was set directly, so
        // `before` is a rolling speed and not the raw 8 m/s.
        Drive(0);
        Run(0.5);
        const float before = ForwardSpeed(truck);
        Drive(1);
        Run(2);
        const float gained = ForwardSpeed(truck) - before;
        Destroy(truck.gameObject());
        Run(kStep);
        return gained;
    };
    const float weak = gain(400), strong = gain(800);
    // The weak gain is the divisor below, so it has to be clearly above zero for the ratio to mean
    // anything. The ratio itself may lie between 1.65 and 2.35.
    EXPECT_GT(weak, 0.5f);
    EXPECT_NEAR(strong / weak, 2.0f, 0.35f);
}

// The burn follows the size of the throttle and not its sign: at 0.5 per second for 2 s, throttle
// -0.5 uses 0.5 * 0.5 * 2 = 0.5, so a tank of 100 ends at 99.5.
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
    // At 1 per second this lasts 0.05 s, which is two and a half steps of 0.02 s. The third step
    // wants 0.02 with only 0.01 left, so the tank has to be clamped to come out at exactly zero.
    truck.fuelTank = 0.05f;
    truck.fuelPerSecond = 1;
    Drive(1);
    Run(1);
    EXPECT_EQ(truck.fuelTank, 0.0f) << "never below empty";
    EXPECT_FALSE(truck.CanDrive());
    const float speedWhenDry = ForwardSpeed(truck);
    // The throttle is still fully down here. The truck may keep rolling on its own speed; what
    // must not happen is that it gains any.
    Run(1);
    EXPECT_LE(ForwardSpeed(truck), speedWhenDry + 1e-4f) << "no more drive once dry";
}

TEST_F(DrivingTest, NoDriveWithoutFuelEngineOrGear) {
    struct Case {
        const char* what;
        // The lambdas below capture nothing, so they convert to plain function pointers. Each one
        // sets a single blocker on a fresh truck, which shows that any one of the four is enough
        // to stop the drive.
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
        EXPECT_LT(Speed(truck), 0.01f) << c.what;
        // Speed is read only at the end, so the distance is checked too: it catches a truck that
        // moved and then stopped.
        EXPECT_LT(Travelled(truck), 0.01f) << c.what;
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
    // The checks sit on either side of this time: 0.1 s is half way through the change, and 0.1 +
    // 0.14 = 0.24 s is two steps past its end.
    truck.gearChangeTime = 0.2f;
    Drive(1);
    truck.RequestGear(-1);
    // The flag has to be up as soon as the request returns, before any step has run.
    EXPECT_TRUE(truck.changingGear);
    Run(0.1);
    EXPECT_EQ(truck.currentGear, 0) << "still changing";
    EXPECT_TRUE(truck.changingGear);
    EXPECT_LT(Speed(truck), 0.01f) << "no drive while the gear changes";
    Run(0.14);
    EXPECT_EQ(truck.currentGear, -1);
    EXPECT_FALSE(truck.changingGear);

    float fastestBack = 0;
    for (int i = 0; i < 300; ++i) {
        Run(kStep);
        // Forward speed is negative when backing up, so it is negated to make the largest value
        // the fastest reverse.
        fastestBack = std::max(fastestBack, -ForwardSpeed(truck));
    }
    EXPECT_NEAR(-ForwardSpeed(truck), truck.reverseSpeed, 0.3f) << "backs up at the reverse limit";
    EXPECT_LE(fastestBack, truck.reverseSpeed + 0.1f);
    EXPECT_LT(truck.transform().position().z, -10.0f);
}

TEST_F(DrivingTest, NegativeThrottleInAForwardGearBacksUpToTheReverseLimit) {
    VehicleController& truck = MakeTruck();
    Drive(-1);
    Run(8);
    EXPECT_NEAR(ForwardSpeed(truck), -truck.reverseSpeed, 0.3f);
    EXPECT_EQ(truck.currentGear, 0) << "the gear stays; pulling back from a stop backs up";
}

TEST_F(DrivingTest, PullingBackWhileRollingForwardBrakes) {
    VehicleController& truck = MakeTruck();
    Drive(1);
    Run(4);
    // Without real forward speed the loop below would end on its first step and prove nothing
    // about braking.
    ASSERT_GT(ForwardSpeed(truck), 5.0f);
    Drive(-1);
    float slowest = 100;
    for (int i = 0; i < 150; ++i) {
        Run(kStep);
        slowest = std::min(slowest, ForwardSpeed(truck));
        // Leaves the loop near standstill, since holding the pedal back any longer would start the
        // truck in reverse.
        if (slowest < 0.4f) break;
    }
    EXPECT_LT(slowest, 0.6f) << "stopped within 3 s";
}

// The first change would land at 0.2 s. The second is asked for at 0.1 s and so lands at 0.3 s. At
// 0.24 s gear -1 would show if the first were still alive, and at 0.34 s the second has finished.
TEST_F(DrivingTest, ANewGearRequestReplacesOneInProgress) {
    VehicleController& truck = MakeTruck();
    truck.semiAutomaticGear = false;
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

TEST_F(DrivingTest, SwitchingOffMidChangeLeavesTheBoxInItsGear) {
    // A hitching cut scene deactivates the truck; the change it was making must not stick.
    VehicleController& truck = MakeTruck();
    truck.semiAutomaticGear = false;
    truck.gearChangeTime = 0.2f;
    truck.RequestGear(2);
    Run(0.1);
    ASSERT_TRUE(truck.changingGear);
    truck.gameObject().SetActive(false);
    // Longer than the whole change, so one that kept running while the truck was inactive would
    // have finished by now.
    Run(0.5);
    truck.gameObject().SetActive(true);
    // Read before any further step, so the flag must already be down once the truck is active
    // again. Left up, it would block the drive for good, as the "between gears" case shows.
    EXPECT_FALSE(truck.changingGear);
    EXPECT_EQ(truck.currentGear, 0);
    EXPECT_TRUE(truck.CanDrive());
    Drive(1);
    Run(1);
    EXPECT_GT(ForwardSpeed(truck), 1.0f);
}

TEST_F(DrivingTest, GearChangeStartsByItsRegisteredName) {
    VehicleController& truck = MakeTruck();
    truck.semiAutomaticGear = false;
    // Starts the change by looking it up in the type's table of operations, where other tests call
    // RequestGear. The argument travels as a tagged Arg, so its kind has to match the one the
    // operation declares.
    const OpInfo* op = truck.type().Op("ChangeGear");
    // A null op would be dereferenced on the next line, so the test has to stop here and not just
    // record a failure.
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
    // The expected errors are announced before the requests that log them.
    testing_support::ExpectErrorLine("No gear -2 on 'Truck'");
    testing_support::ExpectErrorLine("No gear 6 on 'Truck'");
    VehicleController& truck = MakeTruck();
    truck.semiAutomaticGear = false;
    for (int gear : {-2, 6}) {
        truck.RequestGear(gear);
        // Enough time for a change to complete, so a bad request that was started by mistake would
        // show up as a new gear.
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
        // Gathers speed in a straight line first, as the wheels turn the truck only when it rolls.
        Run(3);
        Drive(1, c.steer);
        Run(1);
        const Vector3 nose = Forward(truck);
        // Multiplying by the expected side lets one check serve both directions: for steer -1, a
        // nose x of -0.5 gives 0.5. The limit of 0.3 is a turn of about 17 degrees.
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
    EXPECT_NEAR(Forward(truck).x, 0, 1e-3f);
    EXPECT_NEAR(Forward(truck).z, 1, 1e-3f);
}

TEST_F(DrivingTest, WheelsTurnAtTheSteerRateToALockThatNarrowsWithSpeed) {
    VehicleController& truck = MakeTruck();
    truck.steerRate = 90;
    Drive(0, 1);
    // 90 degrees per second for 0.1 s gives 9 degrees, well short of the lock.
    Run(0.1);
    EXPECT_NEAR(truck.steerAngle(), 9, 0.5f) << "a tap turns the wheels a little";
    Run(1);
    EXPECT_NEAR(truck.steerAngle(), truck.maxSteerAngle, 0.5f) << "standing: full lock";
    // Steering is released for the run-up, so the truck reaches speed in a straight line and the
    // wheels turn in again from the middle.
    Drive(1, 0);
    Run(12);
    ASSERT_GT(ForwardSpeed(truck), 0.9f * truck.maxSpeed);
    Drive(1, 1);
    Run(2);
    EXPECT_LT(truck.steerAngle(), 0.4f * truck.maxSteerAngle) << "at speed the lock is narrow";
    EXPECT_GE(truck.steerAngle(), truck.steerAngleAtTopSpeed);
}

TEST_F(DrivingTest, WheelObjectsSpinWithTheRoadAndTheFrontOnesSteer) {
    VehicleController& truck = MakeTruck();
    Transform& front = *truck.transform().Find("Wheel_FL");
    Transform& rear = *truck.transform().Find("Wheel_RL");
    Drive(1, 1);
    Run(1);
    const VehicleWheel& fw = *front.gameObject().GetComponent<VehicleWheel>();
    const VehicleWheel& rw = *rear.gameObject().GetComponent<VehicleWheel>();
    EXPECT_NEAR(fw.steerAngle, truck.steerAngle(), 1e-4f);
    EXPECT_GT(fw.steerAngle, 5.0f);
    // The front wheel's nose points where it steers; the rear one along the truck.
    const Vector3 frontNose = Quaternion::Inverse(truck.transform().rotation()) * front.forward();
    // The inverse rotation puts the wheel's nose in the truck's own frame, so the truck's heading
    // drops out. There a wheel steered by a has its nose at (sin a, 0, cos a), and atan2(x, z)
    // gives a back.
    EXPECT_NEAR(std::atan2(frontNose.x, frontNose.z) * kRad2Deg, fw.steerAngle, 1.0f);
    // Rolling turns the wheel about its right axis, which leaves that axis where it was. Any
    // steering or wobble at the rear would pull x below 1.
    const Vector3 rearAxle = Quaternion::Inverse(truck.transform().rotation()) * rear.right();
    EXPECT_NEAR(rearAxle.x, 1.0f, 1e-3f) << "spinning about its axle only";
    const float spun = rw.spinAngle();
    Run(0.5);
    EXPECT_NE(rw.spinAngle(), spun) << "it rolls";
    EXPECT_TRUE(rw.grounded());
    EXPECT_GT(rw.load(), 0.0f);
}

TEST_F(DrivingTest, AKeyTapAtSpeedIsASmallCorrection) {
    VehicleController& truck = MakeTruck();
    Drive(1);
    Run(10);
    ASSERT_GT(ForwardSpeed(truck), 12.0f);
    Drive(1, 1);
    Run(0.1);
    Drive(1, 0);
    // Gives the wheels time to straighten and the truck to finish its turn, so the yaw holds the
    // full effect of the tap.
    Run(1.5);
    const float yaw = std::atan2(Forward(truck).x, Forward(truck).z) * kRad2Deg;
    EXPECT_GT(yaw, 0.3f) << "it turned right";
    EXPECT_LT(yaw, 8.0f) << "but a tap is not a swerve";
}

TEST_F(DrivingTest, BrakesStopTheTruckWithoutBackingUp) {
    struct Case {
        float brake;
        bool handbrake;
    } cases[] = {{1, false}, {0, true}};
    for (const Case& c : cases) {
        VehicleController& truck = MakeTruck();
        Drive(1);
        Run(2.5);
        ASSERT_GT(ForwardSpeed(truck), 9.0f);
        Drive(0, 0, c.brake, c.handbrake);
        // Starts below any z the truck can reach, so the first step replaces it.
        float furthest = -1000;
        float backedUp = 0;
        for (int i = 0; i < 300; ++i) {  // 6 s
            Run(kStep);
            const float z = truck.transform().position().z;
            furthest = std::max(furthest, z);
            // Measures how far the truck has come back from its furthest point: 40 m reached and
            // 39.98 m now counts as 0.02 m.
            backedUp = std::max(backedUp, furthest - z);
        }
        EXPECT_NEAR(ForwardSpeed(truck), 0, 0.02f) << "brake " << c.brake << " handbrake " << c.handbrake;
        // The body rocks on its springs as it stops; the truck itself never rolls back.
        EXPECT_LT(backedUp, 0.05f) << "brakes never push it backward";
        Destroy(truck.gameObject());
        Run(kStep);
    }
}

TEST_F(DrivingTest, OffThePedalTheTruckSlowsGently) {
    // Against the brake test: releasing the pedal is engine braking and rolling resistance, not a stop.
    VehicleController& truck = MakeTruck();
    Drive(1);
    Run(4);
    const float before = ForwardSpeed(truck);
    Drive(0);
    Run(1);
    // The two limits bracket the loss over one second: more than 0.1 m/s, so it does slow, but
    // less than 1.5 m/s, so it is not braking.
    EXPECT_LT(ForwardSpeed(truck), before - 0.1f);
    EXPECT_GT(ForwardSpeed(truck), before - 1.5f);
}

TEST_F(DrivingTest, TyresHoldTheLineUntilPushedHard) {
    struct Case {
        float shove;  // m/s sideways
        bool slides;  // still sliding after 0.3 s
    } cases[] = {{1, false}, {12, true}};
    for (const Case& c : cases) {
        VehicleController& truck = MakeTruck();  // nose along +z
        Run(0.5);
        // Replaces the whole velocity, so the truck moves purely sideways, across its tyres.
        truck.GetComponent<Rigidbody>()->SetVelocity({c.shove, 0, 0});
        Run(0.3);
        const float side = std::fabs(truck.GetComponent<Rigidbody>()->velocity().x);
        // The GoogleTest macros hold an if/else of their own, guarded so that this unbraced else
        // still pairs with the outer if.
        if (c.slides)
            EXPECT_GT(side, 5.0f) << "a hard shove slides";
        else
            EXPECT_LT(side, 0.1f) << "a nudge is held";
        Run(3);
        EXPECT_LT(Speed(truck), 0.1f) << "and it comes to rest";
        Destroy(truck.gameObject());
        Run(kStep);
    }
}

TEST_F(DrivingTest, OnlyThePlayerVehicleReadsTheInput) {
    VehicleController& parked = MakeTruck("Parked");
    parked.isPlayer = false;
    VehicleController& player = MakeTruck("Player");
    // Moves the player's truck clear of the parked one so that the two do not touch.
    player.transform().SetPosition({20, 0, 0});
    Run(kStep);
    // Enabled last, but not a player vehicle: it must not take the input.
    parked.SetEnabled(false);
    // Switching it off and on makes the parked truck the latest to be enabled, so picking the
    // player by order alone would choose the wrong one.
    parked.SetEnabled(true);
    ASSERT_EQ(VehicleController::Player(), &player);
    Drive(1);
    Run(1);
    EXPECT_GT(ForwardSpeed(player), 1.0f);
    EXPECT_LT(Speed(parked), 0.01f);
    EXPECT_EQ(parked.fuelTank, 100.0f);
}

// The same inputs from the same start must end in the same place. Only the name differs, so a
// mismatch means that something carried over from the first run or that a step is not
// deterministic.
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

namespace {

// The road tilted by turning gravity: a grade of about 12 % rising along +z.
class GradeTest : public VehicleTest {
  protected:
    // The ground stays level and gravity leans instead. With a = atan(0.12), about 6.8 degrees, it
    // becomes roughly (0, -9.74, -1.17): still 9.81 in length, but pulling toward -z. The base
    // fixture is constructed first, and the physics world must exist by then.
    GradeTest() {
        const float a = std::atan(0.12f);
        PhysicsWorld::Current()->SetGravity({0, -9.81f * std::cos(a), -9.81f * std::sin(a)});
    }
};

TEST_F(GradeTest, AStoppedTruckWithNothingPressedHoldsOnTheGrade) {
    for (float yaw : {0.0f, 180.0f}) {  // facing uphill, then downhill
        SCOPED_TRACE(yaw);
        VehicleController& truck = MakeTruck("Truck", yaw);
        Drive(0);
        Run(1);  // set down and settled
        // Taken after the springs have settled, so that the drop onto the wheels is not counted as
        // rolling.
        const Vector3 settled = truck.transform().position();
        // With no hold and no resistance, the pull of 1.17 m/s² along the slope would carry the
        // truck about 58 m in this time.
        Run(10);
        EXPECT_LT(Vector3::Distance(truck.transform().position(), settled), 0.05f)
            << "rolled from " << settled.ToString() << " to " << truck.transform().position().ToString();
        Destroy(truck.gameObject());
        Run(kStep);
    }
}

// Covers the hold in both directions: it must give way to the throttle, and it must take hold
// again after a drive, not only for a truck that has stood still since it was made.
TEST_F(GradeTest, TheHoldLetsGoForThePedal) {
    VehicleController& truck = MakeTruck();  // facing uphill
    Drive(0);
    Run(1);
    const float z = truck.transform().position().z;
    Drive(1);
    Run(3);
    EXPECT_GT(truck.transform().position().z, z + 5) << "drives away uphill";
    Drive(0);
    Run(12);  // rolls to a stop against the grade, then holds
    const Vector3 stopped = truck.transform().position();
    Run(5);
    EXPECT_LT(Vector3::Distance(truck.transform().position(), stopped), 0.05f);
}

}  // namespace
