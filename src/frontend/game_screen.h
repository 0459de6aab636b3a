#pragma once
// One whole picture of the game: the 3D world through the main camera, the interface canvases, the on-screen
// driving controls and, over everything, what the ads stand-in shows. The window draws it every
// frame; headless sessions draw it offscreen for screenshots.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "frontend/ads_view.h"
#include "frontend/driving_controls.h"
#include "frontend/painter.h"
#include "frontend/ui_view.h"
#include "render/draw_list.h"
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
    const render::WorldRenderer& world() const { return world_; }
    // What the world was drawn from last.
    const render::DrawList& drawList() const { return list_; }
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
class PeriodicScreenshots {
  public:
    using Save = std::function<bool(const std::filesystem::path& file, std::string& error)>;
    PeriodicScreenshots(std::filesystem::path folder, double everySeconds, Save save);
    // Once a frame: takes the next picture when one is due at `now`.
    void Tick(double now);
    int taken() const { return taken_; }

  private:
    std::filesystem::path folder_;
    double every_;
    Save save_;
    double next_ = 0;
    int taken_ = 0;
    bool failed_ = false;
};

}  // namespace app
