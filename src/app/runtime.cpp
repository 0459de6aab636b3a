#include "app/runtime.h"

#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/catalogues.h"
#include "app/draw_list_extraction.h"
#include "app/graphics.h"
#include "app/register_types.h"
#include "app/session_options.h"
#include "frontend/game_screen.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/analytics_sdk/analytics_service.h"
#include "platform/device/diagnostics.h"
#include "platform/device/log.h"
#include "platform/device/platform.h"
#include "platform/engine/random.h"
#include "platform/physics/physics_world.h"

#ifndef TRUCK_DATA_DIR
#define TRUCK_DATA_DIR "data"
#endif

namespace app {

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int sig) {
    // A second signal while the first is being handled ends the process the usual way.
    if (g_stopSignal != 0) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_stopSignal = sig;
}

// diagnostics.log in the data folder: opened at the first line, so a session without trouble
// leaves no file; past kRotateAt it becomes diagnostics.log.1.
class DiagnosticsFile {
  public:
    static constexpr size_t kRotateAt = 256 * 1024;

    static DiagnosticsFile& Get() {
        static DiagnosticsFile file;
        return file;
    }
    void Attach(const std::filesystem::path& dataDir) {
        std::lock_guard lock(mutex_);
        out_.Close();
        file_ = dataDir / "diagnostics.log";
        opened_ = failed_ = false;
    }
    void Write(std::string_view text) {
        std::vector<std::string> notes;
        {
            std::lock_guard lock(mutex_);
            if (failed_ || file_.empty()) return;
            std::string error;
            if (!opened_) {
                opened_ = true;
                if (!out_.Open(file_, kRotateAt, error)) return Fail(error);
                notes = OpenNotes();
            }
            char stamp[32];
            std::time_t now = std::time(nullptr);
            std::tm utc{};
            ::gmtime_r(&now, &utc);
            std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ ", &utc);
            std::string line = stamp;
            line.append(text);
            line += '\n';
            if (!out_.Append(line, error)) Fail(error);
            if (std::string notice = out_.TakeNotice(); !notice.empty())
                notes.push_back("diagnostics: " + notice);
        }
        // What opening found goes through the channel like any other line (to stderr and into
        // the new file), once the file is ours again.
        for (const auto& note : notes)
            eng::Diagnostics::Get().Error(note);
    }

  private:
    std::vector<std::string> OpenNotes() const {
        std::vector<std::string> notes;
        if (!out_.MovedAside().empty())
            notes.push_back("diagnostics: " + file_.string() + " " + out_.MovedAsideWhy() + "; moved it to " +
                            out_.MovedAside().string() + " and started a new file");
        if (out_.CutTornTail() > 0)
            notes.push_back("diagnostics: " + file_.string() + " ended in an unfinished line (" +
                            std::to_string(out_.CutTornTail()) + " bytes, left by a crash); cut it off");
        if (!out_.TailProblem().empty())
            notes.push_back("diagnostics: " + file_.string() +
                            " ends in an unfinished line: " + out_.TailProblem());
        return notes;
    }
    // Told once on stderr; the lines themselves reached it already.
    void Fail(const std::string& error) {
        failed_ = true;
        // Tell, not Error: an error line would come back to this file.
        eng::Diagnostics::Get().Tell("cannot keep " + file_.string() + ": " + error);
    }
    std::mutex mutex_;
    std::filesystem::path file_;
    eng::durable::AppendFile out_;
    bool opened_ = false;
    bool failed_ = false;
};

}  // namespace

void InstallStopSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction old {};
            if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
            struct sigaction sa {};
            sa.sa_handler = OnStopSignal;
            sigemptyset(&sa.sa_mask);
            sa.sa_flags = SA_RESTART;
            ::sigaction(sig, &sa, nullptr);
        }
    });
}

int StopSignal() {
    return g_stopSignal;
}

std::filesystem::path DefaultGameData() {
    if (const char* env = std::getenv("TRUCKGAME_DATA"); env && *env) return env;
    return TRUCK_DATA_DIR;
}

std::filesystem::path DefaultDataDir() {
    // Relative values are ignored, as the base directory rules say: they would put the player's
    // save wherever the game happens to be started from.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "truckgame";
    if (const char* home = std::getenv("HOME"); home && std::filesystem::path(home).is_absolute())
        return std::filesystem::path(home) / ".local" / "share" / "truckgame";
    return {};
}

