/*
 * Reads a stored count, passing zero and above through unchanged; a negative one is reported and
 * answered with 0, and nothing is written back.
 */
#include "core/stored_reads.h"

#include "platform/device/diagnostics.h"
#include "platform/prefs/prefs_store.h"

namespace stored_reads {

int Count(const std::string& key) {
    const int stored = eng::PlayerPrefs::GetInt(key);
    if (stored >= 0) return stored;
    eng::Diagnostics::Get().Error("prefs: " + eng::Diagnostics::Quote(key) + " holds " +
                                  std::to_string(stored) + ", which no count can be; it reads as 0");
    return 0;
}

}  // namespace stored_reads
