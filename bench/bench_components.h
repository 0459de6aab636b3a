#pragma once
// Components the engine benchmarks drive. Their hooks live in bench_components.cpp, away from the
// timed loops, so neither the engine nor the plain reference loop can inline or devirtualise them.
#include <cstdint>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/registry.h"

namespace bench {

// A per-frame Update with a little arithmetic on its own state, like a gauge needle easing in.
class Needle : public eng::Component {
    ENG_COMPONENT(Needle)
  public:
    void Update() override;

    float reading = 0;
    uint64_t ticks = 0;
};

// Owns routines that wake on game time; every wake is counted in `wakes`.
class Dispatcher : public eng::Component {
    ENG_COMPONENT(Dispatcher)
  public:
    // Waits `first` game seconds, then wakes every `period` seconds for good.
    eng::Routine Patrol(double first, double period);

    static uint64_t wakes;
};

// A yard crate as a scene file describes it: a few plain fields and a link to another object.
class Crate : public eng::Component {
    ENG_COMPONENT(Crate)
  public:
    float mass = 0;
    int stack = 0;
    bool fragile = false;
    std::string label;
    eng::Vector3 offset;
    eng::Ref<eng::GameObject> linked;
};

}  // namespace bench
