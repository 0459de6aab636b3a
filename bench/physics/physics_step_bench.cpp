// What one physics step costs: the busiest shipped level (the most bodies in the world, counted from
// the data by the harness's level census), as it stands after entering it, and the same level with
// ten times the props set out beside the originals.
// The cost should grow about in step with what there is to simulate, never with the size of
// everything else in the scenes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/runtime.h"
#include "harness/level_census.h"
#include "level/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/physics/physics_world.h"

#ifndef TRUCK_SOURCE_DIR
#define TRUCK_SOURCE_DIR "."
#endif

namespace {

// Settling time before the props as shipped are all asleep (barrels may roll a while).
constexpr int kSettleFrames = 60 * 30;

std::filesystem::path SessionDir(const char* what) {
    return std::filesystem::temp_directory_path() /
           ("truck_bench_physics_" + std::string(what) + "_" + std::to_string(::getpid()));
}

app::RuntimeOptions Options(const std::filesystem::path& dir) {
    app::RuntimeOptions o;
    o.gameData = std::filesystem::path(TRUCK_SOURCE_DIR) / "data";
    o.dataDir = dir;
    return o;
}

// The busiest shipped level, counted once.
int Busiest() {
    static const int level = [] {
        const std::filesystem::path dir = SessionDir("census");
        int busiest = 0;
        {
            app::GameRuntime game(Options(dir));
            busiest = harness::BusiestLevel(harness::CountLevels(game));
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        return busiest;
    }();
    return level;
}

// The level entered as the menu would, with `copies` times its props (1: as shipped). The copies
// of each prop stand in a row going away from the road beside it, 4 m apart, on the same ground.
class LevelSession {
  public:
    LevelSession(int level, int copies) {
        dir_ = SessionDir("level");
        game_ = std::make_unique<app::GameRuntime>(Options(dir_));
        ok_ = harness::EnterLevel(*game_, level);
        game_->Frame();
        Game_Manager* gm = Game_Manager::_Instance.get();
        eng::GameObject* root = ok_ && gm ? gm->Levels[static_cast<size_t>(level)].get() : nullptr;
        eng::Transform* props = root ? root->transform().Find("Props") : nullptr;
        ok_ = ok_ && props;
        if (ok_) {
            const std::vector<eng::Transform*> originals = props->children();
            for (eng::Transform* prop : originals)
                for (int k = 1; k < copies; ++k) {
                    eng::GameObject& copy = game_->engine().Instantiate(prop->gameObject(), props);
                    eng::Vector3 p = prop->localPosition();
                    p.x += (p.x < 0 ? -4.0f : 4.0f) * static_cast<float>(k);
                    copy.transform().SetLocalPosition(p);
                }
        }
        world_ = eng::PhysicsWorld::Current();
        ok_ = ok_ && world_;
        // Props settle on the ground and fall asleep.
        for (int f = 0; ok_ && f < kSettleFrames && world_->awakeCount() > 0; ++f)
            game_->Frame();
    }
    ~LevelSession() {
        game_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    bool ok() const { return ok_; }
    eng::PhysicsWorld& world() { return *world_; }
    // Every dynamic body of the level and the truck.
    std::vector<eng::Rigidbody*> Bodies() const {
        std::vector<eng::Rigidbody*> out;
        for (eng::Scene* scene : game_->engine().loadedScenes())
            for (eng::GameObject* root : scene->rootObjects())
                for (eng::Rigidbody* rb : root->GetComponentsInChildren<eng::Rigidbody>())
                    if (!rb->isKinematic) out.push_back(rb);
        return out;
    }

  private:
    std::filesystem::path dir_;
    std::unique_ptr<app::GameRuntime> game_;
    eng::PhysicsWorld* world_ = nullptr;
    bool ok_ = false;
};

// range(0): sets of props; range(1): 1 to wake every body before each step (all of them
// simulated, as when a truck ploughs through), 0 to leave resting ones asleep (a level as it is
// mostly played).
void BM_PhysicsStep(benchmark::State& state) {
    LevelSession session(Busiest(), static_cast<int>(state.range(0)));
    if (!session.ok()) {
        state.SkipWithError("the level did not load");
        return;
    }
    const bool awake = state.range(1) != 0;
    const std::vector<eng::Rigidbody*> bodies = session.Bodies();
    for (auto _ : state) {
        if (awake)
            for (eng::Rigidbody* rb : bodies)
                rb->SetVelocity(rb->velocity());  // wakes it, changes nothing else
        session.world().FixedStep(0.02f);
    }
    state.counters["level"] = Busiest();
    state.counters["bodies"] = session.world().bodyCount();
    state.counters["dynamic"] = static_cast<double>(bodies.size());
    state.counters["awake"] = session.world().awakeCount();
}
BENCHMARK(BM_PhysicsStep)
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({1, 1})
    ->Args({10, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
