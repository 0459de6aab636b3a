// What one window frame costs to draw: the gameplay scene of a level with its HUD and driving
// controls, drawn with OpenGL ES on the headless context into a 1280x720 picture (each frame is
// finished by reading a pixel back, as a present would wait for it), and the world and interface
// passes alone. Counters give the draw calls and triangles of a frame. bench/render/compare.sh
// runs this next to the software renderer the game had before.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/draw_list_extraction.h"
#include "app/runtime.h"
#include "core/keys.h"
#include "frontend/driving_controls.h"
#include "frontend/game_screen.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/prefs/prefs_store.h"
#include "render/gl_context.h"
#include "render/world_renderer.h"

#ifndef TRUCK_SOURCE_DIR
#define TRUCK_SOURCE_DIR "."
#endif

namespace {

// A level entered as the menu would, in a throwaway player folder.
class LevelSession {
  public:
    explicit LevelSession(int level) {
        dir_ = std::filesystem::temp_directory_path() / ("truck_bench_render_" + std::to_string(::getpid()));
        app::RuntimeOptions o;
        o.gameData = std::filesystem::path(TRUCK_SOURCE_DIR) / "data";
        o.dataDir = dir_;
        eng::ads::AdNetwork::Get().settings().screen = {1280, 720, 720.0f / 432.0f};
        game_ = std::make_unique<app::GameRuntime>(o);
        eng::PlayerPrefs::SetInt(keys::kLevel, level);
        eng::PlayerPrefs::SetInt(keys::kVehicleNo, 0);
        ok_ = game_->engine().LoadSceneNow(2);
        game_->RunFrames(30);
    }
    ~LevelSession() {
        game_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    bool ok() const { return ok_; }
    app::GameRuntime& game() { return *game_; }

  private:
    std::filesystem::path dir_;
    std::unique_ptr<app::GameRuntime> game_;
    bool ok_ = false;
};

template <class Draw>
void RunDraw(benchmark::State& state, Draw draw) {
    LevelSession session(static_cast<int>(state.range(0)));
    std::string error;
    auto painter = app::Painter::Offscreen(1280, 720, error);
    if (!session.ok() || !painter) {
        state.SkipWithError(session.ok() ? error.c_str() : "the gameplay scene did not load");
        return;
    }
    render::DrawStats before = render::Stats();
    long long frames = 0;
    for (auto _ : state) {
        draw(*painter, session.game().engine());
        painter->EndFrame();
        benchmark::DoNotOptimize(painter->ReadPixel(0, 0));
        ++frames;
    }
    const render::DrawStats& after = render::Stats();
    if (frames > 0) {
        state.counters["draw_calls"] =
            static_cast<double>(after.drawCalls - before.drawCalls) / static_cast<double>(frames);
        state.counters["triangles"] =
            static_cast<double>(after.triangles - before.triangles) / static_cast<double>(frames);
    }
}

void BM_RenderFrame_Whole(benchmark::State& state) {
    app::GameScreen screen(app::MakeWorldSource());
    app::DrivingControls controls;
    RunDraw(state, [&](app::Painter& p, const eng::Engine& e) {
        screen.Draw(p, e, [&](app::Painter& q) { controls.Draw(q, e); });
    });
}

void BM_RenderFrame_World(benchmark::State& state) {
    app::DrawListExtraction extraction;
    render::DrawList list;
    render::WorldRenderer world;
    RunDraw(state, [&](app::Painter& p, const eng::Engine& e) {
        extraction.Fill(e, list);
        world.Draw(p, list);
    });
}

void BM_RenderFrame_Interface(benchmark::State& state) {
    app::UiView ui;
    RunDraw(state, [&](app::Painter& p, const eng::Engine& e) { ui.Draw(p, e); });
}

}  // namespace

// Level 1 (a trailer level) and level 14 (a big-truck level with a lift).
// The software rasteriser draws on several threads: CPU time is the whole process's.
BENCHMARK(BM_RenderFrame_Whole)
    ->Arg(1)
    ->Arg(14)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_RenderFrame_World)
    ->Arg(1)
    ->Arg(14)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_RenderFrame_Interface)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_MAIN();
