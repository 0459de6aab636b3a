// On the vehicle: the driving camera's follow override, and the shake and vibration of impacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "level/level_extras.h"
#include "level/vehicle_feedback.h"
#include "level_rig.h"
#include "platform/media/camera.h"

using namespace eng;
using level_rig::LevelRig;
using level_rig::Near;

namespace {

// --- follow override

// Something else that writes the driving camera's follow values every frame.
class FollowTweaker : public Component {
    ENG_COMPONENT(FollowTweaker)
  public:
    Ref<eng::OrbitCamera> orbit;
    // Writes every frame, so the override can only hold its values by writing later in the same
    // frame; writing once or earlier would lose to 3 and 1.
    void Update() override {
        if (orbit) {
            orbit->distance = 3;
            orbit->height = 1;
        }
    }
};
void FollowTweaker::Describe(TypeBuilder<FollowTweaker>&) {}

class FollowOverride : public LevelRig {
  protected:
    void SetUp() override {
        GameObject& truck = Make("Truck");
        // The name matters: the override gets no reference to the camera and looks it up by this
        // name.
        GameObject& camera = Make("RovoCamera");
        orbit = &camera.AddComponent<eng::OrbitCamera>();
        orbit->target = &truck.transform();
        camera.AddComponent<FollowTweaker>().orbit = orbit;
        override_ = &truck.AddComponent<camera_angle>();
        override_->camera_distance = 32;
        override_->camera_height = 9;
    }
    eng::OrbitCamera* orbit = nullptr;
    camera_angle* override_ = nullptr;
};

TEST_F(FollowOverride, WinsEveryFrameWhileEnabled) {
    for (int i = 0; i < 5; ++i) {
        Frame();
        EXPECT_FLOAT_EQ(orbit->distance, 32) << i;
        EXPECT_FLOAT_EQ(orbit->height, 9) << i;
        EXPECT_EQ(override_->rovo_camera.get(), orbit);
    }
    // The fields are read anew each frame, so a change while running takes effect in the next one.
    override_->camera_distance = 20;
    Frame();
    EXPECT_FLOAT_EQ(orbit->distance, 20);
}

TEST_F(FollowOverride, DisabledItLeavesTheCameraToOthers) {
    Frame();
    // Disabling restores nothing; the override just stops writing, and the other writer's values
    // come through in the next frame.
    override_->SetEnabled(false);
    Frame();
    EXPECT_FLOAT_EQ(orbit->distance, 3);
    EXPECT_FLOAT_EQ(orbit->height, 1);
}

TEST_F(FollowOverride, WithoutTheDrivingCameraNothingHappens) {
    orbit->gameObject().SetName("SomeCamera");
    Frames(3);
    EXPECT_FLOAT_EQ(orbit->distance, 3);
    EXPECT_FALSE(override_->rovo_camera);
    EXPECT_EQ(ErrorLines(), 0u);
}

// --- impact feedback

class ImpactFeedback : public LevelRig {
  protected:
    void SetUp() override {
        GameObject& rig = Make("CameraRig");
        // The parent sits away from the origin so that local and world positions differ; the shake
        // has to work on the local one.
        rig.transform().SetPosition({50, 10, 50});
        GameObject& cam = Make("Main Camera", &rig);
        cam.SetTag("MainCamera");
        cam.transform().SetLocalPosition(rest);
        camera = &cam.AddComponent<Camera>();
        GameObject& truck = Make("Truck");
        fx = &truck.AddComponent<CollisionEffects>();
        Frame(kDt);  // the rest position is taken at start
    }
    static Collision Impact(float speed) {
        Collision c;
        c.relativeVelocity = Vector3(0, 0, -speed);
        return c;
    }
    Vector3 Offset() const { return camera->transform().localPosition() - rest; }
    // Frames until the camera is back at rest, at most `limit`.
    int FramesToRest(int limit = 100) {
        for (int i = 1; i <= limit; ++i) {
            Frame(kDt);
            // The comparison can be exact because the end of a shake puts the stored rest position
            // back instead of subtracting the last offset, so no rounding remains.
            if (Offset() == Vector3::zero()) return i;
        }
        return -1;
    }

