/*
 * Checks the SDL-backed device info, display settings and app control against a real SDL library,
 * with and without video. SDL's state is global to the process, so each test that starts a
 * subsystem also shuts it down, and the first test asserts that video is off before it relies on
 * that.
 */
#include "platform/device/sdl_services.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace eng {
namespace {

// SDL video on the dummy driver: no display needed.
class DummyVideo {
  public:
    DummyVideo() {
        // The driver is picked during video start, so the hint has to be set before it.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ok_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~DummyVideo() {
        if (ok_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }
    // A copy would shut the subsystem down a second time.
    DummyVideo(const DummyVideo&) = delete;
    DummyVideo& operator=(const DummyVideo&) = delete;
    bool ok() const { return ok_; }

  private:
    bool ok_ = false;
};

TEST(SdlServices, DeviceAnswersWithoutVideo) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    auto device = MakeSdlDeviceInfo();
    EXPECT_GT(device->SystemMemoryMB(), 0);
    // Without video there is no display mode to ask, and 60 is the answer instead.
    EXPECT_EQ(device->RefreshRateHz(), 60);
    EXPECT_FALSE(device->IsMobile());
    EXPECT_FALSE(ApplyDisplaySettings(DisplaySettings{}));
}

TEST(SdlServices, NeverSleepTurnsTheScreenSaverOff) {
    DummyVideo video;
    ASSERT_TRUE(video.ok()) << SDL_GetError();
    EXPECT_GT(MakeSdlDeviceInfo()->RefreshRateHz(), 0);

    DisplaySettings s;
    s.sleepTimeout = DisplaySettings::NeverSleep;
    EXPECT_TRUE(ApplyDisplaySettings(s));
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());

    // Going back to the system setting has to undo what NeverSleep did.
    s.sleepTimeout = DisplaySettings::SystemSetting;
    EXPECT_TRUE(ApplyDisplaySettings(s));
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

TEST(SdlServices, QuitWakesTheEventLoop) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    auto app = MakeSdlAppControl();
    app->Quit();
    EXPECT_TRUE(app->QuitRequested());
    SDL_Event e;
    // SDL_GETEVENT takes the event out of the queue and returns how many it got, so 1 proves that
    // Quit posted a quit event besides setting its flag.
    EXPECT_EQ(SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT), 1);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    SDL_Quit();
}

}  // namespace
}  // namespace eng
