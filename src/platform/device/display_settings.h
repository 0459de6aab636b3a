#pragma once
// How the game wants the screen driven. Game code writes these; the front-end reads them each
// frame and applies what its platform can honour.
namespace eng {

struct DisplaySettings {
    // Sleep timeouts besides a number of seconds.
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;

    // Frames per second to aim for when not synced to the display; -1 leaves it to the platform.
    int targetFrameRate = -1;
    int sleepTimeout = SystemSetting;
    // Display refreshes per frame; 0 turns syncing off so targetFrameRate paces the loop.
    int vSyncCount = 1;

    constexpr bool operator==(const DisplaySettings&) const = default;
};

// Frames per second the main loop should pace itself to, 0 meaning as fast as it can.
// Syncing to the display wins over targetFrameRate, as it does on the platforms we ship to.
int EffectiveFrameRate(const DisplaySettings& settings, int refreshRateHz);

}  // namespace eng
