#include "platform/math/quaternion.h"

#include <gtest/gtest.h>

#include <vector>

#include "math_test_util.h"

namespace eng {
namespace {

using testing_math::Near;
using testing_math::SameAngle;
using testing_math::SameRotation;

const Vector3 kRight = Vector3::right(), kUp = Vector3::up(), kForward = Vector3::forward();

// A spread of rotations away from the special angles.
std::vector<Vector3> SampleEulers() {
    std::vector<Vector3> out;
    for (float p : {-75.0f, -30.0f, 0.0f, 12.5f, 60.0f, 85.0f})
        for (float y : {-160.0f, -45.0f, 0.0f, 33.0f, 120.0f, 270.0f})
            for (float r : {-90.0f, 0.0f, 17.0f, 135.0f})
                out.push_back({p, y, r});
    return out;
}

TEST(QuaternionEuler, TurnsTheAxesTheWayTheWorldIsBuilt) {
    struct Case {
        Vector3 euler, v, expected;
    };
    const Case cases[] = {
        {{0, 90, 0}, kForward, kRight},    // yaw right
        {{0, -90, 0}, kForward, -kRight},  // yaw left
        {{0, 180, 0}, kForward, -kForward},
        {{90, 0, 0}, kForward, -kUp},  // pitch nose down
        {{-90, 0, 0}, kForward, kUp},
        {{0, 0, 90}, kRight, kUp},         // roll
        {{0, 0, 90}, kForward, kForward},  // roll leaves forward alone
        {{0, 90, 0}, kUp, kUp},            // yaw leaves up alone
        {{0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Near(Quaternion::Euler(c.euler) * c.v, c.expected)) << "Euler" << c.euler.ToString();
}

TEST(QuaternionEuler, AppliesRollThenPitchThenYaw) {
    // Each of these comes out differently in any other order.
    EXPECT_TRUE(Near(Quaternion::Euler(90, 90, 0) * kForward, -kUp));  // pitch down, then yaw keeps it down
    EXPECT_TRUE(
        Near(Quaternion::Euler(90, 0, 90) * kRight, kForward));     // roll right to up, pitch up to forward
    EXPECT_TRUE(Near(Quaternion::Euler(0, 90, 90) * kRight, kUp));  // roll right to up, yaw keeps it up

    for (const Vector3& e : SampleEulers()) {
        Quaternion yaw = Quaternion::AngleAxis(e.y, kUp);
        Quaternion pitch = Quaternion::AngleAxis(e.x, kRight);
        Quaternion roll = Quaternion::AngleAxis(e.z, kForward);
        Quaternion q = Quaternion::Euler(e.x, e.y, e.z);
        EXPECT_TRUE(SameRotation(q, yaw * pitch * roll)) << e.ToString();
        Vector3 v{0.3f, -0.5f, 0.8f};
        EXPECT_TRUE(Near(q * v, yaw * (pitch * (roll * v)))) << e.ToString();
    }
}

TEST(QuaternionEuler, ReadsBackInZeroTo360) {
    struct Case {
        Vector3 in, expected;
    };
    const Case cases[] = {
        {{10, 20, 30}, {10, 20, 30}},      {{-20, 0, 0}, {340, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},        {{0, 0, -45}, {0, 0, 315}},
        {{0, 370, 0}, {0, 10, 0}},         {{0, 720, 0}, {0, 0, 0}},
        {{30, -170, -10}, {30, 190, 350}}, {{-45, -45, -45}, {315, 315, 315}},
        {{100, 0, 0}, {80, 180, 180}},  // past vertical: the same rotation, pitch folded back
        {{-100, 0, 0}, {280, 180, 180}},   {{0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        Vector3 out = Quaternion::Euler(c.in).eulerAngles();
        SCOPED_TRACE("Euler" + c.in.ToString() + " read back as " + out.ToString());
        EXPECT_TRUE(SameAngle(out.x, c.expected.x));
        EXPECT_TRUE(SameAngle(out.y, c.expected.y));
        EXPECT_TRUE(SameAngle(out.z, c.expected.z));
    }
}

TEST(QuaternionEuler, ReadBackAnglesRebuildTheSameRotation) {
    std::vector<Vector3> eulers = SampleEulers();
    for (Vector3 gimbal : {Vector3{90, 30, 0}, Vector3{90, 30, 20}, Vector3{-90, 200, 40}})
        eulers.push_back(gimbal);
    for (const Vector3& e : eulers) {
        Quaternion q = Quaternion::Euler(e);
        Vector3 back = q.eulerAngles();
        for (float a : {back.x, back.y, back.z}) {
            EXPECT_GE(a, 0.0f) << e.ToString();
            EXPECT_LT(a, 360.0f) << e.ToString();
        }
        EXPECT_TRUE(SameRotation(Quaternion::Euler(back), q)) << e.ToString() << " -> " << back.ToString();
    }
}

// A camera looking almost straight down must read back its own angles: writing them back
// (as code that edits one angle does) must not snap the view.
TEST(QuaternionEuler, ReadBackIsExactJustShortOfStraightDown) {
    for (float pitch : {89.8f, 89.9f, -89.8f, -89.9f}) {
        Quaternion q = Quaternion::Euler(pitch, 10, 30);
        Vector3 back = q.eulerAngles();
        EXPECT_TRUE(SameRotation(Quaternion::Euler(back), q))
            << "pitch " << pitch << " -> " << back.ToString();
        EXPECT_TRUE(SameAngle(back.z, 30, 0.05f)) << "pitch " << pitch << " -> " << back.ToString();
    }
}

TEST(QuaternionAngle, MeasuresSmallAnglesToo) {
    const Vector3 axis{1, 2, 3};
    for (float degrees : {0.005f, 0.05f, 0.2f, 1.0f, 45.0f, 90.0f, 180.0f}) {
        float measured = Quaternion::Angle(Quaternion::identity(), Quaternion::AngleAxis(degrees, axis));
        EXPECT_NEAR(measured, degrees, 1e-3f + degrees * 1e-4f) << degrees;
    }
    Quaternion q = Quaternion::AngleAxis(60, kUp);
    EXPECT_NEAR(Quaternion::Angle(q, Quaternion{-q.x, -q.y, -q.z, -q.w}), 0.0f,
                1e-3f);  // -q is the same turn
}

TEST(QuaternionAngle, ApproximatelyAcceptsTheSameRotation) {
    int refused = 0;
    for (const Vector3& e : SampleEulers()) {
        Quaternion q = Quaternion::Euler(e);
        if (!Quaternion::Approximately(q, q)) {
            ++refused;
            ADD_FAILURE() << "Approximately(q, q) is false for Euler" << e.ToString()
                          << ", Angle(q, q) = " << Quaternion::Angle(q, q);
        }
    }
    EXPECT_EQ(refused, 0);
    EXPECT_FALSE(Quaternion::Approximately(Quaternion::identity(), Quaternion::AngleAxis(0.5f, kUp)));
}

TEST(QuaternionAngleAxis, TurningAboutALocalAxisIsMultiplyingOnTheRight) {
    const Quaternion truck = Quaternion::Euler(20, 130, -15);
    for (Vector3 axis : {kRight, kUp, kForward}) {
        for (float a : {-70.0f, 25.0f, 180.0f}) {
            Quaternion turned = truck * Quaternion::AngleAxis(a, axis);
            SCOPED_TRACE("axis " + axis.ToString() + " by " + std::to_string(a));
            // The local axis itself does not move...
            EXPECT_TRUE(Near(turned * axis, truck * axis));
            // ...and the result is the same turn taken about that axis as it lies in the world.
            EXPECT_TRUE(SameRotation(turned, Quaternion::AngleAxis(a, truck * axis) * truck));
        }
    }
    // Axis length does not matter.
    EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(40, {0, 5, 0}), Quaternion::AngleAxis(40, kUp)));
}

TEST(QuaternionInverse, UndoesTheRotation) {
    const Vector3 v{2, -1, 0.5f};
    for (const Vector3& e : SampleEulers()) {
        Quaternion q = Quaternion::Euler(e);
        EXPECT_TRUE(SameRotation(q * Quaternion::Inverse(q), Quaternion::identity())) << e.ToString();
        EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q * v), v)) << e.ToString();
    }
}

TEST(QuaternionRotation, KeepsLengthsAndAngles) {
    const Vector3 a{1, 2, 3}, b{-2, 0.5f, 1};
    for (const Vector3& e : SampleEulers()) {
        Quaternion q = Quaternion::Euler(e);
        EXPECT_NEAR((q * a).magnitude(), a.magnitude(), 1e-4f);
        EXPECT_NEAR(Vector3::Dot(q * a, q * b), Vector3::Dot(a, b), 1e-4f);
        EXPECT_TRUE(Near(q * Vector3::Cross(a, b), Vector3::Cross(q * a, q * b), 1e-3f));  // no mirroring
    }
}

TEST(QuaternionLookRotation, PointsForwardAtTheTargetAndKeepsUpUp) {
    const Vector3 directions[] = {kForward,       kRight,      -kForward, {1, 1, 1}, {0.3f, -0.9f, 0.1f},
                                  {-2, 0.5f, -3}, {0, 0.2f, 1}};
    for (const Vector3& d : directions) {
        Quaternion q = Quaternion::LookRotation(d);
        SCOPED_TRACE("looking along " + d.ToString());
        EXPECT_TRUE(Near(q * kForward, d.normalized()));
        EXPECT_NEAR(Vector3::Dot(q * kRight, kUp), 0.0f, 1e-5f);  // no roll: right stays level
        EXPECT_GT(Vector3::Dot(q * kUp, kUp), 0.0f);              // and up is still upward
    }
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(kForward), Quaternion::identity()));
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(kRight), Quaternion::Euler(0, 90, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(-kForward), Quaternion::Euler(0, 180, 0)));
}

