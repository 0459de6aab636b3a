#pragma once
// What the layers below the ads library ask of the ads facade without linking it: the debug lines
// of the facade, the ad unit manager and the analytics classes, and the splash's banner layout.
// The facade fills the hooks in when it publishes itself; until then (and in builds or tests
// without a facade) debug lines are dropped and banner requests skipped, as with no facade.
#include <functional>
#include <string_view>

namespace core {

struct AdsHooks {
    // The facade exists and its DebugMode is on.
    inline static std::function<bool()> debugMode;
    // Hide every banner, then show banner slots a and b (a banner pair).
    inline static std::function<void(int a, int b)> bannerPair;
};

// A loading countdown or overlay that leads to a full-screen ad of its own. While one is under way
// no app-open ad shows: it would take the screen (and the ad request) from the flow. Held for the
// life of the routine that runs the flow; a routine stopped early lets go with it.
class FullScreenFlow {
  public:
    FullScreenFlow() { ++running_; }
    ~FullScreenFlow() { --running_; }
    FullScreenFlow(const FullScreenFlow&) = delete;
    FullScreenFlow& operator=(const FullScreenFlow&) = delete;
    static bool UnderWay() { return running_ > 0; }

  private:
    inline static int running_ = 0;
};

// A debug line: written as an info line while the facade exists and its DebugMode is on.
void DebugLine(std::string_view text);

}  // namespace core
