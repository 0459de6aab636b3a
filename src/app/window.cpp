#include "app/window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "app/draw_list_extraction.h"
#include "app/graphics.h"
#include "frontend/driving_controls.h"
#include "frontend/game_screen.h"
#include "frontend/painter.h"
#include "frontend/pointer_router.h"
#include "frontend/sound.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/device/diagnostics.h"
#include "platform/device/platform.h"
#include "platform/device/sdl_input.h"
#include "platform/device/sdl_services.h"
#include "render/quality.h"

namespace app {

namespace {

// A phone of this many density-independent pixels tall; banners keep their proportions on any window.
constexpr float kDpTall = 432.0f;

struct SdlVideo {
    bool ok = false;
    SdlVideo() { ok = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0; }
    ~SdlVideo() {
        if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
};

using WindowPtr = std::unique_ptr<SDL_Window, decltype(&SDL_DestroyWindow)>;
// The window's GL context, deleted before its window.
struct GlContext {
    SDL_GLContext context = nullptr;
    explicit GlContext(SDL_Window* w) : context(SDL_GL_CreateContext(w)) {}
    ~GlContext() {
        if (context) SDL_GL_DeleteContext(context);
    }
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;
};

// The ads stand-in lays its banners out on the window as it is now.
void TellAdsTheScreen(int width, int height) {
    auto& screen = eng::ads::AdNetwork::Get().settings().screen;
    screen.widthPx = width;
    screen.heightPx = height;
    screen.density = std::max(0.5f, static_cast<float>(height) / kDpTall);
}

class WindowSession {
  public:
    WindowSession(GameRuntime& game, SDL_Window* window, const WindowOptions& options,
                  std::filesystem::path shots, double shotEvery, std::string graphics, bool software)
        : game_(game),
          window_(window),
          options_(options),
          graphics_(std::move(graphics)),
          software_(software),
          screen_(MakeWorldSource()) {
        // The window's own pixels, as the player sees them.
        if (!shots.empty())
            shots_ = std::make_unique<PeriodicScreenshots>(
                std::move(shots), shotEvery,
                [this](std::vector<uint8_t>& rgba, int& width, int& height, std::string& error) {
                    width = painter_->width();
                    height = painter_->height();
                    if (painter_->ReadPicture(rgba)) return true;
                    error = "cannot read the window's picture back";
                    return false;
                });
    }

    bool Run(std::string& error) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        painter_ = Painter::ForWindow(w, h);
        if (!painter_) {
            error = "the window's OpenGL ES context cannot draw";
            return false;
        }
        Resize(w, h);
        ConnectFocus(feeder_, game_,
                     [this] { router_.CancelAll(game_.engine(), painter_->width(), painter_->height()); });
        std::string soundError;
        if (!sound_.Open(soundError)) eng::Diagnostics::Get().Tell("no sound: " + soundError);

        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        auto last = start;
        game_.Boot();
        while (!quit_) {
            auto& input = eng::Platform::Input();
            gate_.Follow(AdsCoverGame(eng::ads::AdNetwork::Get().Screen()), input);
            PollEvents();
            if (quit_) break;
            router_.Update(gate_.Input(input), game_.engine(), painter_->width(), painter_->height());
            controls_.Update(input, game_.engine(), painter_->width(), painter_->height());
            UpdateTextInput();

            const auto now = Clock::now();
            const double dt = std::chrono::duration<double>(now - last).count();
            last = now;
            game_.FrameFor(dt);
            if (eng::Platform::App().QuitRequested() || StopSignal() != 0) quit_ = true;

            ApplyDisplay();
            ApplyGraphics();
            screen_.SetNotice(game_.Notice());
            const auto controls = [this](Painter& p) { controls_.Draw(p, game_.engine()); };
            // A screen where nothing moves (a menu panel, the pause) is drawn again only when it
            // changes, or twice a second to be safe; a session taking pictures draws every frame.
            const uint64_t digest = screen_.Digest(*painter_, game_.engine(), controls);
            const double sinceDrawn = std::chrono::duration<double>(now - lastDrawn_).count();
            if (shots_ || digest != drawnDigest_ || sinceDrawn >= kIdleRedraw) {
                const auto drawStart = Clock::now();
                screen_.Draw(*painter_, game_.engine(), controls);
                if (shots_) shots_->Tick(game_.engine().time().realtimeSinceStartup);
                SDL_GL_SwapWindow(window_);
                // Presenting waits for the picture to be finished: this is what the frame cost to draw.
                if (dynamic_)
                    screen_.SetScale(
                        dynamic_->Next(std::chrono::duration<double>(Clock::now() - drawStart).count()));
                drawnDigest_ = digest;
                lastDrawn_ = now;
                ++drawn_;
            }
            sound_.Update(game_.engine());
            Pace(now);
            ++frames_;
            if (options_.maxFrames > 0 && frames_ >= options_.maxFrames) quit_ = true;
            if (options_.quitAfter > 0 &&
                std::chrono::duration<double>(Clock::now() - start).count() >= options_.quitAfter)
                quit_ = true;
        }
        sound_.Close();
        game_.Quit();
        // What the session cost, for whoever measures the game on their machine.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf(
            "truckgame: %d frames in %.1f s (%.1f a second), %d drawn; %s graphics%s, world at %.2f of the "
            "window\n",
            frames_, seconds, seconds > 0 ? frames_ / seconds : 0.0, drawn_,
            render::GraphicsName(quality_.preset), software_ ? " on a software rasteriser" : "",
            static_cast<double>(screen_.world().scale()));
        return true;
    }

