/*
 * Writes to the info log only while the debugMode hook is set and returns true.
 */
#include "core/ads_hooks.h"

#include "platform/device/log.h"

namespace core {

void DebugLine(std::string_view text) {
    if (AdsHooks::debugMode && AdsHooks::debugMode()) eng::Log::Get().Info(text);
}

}  // namespace core
