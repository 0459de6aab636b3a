/*
 * Reads the time from one mutex-guarded source, or the system clock when none is set.
 */
#include "platform/ads_sdk/date_time.h"

#include <mutex>

namespace eng {

namespace {
std::mutex g_mutex;
std::function<DateTime::TimePoint()> g_source;
}  // namespace

DateTime::TimePoint DateTime::Now() {
    // Held while the source runs, which therefore must not call Now itself.
    std::lock_guard lock(g_mutex);
    return g_source ? g_source() : Clock::now();
}

void DateTime::SetSource(std::function<TimePoint()> source) {
    std::lock_guard lock(g_mutex);
    g_source = std::move(source);
}

ManualDateTime::ManualDateTime(DateTime::TimePoint start) : now_(start) {
    DateTime::SetSource([this] { return now_; });
}

ManualDateTime::~ManualDateTime() {
    // The source captures this, so it must not outlive the object.
    DateTime::SetSource(nullptr);
}

}  // namespace eng
