#pragma once
// One running game: the player's data folder, the preferences store, the engine with the
// build's scenes, and a frame clock. The window front-end and the headless runs share it.
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ads_sdk/date_time.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_file.h"
#include "platform/prefs/durable_file.h"
#include "platform/prefs/prefs_store.h"

namespace app {

class PeriodicScreenshots;
class Screenshotter;

struct RuntimeOptions {
    std::filesystem::path gameData;  // scenes, prefabs, levels (the repository's data/)
    std::filesystem::path dataDir;   // the player's preferences and records
    double fps = 60;                 // headless frame rate
    uint64_t seed = 1;               // everything random
    // Called with each scene file's objects before they go live (scripted field overrides).
    std::function<void(eng::Scene&)> onSceneBuilt;
    // A numbered PNG every `screenshotEvery` seconds of the session's real time; empty: none.
    std::filesystem::path screenshots;
    double screenshotEvery = 5;
    // "low", "medium" or "high" for this session's pictures; empty: the saved choice, else the machine's.
    std::string graphics;
    // A stop signal (SIGTERM, SIGINT, SIGHUP) saves and ends the process at the next frame; the
    // window turns this off and ends its loop instead.
    bool stopSignalEndsProcess = true;
};

// Another game holds the data folder: a second one would undo the first one's saves.
struct DataFolderBusy : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Installed by every runtime: the stop signals only set a flag the frame loop reads.
void InstallStopSignals();
// The stop signal received, 0 when none.
int StopSignal();

// The game's data folder next to the sources, unless TRUCKGAME_DATA says otherwise.
std::filesystem::path DefaultGameData();
// $XDG_DATA_HOME/truckgame, or ~/.local/share/truckgame; empty when neither is an absolute path.
std::filesystem::path DefaultDataDir();

// The build's scene list, read from build.json in the game data.
std::vector<eng::BuildScene> ReadBuildScenes(const std::filesystem::path& gameData);

class GameRuntime {
  public:
    // What the local date and time read when a session starts: 1 January 2026, 09:00.
    static constexpr eng::DateTime::TimePoint kSessionStartDate{std::chrono::seconds(1767258000)};

    explicit GameRuntime(RuntimeOptions options);
    ~GameRuntime();
    GameRuntime(const GameRuntime&) = delete;
    GameRuntime& operator=(const GameRuntime&) = delete;

    eng::Engine& engine() { return *engine_; }
    eng::ManualClock& clock() { return clock_; }
    eng::PrefsStore& prefs() { return *prefs_; }
    const RuntimeOptions& options() const { return options_; }

    // A cold start: the scene with build index 0.
    bool Boot();
    // One headless frame of 1/fps seconds.
    void Frame();
    // One frame of `seconds` of real time (the window measures it).
    void FrameFor(double seconds);
    // Called after every frame, in the order added (screenshots, the window's bookkeeping).
    void AddFrameObserver(std::function<void()> observer) { observers_.push_back(std::move(observer)); }
    void RunFrames(int frames);
    // Frames until `seconds` of the session's real time have passed.
    void Advance(double seconds);

    // Off the screen and back: while away, game time and physics stand still.
    void Background();
    void Foreground();
    bool InBackground() const { return background_; }
    // Writes pending preferences, as the app does when it quits.
    void Quit();

    // Why the player's progress is not being saved; empty while saving works.
    std::string SaveProblem() const;
    // The one line the player should see now (a scene that failed to load, progress that cannot
    // be saved); empty when all is well.
    std::string Notice();
    // How long a passing notice stays up, in real seconds.
    static constexpr double kNoticeSeconds = 6;

  private:
    void OpenDataFolder();
    void SceneLoadFailed(int buildIndex, const std::string& error);

    RuntimeOptions options_;
    std::shared_ptr<eng::durable::FolderLock> folderLock_;
    std::string folderProblem_;
    std::string passingNotice_;
    double noticeUntil_ = 0;
    eng::ManualClock clock_;
    std::unique_ptr<eng::PrefsStore> prefs_;
    std::unique_ptr<eng::SceneLoader> loader_;
    std::unique_ptr<eng::Engine> engine_;
    std::vector<std::function<void()>> observers_;
    std::unique_ptr<Screenshotter> shooter_;
    std::unique_ptr<PeriodicScreenshots> screenshots_;
    bool background_ = false;
};

}  // namespace app
