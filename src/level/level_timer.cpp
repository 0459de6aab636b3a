/*
 * Counts a level's time down and writes it to a label. Start publishes the instance and sets the
 * shared TimeTicking flag; Update subtracts frame time while that flag is set, then marks the end
 * once.
 */
#include "level/level_timer.h"

#include <cmath>
#include <cstdio>

#include "platform/device/log.h"
#include "platform/engine/engine.h"

using namespace eng;

Ref<Timer> Timer::Instance;
bool Timer::TimeTicking = false;

void Timer::Describe(TypeBuilder<Timer>& t) {
    t.classField("Instance", &Timer::Instance).classField("TimeTicking", &Timer::TimeTicking);
    t.field("totalTimeSec", &Timer::totalTimeSec)
        .field("TimeText", &Timer::TimeText)
        .field("TimeOver", &Timer::TimeOver);
}

std::string Timer::Format(float seconds) {
    // Rounding first keeps the seconds place below 60 (119.7 s is 2:00, not 1:60).
    double whole = std::max(0.0, std::round(static_cast<double>(seconds)));
    // Negative input has already become 0. For 125.4 the total is 125, which prints as 2:05.
    long long total = static_cast<long long>(whole);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld:%02lld", total / 60, total % 60);
    return buf;
}

void Timer::Start() {
    TimeTicking = true;
    Instance = this;
}

void Timer::Update() {
    if (totalTimeSec > 0 && TimeTicking) {
        totalTimeSec -= Time::deltaTime();
        if (TimeText) TimeText->text = Format(totalTimeSec);
    }
    // The last tick may end below 0; its 0:00 label is replaced in the same update. TimeOver keeps
    // this block from running twice.
    if (totalTimeSec <= 0 && !TimeOver) {
        TimeOver = true;
        if (TimeText) TimeText->text = "Time Over";
        Log::Get().Info("timeover");
    }
}
