/*
 * Checks the access point through which game code reaches device facts, vibration, links,
 * quitting, display settings and input. Platform holds one service of each kind for the whole
 * process, and the tests put fakes in their place with ResetToFakes. The object it returns gives
 * access to the fakes in service, so a test sets answers or reads recorded calls there while the
 * code under test goes through Platform. The last test covers the frame rate calculation, which
 * needs none of this.
 */
#include "platform/device/platform.h"

#include <gtest/gtest.h>

#include "platform/device/log.h"
#include "support/error_lines.h"

namespace eng {
namespace {

// Each test gets its own set of fakes, and the reset at the end keeps replaced services and
// changed settings from reaching later tests.
class PlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::Get().Clear();
        // Held by pointer because the fakes come into being here, not when the fixture is
        // constructed.
        fakes_ = std::make_unique<PlatformFakes>(Platform::ResetToFakes());
    }
    void TearDown() override { Platform::ResetToFakes(); }

    PlatformFakes& fakes() { return *fakes_; }

  private:
    std::unique_ptr<PlatformFakes> fakes_;
};

// The fakes read their fields at each call, so a test can change an answer at any time without
// installing anything again.
TEST_F(PlatformTest, FakesAnswerWhatTheTestSets) {
    EXPECT_EQ(Platform::Device().SystemMemoryMB(), 4096);
    EXPECT_EQ(Platform::Device().RefreshRateHz(), 60);
    EXPECT_FALSE(Platform::Device().IsMobile());

    fakes().device.systemMemoryMB = 1024;
    fakes().device.refreshRateHz = 120;
    fakes().device.mobile = true;
    EXPECT_EQ(Platform::Device().SystemMemoryMB(), 1024);
    EXPECT_EQ(Platform::Device().RefreshRateHz(), 120);
    EXPECT_TRUE(Platform::Device().IsMobile());
}

// The fakes only take notes: no browser opens, nothing vibrates, and Quit sets a flag and a count
// while the test process carries on.
TEST_F(PlatformTest, ServicesRecordWhatTheGameAsked) {
    Platform::Vibration().Vibrate();
    Platform::Vibration().Vibrate();
    EXPECT_TRUE(Platform::Links().OpenURL("https://example.com/privacy"));
    EXPECT_TRUE(Platform::Links().OpenURL("mailto:support@example.com?subject=Hi there"));
    EXPECT_FALSE(Platform::App().QuitRequested());
    Platform::App().Quit();

    EXPECT_EQ(fakes().vibrator.calls, 2);
    EXPECT_EQ(fakes().links.opened,
              (std::vector<std::string>{"https://example.com/privacy",
                                        "mailto:support@example.com?subject=Hi there"}));
    EXPECT_EQ(fakes().app.quitCalls, 1);
    EXPECT_TRUE(Platform::App().QuitRequested());
}

TEST_F(PlatformTest, LinksThatAreNotPlainUrlsNeverReachTheSystem) {
    testing_support::ExpectErrorLine("OpenURL: refused a link that is not a plain url");
    using namespace std::string_view_literals;
    // Each entry breaks the form in its own way: no text, no scheme, a leading dash that a command
    // line would take for an option, nothing after the colon, a scheme starting with a digit, and
    // control characters after or inside the scheme.
    const std::string_view bad_links[] = {
        "",          "example.com",       "-oProxyCommand=x:y", "https:",
        "1http://a", "https://a\nrm -rf", "https://a\0b"sv,     "ht\ttp://a"};
    for (std::string_view bad : bad_links) {
        EXPECT_FALSE(IsOpenableUrl(bad)) << bad;
        EXPECT_FALSE(Platform::Links().OpenURL(bad)) << bad;
    }
    // The refusal has to come before the link is recorded as opened, not just show in the return
    // value.
    EXPECT_TRUE(fakes().links.opened.empty());
    EXPECT_TRUE(Log::Get().Contains("OpenURL"));
    // The scheme need not be a web one; store links pass as well.
    EXPECT_TRUE(IsOpenableUrl("market://details?id=com.example.truck"));
}

