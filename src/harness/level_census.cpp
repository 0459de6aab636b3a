/*
 * Starts levels one by one in the gameplay scene and reads the size of the physics world each
 * leaves. CountLevels goes through EnterLevel and reads the current world before entering the next
 * level; BusiestLevel then compares the counts.
 */
#include "harness/level_census.h"

#include <tuple>

#include "core/keys.h"
#include "level/game_manager.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs_store.h"

namespace harness {

namespace {
constexpr int kGameplayScene = 2;
}  // namespace

bool EnterLevel(app::GameRuntime& game, int level, int vehicle) {
    eng::PlayerPrefs::SetInt(keys::kLevel, level);
    eng::PlayerPrefs::SetInt(keys::kVehicleNo, vehicle);
    if (!game.engine().LoadSceneNow(kGameplayScene)) return false;
    game.Frame();
    // The scene can load and still be on another level, so the number is compared too.
    return Game_Manager::_Instance && Game_Manager::_Instance->Level_Number == level;
}

std::vector<LevelCount> CountLevels(app::GameRuntime& game) {
    std::vector<LevelCount> counts;
    // Level 0 is entered first because the manager that knows how many levels there are comes with
    // the scene.
    if (!EnterLevel(game, 0)) return counts;
    const int levels = static_cast<int>(Game_Manager::_Instance->Levels.size());
    for (int level = 0; level < levels; ++level) {
        if (!EnterLevel(game, level)) continue;
        game.Frame();  // the world has taken in what the level's first frame set up
        const eng::PhysicsWorld* world = eng::PhysicsWorld::Current();
        if (!world) continue;
        counts.push_back({level, world->dynamicCount(), world->bodyCount(), world->fixtureCount()});
    }
    return counts;
}

int BusiestLevel(const std::vector<LevelCount>& counts) {
    const LevelCount* best = nullptr;
    // Strictly greater keeps the earlier level on a tie; an empty list gives 0.
    for (const LevelCount& c : counts)
        if (!best || std::tie(c.dynamicBodies, c.bodies, c.colliders) >
                         std::tie(best->dynamicBodies, best->bodies, best->colliders))
            best = &c;
    return best ? best->level : 0;
}

}  // namespace harness
