#pragma once
// What each level of the shipped data puts in the physics world once it has started: the one
// measure of "the busiest level" that benchmarks and tests share, counted from the data rather
// than assumed, so it follows the levels as they are redesigned.
#include <vector>

#include "app/runtime.h"

namespace harness {

struct LevelCount {
    int level = 0;
    int dynamicBodies = 0;  // bodies physics moves: props, trucks, trailers
    int bodies = 0;         // everything in the world: bodies and scenery objects
    int colliders = 0;      // shapes in the world
};

// Enters each level in turn on `game` (menu order, truck 0) and counts the world after its first
// frame. A level that does not start is left out.
std::vector<LevelCount> CountLevels(app::GameRuntime& game);

// The level with the most dynamic bodies, then the most bodies, then the most colliders; the
// lowest number among equals.
int BusiestLevel(const std::vector<LevelCount>& counts);

// Enters `level` on `game` as the menu would (truck `vehicle`) and runs its first frame; false when
// the gameplay scene did not come up on that level.
bool EnterLevel(app::GameRuntime& game, int level, int vehicle = 0);

}  // namespace harness
