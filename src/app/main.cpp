// truckgame: the game's one executable.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "app/runtime.h"
#include "platform/device/log.h"

int main(int argc, char** argv) {
    CLI::App cli{"truckgame: a truck-driving game"};
    cli.require_subcommand(0, 1);
    cli.fallthrough();
    app::RuntimeOptions options;
    options.gameData = app::DefaultGameData();
    options.dataDir = app::DefaultDataDir();
    cli.add_option("--data-dir", options.dataDir, "where preferences and records are kept");
    cli.add_option("--game-data", options.gameData, "the game's scene data folder");
    cli.add_option("--fps", options.fps, "frames per second of a headless run")->check(CLI::PositiveNumber);
    int frames = 600;
    auto* play = cli.add_subcommand("play", "play the game");
    play->add_option("--frames", frames, "frames to run headless")->check(CLI::NonNegativeNumber);
    CLI11_PARSE(cli, argc, argv);

    eng::Log::Get().SetEcho(true);
    try {
        app::GameRuntime game(options);
        std::printf("truckgame: no window yet; running %d frames headless from %s\n", frames,
                    options.gameData.string().c_str());
        if (!game.Boot()) return 1;
        game.RunFrames(frames);
        auto& engine = game.engine();
        std::printf("truckgame: scene %d \"%s\", %lld frames, %.2f s of game time; data in %s\n",
                    engine.activeScene() ? engine.activeScene()->buildIndex() : -1,
                    engine.activeScene() ? engine.activeScene()->name().c_str() : "",
                    static_cast<long long>(engine.time().frameCount), engine.time().time,
                    options.dataDir.string().c_str());
        game.Quit();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "truckgame: %s\n", e.what());
        return 1;
    }
    return 0;
}
