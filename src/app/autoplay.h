#pragma once
// A whole game played by the machine: a cold start through the splash and the profile steps,
// then each chosen level picked through the menu's buttons and driven by the autopilot.
#include <ostream>
#include <string>
#include <vector>

#include <memory>

#include "app/autopilot.h"
#include "app/runtime.h"

namespace app {

struct AutoplayOptions {
    std::vector<int> levels;  // in the order to play; empty: all twenty
    int vehicle = 0;          // index in the garage
};

// "0-19", "3", "0,2,5-7"; false with a message when the text does not fit.
bool ParseLevelList(const std::string& text, std::vector<int>& out, std::string& error);

struct LevelReport {
    int level = 0;
    std::string outcome;  // "complete", "failed", "timeout", "locked"
    double gameSeconds = 0;
    int livesLeft = 0;
    int pointsEarned = 0;
    int balance = 0;
};

class Autoplay {
  public:
    Autoplay(GameRuntime& game, std::ostream& out) : game_(game), out_(out) {}
    // Boot to the main panel. False (with a line on `out`) when the menu never got there.
    bool ColdStart();
    // Picks one level through the menu (main panel first) and drives it to its outcome.
    LevelReport PlayLevel(int level, int vehicle);
    // Everything: cold start, then each level. 0 when every level was completed in time and the
    // progress saved; kNotSaved when it could not be saved.
    int Run(const AutoplayOptions& options);
    static constexpr int kNotSaved = 4;

  private:
    bool Press(eng::GameObject* panel, const std::string& childPath);
    bool WaitForScene(int buildIndex, double realSeconds);
    bool BackToMenu();

    GameRuntime& game_;
    std::ostream& out_;
    // One for the session: the engine keeps calling the driver it was given.
    std::unique_ptr<Autopilot> pilot_;
};

}  // namespace app
