// truckgame: the game's one executable.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>

#include "app/command_line.h"
#include "app/runtime.h"
#include "app/session_options.h"
#include "app/window.h"
#include "harness/autoplay.h"
#include "harness/script_runner.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/device/diagnostics.h"
#include "platform/device/log.h"
#include "platform/prefs/durable_file.h"

namespace {

// The status from Run becomes the exit status of the process; kNotSaved is 4, which keeps it apart
// from the 1, 2 and 3 that main returns for its own failures. The player refers to the game, so
// the game is declared first and destroyed last.
int Autoplay(const app::RuntimeOptions& options, const app::AutoplayOptions& autoplay) {
    app::GameRuntime game(options);
    app::Autoplay player(game, std::cout, std::cerr);
    int status = player.Run(autoplay);
    game.Quit();
    return status;
}

// A CLI11 check from one of ours: an empty text passes, anything else is the message.
CLI::Validator Check(std::function<std::string(const std::string&)> check) {
    // CLI11 hands validators a text they may rewrite; these checks only read it. The empty
    // description keeps the check from adding text to the option's help.
    return CLI::Validator([check](std::string& text) { return check(text); }, "");
}

const char kCommands[] = "expected play, autoplay or script (truckgame --help)";

// The first word that is neither an option nor the value of one of the top-level options, which
// all take a value: the command the player meant.
std::string FirstCommandWord(CLI::App& cli, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        // An empty argument is returned as it is, and Mistake then reports that no command was
        // given.
        if (word.empty() || word[0] != '-') return word;
        // In the form --seed=7 the value sits in the same word, so the next word must still be
        // looked at.
        if (word.find('=') != std::string::npos) continue;
        // get_option throws for a name it does not know; the empty handler lets the search go on
        // with the next word.
        try {
            if (cli.get_option(word)) ++i;
        } catch (const CLI::OptionNotFound&) {
        }
    }
    return {};
}