    // 30 ms frames keep the shake lengths clear of frame boundaries.
    static constexpr double kDt = 0.03;
    const Vector3 rest{0, 1.5f, -4};
    Camera* camera = nullptr;
    CollisionEffects* fx = nullptr;
};

struct ShakeRow {
    float speed;
    bool vibrates;
    // Both are speed / 10 times base values of 0.2 s and 0.3, limited to 0.1 to 0.5 s and 0.1 to
    // 1.0. Speed 20 gives 0.4 s and 0.6; speed 40 would give 0.8 s and 1.2 and is cut to 0.5 s and
    // 1.0; speed 2 would give 0.04 s and 0.06, and both are raised to 0.1.
    float duration, intensity;
};

class ShakeStrength : public ImpactFeedback, public ::testing::WithParamInterface<ShakeRow> {};

TEST_P(ShakeStrength, GrowsWithTheImpactWithinLimits) {
    const ShakeRow& row = GetParam();
    EXPECT_EQ(fx->mainCamera.get(), camera);
    EXPECT_TRUE(Near(fx->originalCameraPosition, rest));

    // The shake draws two numbers a frame; draw them here first from the same seed.
    Random::InitState(77);
    // For 0.1 s the quotient is 3.33, so four offsets show: one at once and three in the following
    // frames. The fourth frame puts the camera back.
    const int frames = static_cast<int>(std::ceil(row.duration / kDt));
    std::vector<Vector3> expected;
    for (int i = 0; i < frames; ++i) {
        // Two statements, because C++ does not fix the order in which function arguments are
        // evaluated and x must get the first number.
        float r1 = Random::Range(-1.0f, 1.0f);
        float r2 = Random::Range(-1.0f, 1.0f);
        expected.emplace_back(r1 * row.intensity, r2 * row.intensity, 0);
    }
    Random::InitState(77);

    // The first offset is applied inside this call, before a frame runs, which is why the loop
    // checks first and steps afterwards. Nothing else may draw random numbers between the
    // reseeding and the end of the loop.
    fx->OnCollisionEnter(Impact(row.speed));
    EXPECT_EQ(fakes.vibrator.calls, row.vibrates ? 1 : 0);
    for (int i = 0; i < frames; ++i) {
        EXPECT_TRUE(Near(Offset(), expected[static_cast<size_t>(i)], 1e-5f)) << "frame " << i;
        Frame(kDt);
    }
    EXPECT_EQ(Offset(), Vector3::zero());
    EXPECT_FALSE(fx->shakeCoroutine);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ShakeStrength,
                         ::testing::Values(ShakeRow{5, true, 0.1f, 0.15f},    // 0.5 of the base values
                                           ShakeRow{40, true, 0.5f, 1.0f},    // 0.8 s and 1.2 clamped
                                           ShakeRow{2, false, 0.1f, 0.1f},    // the minimum shake
                                           ShakeRow{2.5f, true, 0.1f, 0.1f},  // just above: vibrates
                                           ShakeRow{20, true, 0.4f, 0.6f}, ShakeRow{0, false, 0.1f, 0.1f}),
                         [](const auto& tp) {
                             // Tenfold, so that 2 and 2.5 give Speed20 and Speed25: cut to whole
                             // numbers they would clash, and a point is not allowed in a test
                             // name.
                             std::string s = std::to_string(static_cast<int>(tp.param.speed * 10));
                             return "Speed" + s;
                         });

TEST_F(ImpactFeedback, VibrationCanBeSwitchedOff) {
    fx->enableVibration = false;
    fx->OnCollisionEnter(Impact(30));
    EXPECT_EQ(fakes.vibrator.calls, 0);
    EXPECT_NE(Offset(), Vector3::zero());
    // The switch covers impacts only; a direct call still vibrates.
    fx->Vibrate(500);
    EXPECT_EQ(fakes.vibrator.calls, 1);
}

TEST_F(ImpactFeedback, ANewerImpactReplacesTheShake) {
    fx->OnCollisionEnter(Impact(40));  // 0.5 s
    Frame(kDt);
    Frame(kDt);                       // 0.06 s later
    fx->OnCollisionEnter(Impact(5));  // 0.1 s
    EXPECT_EQ(fakes.vibrator.calls, 2);
    // The newer shake's amplitude, from the rest position.
    for (int i = 0; i < 3; ++i) {
        EXPECT_LE(std::fabs(Offset().x), 0.15f + 1e-5f);
        EXPECT_LE(std::fabs(Offset().y), 0.15f + 1e-5f);
        Frame(kDt);
    }
    // The three frames above cover 0.09 s of the newer 0.1 s, so one more ends it. The older shake
    // had about 0.44 s left and would still be moving the camera had it not been stopped.
    EXPECT_EQ(FramesToRest(), 1);
    Frames(30, kDt);
    EXPECT_EQ(Offset(), Vector3::zero());
}

TEST_F(ImpactFeedback, TwoImpactsCloseTogetherEndAtRest) {
    fx->OnCollisionEnter(Impact(5));
    Frame(0.025);
    Frame(0.025);  // 0.05 s
    // The first shake would end 0.05 s from here, two frames on. Being off rest after three frames
    // shows that its end no longer counts. Four frames would fall right on the 0.1 s limit, so the
    // checks come after three and after five.
    fx->OnCollisionEnter(Impact(5));
    EXPECT_NE(Offset(), Vector3::zero());
    // The second one runs its full 0.1 s.
    Frame(0.025);
    Frame(0.025);
    Frame(0.025);
    EXPECT_NE(Offset(), Vector3::zero());
    Frame(0.025);
    Frame(0.025);
    EXPECT_EQ(Offset(), Vector3::zero());
    Frames(10, 0.025);
    EXPECT_EQ(Offset(), Vector3::zero());
}

TEST_F(ImpactFeedback, ReturnsToTheRestTakenAtStart) {
    fx->OnCollisionEnter(Impact(10));
    camera->transform().SetLocalPosition({7, 7, 7});
    EXPECT_GT(FramesToRest(), 0);
    EXPECT_TRUE(Near(camera->transform().localPosition(), rest));
}

TEST_F(ImpactFeedback, ASetCameraWinsOverTheMainOne) {
    GameObject& other = Make("Mirror");
    other.transform().SetLocalPosition({1, 2, 3});
    auto& mirror = other.AddComponent<Camera>();
    GameObject& truck = Make("Truck2");
    auto& fx2 = truck.AddComponent<CollisionEffects>();
    // Set before the component's first frame; the search for the main camera must leave it alone.
    fx2.mainCamera = &mirror;
    Frame(kDt);
    fx2.OnCollisionEnter(Impact(10));
    EXPECT_NE(mirror.transform().localPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(Offset(), Vector3::zero());
}

TEST_F(ImpactFeedback, WithoutAnyCameraOnlyTheDeviceVibrates) {
    // The fixture's own fx already took its camera in SetUp; only the component added below starts
    // without one.
    camera->gameObject().SetTag("Untagged");
    GameObject& truck = Make("Truck2");
    auto& fx2 = truck.AddComponent<CollisionEffects>();
    Frame(kDt);
    EXPECT_FALSE(fx2.mainCamera);
    fx2.OnCollisionEnter(Impact(10));
    Frames(20, kDt);
    EXPECT_EQ(fakes.vibrator.calls, 1);
    EXPECT_EQ(ErrorLines(), 0u);
}

// --- effect copies

TEST_F(ImpactFeedback, AShakeEndsOnRealTimeWhileGameTimeStandsStill) {
    Time::setTimeScale(0);             // the impact failed the level
    fx->OnCollisionEnter(Impact(40));  // 0.5 s
    EXPECT_NE(Offset(), Vector3::zero());
    const int frames = FramesToRest();
    // 0.5 s in 0.03 s frames is 16.7, so the camera is back on the 17th; one frame either way is
    // allowed.
    EXPECT_GE(frames, 16);
    EXPECT_LE(frames, 18);
    Time::setTimeScale(1);
}

TEST_F(ImpactFeedback, EffectCopiesGoOnRealTimeWhileGameTimeStandsStill) {
    Time::setTimeScale(0);
    GameObject& spark = Make("Spark");
    spark.AddComponent<TimedSelfDestroy>().lifetime = 0.5f;
    // A Ref turns empty once its object is destroyed, so it can still be tested afterwards; the
    // plain reference spark must not be used then.
    Ref<GameObject> alive = &spark;
    Frames(16, kDt);
    EXPECT_TRUE(alive);
    Frames(2, kDt);
    EXPECT_FALSE(alive);
    Time::setTimeScale(1);
}

TEST_F(ImpactFeedback, EffectCopiesRemoveThemselves) {
    GameObject& spark = Make("Spark");
    auto& timer = spark.AddComponent<TimedSelfDestroy>();
    timer.lifetime = 0.5f;
    Ref<GameObject> alive = &spark;
    Frames(16, kDt);  // 0.48 s
    EXPECT_TRUE(alive);
    Frames(2, kDt);
    EXPECT_FALSE(alive);
}

}  // namespace
