#pragma once
// One whole picture of the game: the 3D world through the main camera, the interface canvases, the on-screen
// driving controls and, over everything, what the ads stand-in shows. The window draws it every
// frame; headless sessions draw it offscreen for screenshots.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/ads_view.h"
#include "frontend/driving_controls.h"
#include "frontend/painter.h"
#include "frontend/ui_view.h"
#include "render/draw_list.h"
#include "render/png_writer.h"
#include "render/world_renderer.h"

namespace app {

// Fills the world's draw list for a frame of the game (the app's extraction does).
using WorldSource = std::function<void(const eng::Engine&, render::DrawList&)>;

class GameScreen {
  public:
    explicit GameScreen(WorldSource world) : source_(std::move(world)) {}
    // `controls` draws the on-screen driving controls over the interface, under the ads.
    void Draw(Painter& painter, const eng::Engine& engine,
              const std::function<void(Painter&)>& controls = nullptr);
    // What Draw would show now, as a number, without drawing it: the same number, the same picture.
    uint64_t Digest(Painter& painter, const eng::Engine& engine,
                    const std::function<void(Painter&)>& controls = nullptr);
    const render::WorldRenderer& world() const { return world_; }
    // What the world was drawn from last.
    const render::DrawList& drawList() const { return list_; }
    // How the pictures are drawn from now on; the painter's multisampling follows when it is offscreen.
    void SetQuality(const render::Quality& quality) { world_.SetQuality(quality); }
    // The world's resolution for the next pictures (the dynamic resolution's choice).
    void SetScale(float scale) { world_.SetScale(scale); }
    // One line the player must see ("Progress cannot be saved: ..."), drawn over everything;
    // empty draws nothing.
    void SetNotice(std::string notice) { notice_ = std::move(notice); }

  private:
    void DrawNotice(Painter& painter) const;
    std::string notice_;
    WorldSource source_;
    render::DrawList list_;
    render::WorldRenderer world_;
    UiView ui_;
    AdsView ads_;
};

// Offscreen pictures of a session, as PNG files.
class Screenshotter {
  public:
    // Width in pixels; the height follows the shape of the ads stand-in's screen, so banners and
    // full-screen ads keep their proportions.
    explicit Screenshotter(WorldSource world, int width = 1280);

    // Draws the game now and writes it to `file`. False with `error` set.
    bool Save(const eng::Engine& engine, const std::filesystem::path& file, std::string& error);
    // Draws the game now and reads the picture back (top row first, RGBA).
    bool Capture(const eng::Engine& engine, std::vector<uint8_t>& rgba, int& width, int& height,
                 std::string& error);
    void SetQuality(const render::Quality& quality) { screen_.SetQuality(quality); }
    // False with `why` set when this machine cannot draw pictures at all (no OpenGL ES 3).
    static bool Available(std::string& why);

  private:
    bool Ready(std::string& error);
    int width_;
    std::unique_ptr<Painter> painter_;
    GameScreen screen_;
    DrivingControls controls_;  // nobody holds them: the active scheme at rest
};

// Every `everySeconds` of the session's real time a numbered PNG in `folder` ("shot_00001.png"),
// written by `save` (an offscreen picture of the game, or the window's own pixels). The first
// failure is reported once and the session goes on without pictures.
// The picture is read on the game's thread (`capture`: an offscreen picture of the game, or the
// window's own pixels) and encoded and written on a worker thread; every picture is on disk once
// this is destroyed.
class PeriodicScreenshots {
  public:
    // Fills `rgba` (top row first) and its size; false with `error` set.
    using Capture =
        std::function<bool(std::vector<uint8_t>& rgba, int& width, int& height, std::string& error)>;
    PeriodicScreenshots(std::filesystem::path folder, double everySeconds, Capture capture);
    // Once a frame: takes the next picture when one is due at `now`.
    void Tick(double now);
    int taken() const { return taken_; }

  private:
    void Fail(const std::string& error);
    std::filesystem::path folder_;
    double every_;
    Capture capture_;
    double next_ = 0;
    int taken_ = 0;
    bool failed_ = false;
    render::PngWorker writer_;
};

}  // namespace app
