// A steady frame of the busiest shipped level makes no heap allocation: the physics step, the
// game's updates and everything the frame does reuse what earlier frames set up.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "alloc_count.h"
#include "harness/level_census.h"
#include "platform/physics/physics_world.h"
#include "support/game_fixture.h"

namespace {

using SteadyFrame = testing_support::GameFixture;

TEST_F(SteadyFrame, TheBusiestLevelAllocatesNothingOnceItHasSettled) {
    app::GameRuntime& game = Start();
    const std::vector<harness::LevelCount> counts = harness::CountLevels(game);
    ASSERT_FALSE(counts.empty());
    const int level = harness::BusiestLevel(counts);
    ASSERT_TRUE(harness::EnterLevel(game, level));
    // Ten seconds in, the truck standing at the start: the props have stopped rolling and bouncing
    // (a contact that begins is an event, not a steady frame).
    Frames(600);
    const eng::PhysicsWorld* world = eng::PhysicsWorld::Current();
    ASSERT_NE(world, nullptr);
    ASSERT_GT(world->dynamicCount(), 0) << "the level has bodies to step";
    const uint64_t before = bench::Allocations();
    Frames(120);
    const uint64_t made = bench::Allocations() - before;
    EXPECT_EQ(made, 0u) << "allocations in 120 steady frames of level " << level;
}

TEST(BusiestLevel, DynamicBodiesCountFirstThenBodiesThenCollidersThenTheLowerNumber) {
    using C = harness::LevelCount;
    struct Case {
        const char* what;
        std::vector<C> counts;
        int busiest;
    };
    const Case cases[] = {
        {"more props beat more scenery", {{0, 3, 40, 60}, {1, 4, 10, 12}}, 1},
        {"equal props: more bodies", {{0, 4, 10, 90}, {1, 4, 11, 12}}, 1},
        {"equal bodies: more colliders", {{0, 4, 10, 12}, {1, 4, 10, 13}}, 1},
        {"all equal: the first", {{2, 4, 10, 12}, {5, 4, 10, 12}}, 2},
        {"nothing counted", {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(harness::BusiestLevel(c.counts), c.busiest) << c.what;
}

}  // namespace
