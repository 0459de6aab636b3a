// What one window frame costs to draw: the gameplay scene of a level with its HUD and driving
// controls, drawn with OpenGL ES on the headless context into a 1280x720 picture (each frame is
// finished by reading a pixel back, as a present would wait for it), and the world and interface
// passes alone. Counters give the draw calls and triangles of a frame. bench/render/compare.sh
// runs this next to the software renderer the game had before.
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "render/quality.h"
#include "render/world_renderer.h"

#ifndef TRUCK_SOURCE_DIR
#define TRUCK_SOURCE_DIR "."
#endif

namespace {

// A level entered as the menu would, in a throwaway player folder.
class LevelSession {
  public:
    // Level -1: the menu, standing still.
    explicit LevelSession(int level) {
        dir_ = std::filesystem::temp_directory_path() / ("truck_bench_render_" + std::to_string(::getpid()));
        app::RuntimeOptions o;
        o.gameData = std::filesystem::path(TRUCK_SOURCE_DIR) / "data";
        o.dataDir = dir_;
        eng::ads::AdNetwork::Get().settings().screen = {1280, 720, 720.0f / 432.0f};
        game_ = std::make_unique<app::GameRuntime>(o);
        eng::PlayerPrefs::SetInt(keys::kLevel, std::max(level, 0));
        eng::PlayerPrefs::SetInt(keys::kVehicleNo, 0);
        ok_ = game_->engine().LoadSceneNow(level < 0 ? 1 : 2);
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

// The preset of the benchmark's second argument (0 low, 1 medium, 2 high) on this machine.
render::Quality QualityOf(const benchmark::State& state) {
    const auto preset = static_cast<render::Graphics>(state.range(1));
    std::string error;
    render::UseHeadlessContext(error);
    return render::QualityFor(preset, render::IsSoftwareRenderer(render::CurrentRenderer()));
}

template <class Draw>
void RunDraw(benchmark::State& state, Draw draw) {
    LevelSession session(static_cast<int>(state.range(0)));
    std::string error;
    auto painter = app::Painter::Offscreen(1280, 720, error, QualityOf(state).samples);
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
    screen.SetQuality(QualityOf(state));
    app::DrivingControls controls;
    RunDraw(state, [&](app::Painter& p, const eng::Engine& e) {
        screen.Draw(p, e, [&](app::Painter& q) { controls.Draw(q, e); });
    });
}

void BM_RenderFrame_World(benchmark::State& state) {
    app::DrawListExtraction extraction;
    render::DrawList list;
    render::WorldRenderer world;
    world.SetQuality(QualityOf(state));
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

// The busiest level (4: trailer, lift, the most props; as the physics benchmark has it), level 1 (a
// trailer level) and the menu standing still (-1), at each preset: 0 low, 1 medium, 2 high, as this
// machine gets them (the software rasteriser's when there is no GPU). The software rasteriser draws
// on several threads: CPU time is the whole process's.
BENCHMARK(BM_RenderFrame_Whole)
    ->ArgsProduct({{4, 1, -1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_RenderFrame_World)
    ->ArgsProduct({{4}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_RenderFrame_Interface)
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_MAIN();