// One line for a mistake on the command line, exit status 2.
int Mistake(CLI::App& cli, const CLI::ParseError& e, int argc, char** argv) {
    std::string line = e.what();
    // CLI11 raises RequiredError both for a missing command and for a missing argument such as the
    // script's FILE. The empty subcommand list and the start of the message single out the first
    // case, where "truckgame ply" becomes: unknown command "ply", followed by the accepted ones.
    if (cli.get_subcommands().empty() && dynamic_cast<const CLI::RequiredError*>(&e) &&
        line.rfind("A subcommand", 0) == 0) {
        std::string word = FirstCommandWord(cli, argc, argv);
        line = word.empty() ? std::string("no command given; ") + kCommands
                            : "unknown command \"" + word + "\"; " + kCommands;
    } else if (dynamic_cast<const CLI::ExtrasError*>(&e) || dynamic_cast<const CLI::ArgumentMismatch*>(&e) ||
               dynamic_cast<const CLI::ConversionError*>(&e) || dynamic_cast<const CLI::RequiredError*>(&e)) {
        // Builds the help command that fits the mistake: after "truckgame play" with a stray word
        // the line points to "truckgame play --help". A value refused by one of the checks does
        // not come this way, since its message already says what is accepted.
        std::string where = "truckgame";
        for (const CLI::App* sub : cli.get_subcommands())
            where += " " + sub->get_name();
        line += " (" + where + " --help lists what it takes)";
    }
    // The message can quote arguments that hold line breaks, which would split the one line.
    for (char& c : line)
        if (c == '\n') c = ' ';
    eng::Diagnostics::Get().Tell(line);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"truckgame: a truck-driving game"};
    cli.require_subcommand(1);
    // Lets top-level options follow the command, as in "truckgame autoplay --fps 30". CLI11 copies
    // this setting into a subcommand when it is created, so it must be set before the
    // add_subcommand calls.
    cli.fallthrough();
    app::RuntimeOptions options;
    // Set before parsing, because an option that is not given leaves its variable alone.
    options.gameData = app::DefaultGameData();
    options.dataDir = app::DefaultDataDir();
    std::string ads, device;
    bool keepData = false;
    cli.add_flag("--keep-data", keepData,
                 "keep a headless session's temporary data folder at the end (it says where)");
    auto* dataDir = cli.add_option("--data-dir", options.dataDir,
                                   "where preferences, analytics and ads records are kept (headless "
                                   "sessions: a fresh temporary folder unless given)")
                        ->check(Check(app::CheckFolderName));
    cli.add_option("--game-data", options.gameData, "the game's scene data folder")
        ->check(Check(app::CheckFolderName));
    cli.add_option("--seed", options.seed, "seed of the ad network and everything random")
        ->check(Check(
            [](const std::string& t) { return app::CheckWholeNumber(t, 0, UINT64_MAX, "a whole number"); }));
    cli.add_option("--fps", options.fps, "frames per second of a headless run")
        ->check(
            Check([](const std::string& t) { return app::CheckNumber(t, 1, 1000, "frames per second"); }));
    // Kept as raw text here and applied after parsing, so a bad setting is reported by main under
    // the name of its option.
    cli.add_option("--ads", ads,
                   "ad network settings, NAME=VALUE,... (the script's ads command takes the same: " +
                       eng::ads::AdNetwork::SettingsHelp() + ")");
    cli.add_option("--device", device, "device values: ram=MB,refresh=HZ,mobile=0|1");
    cli.add_option("--graphics", options.graphics,
                   "low, medium or high (default: the saved choice, else the light preset without a GPU)")
        ->check(CLI::IsMember({"low", "medium", "high"}));

    app::AutoplayOptions autoplay;
    app::WindowOptions window;
    // Also the list for play's headless fallback: play has no --levels option, so it then drives
    // all twenty levels.
    std::string levels = "0-19";
    // Each command gets its own pair of options bound to the same two fields, which cannot clash
    // because just one command is accepted per run. --every without --screenshots is refused by
    // needs().
    auto addScreenshots = [&](CLI::App* cmd) {
        auto* folder =
            cmd->add_option("--screenshots", options.screenshots, "folder for PNG screenshots of the session")
                ->check(Check(app::CheckFolderName));
        cmd->add_option("--every", options.screenshotEvery, "seconds between screenshots")
            ->check(Check([](const std::string& t) { return app::CheckPositiveNumber(t, 1e6, "seconds"); }))
            ->needs(folder)
            ->capture_default_str();
    };
    auto* play =
        cli.add_subcommand("play", "play the game in a window (headless autoplay without a display)");
    play->add_option("--width", window.width, "window width")
        ->check(Check([](const std::string& t) { return app::CheckWholeNumber(t, 320, 7680, "pixels"); }))
        ->capture_default_str();
    play->add_option("--height", window.height, "window height")
        ->check(Check([](const std::string& t) { return app::CheckWholeNumber(t, 240, 4320, "pixels"); }))
        ->capture_default_str();
    play->add_flag("--fullscreen", window.fullscreen, "fill the screen");
    play->add_option("--quit-after", window.quitAfter, "end the session after this many seconds")
        ->check(Check([](const std::string& t) { return app::CheckPositiveNumber(t, 1e6, "seconds"); }));
    addScreenshots(play);
    auto* autoplayCmd =
        cli.add_subcommand("autoplay", "cold start, then drive each level with the autopilot");
    autoplayCmd->add_option("--levels", levels, "levels to play, e.g. 0-19 or 0,3,5-7")
        ->capture_default_str();
    autoplayCmd->add_option("--vehicle", autoplay.vehicle, "vehicle index in the garage (an owned one)")
        ->check(Check([](const std::string& t) {
            // The garage's size and what is owned are known once the menu is up; see Autoplay.
            if (app::CheckWholeNumber(t, 0, 1000, "").empty()) return std::string();
            return "got \"" + t + "\", expected a vehicle number of the garage, 0 for the first";
        }));
    autoplayCmd->add_flag("--digital", autoplay.digital,
                          "drive as a keyboard can: keys on or off, ten decisions a second, 0.15 s late");
    autoplayCmd->add_flag("--own-all-trucks", autoplay.ownAllTrucks,
                          "start from a save that owns every truck");
    autoplayCmd->add_option(
        "--level-pictures", autoplay.levelPictures,
        "a picture of each level from the driving camera, as level_NN.png in this folder");
    addScreenshots(autoplayCmd);
    std::string scriptFile;
    auto* script = cli.add_subcommand("script", "run a scripted session");
    script->add_option("FILE", scriptFile, "the script, one command a line")->required();
    script->footer(app::ScriptHelp());
    addScreenshots(script);
    try {
        // Success is itself a ParseError in CLI11, so its handler has to come first; otherwise
        // --help would be reported as a mistake with status 2.
        cli.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return cli.exit(e);  // --help
    } catch (const CLI::ParseError& e) {
        return Mistake(cli, e, argc, argv);
    }
    // A headless session never plays on the player's own save: a fresh folder, unless asked.
    const bool dataDirGiven = dataDir->count() > 0;
    // A fresh folder this session made: removed when the session ends, kept with --keep-data.
    struct SessionFolder {
        std::filesystem::path dir;
        bool keep = false;
        // Runs when main returns, after the runtimes made inside the try block below are gone, so
        // nothing is still writing there. An empty dir means that no temporary folder was made; a
        // folder given with --data-dir is never recorded here and so never removed.
        ~SessionFolder() {
            if (dir.empty()) return;
            if (keep) {
                eng::Diagnostics::Get().Tell("kept the session's player data in " + dir.string());
                return;
            }
            // The error_code form reports a failure instead of throwing; an exception leaving a
            // destructor would end the program.
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
            if (ec)
                eng::Diagnostics::Get().Error("cannot remove the session's player data in " + dir.string() +
                                              ": " + ec.message());
        }
    } sessionFolder;
    sessionFolder.keep = keepData;
    // Settles options.dataDir for a headless session and returns false, with the reason already
    // told, when there is no usable folder. The callers then exit with 2 if the player named the
    // folder, a command line mistake, and with 1 if a temporary one could not be made. Play in a
    // window does not call it and keeps the default folder.
    auto useSessionDataDir = [&]() {
        if (dataDirGiven) {
            // A folder that cannot be made (a link to nowhere, a file in the way) would only
            // play unsaved: say so before the session starts.
            std::string why;
            if (eng::durable::EnsureFolder(options.dataDir, why)) return true;
            eng::Diagnostics::Get().Error("--data-dir: " + eng::Diagnostics::Bounded(why) +
                                          "; give a folder that exists or can be made");
            return false;
        }
        std::string why;
        options.dataDir = app::MakeSessionDataDir(why);
        if (options.dataDir.empty()) {
            eng::Diagnostics::Get().Error(why);
            return false;
        }
        // Recorded only once the folder exists, which is what hands it to the cleanup at the end.
        sessionFolder.dir = options.dataDir;
        eng::Diagnostics::Get().Tell(
            "player data in " + options.dataDir.string() + " (a fresh folder, " +
            (keepData ? "kept at the end" : "removed at the end unless --keep-data") +
            "; --data-dir DIR to choose one)");
        return true;
    };
    // Only play needs the default folder. Autoplay and script make a temporary one, so for them an
    // empty default is no obstacle.
    if (*play && !dataDirGiven && options.dataDir.empty()) {
        eng::Diagnostics::Get().Tell(
            "no home folder for the player's data ($XDG_DATA_HOME and $HOME are unset); give --data-dir DIR");
        return 2;
    }

    std::string error;
    // Applied ahead of the branches below, so the device values are in place before any of the
    // three commands starts a game.
    if (!app::ApplySettingList(device, app::ApplyDeviceSetting, error)) {
        eng::Diagnostics::Get().Tell("--device: " + error);
        return 2;
    }
    try {
        if (*script) {
            // Settings of the command line first; the script's own lines come after them.
            if (!ads.empty() && !app::ApplySettingList(ads, app::ApplyAdsSetting, error)) {
                eng::Diagnostics::Get().Tell("--ads: " + error);
                return 2;
            }
            if (!useSessionDataDir()) return dataDirGiven ? 2 : 1;
            // One game per data folder (the sessions' runtimes hold it too): a second one would undo
            // the first one's saves.
            const auto folder = eng::durable::FolderLock::Acquire(options.dataDir);
            // The named lock stays in scope until RunScriptFile returns, so it covers the whole
            // script. The throw leads to the handler below that exits with 3.
            if (folder.busy) throw app::DataFolderBusy(folder.error);
            return app::RunScriptFile(scriptFile, options, std::cout, std::cerr);
        }
        // Runs for play as well as autoplay, because play may end up in the headless run that
        // needs the list.
        if (!app::ParseLevelList(levels, autoplay.levels, error)) {
            eng::Diagnostics::Get().Tell("--levels: " + error);
            return 2;
        }
        if (!ads.empty() && !app::ApplySettingList(ads, app::ApplyAdsSetting, error)) {
            eng::Diagnostics::Get().Tell("--ads: " + error);
            return 2;
        }
        if (*play) {
            std::string why;
            // Anything but Played falls through to the headless run below, with the same options
            // and ad settings.
            if (app::PlayInWindow(options, window, why) == app::WindowResult::Played) return 0;
            eng::Diagnostics::Get().Tell("no display to open a window on (" + why +
                                         "); playing headless autoplay instead");
            if (options.screenshots.empty())
                eng::Diagnostics::Get().Tell("add --screenshots DIR to see pictures of the session");
            // autoplay has no --quit-after of its own, so the limit given to play is carried over
            // here to hold for the fallback too.
            autoplay.quitAfter = window.quitAfter;
        }
        // Asked for only now, after the window was ruled out, so the fallback plays in a folder of
        // its own and not on the player's save.
        if (!useSessionDataDir()) return dataDirGiven ? 2 : 1;
        return Autoplay(options, autoplay);
    } catch (const app::DataFolderBusy& e) {
        // Handled apart from other exceptions so that a folder in use has its own exit status, 3,
        // while the general handler returns 1.
        eng::Diagnostics::Get().Error(std::string(e.what()) + "; only one game at a time can use it");
        return 3;
    } catch (const std::exception& e) {
        // The message may quote a game data file (a scene, the build list): escaped and bounded.
        eng::Diagnostics::Get().Error(e.what());
        return 1;
    }
}
