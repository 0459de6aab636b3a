// truckgame: the game's one executable.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "app/autoplay.h"
#include "app/runtime.h"
#include "app/script_runner.h"
#include "app/session_options.h"
#include "app/window.h"
#include "platform/device/log.h"

namespace {

int Autoplay(const app::RuntimeOptions& options, const app::AutoplayOptions& autoplay) {
    app::GameRuntime game(options);
    app::Autoplay player(game, std::cout);
    int status = player.Run(autoplay);
    game.Quit();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"truckgame: a truck-driving game"};
    cli.require_subcommand(1);
    cli.fallthrough();
    app::RuntimeOptions options;
    options.gameData = app::DefaultGameData();
    options.dataDir = app::DefaultDataDir();
    std::string ads, device;
    cli.add_option("--data-dir", options.dataDir, "where preferences, analytics and ads records are kept");
    cli.add_option("--game-data", options.gameData, "the game's scene data folder");
    cli.add_option("--seed", options.seed, "seed of the ad network and everything random");
    cli.add_option("--fps", options.fps, "frames per second of a headless run")->check(CLI::PositiveNumber);
    cli.add_option("--ads", ads,
                   "ad network settings, KEY=VALUE,... (fill, latency, load_error, show_error, "
                   "watch, reward, paid_micros, currency, consent_required, form_error)");
    cli.add_option("--device", device, "device values: ram=MB,refresh=HZ,mobile=0|1");

    app::AutoplayOptions autoplay;
    app::WindowOptions window;
    std::string levels = "0-19";
    auto addScreenshots = [&](CLI::App* cmd) {
        cmd->add_option("--screenshots", options.screenshots, "folder for PNG screenshots of the session");
        cmd->add_option("--every", options.screenshotEvery, "seconds between screenshots")
            ->check(CLI::PositiveNumber)
            ->capture_default_str();
    };
    auto* play =
        cli.add_subcommand("play", "play the game in a window (headless autoplay without a display)");
    play->add_option("--width", window.width, "window width")
        ->check(CLI::Range(320, 7680))
        ->capture_default_str();
    play->add_option("--height", window.height, "window height")
        ->check(CLI::Range(240, 4320))
        ->capture_default_str();
    play->add_flag("--fullscreen", window.fullscreen, "fill the screen");
    play->add_option("--quit-after", window.quitAfter, "end the session after this many seconds")
        ->check(CLI::PositiveNumber);
    addScreenshots(play);
    auto* autoplayCmd =
        cli.add_subcommand("autoplay", "cold start, then drive each level with the autopilot");
    autoplayCmd->add_option("--levels", levels, "levels to play, e.g. 0-19 or 0,3,5-7")
        ->capture_default_str();
    autoplayCmd->add_option("--vehicle", autoplay.vehicle, "vehicle index in the garage")
        ->check(CLI::NonNegativeNumber);
    addScreenshots(autoplayCmd);
    std::string scriptFile;
    auto* script = cli.add_subcommand("script", "run a scripted session");
    script->add_option("FILE", scriptFile, "the script, one command a line")->required();
    script->footer(app::ScriptHelp());
    addScreenshots(script);
    CLI11_PARSE(cli, argc, argv);

    std::string error;
    if (!app::ApplySettingList(device, app::ApplyDeviceSetting, error)) {
        std::fprintf(stderr, "truckgame: --device: %s\n", error.c_str());
        return 2;
    }
    try {
        if (*script) {
            // Settings of the command line first; the script's own lines come after them.
            if (!ads.empty() && !app::ApplySettingList(ads, app::ApplyAdsSetting, error)) {
                std::fprintf(stderr, "truckgame: --ads: %s\n", error.c_str());
                return 2;
            }
            return app::RunScriptFile(scriptFile, options, std::cout, std::cerr);
        }
        if (!app::ParseLevelList(levels, autoplay.levels, error)) {
            std::fprintf(stderr, "truckgame: --levels: %s\n", error.c_str());
            return 2;
        }
        if (!ads.empty() && !app::ApplySettingList(ads, app::ApplyAdsSetting, error)) {
            std::fprintf(stderr, "truckgame: --ads: %s\n", error.c_str());
            return 2;
        }
        if (*play) {
            std::string why;
            if (app::PlayInWindow(options, window, why) == app::WindowResult::Played) return 0;
            std::printf("truckgame: no display to open a window on (%s); playing headless autoplay instead\n",
                        why.c_str());
            if (options.screenshots.empty())
                std::printf("truckgame: add --screenshots DIR to see pictures of the session\n");
        }
        return Autoplay(options, autoplay);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "truckgame: %s\n", e.what());
        return 1;
    }
}
