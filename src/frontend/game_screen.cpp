/*
 * Puts a frame together in layers, hashes the same layers, and takes pictures of them off screen,
 * once or at intervals. GameScreen draws the world first and the notice last. Screenshotter runs
 * its own GameScreen on an offscreen painter that Ready must supply first. PeriodicScreenshots
 * decides when a picture is due, gets the pixels from its capture function and passes them to a
 * writer, whose errors come back on a later Tick.
 */
#include "frontend/game_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ads_sdk/ad_network.h"
#include "platform/device/diagnostics.h"
#include "render/gl_context.h"

namespace app {

void GameScreen::Draw(Painter& painter, const eng::Engine& engine,
                      const std::function<void(Painter&)>& controls) {
    painter.SetSamples(world_.quality().samples);
    // Without a source the list is emptied, so the world step has no objects left over to draw.
    if (source_)
        source_(engine, list_);
    else
        list_.Clear();
    // Each layer covers the ones before it, so the ads lie over the controls and the notice stays
    // readable over an ad.
    world_.Draw(painter, list_);
    ui_.Draw(painter, engine);
    if (controls) controls(painter);
    ads_.Draw(painter, eng::ads::AdNetwork::Get().Screen());
    DrawNotice(painter);
    painter.EndFrame();
}

// Goes through the same layers in the same order as Draw. A layer added to one has to be added to
// the other, or the digest stops standing for the picture.
uint64_t GameScreen::Digest(Painter& painter, const eng::Engine& engine,
                            const std::function<void(Painter&)>& controls) {
    if (source_)
        source_(engine, list_);
    else
        list_.Clear();
    const uint64_t world = render::Digest(list_);
    painter.BeginDigest();
    ui_.Draw(painter, engine);
    if (controls) controls(painter);
    ads_.Draw(painter, eng::ads::AdNetwork::Get().Screen());
    DrawNotice(painter);
    // Shifts bind tighter than ^, so the width goes in from bit 48 and the height from bit 32, and
    // the window's size counts as well.
    return painter.EndDigest() ^ (world * 31) ^ static_cast<uint64_t>(painter.width()) << 48 ^
           static_cast<uint64_t>(painter.height()) << 32;
}

void GameScreen::DrawNotice(Painter& painter) const {
    if (notice_.empty()) return;
    // A height of 720 gives text of 20; below 432 it stays at 12.
    const int size = std::max(12, painter.height() / 36);
    const float h = painter.LineHeight(size) * 1.6f;
    const ScreenRect strip{0, 0, static_cast<float>(painter.width()), h};
    painter.FillRect(strip, eng::Color(0.55f, 0.05f, 0.05f, 0.9f));
    painter.DrawText(notice_, strip, size, eng::Color(1, 1, 1, 1), HAlign::Center, VAlign::Middle);
}

Screenshotter::Screenshotter(WorldSource world, int width)
    : width_(std::max(16, width)), screen_(std::move(world)) {}

bool Screenshotter::Ready(std::string& error) {
    // The picture takes the shape of the ad network's screen, or 16:9 when that has no size. A
    // width of 640 with a 1920 by 1080 screen gives a height of 360.
    const auto& screen = eng::ads::AdNetwork::Get().settings().screen;
    const double aspect = screen.widthPx > 0 && screen.heightPx > 0
                              ? static_cast<double>(screen.heightPx) / static_cast<double>(screen.widthPx)
                              : 9.0 / 16.0;
    const int height = std::max(16, static_cast<int>(std::lround(width_ * aspect)));
    // The painter is reused until the height changes. After a failure painter_ is null, so the
    // next call tries again.
    if (painter_ && painter_->height() == height) return true;
    painter_ = Painter::Offscreen(width_, height, error);
    return painter_ != nullptr;
}

bool Screenshotter::Available(std::string& why) {
    return render::UseHeadlessContext(why);
}

bool Screenshotter::Save(const eng::Engine& engine, const std::filesystem::path& file, std::string& error) {
    if (!Ready(error)) return false;
    screen_.Draw(*painter_, engine, [&](Painter& p) { controls_.Draw(p, engine); });
    return painter_->SavePng(file, error);
}

bool Screenshotter::Capture(const eng::Engine& engine, std::vector<uint8_t>& rgba, int& width, int& height,
                            std::string& error) {
    if (!Ready(error)) return false;
    screen_.Draw(*painter_, engine, [&](Painter& p) { controls_.Draw(p, engine); });
    if (!painter_->ReadPicture(rgba)) {
        error = "cannot read the picture back from the GPU";
        return false;
    }
    width = painter_->width();
    height = painter_->height();
    return true;
}

PeriodicScreenshots::PeriodicScreenshots(std::filesystem::path folder, double everySeconds, Capture capture)
    : folder_(std::move(folder)),
      every_(everySeconds > 0 ? everySeconds : 5.0),
      capture_(std::move(capture)) {}

void PeriodicScreenshots::Fail(const std::string& error) {
    eng::Diagnostics::Get().Tell("screenshots: " + error);
    // Tick returns at once from now on, so the failure is reported a single time.
    failed_ = true;
}

void PeriodicScreenshots::Tick(double now) {
    if (failed_) return;
    // A picture the worker could not write ends the pictures, as one that could not be taken does.
    if (std::string late = writer_.TakeError(); !late.empty()) return Fail(late);
    // The small margin lets a time that falls short only by rounding count as due.
    if (now + 1e-9 < next_) return;
    // Counted from now, so a long stall costs pictures instead of causing a burst: at 5 s
    // intervals, one due at 5 but taken at 12 puts the next at 17.
    next_ = now + every_;
    char name[32];
    std::snprintf(name, sizeof name, "shot_%05d.png", taken_ + 1);
    std::string error;
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (!capture_(rgba, width, height, error)) return Fail(error);
    writer_.Submit(folder_ / name, width, height, std::move(rgba));
    ++taken_;
}

}  // namespace app