TEST(QuaternionLookRotation, HonoursAGivenUp) {
    // Lying on the right side: forward still forward, the head toward +x.
    Quaternion q = Quaternion::LookRotation(kForward, kRight);
    EXPECT_TRUE(Near(q * kForward, kForward));
    EXPECT_TRUE(Near(q * kUp, kRight));
    // An up that is not square to forward is straightened.
    q = Quaternion::LookRotation(kForward, {0, 1, 1});
    EXPECT_TRUE(Near(q * kUp, kUp));
}

TEST(QuaternionLookRotation, ForwardAlongUpStillGivesAProperRotation) {
    for (Vector3 d : {kUp, -kUp, Vector3{0, 3, 0}}) {
        Quaternion q = Quaternion::LookRotation(d, kUp);
        SCOPED_TRACE("looking along " + d.ToString());
        EXPECT_NEAR(std::sqrt(Quaternion::Dot(q, q)), 1.0f, 1e-5f);
        EXPECT_TRUE(Near(q * kForward, d.normalized()));
        EXPECT_NEAR(Vector3::Dot(q * kUp, q * kForward), 0.0f, 1e-5f);
    }
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity()));
}

TEST(QuaternionSlerp, EndsMiddleAndShortestWay) {
    const Quaternion a = Quaternion::Euler(10, 20, 30), b = Quaternion::Euler(-40, 100, 5);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0), a));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 1), b));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, -1), a));  // t is clamped
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 2), b));

    const Quaternion id = Quaternion::identity(), quarter = Quaternion::AngleAxis(90, kUp);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(id, quarter, 0.5f), Quaternion::AngleAxis(45, kUp)));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(id, quarter, 0.25f), Quaternion::AngleAxis(22.5f, kUp)));

    // -quarter is the same rotation stored the other way round: still the 45 degree midpoint.
    Quaternion negated{-quarter.x, -quarter.y, -quarter.z, -quarter.w};
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(id, negated, 0.5f), Quaternion::AngleAxis(45, kUp)));
    // From -170 to +170 degrees of yaw the short way passes 180, not 0.
    Quaternion mid =
        Quaternion::Slerp(Quaternion::AngleAxis(-170, kUp), Quaternion::AngleAxis(170, kUp), 0.5f);
    EXPECT_TRUE(SameRotation(mid, Quaternion::AngleAxis(180, kUp)));

    // Nearly equal rotations still give a unit result between them.
    Quaternion near = Quaternion::AngleAxis(0.01f, kUp);
    Quaternion m = Quaternion::Slerp(id, near, 0.5f);
    EXPECT_NEAR(std::sqrt(Quaternion::Dot(m, m)), 1.0f, 1e-6f);
    EXPECT_TRUE(SameRotation(m, Quaternion::AngleAxis(0.005f, kUp), 1e-6f));
}

}  // namespace
}  // namespace eng