TEST_F(PlatformTest, ResetToFakesRestoresEveryDefault) {
    struct RealDevice final : DeviceInfo {
        int SystemMemoryMB() const override { return 16000; }
        int RefreshRateHz() const override { return 144; }
        bool IsMobile() const override { return true; }
    };
    Platform::Install(std::make_unique<RealDevice>());
    // All three values differ from the defaults checked below (-1, SystemSetting and 1), so a
    // field that was not reset would be noticed.
    Platform::Display() = {30, DisplaySettings::NeverSleep, 0};
    fakes().vibrator.calls = 5;
    Platform::App().Quit();
    Platform::Links().OpenURL("https://example.com");
    Platform::Input().SetKey(Key::Space, true);
    // Makes sure the replacement took effect; otherwise the checks after the reset would pass
    // without proving anything.
    ASSERT_EQ(Platform::Device().RefreshRateHz(), 144);

    // From here on the test reads through this new object, since the fixture still holds the one
    // from before the reset.
    PlatformFakes fresh = Platform::ResetToFakes();

    EXPECT_EQ(Platform::Device().SystemMemoryMB(), 4096);
    EXPECT_EQ(Platform::Device().RefreshRateHz(), 60);
    EXPECT_FALSE(Platform::Device().IsMobile());
    EXPECT_EQ(Platform::Display().targetFrameRate, -1);
    EXPECT_EQ(Platform::Display().sleepTimeout, DisplaySettings::SystemSetting);
    EXPECT_EQ(Platform::Display().vSyncCount, 1);
    EXPECT_EQ(fresh.vibrator.calls, 0);
    EXPECT_TRUE(fresh.links.opened.empty());
    EXPECT_FALSE(Platform::App().QuitRequested());
    EXPECT_FALSE(Platform::Input().GetKey(Key::Space));
    // The returned fakes are the ones in service.
    Platform::Vibration().Vibrate();
    EXPECT_EQ(fresh.vibrator.calls, 1);
}

// An empty pointer stands for the default, so Platform::Vibration always has something to refer
// to. The earlier call makes the difference visible: a count of 0 shows that the old fake was not
// simply kept.
TEST_F(PlatformTest, InstallingNothingPutsAFreshFakeBack) {
    Platform::Vibration().Vibrate();
    Platform::Install(std::unique_ptr<Vibrator>());
    auto* fake = dynamic_cast<FakeVibrator*>(&Platform::Vibration());
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->calls, 0);
}

// The vSync count divides the display rate: 120 Hz with a count of 2 gives 60. An unknown rate of
// 0 is taken as 60. Only with a count of 0 does the target apply, and a target of -1 then gives 0,
// which means no limit.
TEST(EffectiveFrameRate, SyncToDisplayWinsOverTarget) {
    struct Case {
        DisplaySettings settings;
        int refreshHz;
        int expected;
    };
    const Case cases[] = {
        {{-1, DisplaySettings::SystemSetting, 1}, 60, 60},    // synced: the display's rate
        {{30, DisplaySettings::SystemSetting, 1}, 120, 120},  // target ignored while synced
        {{-1, DisplaySettings::SystemSetting, 2}, 120, 60},   // every second refresh
        {{-1, DisplaySettings::SystemSetting, 1}, 0, 60},     // display rate unknown
        {{30, DisplaySettings::SystemSetting, 0}, 144, 30},   // unsynced: the target
        {{-1, DisplaySettings::SystemSetting, 0}, 144, 0},    // unsynced, no target: unlimited
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EffectiveFrameRate(c.settings, c.refreshHz), c.expected)
            << "target " << c.settings.targetFrameRate << " vsync " << c.settings.vSyncCount << " hz "
            << c.refreshHz;
    }
}

}  // namespace
}  // namespace eng
