// A level of the shipped gameplay scene as the game plays it: what a level start costs (loading
// "Game_Play" and its first frame, where the chosen level is set up), what a steady frame of the
// busiest level costs, and how many heap allocations that frame makes (the goal is none).
//
// Level starts are also timed on a copy of the game data whose levels carry 30 times the props,
// the size the 3D levels are heading for. Every heap allocation of the process is counted
// (bench/alloc_count.cpp); TRUCK_BENCH_TRACE_ALLOCS=1 prints where the allocations of one steady frame
// come from.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "../alloc_count.h"
#include "app/runtime.h"
#include "core/keys.h"
#include "harness/autopilot.h"
#include "harness/level_census.h"
#include "level/game_manager.h"
#include "platform/device/log.h"
#include "platform/prefs/prefs_store.h"

#ifndef TRUCK_SOURCE_DIR
#define TRUCK_SOURCE_DIR "."
#endif

namespace {

namespace fs = std::filesystem;
constexpr int kLevels = 20;
constexpr int kPropCopies = 30;

fs::path ShippedData() {
    return fs::path(TRUCK_SOURCE_DIR) / "data";
}

// A copy of the game data in a temp folder whose every level has kPropCopies times its props,
// the copies set out in rows beside the road. Removed at exit.
class CrowdedData {
  public:
    static const CrowdedData& Get() {
        static const CrowdedData data;
        return data;
    }
    const fs::path& root() const { return root_; }
    ~CrowdedData() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    CrowdedData(const CrowdedData&) = delete;
    CrowdedData& operator=(const CrowdedData&) = delete;

