/*
 * Plays a session the way a player would, by finding menu buttons by path and pressing them while
 * frames run. Run starts the game, checks the vehicle, then takes the levels one at a time:
 * PlayLevel goes from the main panel through garage, mode and level panels to the drive, and
 * BackToMenu returns to the main panel for the next one. Scene waits are bounded by the session
 * clock, and driving by game time as well. Stopped() ends scene waits, the drive and the level
 * loop once the session's deadline has passed.
 */
#include "harness/autoplay.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <string_view>

#include "app/draw_list_extraction.h"
#include "core/keys.h"
#include "core/stored_counts.h"
#include "harness/autopilot.h"
#include "level/game_manager.h"
#include "level/gp_manager.h"
#include "level/level_extras.h"
#include "level/vehicle_collision.h"
#include "menu/main_menu.h"
#include "platform/engine/engine.h"
#include "platform/media/camera.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/widgets.h"

namespace app {
namespace {

constexpr int kLevels = 20;
// Index into Main_Menu's panel list; every level is picked starting from this panel.
constexpr int kMainPanel = 8;

// Looked up again at each use, because the menu instance may be gone while a level is loaded. Null
// for no menu or an index out of range; PanelShown and Press both accept that null.
eng::GameObject* MenuPanel(int index) {
    Main_Menu* menu = Main_Menu::instance.get();
    if (!menu || index < 0 || static_cast<size_t>(index) >= menu->MainMenuPanels.size()) return nullptr;
    return menu->MainMenuPanels[static_cast<size_t>(index)].get();
}

bool PanelShown(int index) {
    eng::GameObject* p = MenuPanel(index);
    return p && p->activeInHierarchy();
}

eng::GameObject* Child(eng::GameObject* parent, const std::string& path) {
    if (!parent) return nullptr;
    eng::Transform* t = parent->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
}

}  // namespace

// Splits the text at commas and each part at its first dash, so "0,3,5-7" gives 0, 3, 5, 6, 7.
// Order and duplicates are kept, so a level can be played twice. On failure `out` may already hold
// the parts before the bad one.
bool ParseLevelList(const std::string& text, std::vector<int>& out, std::string& error) {
    out.clear();
    const std::string expected = "expected levels 0 to 19 as in 0-19 or 0,3,5-7";
    // The whole piece must be a number: empty digits, trailing characters and values too large for
    // an int all fail.
    auto number = [](std::string_view digits, int& n) {
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        return !digits.empty() && ec == std::errc() && p == digits.data() + digits.size();
    };
    std::string_view rest = text;
    while (true) {
        const size_t comma = rest.find(',');
        // With no comma or dash found, the position is npos and substr takes everything that is
        // left.
        const std::string_view part = rest.substr(0, comma);
        const size_t dash = part.find('-');
        int a = 0, b = 0;
        if (!number(part.substr(0, dash), a) ||
            (dash != std::string_view::npos && !number(part.substr(dash + 1), b))) {
            error = "got \"" + text + "\", " + expected;
            return false;
        }
        if (dash == std::string_view::npos) b = a;
        // Both ends are checked before the range is expanded, so a huge upper end never fills the
        // list.
        for (int l : {a, b})
            if (l >= kLevels) {
                error = "got \"" + text + "\": there is no level " + std::to_string(l) + "; " + expected;
                return false;
            }
        // Also catches a negative end: "3--5" reads as 3 to -5. The start cannot be negative, as
        // it is the text before the first dash.
        if (a > b) {
            error = "got \"" + text + "\": the range " + std::string(part) + " runs backwards (write " +
                    std::to_string(b) + "-" + std::to_string(a) + "); " + expected;
            return false;
        }
        for (int l = a; l <= b; ++l)
            out.push_back(l);
        // Ends after the last part. A trailing comma leaves an empty part for the next round,
        // which fails as a number.
        if (comma == std::string_view::npos) return true;
        rest.remove_prefix(comma + 1);
    }
}

// Presses only a button that is active, enabled and interactable, then runs two frames so the menu
// can react before the caller looks at it. True means the button was pressed, not that the panel
// changed.
bool Autoplay::Press(eng::GameObject* panel, const std::string& childPath) {
    eng::GameObject* go = Child(panel, childPath);
    eng::Button* button = go ? go->GetComponent<eng::Button>() : nullptr;
    if (!button || !go->activeInHierarchy() || !button->enabled() || !button->interactable) return false;
    button->Press();
    game_.RunFrames(2);
    return true;
}

// Checks before each frame, so a scene that is already active returns at once. False when the time
// is up or the session was stopped; callers tell the two apart with Stopped().
bool Autoplay::WaitForScene(int buildIndex, double realSeconds) {
    auto& engine = game_.engine();
    double end = game_.clock().Now() + realSeconds;
    while (game_.clock().Now() < end && !Stopped()) {
        if (engine.activeScene() && engine.activeScene()->buildIndex() == buildIndex) {
            game_.RunFrames(2);  // let the scene's first frame run
            return true;
        }
        game_.Frame();
    }
    return false;
}

bool Autoplay::ColdStart() {
    // Only a warning: play goes on, and Run asks again at the end.
    if (const std::string problem = game_.SaveProblem(); !problem.empty())
        out_ << "autoplay: progress cannot be saved: " << problem << "\n";
    if (!game_.Boot()) {
        out_ << "autoplay: the start-up scene did not load\n";
        return false;
    }
    // Build index 1 is the menu scene; index 2, used in PlayLevel, is the one levels are played
    // in.
    if (!WaitForScene(1, 60)) {
        out_ << "autoplay: the splash never reached the menu\n";
        return false;
    }
    // The profile steps, as a first-time player taps through them.
    struct Step {
        int panel;
        std::vector<std::string> buttons;
    };
    // In the order the panels follow each other; the buttons of a step are pressed left to right.
    const Step steps[] = {
        {0, {"Accept"}}, {1, {"Accept"}},         {2, {"Next"}},           {3, {"Avatar_0", "Next"}},
        {4, {"Next"}},   {5, {"Logo_0", "Next"}}, {6, {"Flag_0", "Next"}}, {7, {"Save"}},
    };
    // Panels that are not showing are skipped, so a save that opens straight on the main panel
    // gets no presses. Failed presses are not checked here; the test for the main panel after the
    // loop catches them.
    for (const Step& s : steps) {
        if (PanelShown(kMainPanel)) break;
        if (!PanelShown(s.panel)) continue;
        for (const auto& b : s.buttons)
            Press(MenuPanel(s.panel), b);
    }
    game_.RunFrames(5);
    if (!PanelShown(kMainPanel)) {
        out_ << "autoplay: the profile steps did not reach the main panel\n";
        return false;
    }
    return true;
}

bool Autoplay::BackToMenu() {
    GP_Manager* outcome = GP_Manager::_Instance.get();
    if (!outcome) return false;
    bool left = false;
    for (eng::GameObject* panel : {outcome->Complete_Panel.get(), outcome->Failed_Panel.get()}) {
        if (panel && panel->activeInHierarchy() && Press(panel, "Home")) {
            left = true;
            break;
        }
    }
    // A level that ran out of time is still under way: pause it as a player would, then Home.
    if (eng::GameObject* pause = outcome->Pause_Panel.get(); !left && pause) {
        // The pause button is a child of the pause panel's parent, not of the panel itself.
        eng::Transform* hud = pause->transform().parent();
        // Press runs frames, so the panel's state is read again below: Home is pressed whether the
        // panel was already open or has just opened.
        if (!pause->activeInHierarchy() && hud) Press(&hud->gameObject(), "PauseButton");
        if (pause->activeInHierarchy()) Press(pause, "Home");
    }
    // The comma operator gives the menu five frames to settle before its panel is tested; they are
    // not run if the scene never came.
    return WaitForScene(1, 60) && (game_.RunFrames(5), PanelShown(kMainPanel));
}

LevelReport Autoplay::PlayLevel(int level, int vehicle, bool digital, double timeLimit) {
    LevelReport r;
    r.level = level;
    // Stands unless a later step replaces it, so a refused Play, mode or level button reports
    // "locked".
    r.outcome = "locked";
    auto& prefs = game_.prefs();
    int pointsBefore = prefs.GetInt(keys::kPoints);
    r.balance = pointsBefore;
    if (Stopped()) {
        r.outcome = "stopped";
        return r;
    }
    // Main panel → garage → the vehicle → modes → the mode's level panel → the level.
    if (!Press(MenuPanel(kMainPanel), "Play")) return r;
    // The garage opens on whichever vehicle its scene starts with: step until ours is shown.
    Main_Menu* menu = Main_Menu::instance.get();
    // At most one press per vehicle, so a Next button that refuses or never lands on the wanted
    // vehicle cannot loop forever.
    for (size_t i = 0; menu && menu->Selected_Car_No_Int != vehicle && i < menu->Vehicles.size(); ++i)
        Press(MenuPanel(9), "Next");
    if (!menu || menu->Selected_Car_No_Int != vehicle || !Press(MenuPanel(9), "Select")) {
        r.outcome = "vehicle-locked";
        Press(MenuPanel(9), "Back");
        return r;
    }
    // Levels 0-9 belong to the first mode and 10 upwards to the second, with buttons numbered from
    // 1 in each: level 13 is Mode2, panel 12, "Level_4".
    const bool second = level >= 10;
    if (!Press(MenuPanel(10), second ? "Mode2" : "Mode1")) return r;
    if (!Press(MenuPanel(second ? 12 : 11), "Level_" + std::to_string(level % 10 + 1))) {
        // Back to the main panel so the next level starts from there.
        Press(MenuPanel(second ? 12 : 11), "Back");
        Press(MenuPanel(10), "Back");
        Press(MenuPanel(9), "Back");
        return r;
    }
    if (!WaitForScene(2, 30)) {
        r.outcome = Stopped() ? "stopped" : "not-loaded";
        return r;
    }
    auto& engine = game_.engine();
    // Loaded, but the level itself could not be built (its file does not read): the game has
    // gone back to the menu.
    if (engine.sceneLoadPending() || !engine.activeScene() || engine.activeScene()->buildIndex() != 2) {
        r.outcome = "not-loaded";
        // Run does not call BackToMenu for this outcome, so the wait for the menu happens here.
        WaitForScene(1, 30);
        return r;
    }
    Game_Manager* gm = Game_Manager::_Instance.get();
    GP_Manager* outcome = GP_Manager::_Instance.get();
    // Fallback in game seconds for a level without a LevelRoute; a positive timeLimit overrides
    // the route's own limit too.
    float limit = 240;
    if (gm && static_cast<size_t>(level) < gm->Levels.size() && gm->Levels[static_cast<size_t>(level)])
        if (auto* route = gm->Levels[static_cast<size_t>(level)]->GetComponent<LevelRoute>())
            limit = route->timeLimit;
    if (timeLimit > 0) limit = static_cast<float>(timeLimit);
    // Created once and reused, so the steering mode has to be set again for each level. Enabling
    // also drops key decisions still queued from the last drive.
    if (!pilot_) pilot_ = std::make_unique<Autopilot>(engine, digital);
    pilot_->SetDigital(digital);
    pilot_->SetEnabled(true);
    r.driven = true;
    double t0 = engine.time().time;
    // A limit of 240 gives 3 * 240 + 60 = 780 seconds on the session clock, which ends the loop
    // even if game time stands still.
    double realEnd = game_.clock().Now() + 3.0 * limit + 60;  // ads and pauses hold game time
    auto shown = [](const eng::Ref<eng::GameObject>& p) { return p && p->activeInHierarchy(); };
    // Without a picture folder this starts out true, so no picture is tried.
    bool pictured = pictures_.empty();
    while (outcome && !shown(outcome->Complete_Panel) && !shown(outcome->Failed_Panel) &&
           engine.time().time - t0 < limit && game_.clock().Now() < realEnd && !Stopped()) {
        game_.Frame();
        // From the driving camera: a cut scene (hitching, loading wood) switches it off for a while.
        if (!pictured && engine.time().time - t0 >= pictureAfter_ && eng::Camera::main()) {
            // Set before saving, so a failed picture is reported once and not tried again every
            // frame.
            pictured = true;
            char name[32];
            std::snprintf(name, sizeof name, "level_%02d.png", level);
            std::string error;
            if (!shooter_) shooter_ = std::make_unique<Screenshotter>(app::MakeWorldSource());
            if (!shooter_->Save(engine, pictures_ / name, error))
                err_ << "autoplay: --level-pictures: " << error << "\n";
        }
    }
    // Disabling resets the vehicle input, so the last throttle or steering does not carry on while
    // the menu is being reached.
    pilot_->SetEnabled(false);
    r.gameSeconds = engine.time().time - t0;
    // The panels are tested first: a level that finishes in the frame where the session runs out
    // still counts as finished. "timeout" covers both time limits.
    if (outcome && shown(outcome->Complete_Panel))
        r.outcome = "complete";
    else if (outcome && shown(outcome->Failed_Panel))
        r.outcome = "failed";
    else if (Stopped())
        r.outcome = "stopped";
    else
        r.outcome = "timeout";
    if (gm && gm->Vehicle_Selected)
        if (auto* lives = gm->Vehicle_Selected->GetComponent<Vehicle_collision>())
            r.livesLeft = lives->currentLives;
    if (gm && gm->Vehicle_Selected) {
        r.truckAt = gm->Vehicle_Selected->transform().position();
        r.routePoint = static_cast<int>(pilot_->target());
    }
    r.balance = prefs.GetInt(keys::kPoints);
    // Widened before the minus sign, because negating the lowest int would overflow.
    r.pointsEarned = stored_counts::SaturatingAdd(r.balance, -static_cast<long long>(pointsBefore));
    return r;
}

// Needs the menu scene, whose vehicle list is the garage, so it runs after ColdStart.
bool Autoplay::CheckVehicle(int vehicle) {
    Main_Menu* menu = Main_Menu::instance.get();
    const size_t count = menu ? menu->Vehicles.size() : 0;
    const std::string got = "truckgame: --vehicle: got \"" + std::to_string(vehicle) + "\"";
    if (vehicle < 0 || static_cast<size_t>(vehicle) >= count) {
        // Kept apart because count - 1 would wrap round to a huge number for an empty garage.
        if (count == 0)
            err_ << got << ", but the garage shows no vehicles\n";
        else
            err_ << got << ", expected a vehicle of the garage from 0 to " << count - 1 << "\n";
        return false;
    }
    // Select takes only a vehicle whose ownership key holds exactly 1.
    std::string owned;
    for (size_t i = 0; i < count; ++i)
        if (menu->Vehicles[i] && game_.prefs().GetInt(keys::VehicleUnlockKey(menu->Vehicles[i]->name())) == 1)
            owned += (owned.empty() ? "" : ", ") + std::to_string(i);
    const auto& shown = menu->Vehicles[static_cast<size_t>(vehicle)];
    if (!shown || game_.prefs().GetInt(keys::VehicleUnlockKey(shown->name())) != 1) {
        err_ << got << ": the player data does not own it; expected an owned vehicle (" << owned << ")\n";
        return false;
    }
    return true;
}

int Autoplay::Run(const AutoplayOptions& options) {
    // An absolute time on the session clock, set before the boot, so start-up counts towards
    // quitAfter.
    deadline_ = options.quitAfter > 0 ? game_.clock().Now() + options.quitAfter : 0;
    pictures_ = options.levelPictures;
    pictureAfter_ = options.pictureAfter;
    if (!pictures_.empty()) {
        // With an error code a folder that cannot be made does not throw; the failing pictures are
        // then reported level by level.
        std::error_code ec;
        std::filesystem::create_directories(pictures_, ec);
    }
    auto stoppedLine = [&](size_t completed, size_t of) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "autoplay: stopped after %.1f s of the session; %zu of %zu levels completed\n",
                      options.quitAfter, completed, of);
        out_ << line;
    };
    std::vector<int> levels = options.levels;
    if (levels.empty())
        for (int l = 0; l < kLevels; ++l)
            levels.push_back(l);
    if (!ColdStart()) {
        // A cold start cut off by the deadline is a normal stop, not a failure.
        if (!Stopped()) return 1;
        stoppedLine(0, levels.size());
        return 0;
    }
    // Has to come before CheckVehicle, which reads the same ownership keys.
    if (options.ownAllTrucks) {
        // As a tester's save: every truck bought, the point balance untouched.
        if (Main_Menu* menu = Main_Menu::instance.get())
            for (const auto& v : menu->Vehicles)
                if (v) eng::PlayerPrefs::SetInt(keys::VehicleUnlockKey(v->name()), 1);
        eng::PlayerPrefs::Save();
    }
    if (!CheckVehicle(options.vehicle)) return 2;
    int failures = 0;
    size_t completed = 0;
    bool cut = false;  // quitAfter ended the session before the last level was played out
    for (int level : levels) {
        if ((cut = Stopped())) break;
        LevelReport r = PlayLevel(level, options.vehicle, options.digital, options.levelTimeLimit);
        char line[200];
        if (r.driven)
            std::snprintf(line, sizeof line, "level %d: %s in %.1f s, lives %d, points +%d, balance %d",
                          r.level, r.outcome.c_str(), r.gameSeconds, r.livesLeft, r.pointsEarned, r.balance);
        else  // nothing was driven: no time or lives to tell
            std::snprintf(line, sizeof line, "level %d: %s before it was driven, balance %d", r.level,
                          r.outcome.c_str(), r.balance);
        out_ << line;
        // Where a level that was not finished was left, for whoever looks into it.
        if (r.outcome == "timeout" || r.outcome == "failed")
            std::snprintf(line, sizeof line, ", truck at (%.1f, %.1f, %.1f) driving to route point %d",
                          r.truckAt.x, r.truckAt.y, r.truckAt.z, r.routePoint);
        else
            line[0] = 0;
        // Flushed so that each result is visible while the next level is still being played.
        out_ << line << "\n" << std::flush;
        if ((cut = r.outcome == "stopped")) break;
        if (r.outcome == "complete")
            ++completed;
        else
            ++failures;
        // A locked level never left the menu, so there is nothing to return from.
        if (r.outcome == "complete" || r.outcome == "failed" || r.outcome == "timeout") {
            if (!BackToMenu()) {
                // The way back can also fail because the session ran out; that is a stop, and the
                // level just played stays counted.
                if ((cut = Stopped())) break;
                out_ << "autoplay: could not get back to the main panel\n";
                return 1;
            }
        }
    }
    if (cut)
        stoppedLine(completed, levels.size());
    else
        out_ << "autoplay: " << completed << " of " << levels.size() << " levels completed\n";
    game_.Quit();
    // Takes precedence over the level results: kNotSaved is returned even when every level was
    // completed.
    if (const std::string problem = game_.SaveProblem(); !problem.empty()) {
        out_ << "autoplay: progress could not be saved: " << problem << "\n";
        return kNotSaved;
    }
    // Locked and unloaded levels count as failures too, while a run cut short without any failure
    // returns 0.
    return failures == 0 ? 0 : 1;
}

}  // namespace app
