#pragma once
// Counts kept in the preferences store (the point balance, the unlock counts) are 32-bit: a sum
// past either end stays at that end instead of wrapping, whatever a save or the scene data holds.
#include <climits>
#include <string>

namespace stored_counts {

// a + b, held within the range of a stored int.
constexpr int SaturatingAdd(int a, long long b) {
    const long long sum = static_cast<long long>(a) + b;
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

// Adds `amount` to the stored count `key` (no flush) and returns what it now holds.
int AddTo(const std::string& key, long long amount);

}  // namespace stored_counts
