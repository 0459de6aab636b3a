#pragma once
// A whole game played by the machine: a cold start through the splash and the profile steps,
// then each chosen level picked through the menu's buttons and driven by the autopilot.
#include <filesystem>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "frontend/game_screen.h"
#include "harness/autopilot.h"
#include "platform/math/vector3.h"

namespace app {

struct AutoplayOptions {
    std::vector<int> levels;    // in the order to play; empty: all twenty
    int vehicle = 0;            // index in the garage; it must be owned in the player data
    double quitAfter = 0;       // seconds of the session after which play stops; 0: no limit
    bool digital = false;       // drive as a keyboard can (see Autopilot)
    bool ownAllTrucks = false;  // start from a save that owns every truck in the garage
    double levelTimeLimit = 0;  // game seconds a level may take; 0: the level's own limit
    // A picture of each level from the driving camera, `pictureAfter` game seconds into the drive,
    // as level_NN.png in this folder (tools/level_montage.sh puts them side by side); empty: none.
    std::filesystem::path levelPictures;
    double pictureAfter = 6;
};

// "0-19", "3", "0,2,5-7"; false with a message when the text does not fit.
bool ParseLevelList(const std::string& text, std::vector<int>& out, std::string& error);

struct LevelReport {
    int level = 0;
    std::string outcome;  // "complete", "failed", "timeout", "locked", "stopped" (quitAfter)
    double gameSeconds = 0;
    int livesLeft = 0;
    int pointsEarned = 0;
    int balance = 0;
    eng::Vector3 truckAt;  // where the truck was when the level ended
    int routePoint = 0;    // the route point the autopilot was driving to
    bool driven = false;   // the level was loaded and driven (a stop can come before that)
};

class Autoplay {
  public:
    // Level lines go to `out`; a mistake of the options (a vehicle that is not there or not
    // owned) is one line on `err`.
    Autoplay(GameRuntime& game, std::ostream& out, std::ostream& err = std::cerr)
        : game_(game), out_(out), err_(err) {}
    // Boot to the main panel. False (with a line on `out`) when the menu never got there.
    bool ColdStart();
    // Picks one level through the menu (main panel first) and drives it to its outcome.
    LevelReport PlayLevel(int level, int vehicle, bool digital = false, double timeLimit = 0);
    // Everything: cold start, then each level. 0 when every level played was completed in time
    // (a level cut short by quitAfter counts as neither) and the progress saved, 2 when the
    // vehicle cannot be chosen, kNotSaved when the progress could not be saved.
    int Run(const AutoplayOptions& options);
    static constexpr int kNotSaved = 4;

  private:
    bool Press(eng::GameObject* panel, const std::string& childPath);
    bool WaitForScene(int buildIndex, double realSeconds);
    // From the outcome panel, or through the pause panel when the level was still running.
    bool BackToMenu();
    // The options' vehicle is in the garage and owned; otherwise one line on err_.
    bool CheckVehicle(int vehicle);
    // quitAfter has run out: no more frames.
    bool Stopped() const { return deadline_ > 0 && game_.clock().Now() >= deadline_; }

    GameRuntime& game_;
    std::ostream& out_;
    std::ostream& err_;
    double deadline_ = 0;  // session clock; 0: none
    // One for the session: the engine keeps calling the driver it was given.
    std::unique_ptr<Autopilot> pilot_;
    std::filesystem::path pictures_;
    double pictureAfter_ = 6;
    std::unique_ptr<Screenshotter> shooter_;
};

}  // namespace app
