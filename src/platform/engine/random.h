#pragma once
// The game's one random source, seeded so headless runs and tests repeat exactly.
#include <cstdint>

namespace eng {

struct Random {
    static void InitState(uint64_t seed);
    // Uniform in [min, max], both ends included.
    static float Range(float min, float max);
    // Uniform integer in [min, max).
    static int Range(int min, int max);
    static float value();  // [0, 1]
};

}  // namespace eng
