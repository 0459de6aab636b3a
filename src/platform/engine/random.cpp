/*
 * Draws from one shared 64-bit Mersenne Twister, so within one build the same seed and the same
 * order of calls repeat the same values.
 */
#include "platform/engine/random.h"

#include <random>

namespace eng {

namespace {
std::mt19937_64& Rng() {
    static std::mt19937_64 rng(0x7275636bULL);
    return rng;
}
}  // namespace

void Random::InitState(uint64_t seed) {
    Rng().seed(seed);
}

float Random::value() {
    // 24 random bits spread over [0, 1] with both ends reachable.
    return static_cast<float>(Rng()() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float min, float max) {
    return min + (max - min) * value();
}

int Random::Range(int min, int max) {
    // An empty range gives min without drawing, so the sequence does not advance.
    if (max <= min) return min;
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(Rng());
}

}  // namespace eng