  private:
    void PollEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) {
                quit_ = true;
                continue;
            }
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                int w = 0, h = 0;
                SDL_GL_GetDrawableSize(window_, &w, &h);
                Resize(w, h);
            }
            feeder_.Consume(e, gate_.Input(eng::Platform::Input()));
        }
    }

    void Resize(int w, int h) {
        painter_->SetSize(w, h);
        TellAdsTheScreen(w, h);
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        feeder_.SetScreenSize(ww, wh);
    }

    void UpdateTextInput() {
        const bool wants = router_.WantsTextInput();
        if (wants == textInput_) return;
        textInput_ = wants;
        if (wants)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }

    void ApplyDisplay() {
        const eng::DisplaySettings& d = eng::Platform::Display();
        if (appliedDisplay_ && d == display_) return;
        display_ = d;
        appliedDisplay_ = true;
        eng::ApplyDisplaySettings(d);
        SDL_GL_SetSwapInterval(d.vSyncCount > 0 ? 1 : 0);
    }

    // The player's graphics choice (or the command line's) as it stands now: a change in Settings
    // takes effect at the next frame.
    void ApplyGraphics() {
        const render::Quality q = ChooseQuality(graphics_, software_);
        if (dynamic_ && q.preset == quality_.preset) return;
        quality_ = q;
        screen_.SetQuality(q);
        dynamic_ = std::make_unique<render::DynamicResolution>(q, FrameBudget());
    }

    double FrameBudget() const {
        const int fps = eng::EffectiveFrameRate(display_, eng::Platform::Device().RefreshRateHz());
        return 1.0 / (fps > 0 ? fps : 60);
    }

    // The loop waits out the rest of the frame the game asked for. Where presenting waits for the
    // display the frame is already used up and nothing is waited; where it does not (no vsync, a
    // software rasteriser, a display that says it syncs and does not) the timer paces the loop, so
    // it never spins. With no frame rate asked for, the display's own rate (60 when unknown) holds.
    void Pace(std::chrono::steady_clock::time_point frameStart) {
        const int asked = eng::EffectiveFrameRate(display_, eng::Platform::Device().RefreshRateHz());
        const int refresh = eng::Platform::Device().RefreshRateHz();
        const int fps = asked > 0 ? asked : refresh > 0 ? refresh : 60;
        const double budget = 1.0 / fps;
        const double spent =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count();
        if (spent < budget) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000.0));
    }

    GameRuntime& game_;
    SDL_Window* window_;
    WindowOptions options_;
    std::string graphics_;
    bool software_ = false;
    render::Quality quality_;
    std::unique_ptr<render::DynamicResolution> dynamic_;
    std::unique_ptr<Painter> painter_;
    GameScreen screen_;
    eng::SdlInputFeeder feeder_;
    AdInputGate gate_;
    PointerRouter router_;
    DrivingControls controls_;
    SoundOutput sound_;
    eng::DisplaySettings display_;
    bool appliedDisplay_ = false;
    bool textInput_ = true;  // SDL starts with text input on; the first frame turns it off
    bool quit_ = false;
    int frames_ = 0;
    int drawn_ = 0;
    uint64_t drawnDigest_ = 0;
    std::chrono::steady_clock::time_point lastDrawn_{};
    static constexpr double kIdleRedraw = 0.5;
    std::unique_ptr<PeriodicScreenshots> shots_;
};

}  // namespace

