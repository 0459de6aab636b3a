/*
 * Plays the game from start-up to quitting through the interface's own buttons. Run gets past the
 * first-time profile steps with ColdStart, then for each level calls PlayLevel, which walks from
 * the main panel through the menus, hands the truck to the Autopilot and polls the outcome panels,
 * and BackToMenu, which returns to the main panel. PlayLevel starts by pressing Play, so the main
 * panel has to be up before each call. Waiting is done by running game frames here, so the game
 * advances only while these methods run it.
 */
#include "app/autoplay.h"

#include <cstdio>
#include <memory>

#include "app/autopilot.h"
#include "core/keys.h"
#include "level/game_manager.h"
#include "level/gp_manager.h"
#include "level/level_extras.h"
#include "level/vehicle_collision.h"
#include "menu/main_menu.h"
#include "platform/engine/engine.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/widgets.h"

namespace app {
namespace {

// The range text in ParseLevelList and the split at level 10 in PlayLevel rest on this count too,
// so they have to change with it.
constexpr int kLevels = 20;
constexpr int kMainPanel = 8;

// Null when there is no menu, the index is out of range or the slot is empty; Press and PanelShown
// take that null as "not there".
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

// Keeps the order and any duplicates: "0,3,5-7" gives 0, 3, 5, 6, 7. An empty part is an error,
// and the loop's <= lets the one after a trailing comma be seen. On failure out may still hold the
// parts before the bad one.
bool ParseLevelList(const std::string& text, std::vector<int>& out, std::string& error) {
    out.clear();
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        std::string part = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        int a = 0, b = 0;
        char extra = 0;
        // The extra %c catches trailing text: "5-7" converts two values, but "5-7x" converts three
        // and is refused by both patterns.
        if (std::sscanf(part.c_str(), "%d-%d%c", &a, &b, &extra) == 2) {
        } else if (std::sscanf(part.c_str(), "%d%c", &a, &extra) == 1) {
            b = a;
        } else {
            error = "bad level list \"" + text + "\" (expected e.g. 0-19 or 0,3,5-7)";
            return false;
        }
        if (a < 0 || b >= kLevels || a > b) {
            error = "levels run from 0 to 19, got \"" + part + "\"";
            return false;
        }
        for (int l = a; l <= b; ++l)
            out.push_back(l);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return true;
}

// Presses only what a player could: the button has to be visible, enabled and interactable,
// otherwise it returns false and no frame runs. The two frames let the press take effect before
// the caller looks at the next panel.
bool Autoplay::Press(eng::GameObject* panel, const std::string& childPath) {
    eng::GameObject* go = Child(panel, childPath);
    eng::Button* button = go ? go->GetComponent<eng::Button>() : nullptr;
    if (!button || !go->activeInHierarchy() || !button->enabled() || !button->interactable) return false;
    button->Press();
    game_.RunFrames(2);
    return true;
}

bool Autoplay::WaitForScene(int buildIndex, double realSeconds) {
    auto& engine = game_.engine();
    double end = game_.clock().Now() + realSeconds;
    while (game_.clock().Now() < end) {
        if (engine.activeScene() && engine.activeScene()->buildIndex() == buildIndex) {
            game_.RunFrames(2);  // let the scene's first frame run
            return true;
        }
        game_.Frame();
    }
    return false;
}

bool Autoplay::ColdStart() {
    if (const std::string problem = game_.SaveProblem(); !problem.empty())
        out_ << "autoplay: progress cannot be saved: " << problem << "\n";
    if (!game_.Boot()) {
        out_ << "autoplay: the start-up scene did not load\n";
        return false;
    }
    if (!WaitForScene(1, 60)) {
        out_ << "autoplay: the splash never reached the menu\n";
        return false;
    }
    // The profile steps, as a first-time player taps through them.
    struct Step {
        int panel;
        std::vector<std::string> buttons;
    };
    const Step steps[] = {
        {0, {"Accept"}}, {1, {"Accept"}},         {2, {"Next"}},           {3, {"Avatar_0", "Next"}},
        {4, {"Next"}},   {5, {"Logo_0", "Next"}}, {6, {"Flag_0", "Next"}}, {7, {"Save"}},
    };
    // One pass in panel order: steps not on screen are skipped, and an existing profile that opens
    // on the main panel ends the loop at once. Failed presses are not checked here; the main panel
    // test below catches them.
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
    for (eng::GameObject* panel : {outcome->Complete_Panel.get(), outcome->Failed_Panel.get()}) {
        if (panel && panel->activeInHierarchy() && Press(panel, "Home")) break;
    }
    // The comma operator runs five frames only once the menu scene is up, then tests the panel.
    return WaitForScene(1, 60) && (game_.RunFrames(5), PanelShown(kMainPanel));
}

// The outcome starts as "locked", so a menu button that cannot be pressed reports that unless a
// later step sets another.
LevelReport Autoplay::PlayLevel(int level, int vehicle) {
    LevelReport r;
    r.level = level;
    r.outcome = "locked";
    auto& prefs = game_.prefs();
    int pointsBefore = prefs.GetInt(keys::kPoints);
    r.balance = pointsBefore;
    // Main panel → garage → the vehicle → modes → the mode's level panel → the level.
    if (!Press(MenuPanel(kMainPanel), "Play")) return r;
    for (int i = 0; i < vehicle; ++i)
        Press(MenuPanel(9), "Next");
    if (!Press(MenuPanel(9), "Select")) {
        r.outcome = "vehicle-locked";
        return r;
    }
    // Levels 0-9 belong to the first mode and 10-19 to the second, with buttons numbered from 1:
    // level 13 is Mode2, panel 12, "Level_4".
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
        r.outcome = "not-loaded";
        return r;
    }
    auto& engine = game_.engine();
    Game_Manager* gm = Game_Manager::_Instance.get();
    GP_Manager* outcome = GP_Manager::_Instance.get();
    float limit = 240;
    if (gm && static_cast<size_t>(level) < gm->Levels.size() && gm->Levels[static_cast<size_t>(level)])
        if (auto* route = gm->Levels[static_cast<size_t>(level)]->GetComponent<LevelRoute>())
            limit = route->timeLimit;
    // Made once and kept, because its constructor adds an input system to the engine; a new one
    // per level would add another each time.
    if (!pilot_) pilot_ = std::make_unique<Autopilot>(engine);
    pilot_->SetEnabled(true);
    double t0 = engine.time().time;
    // With a limit of 240 this allows 780 seconds. Without it, a level whose game time stands
    // still would never end the loop.
    double realEnd = game_.clock().Now() + 3.0 * limit + 60;  // ads and pauses hold game time
    auto shown = [](const eng::Ref<eng::GameObject>& p) { return p && p->activeInHierarchy(); };
    while (outcome && !shown(outcome->Complete_Panel) && !shown(outcome->Failed_Panel) &&
           engine.time().time - t0 < limit && game_.clock().Now() < realEnd)
        game_.Frame();
    // Also resets the vehicle input, so the last throttle or steering is not left applied.
    pilot_->SetEnabled(false);
    r.gameSeconds = engine.time().time - t0;
    if (outcome && shown(outcome->Complete_Panel))
        r.outcome = "complete";
    else if (outcome && shown(outcome->Failed_Panel))
        r.outcome = "failed";
    else
        r.outcome = "timeout";
    if (gm && gm->Vehicle_Selected)
        if (auto* lives = gm->Vehicle_Selected->GetComponent<Vehicle_collision>())
            r.livesLeft = lives->currentLives;
    r.balance = prefs.GetInt(keys::kPoints);
    // The net change since before Play was pressed, so points spent on the way would lower it.
    r.pointsEarned = r.balance - pointsBefore;
    return r;
}

int Autoplay::Run(const AutoplayOptions& options) {
    if (!ColdStart()) return 1;
    std::vector<int> levels = options.levels;
    if (levels.empty())
        for (int l = 0; l < kLevels; ++l)
            levels.push_back(l);
    int failures = 0;
    for (int level : levels) {
        LevelReport r = PlayLevel(level, options.vehicle);
        char line[200];
        std::snprintf(line, sizeof line, "level %d: %s in %.1f s, lives %d, points +%d, balance %d\n",
                      r.level, r.outcome.c_str(), r.gameSeconds, r.livesLeft, r.pointsEarned, r.balance);
        out_ << line << std::flush;
        if (r.outcome != "complete") ++failures;
        // These outcomes are set only after the level scene came up, so only they need the way
        // back.
        if (r.outcome == "complete" || r.outcome == "failed" || r.outcome == "timeout") {
            if (!BackToMenu()) {
                out_ << "autoplay: could not get back to the main panel\n";
                return 1;
            }
        }
    }
    out_ << "autoplay: " << levels.size() - static_cast<size_t>(failures) << " of " << levels.size()
         << " levels completed\n";
    game_.Quit();
    // Asked again after Quit, so a problem that arises while quitting is seen too; it takes
    // precedence over failed levels in the exit code.
    if (const std::string problem = game_.SaveProblem(); !problem.empty()) {
        out_ << "autoplay: progress could not be saved: " << problem << "\n";
        return kNotSaved;
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace app
