#pragma once
// Whether a level's world holds together as the player sees it and the truck drives it:
//   water       every lake and river lies at least kWaterBelow under the road wherever it
//               reaches under it
//   ground      the terrain lies under the road's surface, within kGroundGap of it at the
//               carriageway's edges and the outer edges of its kerbs, shoulders or verges (on a
//               bridge and within a grid cell of its ends: anywhere under the deck)
//   floating    no prop, rock or piece of scenery stands clear of the ground or the road under
//               it (its lowest corners within kFloat of what is under them)
//   sunk        none is mostly under the ground
//   clearance   no piece of scenery stands over the carriageway below kClearance: only the
//               level's own pieces (props, rocks, gates, hazards, lifts, the finish) stand there
//   fights      no flat surface lies within kCoplanar of the road or the ground over a fifth
//               of its area (the two would flicker in the depth buffer)
// It reads the level as its file loads it (nothing needs to run): the road's geometry, the
// terrain's heights, the pieces' poses and drawn sizes.
#include <string>
#include <vector>

#include "platform/engine/game_object.h"

struct WorldFault {
    std::string rule;    // "water", "ground", "floating", "sunk", "clearance", "fights"
    std::string piece;   // the object's path below the level
    float distance = 0;  // metres: how far the rule is missed
    std::string where;   // e.g. "120 m along the road"
    std::string ToString() const;
};

constexpr float kWaterBelow = 0.5f;
constexpr float kGroundGap = 0.25f;
constexpr float kGroundMin = 0.02f;
constexpr float kFloat = 0.25f;
constexpr float kClearance = 4.5f;
constexpr float kCoplanar = 0.02f;

// Every fault of the level under `level` (its root object), in a fixed order.
std::vector<WorldFault> CheckWorld(eng::GameObject& level);
