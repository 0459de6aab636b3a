/*
 * Builds the per-vehicle and per-level key names; level 3 gives "Level3", without padding.
 */
#include "core/keys.h"

namespace keys {

std::string VehicleUnlockKey(std::string_view vehicleObjectName) {
    std::string key(vehicleObjectName);
    key += "IsUnlock";
    return key;
}

std::string LevelLockKey(int level) {
    return "Level" + std::to_string(level);
}

}  // namespace keys