std::vector<eng::BuildScene> ReadBuildScenes(const std::filesystem::path& gameData) {
    auto file = gameData / "build.json";
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file.string() + ": cannot read the build's scene list");
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(file.string() + ": not valid JSON: " + e.what());
    }
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
        throw std::runtime_error(file.string() + ": expected {\"scenes\": [{\"name\", \"file\"}, ...]}");
    std::vector<eng::BuildScene> out;
    for (size_t i = 0; i < j["scenes"].size(); ++i) {
        const auto& s = j["scenes"][i];
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("file") ||
            !s["file"].is_string())
            throw std::runtime_error(file.string() + ": scenes[" + std::to_string(i) +
                                     "]: needs a name and a file");
        out.push_back({s["name"].get<std::string>(), s["file"].get<std::string>()});
    }
    return out;
}

void GameRuntime::OpenDataFolder() {
    if (options_.dataDir.empty()) return;
    auto result = eng::durable::FolderLock::Acquire(options_.dataDir);
    if (result.busy) throw DataFolderBusy(result.error);
    folderLock_ = std::move(result.lock);
    DiagnosticsFile::Get().Attach(options_.dataDir);
    eng::Diagnostics::Get().SetFile([](std::string_view line) { DiagnosticsFile::Get().Write(line); });
    if (!folderLock_) {
        folderProblem_ = result.error;
        eng::Diagnostics::Get().Error("data folder: " + result.error + "; progress cannot be saved");
    }
}

GameRuntime::GameRuntime(RuntimeOptions options) : options_(std::move(options)) {
    if (options_.fps <= 0) options_.fps = 60;
    OpenDataFolder();
    InstallStopSignals();
    RegisterAllTypes();
    LoadCatalogues(options_.gameData);
    eng::Random::InitState(options_.seed);
    eng::AnalyticsService::Get().Configure(options_.dataDir);
    // The ad network answers from the same seed; its consent status lives with the player's data.
    eng::ads::AdNetwork::Get().settings().seed = options_.seed;
    eng::ads::AdNetwork::Get().Configure(options_.dataDir);
    prefs_ = std::make_unique<eng::PrefsStore>(options_.dataDir / "prefs.json");
    eng::PlayerPrefs::Use(prefs_.get());
    loader_ = std::make_unique<eng::SceneLoader>(options_.gameData);
    // Inactive prefab instances (the levels not played, the trucks not chosen) are built when first
    // needed. Scripted field overrides reach every object of a scene as it is read, so they build all.
    loader_->SetDeferInactivePrefabs(!options_.onSceneBuilt);
    loader_->SetOnPartBuilt([](eng::GameObject& root) { ApplyAdsSession(root); });
    engine_ = std::make_unique<eng::Engine>(clock_);
    // The local date and time run on the session's clock from a fixed day: an app-open ad's
    // lifetime passes in a headless session as on a phone, and every replay reads the same dates.
    eng::DateTime::SetSource([this] {
        return kSessionStartDate + std::chrono::duration_cast<eng::DateTime::Clock::duration>(
                                       std::chrono::duration<double>(clock_.Now()));
    });
    // The analytics record's times too, so a replay writes the same record.
    eng::AnalyticsService::Get().SetTimeSource([this] {
        return std::chrono::duration<double>(kSessionStartDate.time_since_epoch()).count() + clock_.Now();
    });
    engine_->SetBuildScenes(ReadBuildScenes(options_.gameData), [this](const eng::BuildScene& b, int index) {
        auto scene = loader_->Load(b.file, b.name, index);
        ApplyAdsSession(*scene);
        if (options_.onSceneBuilt) options_.onSceneBuilt(*scene);
        return scene;
    });
    engine_->OnSceneLoadFailed(
        [this](int buildIndex, const std::string& error) { SceneLoadFailed(buildIndex, error); });
    eng::PhysicsWorld::Install(*engine_);
    // Interface events of the frame go to every OnGUI; the input's per-frame flags roll over at the end.
    engine_->AddSystem(eng::Phase::Interface, [this] {
        for (const auto& e : eng::Platform::Input().InterfaceEvents())
            engine_->DispatchGUI(e);
    });
    engine_->AddSystem(eng::Phase::EndOfFrame, [] { eng::Platform::Input().BeginFrame(); });
    // The store writes what changed about a second after the last change, on the session's clock.
    engine_->AddSystem(eng::Phase::EndOfFrame,
                       [this] { prefs_->Tick(engine_->time().realtimeSinceStartup); });
    if (!options_.screenshots.empty()) {
        shooter_ = std::make_unique<Screenshotter>(MakeWorldSource());
        screenshots_ = std::make_unique<PeriodicScreenshots>(
            options_.screenshots, options_.screenshotEvery,
            [this](std::vector<uint8_t>& rgba, int& width, int& height, std::string& error) {
                // Fixed resolution headless: the same session makes the same pictures.
                std::string why;
                const bool software =
                    Screenshotter::Available(why) && render::IsSoftwareRenderer(render::CurrentRenderer());
                render::Quality q = ChooseQuality(options_.graphics, software);
                q.minScale = q.renderScale;
                shooter_->SetQuality(q);
                return shooter_->Capture(*engine_, rgba, width, height, error);
            });
        AddFrameObserver([this] { screenshots_->Tick(engine_->time().realtimeSinceStartup); });
    }
}

