// The window front-end's own plumbing: screenshots of headless sessions, the window's focus as
// the app's background and foreground, and a window session on SDL's offscreen video driver.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ads/admob_manager.h"
#include "app/session_options.h"
#include "app/window.h"
#include "frontend/game_screen.h"
#include "harness/script_runner.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/ads_sdk/mobile_ads.h"
#include "platform/device/platform.h"
#include "platform/prefs/prefs_store.h"
#include "render/gl_context.h"
#include "support/game_fixture.h"

namespace {

class FrontEnd : public testing_support::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        AdmobManager::_isInitialized.reset();
    }
    app::RuntimeOptions Options() const { return SessionOptions(dir_ / "player"); }
    int RunScript(const std::string& script, app::RuntimeOptions options) {
        out_.str({});
        err_.str({});
        std::istringstream in(script);
        return app::RunScript(in, "shots.txt", std::move(options), out_, err_);
    }
    static std::pair<int, int> PngSize(const std::filesystem::path& file) {
        SDL_Surface* s = IMG_Load(file.c_str());
        if (!s) return {0, 0};
        std::pair<int, int> size{s->w, s->h};
        SDL_FreeSurface(s);
        return size;
    }
    std::ostringstream out_, err_;
};

TEST_F(FrontEnd, ScriptScreenshotWritesAPngShapedLikeTheAdScreen) {
    auto options = Options();
    options.screenshots = dir_ / "shots";
    ASSERT_EQ(
        RunScript("boot\nadvance 4\nscreenshot menu.png\nscreenshot " + (dir_ / "abs.png").string() + "\n",
                  options),
        0)
        << err_.str();
    // A relative name lands in the screenshots folder, an absolute one where it says.
    const auto& screen = eng::ads::AdNetwork::Get().settings().screen;
    const int height = static_cast<int>(std::lround(1280.0 * screen.heightPx / screen.widthPx));
    EXPECT_EQ(PngSize(dir_ / "shots" / "menu.png"), std::make_pair(1280, height));
    EXPECT_EQ(PngSize(dir_ / "abs.png"), std::make_pair(1280, height));
    EXPECT_NE(out_.str().find("menu.png"), std::string::npos);
}

TEST_F(FrontEnd, ScriptScreenshotRefusesWhatItCannotWrite) {
    EXPECT_EQ(RunScript("boot\nscreenshot menu.jpg\n", Options()), 2);
    EXPECT_NE(err_.str().find("PNG"), std::string::npos) << err_.str();
    EXPECT_EQ(RunScript("screenshot early.png\n", Options()), 2);
    EXPECT_NE(err_.str().find("boot"), std::string::npos) << err_.str();
    // A folder in the way of the file is a clear error, not a crash.
    std::filesystem::create_directories(dir_ / "taken.png");
    EXPECT_EQ(RunScript("boot\nscreenshot " + (dir_ / "taken.png").string() + "\n", Options()), 2);
    EXPECT_NE(err_.str().find("screenshot"), std::string::npos) << err_.str();
}

TEST_F(FrontEnd, PeriodicScreenshotsFollowTheSessionClock) {
    auto options = Options();
    options.screenshots = dir_ / "every";
    options.screenshotEvery = 1;
    {
        app::GameRuntime game(options);
        ASSERT_TRUE(game.Boot());
        game.Advance(3.5);
    }
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "every")) {
        EXPECT_EQ(entry.path().extension(), ".png");
        ++files;
    }
    // The first frame, then at 1, 2 and 3 seconds.
    EXPECT_EQ(files, 4);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "every" / "shot_00004.png"));
}

SDL_Event FocusEvent(Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    return e;
}

TEST_F(FrontEnd, LosingTheWindowFocusSendsTheAppToTheBackground) {
    Start();
    // As the ads facade asks at start-up, so the handler below runs on this thread.
    eng::ads::MobileAds::SetRaiseAdEventsOnMainThread(true);
    Frames(2);
    std::vector<eng::ads::AppState> states;
    const int id = eng::ads::AppStateNotifier::Subscribe([&](eng::ads::AppState s) { states.push_back(s); });
    eng::SdlInputFeeder feeder;
    feeder.SetScreenSize(1280, 720);
    app::ConnectFocus(feeder, game());
    eng::PlayerPrefs::SetInt("FocusProbe", 7);
    auto& input = eng::Platform::Input();
    input.SetKey(eng::Key::UpArrow, true);

    feeder.Consume(FocusEvent(SDL_WINDOWEVENT_FOCUS_LOST), input);
    Frames(2);
    ASSERT_EQ(states, std::vector{eng::ads::AppState::Background});
    // Going to the background writes what the player has, and no key stays held.
    std::ifstream file(dir_.path() / "prefs.json");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("FocusProbe"), std::string::npos);
    EXPECT_FALSE(input.GetKey(eng::Key::UpArrow));

    feeder.Consume(FocusEvent(SDL_WINDOWEVENT_FOCUS_GAINED), input);
    Frames(2);
    EXPECT_EQ(states, (std::vector{eng::ads::AppState::Background, eng::ads::AppState::Foreground}));
    eng::ads::AppStateNotifier::Unsubscribe(id);
}

