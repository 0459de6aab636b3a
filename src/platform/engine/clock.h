#pragma once
// The source of real time. Injected into the engine: tests and headless runs use a manual
// clock that only moves when told to, the window uses the steady clock.
#include <chrono>

namespace eng {

class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary, fixed origin.
    virtual double Now() = 0;
};

class ManualClock final : public Clock {
  public:
    double Now() override { return now_; }
    void Advance(double seconds) { now_ += seconds; }
    void Set(double seconds) { now_ = seconds; }

  private:
    double now_ = 0.0;
};

class SteadyClock final : public Clock {
  public:
    double Now() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

}  // namespace eng
