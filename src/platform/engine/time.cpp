/*
 * Answers game code's questions about time straight from the TimeState of whichever engine is
 * current at the moment of the call, so nothing is stored here.
 */
#include "platform/engine/time.h"

#include "platform/engine/engine.h"

namespace eng {

namespace {
const TimeState& T() {
    return Engine::Current().time();
}
}  // namespace

float Time::deltaTime() {
    const TimeState& t = T();
    return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::unscaledDeltaTime() {
    return T().unscaledDeltaTime;
}
float Time::time() {
    // Within a fixed step the clock read is that step's own.
    return static_cast<float>(T().inFixedStep ? T().fixedTime : T().time);
}
double Time::timeAsDouble() {
    return T().time;
}
float Time::unscaledTime() {
    return static_cast<float>(T().unscaledTime);
}
float Time::realtimeSinceStartup() {
    return static_cast<float>(T().realtimeSinceStartup);
}
double Time::realtimeSinceStartupAsDouble() {
    return T().realtimeSinceStartup;
}
float Time::timeScale() {
    return T().timeScale;
}
void Time::setTimeScale(float scale) {
    TimeState& t = Engine::Current().time();
    // The test is written so that NaN, which fails every comparison, also ends up as 0.
    t.timeScale = scale > 0 ? scale : 0.0f;
    // Counts calls, not changes: setting the same scale again still raises it.
    ++t.timeScaleSets;
}
uint64_t Time::timeScaleSets() {
    return T().timeScaleSets;
}
float Time::fixedDeltaTime() {
    return T().fixedDeltaTime;
}
uint64_t Time::frameSerial() {
    return T().frameSerial;
}

int64_t Time::frameCount() {
    return T().frameCount;
}

}  // namespace eng
