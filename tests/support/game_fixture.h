#pragma once
// A whole game session for tests: the shipped data, a temporary player data folder, fake
// platform services and a manual clock. Frames run at fps_ (60 unless set) of the session's clock.
#include <gtest/gtest.h>

#include <memory>

#include "app/runtime.h"
#include "frontend/painter.h"
#include "support/temp_dir.h"

namespace testing_support {

class GameFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh session (the previous one quits first).
    app::GameRuntime& Start();
    // Starts a session and enters the gameplay scene for a level and vehicle, as the menu would.
    app::GameRuntime& EnterLevel(int level, int vehicle = 0);
    // An ads facade kept alive across loads, as the start-up scene provides it.
    void AddAdsFacade();

    app::GameRuntime& game() { return *game_; }
    eng::Engine& engine() { return game_->engine(); }
    void Frames(int n) { game_->RunFrames(n); }
    // Frames until `seconds` of the session's real time have passed.
    void Seconds(double seconds) { game_->Advance(seconds); }
    // Frames until `seconds` of game time have passed (time scale 1; a full-screen ad on screen
    // pauses the game, so its seconds do not count).
    void GameSeconds(double seconds);
    eng::GameObject& Find(const std::string& pathFromRoot);
    // A session's options on the shipped data, keeping the player's data in `dataDir`.
    static app::RuntimeOptions SessionOptions(const std::filesystem::path& dataDir);
    // Where a widget is drawn on a screen of that size; a test failure when it is not on screen.
    app::ScreenRect ScreenRectOf(const eng::GameObject& go, int width, int height);

    TempDir dir_;
    double fps_ = 60;  // headless frame rate of the sessions started from now on
    std::unique_ptr<app::GameRuntime> game_;
};

}  // namespace testing_support