  private:
    CrowdedData() {
        root_ = fs::temp_directory_path() / ("truck_bench_levels_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::copy(ShippedData(), root_, fs::copy_options::recursive);
        for (int n = 0; n < kLevels; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "levels/level_%02d.json", n);
            nlohmann::json doc = nlohmann::json::parse(std::ifstream(root_ / name));
            for (auto& child : doc["root"]["children"]) {
                if (child.value("name", "") != "Props") continue;
                nlohmann::json originals = child["children"];
                for (int copy = 1; copy < kPropCopies; ++copy) {
                    for (nlohmann::json prop : originals) {
                        prop["name"] = prop["name"].get<std::string>() + "_" + std::to_string(copy);
                        auto& pos = prop["position"];
                        pos[0] = pos[0].get<double>() + (pos[0].get<double>() < 0 ? -4.0 : 4.0) * copy;
                        child["children"].push_back(std::move(prop));
                    }
                }
            }
            std::ofstream(root_ / name) << doc.dump();
        }
    }
    fs::path root_;
};

// One running game with the gameplay scene loaded at a chosen level, in a throwaway player folder.
class LevelSession {
  public:
    explicit LevelSession(const fs::path& gameData) {
        dir_ = fs::temp_directory_path() /
               ("truck_bench_level_" + std::to_string(::getpid()) + "_" + std::to_string(++sessions_));
        app::RuntimeOptions o;
        o.gameData = gameData;
        o.dataDir = dir_;
        game_ = std::make_unique<app::GameRuntime>(o);
        // As in the game, where the frame settings switch the logger off at start-up.
        eng::Log::Get().SetEnabled(false);
    }
    ~LevelSession() {
        game_.reset();
        eng::Log::Get().SetEnabled(true);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    LevelSession(const LevelSession&) = delete;
    LevelSession& operator=(const LevelSession&) = delete;

    // Loads "Game_Play" for `level` and runs its first frame, where the level is set up.
    bool Start(int level) {
        eng::PlayerPrefs::SetInt(keys::kLevel, level);
        eng::PlayerPrefs::SetInt(keys::kVehicleNo, 0);
        if (!game_->engine().LoadSceneNow(2)) return false;
        game_->Frame();
        return Game_Manager::_Instance && Game_Manager::_Instance->Level_Number == level;
    }
    app::GameRuntime& game() { return *game_; }

    // Objects active in the hierarchy: what a frame of this level has to deal with.
    size_t ActiveObjects() const {
        size_t n = 0;
        for (eng::Scene* s : game_->engine().loadedScenes())
            for (const auto& go : s->objects())
                n += go->activeInHierarchy() ? 1 : 0;
        return n;
    }

  private:
    static inline int sessions_ = 0;
    fs::path dir_;
    std::unique_ptr<app::GameRuntime> game_;
};

// The busiest level by the harness's census of the shipped levels (the one the physics bench and
// the steady-frame test use too).
int BusiestLevel() {
    static const int busiest = [] {
        LevelSession session(ShippedData());
        return harness::BusiestLevel(harness::CountLevels(session.game()));
    }();
    return busiest;
}

void LevelStart(benchmark::State& state, const fs::path& data, int level) {
    LevelSession session(data);
    if (!session.Start(level)) {
        state.SkipWithError("the level did not start");
        return;
    }
    for (auto _ : state) {
        if (!session.Start(level)) {
            state.SkipWithError("the level did not start");
            return;
        }
    }
    state.counters["level"] = level;
    state.counters["objects"] = static_cast<double>(session.game().engine().activeScene()->objectCount());
}

// Loading "Game_Play" and its first frame, on the shipped data (the parsed files are kept between
// loads, as in the game when a level is restarted or the next one chosen).
void BM_LevelStart(benchmark::State& state) {
    LevelStart(state, ShippedData(), static_cast<int>(state.range(0)));
}
BENCHMARK(BM_LevelStart)->Arg(0)->Arg(14)->Unit(benchmark::kMillisecond);

// The same with 30 times the props in every level.
void BM_LevelStart_CrowdedProps(benchmark::State& state) {
    LevelStart(state, CrowdedData::Get().root(), static_cast<int>(state.range(0)));
}
BENCHMARK(BM_LevelStart_CrowdedProps)->Arg(0)->Arg(14)->Unit(benchmark::kMillisecond);

// A steady frame of the busiest level, two seconds in, with the truck standing at the start; the
// counter "allocs" is heap allocations per frame.
void BM_LevelFrame_Busiest(benchmark::State& state) {
    const int level = BusiestLevel();
    LevelSession session(ShippedData());
    if (!session.Start(level)) {
        state.SkipWithError("the level did not start");
        return;
    }
    session.game().RunFrames(120);
    if (std::getenv("TRUCK_BENCH_TRACE_ALLOCS")) {
        bench::TraceAllocations(true);
        session.game().Frame();
        bench::TraceAllocations(false);
    }
    const uint64_t before = bench::Allocations();
    for (auto _ : state)
        session.game().Frame();
    const uint64_t made = bench::Allocations() - before;
    state.counters["level"] = level;
    state.counters["active_objects"] = static_cast<double>(session.ActiveObjects());
    state.counters["allocs"] = static_cast<double>(made) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LevelFrame_Busiest)->Unit(benchmark::kMicrosecond);

// Frames of the busiest level with the autopilot driving, from the start on (restarted when the
// level ends): what play costs, checkpoints, contacts and cut scenes included.
void BM_LevelFrame_Driving(benchmark::State& state) {
    const int level = BusiestLevel();
    LevelSession session(ShippedData());
    app::Autopilot pilot(session.game().engine());
    if (!session.Start(level)) {
        state.SkipWithError("the level did not start");
        return;
    }
    const uint64_t before = bench::Allocations();
    uint64_t starts = 0, startAllocs = 0;
    for (auto _ : state) {
        session.game().Frame();
        if (session.game().engine().sceneLoadPending() || !Game_Manager::_Instance ||
            session.game().engine().activeScene()->buildIndex() != 2) {
            state.PauseTiming();
            const uint64_t a = bench::Allocations();
            session.Start(level);
            startAllocs += bench::Allocations() - a;
            ++starts;
            state.ResumeTiming();
        }
    }
    const uint64_t made = bench::Allocations() - before - startAllocs;
    state.counters["level"] = level;
    state.counters["restarts"] = static_cast<double>(starts);
    state.counters["allocs"] = static_cast<double>(made) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LevelFrame_Driving)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
