// A frame's routine cost must follow what is due, not how many routines are waiting.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_components.h"
#include "platform/engine/engine.h"

namespace {

constexpr int kDuePerFrame = 100;
constexpr double kFrame = 1.0 / 60.0;

// N routines wait on game time and exactly kDuePerFrame of them fall due in every frame.
//
// The routines are dealt into M = N / 100 groups of 100. Group g first waits (g + 0.5) frames, so it
// falls due in frame g + 1; after each wake it waits (M - 0.5) frames, which falls due exactly M
// frames later. The frames cycle through the groups in turn: each one wakes one group of 100 and
// re-arms it behind the rest, while the other N - 100 stay queued. The half-frame offsets put every
// wake time between two frame times, so rounding in the summed game clock never moves a wake into a
// neighbouring frame. One full cycle runs before timing, so the queue is in its steady state.
//
// The routines are spread over 100 owners, one routine of each group per owner; owners have no
// Update, so the frame's other work stays the same for every N.
void BM_RoutineFrame(benchmark::State& state) {
    const int waiting = static_cast<int>(state.range(0));
    const int groups = waiting / kDuePerFrame;

    eng::ManualClock clock;
    eng::Engine engine(clock);
    auto& scene = engine.CreateScene("Bench");
    std::vector<bench::Dispatcher*> owners;
    for (int i = 0; i < kDuePerFrame; ++i) {
        auto& go = scene.CreateObject("Dispatcher" + std::to_string(i));
        owners.push_back(&go.AddComponent<bench::Dispatcher>());
    }
    for (int g = 0; g < groups; ++g) {
        for (bench::Dispatcher* owner : owners)
            owner->StartCoroutine(owner->Patrol((g + 0.5) * kFrame, (groups - 0.5) * kFrame));
    }
    if (engine.scheduler().RoutineCount() != static_cast<size_t>(waiting)) {
        state.SkipWithError("not every routine started");
        return;
    }
    auto frame = [&] {
        clock.Advance(kFrame);
        engine.Step();
    };
    for (int i = 0; i < groups; ++i)
        frame();

    bench::Dispatcher::wakes = 0;
    for (auto _ : state) {
        const uint64_t before = bench::Dispatcher::wakes;
        frame();
        if (bench::Dispatcher::wakes - before != kDuePerFrame) {
            state.SkipWithError("a frame did not wake exactly 100 routines");
            break;
        }
    }
    if (engine.scheduler().RoutineCount() != static_cast<size_t>(waiting))
        state.SkipWithError("routines ended while the frames ran");
    state.counters["waiting"] = waiting;
    state.counters["due/frame"] = kDuePerFrame;
    state.SetItemsProcessed(state.iterations() * kDuePerFrame);
}
BENCHMARK(BM_RoutineFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
