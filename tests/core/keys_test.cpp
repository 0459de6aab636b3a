/*
 * Checks the exact text of the keys built for vehicle unlocks and level locks, and that adding to
 * a stored count stops at the int limits instead of wrapping round.
 */
#include "core/keys.h"

#include <climits>

#include "core/stored_counts.h"

#include <gtest/gtest.h>

namespace {

TEST(KeysTest, VehicleUnlockKeyAppendsWithoutSeparator) {
    EXPECT_EQ(keys::VehicleUnlockKey("Truck_1"), "Truck_1IsUnlock");
    // The name is taken as the scene gives it: case and spaces are part of the key.
    EXPECT_EQ(keys::VehicleUnlockKey("truck 2"), "truck 2IsUnlock");
    EXPECT_EQ(keys::VehicleUnlockKey(""), "IsUnlock");
}

TEST(KeysTest, LevelLockKeyUsesPlainDecimal) {
    const struct {
        int level;
        const char* key;
    } cases[] = {{0, "Level0"}, {9, "Level9"}, {10, "Level10"}, {19, "Level19"}, {-3, "Level-3"}};
    for (const auto& c : cases)
        EXPECT_EQ(keys::LevelLockKey(c.level), c.key) << c.level;
}

}  // namespace

namespace {

TEST(StoredCounts, SumsStayWithinAStoredInt) {
    // The second operand is a long long, so 5000000000 arrives whole and clamps. INT_MIN is
    // widened before it is negated because 2147483648 does not fit an int; INT_MAX plus that
    // clamps to INT_MAX.
    const struct {
        int a;
        long long b;
        int sum;
    } cases[] = {{2147483600, 100, INT_MAX},
                 {INT_MAX, 1, INT_MAX},
                 {-2147483600, -100, INT_MIN},
                 {INT_MIN, -1, INT_MIN},
                 {40, -100, -60},
                 {INT_MAX, -static_cast<long long>(INT_MIN), INT_MAX},
                 {INT_MIN, INT_MAX, -1},
                 {0, 5000000000LL, INT_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(stored_counts::SaturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

}  // namespace
