/*
 * Works out the frame rate to pace to from the sync settings and the display's refresh rate.
 */
#include "platform/device/display_settings.h"

#include <algorithm>

namespace eng {

int EffectiveFrameRate(const DisplaySettings& settings, int refreshRateHz) {
    if (settings.vSyncCount > 0) {
        int hz = refreshRateHz > 0 ? refreshRateHz : 60;
        // 60 Hz with a count of 2 gives 30. Dividing 60 by 120 gives 0, which would mean unpaced,
        // so the result is at least 1.
        return std::max(1, hz / settings.vSyncCount);
    }
    return settings.targetFrameRate > 0 ? settings.targetFrameRate : 0;
}

}  // namespace eng
