#pragma once
// How many trucks and levels the game is designed with, read from the hand-written design files
// (data/design/trucks.jsonc, levels.jsonc), so tables of cases grow with the design.
#include <cstddef>
#include <string>

namespace testing_support {

struct DesignCounts {
    int trucks = 0;
    int levels = 0;
};

// Read once from the repository's data/design; a file that cannot be read fails the test program.
const DesignCounts& Design();

}  // namespace testing_support
