// Taking objects out of play: unloading a whole scene, and destroying a handful of objects in a
// busy scene. Both should cost in proportion to what goes, not to the square of what is there.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_components.h"
#include "platform/engine/engine.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kDestroyedPerFrame = 100;

void Populate(eng::Scene& scene, int objects) {
    for (int i = 0; i < objects; ++i)
        scene.CreateObject("Needle" + std::to_string(i)).AddComponent<bench::Needle>();
}

// Leaving a scene of N root objects, one Needle each, for an empty one: OnDisable and OnDestroy of
// every component, then freeing it all. Building the scene is not part of the figure.
void BM_SceneUnload(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    eng::ManualClock clock;
    eng::Engine engine(clock);
    for (auto _ : state) {
        state.PauseTiming();
        Populate(engine.CreateScene("Yard"), objects);
        clock.Advance(kFrame);
        engine.Step();
        state.ResumeTiming();
        engine.CreateScene("Next");
    }
    if (engine.activeScene()->name() != "Next" || engine.activeScene()->objectCount() != 0)
        state.SkipWithError("the yard was not unloaded");
    state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_SceneUnload)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

// The frame that destroys 100 objects spread through a scene of N, against the same frame with
// nothing to destroy (the scene's needles update in both). The 100 are replaced after each timed
// frame, outside the figure, so the scene keeps its size.
void DestroyFrame(benchmark::State& state, int destroyed) {
    const int objects = static_cast<int>(state.range(0));
    eng::ManualClock clock;
    eng::Engine engine(clock);
    eng::Scene& scene = engine.CreateScene("Yard");
    Populate(scene, objects);
    clock.Advance(kFrame);
    engine.Step();
    const int stride = objects / kDestroyedPerFrame;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<eng::GameObject*> doomed;
        for (int i = 0; i < destroyed; ++i)
            doomed.push_back(scene.objects()[static_cast<size_t>(i * stride)].get());
        for (eng::GameObject* go : doomed)
            engine.Destroy(*go);
        clock.Advance(kFrame);
        state.ResumeTiming();
        engine.Step();
        state.PauseTiming();
        // Replacements start in a frame of their own, so the timed frames differ only in the destroys.
        Populate(scene, destroyed);
        clock.Advance(kFrame);
        engine.Step();
        state.ResumeTiming();
    }
    if (scene.objectCount() != static_cast<size_t>(objects))
        state.SkipWithError("the scene did not keep its size");
}

void BM_DestroyFrame(benchmark::State& state) {
    DestroyFrame(state, kDestroyedPerFrame);
}
BENCHMARK(BM_DestroyFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_DestroyFrame_NothingDestroyed(benchmark::State& state) {
    DestroyFrame(state, 0);
}
BENCHMARK(BM_DestroyFrame_NothingDestroyed)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
