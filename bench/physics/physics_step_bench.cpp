// What one physics step costs: the busiest shipped level (level 4: trailer, lift, props), as it
// stands after entering it, and the same level with ten times the props spread over the ground.
// The cost should grow about in step with what there is to simulate, never with the size of
// everything else in the scenes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/runtime.h"
#include "core/keys.h"
#include "level/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs_store.h"

#ifndef TRUCK_SOURCE_DIR
#define TRUCK_SOURCE_DIR "."
#endif

namespace {

constexpr int kBusiestLevel = 4;

// The level entered as the menu would, with `copies` sets of its props (1: as shipped).
class LevelSession {
  public:
    LevelSession(int level, int copies) {
        dir_ = std::filesystem::temp_directory_path() / ("truck_bench_physics_" + std::to_string(::getpid()));
        app::RuntimeOptions o;
        o.gameData = std::filesystem::path(TRUCK_SOURCE_DIR) / "data";
        o.dataDir = dir_;
        game_ = std::make_unique<app::GameRuntime>(o);
        eng::PlayerPrefs::SetInt(keys::kLevel, level);
        eng::PlayerPrefs::SetInt(keys::kVehicleNo, 0);
        ok_ = game_->engine().LoadSceneNow(2);
        game_->RunFrames(2);
        Game_Manager* gm = Game_Manager::_Instance.get();
        eng::GameObject* root = gm ? gm->Levels[static_cast<size_t>(level)].get() : nullptr;
        eng::Transform* props = root ? root->transform().Find("Props") : nullptr;
        ok_ = ok_ && props;
        // Each extra set goes to its own strip of open ground beside the road.
        for (int k = 1; ok_ && k < copies; ++k) {
            eng::GameObject& copy = game_->engine().Instantiate(props->gameObject(), &root->transform());
            copy.transform().SetLocalPosition(
                {(k % 2 ? 1.0f : -1.0f) * 22.0f * static_cast<float>((k + 1) / 2), 0, 0});
        }
        game_->RunFrames(300);  // five seconds: props settle on the ground and fall asleep
        world_ = eng::PhysicsWorld::Current();
        ok_ = ok_ && world_;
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
    LevelSession session(kBusiestLevel, static_cast<int>(state.range(0)));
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