TEST_F(FrontEnd, AWindowSessionRunsOnTheOffscreenVideoDriver) {
    // The offscreen driver gives windows an OpenGL ES context through EGL, as a desktop would.
    // SDL unloads the GL driver when its window goes; the headless context keeps it loaded, so the
    // leak checker can still name the driver's own allocations (see tests/sanitizers).
    std::string noGl;
    ASSERT_TRUE(render::UseHeadlessContext(noGl)) << noGl;
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    app::WindowOptions window;
    window.width = 640;
    window.height = 360;
    window.maxFrames = 30;
    auto options = Options();
    options.screenshots = dir_ / "window";
    options.screenshotEvery = 0.01;
    std::string error;
    const auto result = app::PlayInWindow(options, window, error);
    ::unsetenv("SDL_VIDEODRIVER");
    ::unsetenv("SDL_AUDIODRIVER");
    ASSERT_EQ(result, app::WindowResult::Played) << error;
    // The session booted, laid the ads out on the window and saved on the way out.
    EXPECT_EQ(eng::ads::AdNetwork::Get().settings().screen.widthPx, 640);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "player" / "prefs.json"));
    // The window's own pixels, read back from its framebuffer, at the window's size.
    EXPECT_EQ(PngSize(dir_ / "window" / "shot_00001.png"), std::make_pair(640, 360));
    eng::ads::AdNetwork::Get().settings().headlessViewer = true;
}

TEST_F(FrontEnd, WithoutADesktopThereIsNoWindowToPlayIn) {
    // What a server or CI machine has: SDL would only find drivers that show nothing.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
        ::unsetenv(name);
    }
    app::WindowOptions window;
    window.maxFrames = 5;
    std::string error;
    const auto result = app::PlayInWindow(Options(), window, error);
    for (const auto& [name, value] : saved)
        ::setenv(name.c_str(), value.c_str(), 1);
    EXPECT_EQ(result, app::WindowResult::NoDisplay);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "player" / "prefs.json")) << "no session was started";
}

}  // namespace

namespace {

TEST(AdsScreenSetting, SetsThePhoneScreenOrSaysWhatIsWrong) {
    eng::ads::AdNetwork::Get().Reset();
    std::string error;
    ASSERT_TRUE(app::ApplyAdsSetting("screen=1280x720", error)) << error;
    const auto& screen = eng::ads::AdNetwork::Get().settings().screen;
    EXPECT_EQ(screen.widthPx, 1280);
    EXPECT_EQ(screen.heightPx, 720);
    EXPECT_FLOAT_EQ(screen.density, 720.0f / 432.0f);
    for (const char* bad : {"screen=1280", "screen=x720", "screen=1280x", "screen=0x720", "screen=12x12",
                            "screen=99999x720", "screen=1280x720x3", "screen=-5x720"}) {
        EXPECT_FALSE(app::ApplyAdsSetting(bad, error)) << bad;
        EXPECT_NE(error.find("WIDTHxHEIGHT"), std::string::npos) << bad << ": " << error;
    }
    EXPECT_EQ(screen.widthPx, 1280);
    eng::ads::AdNetwork::Get().Reset();
}

}  // namespace

namespace {

// A machine without OpenGL ES: sessions still play, they only go without pictures, and say so once.
class NoPictures : public testing_support::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        render::PretendNoHeadlessContext(true);
    }
    void TearDown() override {
        render::PretendNoHeadlessContext(false);
        GameFixture::TearDown();
    }
};

TEST_F(NoPictures, ScriptPlaysOnAndSaysSoOnce) {
    std::ostringstream out, err;
    // Seven seconds to the menu: the cold start's app-open ad pauses the splash while it shows.
    std::istringstream in("boot\nadvance 7\nscreenshot a.png\nscreenshot b.png\nexpect scene 1\n");
    testing::internal::CaptureStderr();
    const int status = app::RunScript(in, "nogl.txt", SessionOptions(dir_ / "player"), out, err);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_FALSE(std::filesystem::exists("a.png"));
    const size_t first = said.find("OpenGL ES");
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find("OpenGL ES", first + 1), std::string::npos) << "told once: " << said;
    EXPECT_NE(out.str().find("null"), std::string::npos) << out.str();
}

TEST_F(NoPictures, PeriodicScreenshotsStopAfterOneDiagnostic) {
    auto options = SessionOptions(dir_ / "player");
    options.screenshots = dir_ / "shots";
    options.screenshotEvery = 0.5;
    testing::internal::CaptureStderr();
    {
        app::GameRuntime game(options);
        ASSERT_TRUE(game.Boot());
        game.Advance(7);  // the splash, paused while the cold start's app-open ad shows
        EXPECT_EQ(game.engine().activeScene()->buildIndex(), 1) << "the session played on to the menu";
        game.Quit();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    const size_t first = said.find("OpenGL ES");
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find("OpenGL ES", first + 1), std::string::npos) << said;
}

}  // namespace
