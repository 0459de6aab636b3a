/*
 * Changes a stored count by reading it, adding with saturation and writing the result back.
 */
#include "core/stored_counts.h"

#include "platform/prefs/prefs_store.h"

namespace stored_counts {

int AddTo(const std::string& key, long long amount) {
    const int now = SaturatingAdd(eng::PlayerPrefs::GetInt(key), amount);
    eng::PlayerPrefs::SetInt(key, now);
    return now;
}

}  // namespace stored_counts
