// What the engine's frame loop costs on top of the game's own Update code.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "alloc_count.h"
#include "bench_components.h"
#include "platform/engine/engine.h"

namespace {

constexpr int kNeedles = 10000;
constexpr double kFrame = 1.0 / 60.0;

// A live scene of kNeedles objects with one Needle each, started and ready to update.
struct NeedleYard {
    eng::ManualClock clock;
    eng::Engine engine{clock};
    // In creation order, which is the order the engine updates them in.
    std::vector<eng::Component*> needles;

    NeedleYard() {
        auto& scene = engine.CreateScene("Bench");
        needles.reserve(kNeedles);
        for (int i = 0; i < kNeedles; ++i) {
            auto& go = scene.CreateObject("Needle" + std::to_string(i));
            needles.push_back(&go.AddComponent<bench::Needle>());
        }
        Frame();  // Start runs in the first frame
    }

    void Frame() {
        clock.Advance(kFrame);
        engine.Step();
    }

    // Every needle must have been updated exactly `ticks` times, or the figure means nothing.
    bool AllTicked(uint64_t ticks) const {
        for (eng::Component* c : needles)
            if (static_cast<bench::Needle*>(c)->ticks != ticks) return false;
        return true;
    }
};

// One whole engine frame: time, starts, fixed steps, Update of every needle, routines, late update.
void BM_UpdateFrame_Engine(benchmark::State& state) {
    NeedleYard yard;
    const uint64_t allocations = bench::Allocations();
    for (auto _ : state) {
        yard.Frame();
        benchmark::ClobberMemory();
    }
    if (!yard.AllTicked(1 + static_cast<uint64_t>(state.iterations())))
        state.SkipWithError("the engine did not update every needle once per frame");
    state.SetItemsProcessed(state.iterations() * kNeedles);
    // Heap allocations per frame; a steady frame should make none.
    state.counters["allocs"] =
        static_cast<double>(bench::Allocations() - allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UpdateFrame_Engine)->Unit(benchmark::kMicrosecond);

// The floor: the same virtual Update on the same components, straight from a vector.
void BM_UpdateFrame_PlainLoop(benchmark::State& state) {
    NeedleYard yard;
    eng::Component* const* needles = yard.needles.data();
    const size_t n = yard.needles.size();
    for (auto _ : state) {
        // The pointer is opaque to the optimiser, so the loop is redone every frame.
        benchmark::DoNotOptimize(needles);
        for (size_t i = 0; i < n; ++i)
            needles[i]->Update();
        benchmark::ClobberMemory();
    }
    if (!yard.AllTicked(1 + static_cast<uint64_t>(state.iterations())))
        state.SkipWithError("the loop did not update every needle once per frame");
    state.SetItemsProcessed(state.iterations() * kNeedles);
}
BENCHMARK(BM_UpdateFrame_PlainLoop)->Unit(benchmark::kMicrosecond);

// The plain loop again, testing each component the way the engine does before its Update
// (enabled, not destroyed, object active in the hierarchy). Read against the two figures above, it
// shows how much of the engine's extra cost is that test rather than the loop itself.
void BM_UpdateFrame_PlainLoopCheckingActive(benchmark::State& state) {
    NeedleYard yard;
    eng::Component* const* needles = yard.needles.data();
    const size_t n = yard.needles.size();
    for (auto _ : state) {
        benchmark::DoNotOptimize(needles);
        for (size_t i = 0; i < n; ++i)
            if (needles[i]->isActiveAndEnabled()) needles[i]->Update();
        benchmark::ClobberMemory();
    }
    if (!yard.AllTicked(1 + static_cast<uint64_t>(state.iterations())))
        state.SkipWithError("the loop did not update every needle once per frame");
    state.SetItemsProcessed(state.iterations() * kNeedles);
}
BENCHMARK(BM_UpdateFrame_PlainLoopCheckingActive)->Unit(benchmark::kMicrosecond);

// The fixed cost of a frame with nothing in it, for reading the two figures above.
void BM_EngineFrame_Empty(benchmark::State& state) {
    eng::ManualClock clock;
    eng::Engine engine(clock);
    engine.CreateScene("Bench");
    for (auto _ : state) {
        clock.Advance(kFrame);
        engine.Step();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EngineFrame_Empty)->Unit(benchmark::kNanosecond);

}  // namespace