GameRuntime::~GameRuntime() {
    Quit();
    observers_.clear();
    screenshots_.reset();
    shooter_.reset();
    engine_.reset();
    eng::PlayerPrefs::Use(nullptr);
    eng::DateTime::SetSource(nullptr);
    eng::AnalyticsService::Get().SetTimeSource(nullptr);
    if (folderLock_) eng::Diagnostics::Get().SetFile(nullptr);
}

void GameRuntime::SceneLoadFailed(int buildIndex, const std::string&) {
    // The engine's diagnostic names the file and the field; the player gets a short line and the menu.
    constexpr int kMenu = 1;
    passingNotice_ = buildIndex == kMenu ? "The menu could not be loaded" : "The level could not be loaded";
    noticeUntil_ = clock_.Now() + kNoticeSeconds;
    if (buildIndex != kMenu && static_cast<int>(engine_->buildScenes().size()) > kMenu) {
        passingNotice_ += "; back to the menu";
        engine_->LoadScene(kMenu);
    }
}

std::string GameRuntime::SaveProblem() const {
    if (!folderProblem_.empty()) return folderProblem_;
    return prefs_ ? prefs_->SaveProblem() : std::string();
}

std::string GameRuntime::Notice() {
    if (!passingNotice_.empty() && clock_.Now() < noticeUntil_) return passingNotice_;
    const std::string problem = SaveProblem();
    return problem.empty() ? std::string() : "Progress cannot be saved: " + problem;
}

bool GameRuntime::Boot() {
    return engine_->LoadSceneNow(0);
}

void GameRuntime::Frame() {
    FrameFor(1.0 / options_.fps);
}

void GameRuntime::FrameFor(double seconds) {
    if (options_.stopSignalEndsProcess) {
        if (const int sig = StopSignal()) {
            // Terminal closed, system shutting down, Ctrl-C: keep what the player earned.
            Quit();
            std::cout.flush();
            std::fflush(nullptr);
            std::_Exit(128 + sig);
        }
    }
    clock_.Advance(seconds);
    // A full-screen ad covers the game as the phone's own screen would: the app is paused under
    // it and the level does not run on unseen; the ad itself runs on real time.
    // Off the screen, a phone's app is suspended: no game time passes and physics does not step.
    engine_->time().appPaused = eng::ads::AdNetwork::Get().FullScreenShowing() || background_;
    engine_->Step();
    for (const auto& observer : observers_)
        observer();
}

void GameRuntime::RunFrames(int frames) {
    for (int i = 0; i < frames; ++i)
        Frame();
}

void GameRuntime::Advance(double seconds) {
    double end = clock_.Now() + seconds - 1e-9;
    while (clock_.Now() < end)
        Frame();
}

void GameRuntime::Background() {
    background_ = true;
    prefs_->OnBackground();
    eng::ads::AdNetwork::Get().NotifyAppState(eng::ads::AppState::Background);
}
void GameRuntime::Foreground() {
    background_ = false;
    eng::ads::AdNetwork::Get().NotifyAppState(eng::ads::AppState::Foreground);
}

void GameRuntime::Quit() {
    if (prefs_) prefs_->OnQuit();
}

}  // namespace app