void AdInputGate::Follow(bool covered, eng::InputState& game) {
    if (covered == covered_) {
        if (covered_) ad_.BeginFrame();
        return;
    }
    covered_ = covered;
    if (covered) {
        game.ReleaseAll();
        ad_ = eng::InputState{};
        ad_.SetTouchDrivesPointer(game.TouchDrivesPointer());
        ad_.WarpMouse(game.MousePosition());
    } else {
        // The cursor is where the player left it over the ad: no jump when it next moves.
        game.WarpMouse(ad_.MousePosition());
        ad_ = eng::InputState{};
    }
}

void ConnectFocus(eng::SdlInputFeeder& feeder, GameRuntime& game, std::function<void()> onLost) {
    feeder.SetFocusCallback([&game, onLost = std::move(onLost)](bool focused) {
        if (focused) {
            game.Foreground();
        } else {
            if (onLost) onLost();
            game.Background();
        }
    });
}

WindowResult PlayInWindow(const RuntimeOptions& options, const WindowOptions& window, std::string& error) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (!(asked && *asked) && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
        error = "no desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return WindowResult::NoDisplay;
    }
    SdlVideo video;
    if (!video.ok) {
        error = SDL_GetError();
        return WindowResult::NoDisplay;
    }
    // With no desktop SDL falls back to drivers nobody can see; only take them when asked for.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
        error = "no desktop session (SDL found only its " + driver + " video driver)";
        return WindowResult::NoDisplay;
    }
    // Without high-DPI scaling the mouse and the drawing share one pixel grid.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL;
    if (window.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    auto open = [&](int samples) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
        return WindowPtr(SDL_CreateWindow("Truck Game", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          window.width, window.height, flags),
                         &SDL_DestroyWindow);
    };
    WindowPtr win = open(4);
    // Some displays have no multisampled visuals; a plain one still plays.
    if (!win) win = open(1);
    if (!win) {
        error = SDL_GetError();
        return WindowResult::NoDisplay;
    }
    auto gl = std::make_unique<GlContext>(win.get());
    if (!gl->context) {
        error = std::string("no OpenGL ES 3 context for the window: ") + SDL_GetError();
        return WindowResult::NoDisplay;
    }
    // Only now can the game tell whether a GPU draws. The multisampling of the window's own pixels is
    // chosen when it opens: without a GPU (unless the command line asks for high) it opens plain.
    const bool software = render::IsSoftwareRenderer(render::CurrentRenderer());
    const int samples =
        render::QualityFor(
            render::GraphicsNamed(options.graphics).value_or(render::DefaultGraphics(software)), software)
            .samples;
    if (samples <= 1) {
        gl.reset();
        win.reset();
        win = open(1);
        if (win) gl = std::make_unique<GlContext>(win.get());
        if (!win || !gl->context) {
            error = std::string("no OpenGL ES 3 context for the window: ") + SDL_GetError();
            return WindowResult::NoDisplay;
        }
    }
    // Vertical sync starts on (the game's default) and follows the display settings from then on.
    SDL_GL_SetSwapInterval(1);
    eng::InstallSdlServices();
    {
        // The player closes full-screen ads with their close control.
        eng::ads::AdNetwork::Get().settings().headlessViewer = false;
        // Screenshots come from the window itself rather than an offscreen copy.
        RuntimeOptions own = options;
        own.screenshots.clear();
        // A closed terminal or a shutdown ends the loop, which saves as closing the window does.
        own.stopSignalEndsProcess = false;
        GameRuntime game(own);
        WindowSession session(game, win.get(), window, options.screenshots, options.screenshotEvery,
                              options.graphics, software);
        if (!session.Run(error)) {
            eng::Platform::ResetToFakes();
            return WindowResult::NoDisplay;
        }
    }
    // Nothing of SDL may outlive it.
    eng::Platform::ResetToFakes();
    return WindowResult::Played;
}

}  // namespace app
