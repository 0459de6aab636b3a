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
    if (source_)
        source_(engine, list_);
    else
        list_.Clear();
    world_.Draw(painter, list_);
    ui_.Draw(painter, engine);
    if (controls) controls(painter);
    ads_.Draw(painter, eng::ads::AdNetwork::Get().Screen());
    DrawNotice(painter);
    painter.EndFrame();
}

void GameScreen::DrawNotice(Painter& painter) const {
    if (notice_.empty()) return;
    const int size = std::max(12, painter.height() / 36);
    const float h = painter.LineHeight(size) * 1.6f;
    const ScreenRect strip{0, 0, static_cast<float>(painter.width()), h};
    painter.FillRect(strip, eng::Color(0.55f, 0.05f, 0.05f, 0.9f));
    painter.DrawText(notice_, strip, size, eng::Color(1, 1, 1, 1), HAlign::Center, VAlign::Middle);
}

Screenshotter::Screenshotter(WorldSource world, int width)
    : width_(std::max(16, width)), screen_(std::move(world)) {}

bool Screenshotter::Ready(std::string& error) {
    const auto& screen = eng::ads::AdNetwork::Get().settings().screen;
    const double aspect = screen.widthPx > 0 && screen.heightPx > 0
                              ? static_cast<double>(screen.heightPx) / static_cast<double>(screen.widthPx)
                              : 9.0 / 16.0;
    const int height = std::max(16, static_cast<int>(std::lround(width_ * aspect)));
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

PeriodicScreenshots::PeriodicScreenshots(std::filesystem::path folder, double everySeconds, Save save)
    : folder_(std::move(folder)), every_(everySeconds > 0 ? everySeconds : 5.0), save_(std::move(save)) {}

void PeriodicScreenshots::Tick(double now) {
    if (failed_ || now + 1e-9 < next_) return;
    next_ = now + every_;
    char name[32];
    std::snprintf(name, sizeof name, "shot_%05d.png", taken_ + 1);
    std::string error;
    if (!save_(folder_ / name, error)) {
        eng::Diagnostics::Get().Tell("screenshots: " + error);
        failed_ = true;
        return;
    }
    ++taken_;
}

}  // namespace app
