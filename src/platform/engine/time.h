#pragma once
#include <cstdint>

namespace eng {

// What a frame knows about time. Game time (scaled) stops at a time scale of 0;
// real time always runs.
struct TimeState {
    double time = 0;                  // game seconds at the start of this frame
    double unscaledTime = 0;          // unscaled seconds, summed frame by frame
    double realtimeSinceStartup = 0;  // real seconds since the engine started, read from the clock
    float deltaTime = 0;              // game seconds of this frame (clamped, scaled)
    float unscaledDeltaTime = 0;      // real seconds of this frame, as measured
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    // A stall longer than this counts as this much, so one slow frame cannot burst the game forward.
    float maximumDeltaTime = 1.0f / 3.0f;
    double fixedTime = 0;  // game time of the last fixed step
    int64_t frameCount = 0;
    // Unique across every engine of the process: tells frames of two engines (two tests) apart.
    uint64_t frameSerial = 0;
    uint64_t timeScaleSets = 0;  // how many times the time scale was set, to tell who set it last
    bool inFixedStep = false;
    // The app is paused (a full-screen ad covers it, as on a phone): no game time passes while it
    // is, whatever the time scale says; real time runs on.
    bool appPaused = false;
};

// Read-only view of the running engine's time, in the terms game code uses.
struct Time {
    static float deltaTime();  // inside a fixed step: the fixed step
    static float unscaledDeltaTime();
    static float time();  // game seconds
    static double timeAsDouble();
    static float unscaledTime();
    static float realtimeSinceStartup();
    static double realtimeSinceStartupAsDouble();
    static float timeScale();
    static void setTimeScale(float scale);  // negative values are taken as 0
    // Counts every setTimeScale: a routine that changed the scale can tell whether anything set it
    // since (a failure or a pause freezing the game under an ad countdown).
    static uint64_t timeScaleSets();
    static float fixedDeltaTime();
    static int64_t frameCount();
    static uint64_t frameSerial();
};

}  // namespace eng
