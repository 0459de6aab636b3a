// Start-up components: the splash hand-over, frame settings, the kept-alive objects and the
// frame-rate counter.
#include "core/startup.h"

#include <gtest/gtest.h>

#include "ads/ads_controller.h"
#include "core/keys.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/device/log.h"
#include "platform/device/platform.h"
#include "platform/engine/engine.h"
#include "platform/prefs/prefs_store.h"
#include "support/game_fixture.h"

using namespace eng;

namespace {

// Runs the start-up components in a live engine and checks the shared state they leave behind:
// display settings, the logger switch, a stored preference, the active scene and a label's text.
// SetUp starts the engine and opens a scene; a test adds its component there, or sets up another
// scene first, and steps frames to let it work. FPSSettings switches the shared logger off, so
// TearDown turns it on again for later tests.
class Startup : public testing_support::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        Start();
        engine().CreateScene("Boot", 0);
    }
    void TearDown() override {
        Log::Get().SetEnabled(true);
        GameFixture::TearDown();
    }
};

TEST_F(Startup, FrameSettingsFollowTheDeviceMemory) {
    // The first two rows sit on either side of the memory limit: 3000 MB still gets 60 frames a
    // second, 3001 MB gets the display's own 90. The last row shows that low memory also caps a
    // 144 Hz mobile display.
    struct Case {
        int ramMb;
        int refresh;
        bool mobile;
        int target;
        int vsync;
    } cases[] = {{3000, 90, false, 60, 1},
                 {3001, 90, false, 90, 1},
                 {8192, 120, true, 120, 0},
                 {2048, 144, true, 60, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ramMb);
        PlatformFakes fakes = Platform::ResetToFakes();
        fakes.device.systemMemoryMB = c.ramMb;
        fakes.device.refreshRateHz = c.refresh;
        fakes.device.mobile = c.mobile;
        Log::Get().SetEnabled(true);
        engine().CreateScene("Boot", 0);
        // The fake device is filled in before this line because the checks follow without a frame
        // between: the settings are applied while the component is being added.
        auto& settings = engine().CreateObject("Settings").AddComponent<FPSSettings>();
        EXPECT_FLOAT_EQ(settings.DeviceRam, static_cast<float>(c.ramMb));
        EXPECT_EQ(Platform::Display().targetFrameRate, c.target);
        EXPECT_EQ(Platform::Display().sleepTimeout, DisplaySettings::NeverSleep);
        EXPECT_EQ(Platform::Display().vSyncCount, c.vsync);
        EXPECT_FALSE(Log::Get().Enabled()) << "the frame settings switch the logger off";
        Engine::Current().Destroy(settings.gameObject());
        Frames(1);
    }
}

TEST_F(Startup, SecondFrameSettingsDestroysItsOwnObject) {
    auto& first = engine().CreateObject("Settings").AddComponent<FPSSettings>();
    Frames(1);
    GameObject& second = engine().CreateObject("Settings again");
    Ref<GameObject> secondRef = &second;
    second.AddComponent<FPSSettings>();
    Frames(1);
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(FPSSettings::instance.get(), &first);
    // The first one is kept alive across scene loads.
    engine().CreateScene("Menu", 1);
    Frames(1);
    EXPECT_EQ(FPSSettings::instance.get(), &first);
}

TEST_F(Startup, SplashMarksTheColdStartShowsThePanelBannersAndLoadsTheMenuAfterTwoSeconds) {
    AddAdsFacade();
    engine().SetBuildScenes({{"Startup", ""}, {"Menu", ""}}, nullptr);
    engine().CreateScene("Startup", 0);
    engine().CreateObject("Splash").AddComponent<spl>();
    Frames(1);
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kSplash), 1);
    auto& requests = AdsController::Instance->_admobManager->requests;
    // The size is unsigned, so size() - 2 below would wrap round on a shorter list.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[requests.size() - 2], "banner show 2");
    EXPECT_EQ(requests.back(), "banner show 3");
    // The two seconds are game time: the cold start's app-open ad pauses the splash while it shows.
    GameSeconds(1.95);
    // 1.95 s is just short of the two seconds and the next 0.1 s makes 2.05 s, which pins the
    // scene change to that narrow window.
    EXPECT_EQ(engine().activeScene()->buildIndex(), 0);
    GameSeconds(0.1);
    EXPECT_EQ(engine().activeScene()->buildIndex(), 1);
    EXPECT_EQ(ads::AdNetwork::Get().ShowCount(ads::AdFormat::AppOpen), 1);
    EXPECT_GT(engine().time().realtimeSinceStartup, 2.05 + 3) << "the ad's seconds did not count";
}

TEST_F(Startup, SceneLoadHandsOverAtOnceAndPluginManagerKeepsItsObject) {
    engine().SetBuildScenes({{"Startup", ""}, {"Menu", ""}}, nullptr);
    engine().CreateScene("Startup", 0);
    GameObject& keeper = engine().CreateObject("Plugins");
    keeper.AddComponent<PluginManager>();
    // Loading the menu drops the old scene's objects, so a reference that still holds afterwards
    // shows that the object was carried across.
    Ref<GameObject> keeperRef = &keeper;
    engine().CreateObject("Loader").AddComponent<SceneLoad>();
    Frames(1);
    EXPECT_EQ(engine().activeScene()->buildIndex(), 1);
    EXPECT_TRUE(keeperRef);
}

TEST_F(Startup, FrameRateCounterSmoothsAndSurvivesAZeroFrameTime) {
    GameObject& hud = engine().CreateObject("Fps");
    auto& label = hud.AddComponent<Text>();
    auto& fps = hud.AddComponent<SHOWFPS>();
    fps.fpsText = &label;
    // One frame moves the smoothed time a tenth of the way from 0 to 1/60 s, which is 1/600 s and
    // reads as about 600.
    Frames(1);
    // The smoothed time starts at 0, so the first figure is about ten times the real rate.
    EXPECT_EQ(label.text, std::to_string(static_cast<int>(std::ceil(1.0 / ((1.0 / 60) * 0.1)))));
    Frames(300);
    // Rounded up: a smoothed time a hair under 1/60 s reads 61.
    EXPECT_TRUE(label.text == "60" || label.text == "61") << label.text;
    std::string running = label.text;
    // A frame now lasts 0 s of game time. Averaging that in would shrink the smoothed time and
    // push the shown rate up, so the label must not be rewritten from such frames.
    Time::setTimeScale(0);
    Frames(5);
    EXPECT_EQ(label.text, running) << "a paused frame keeps the last figure";
    EXPECT_TRUE(std::isfinite(fps.deltaTime));
    Time::setTimeScale(1);
}

}  // namespace
