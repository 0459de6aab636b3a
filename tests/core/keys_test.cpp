#include "core/keys.h"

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
