#pragma once
// The local date and time, as the ads code reads it for the app-open ad's lifetime. It follows the
// system clock unless a test or a scripted session sets its own source.
#include <chrono>
#include <functional>

namespace eng {

struct DateTime {
    using Clock = std::chrono::system_clock;
    using TimePoint = Clock::time_point;

    static TimePoint Now();
    // Null puts the system clock back.
    static void SetSource(std::function<TimePoint()> source);
    // The earliest date: what a time that was never set holds.
    static constexpr TimePoint MinValue() { return TimePoint::min(); }
};

// A source that stands still until moved, for tests and headless sessions.
class ManualDateTime {
  public:
    explicit ManualDateTime(DateTime::TimePoint start = DateTime::TimePoint(std::chrono::hours(24 * 365 *
                                                                                               50)));
    ~ManualDateTime();  // the system clock again
    ManualDateTime(const ManualDateTime&) = delete;
    ManualDateTime& operator=(const ManualDateTime&) = delete;

    DateTime::TimePoint now() const { return now_; }
    void Advance(std::chrono::seconds by) { now_ += by; }

  private:
    DateTime::TimePoint now_;
};

}  // namespace eng
