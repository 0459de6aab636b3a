#include "app/runtime.h"

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/game_screen.h"
#include "app/register_types.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/analytics_sdk/analytics_service.h"
#include "platform/device/log.h"
#include "platform/device/platform.h"
#include "platform/engine/random.h"
#include "platform/physics/physics_world.h"

#ifndef TRUCK_DATA_DIR
#define TRUCK_DATA_DIR "data"
#endif

namespace app {

std::filesystem::path DefaultGameData() {
    if (const char* env = std::getenv("TRUCKGAME_DATA"); env && *env) return env;
    return TRUCK_DATA_DIR;
}

std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "truckgame";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "truckgame";
    return std::filesystem::current_path() / "truckgame-data";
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

GameRuntime::GameRuntime(RuntimeOptions options) : options_(std::move(options)) {
    if (options_.fps <= 0) options_.fps = 60;
    RegisterAllTypes();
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
    engine_ = std::make_unique<eng::Engine>(clock_);
    engine_->SetBuildScenes(ReadBuildScenes(options_.gameData), [this](const eng::BuildScene& b, int index) {
        auto scene = loader_->Load(b.file, b.name, index);
        if (options_.onSceneBuilt) options_.onSceneBuilt(*scene);
        return scene;
    });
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
        shooter_ = std::make_unique<Screenshotter>();
        screenshots_ = std::make_unique<PeriodicScreenshots>(
            options_.screenshots, options_.screenshotEvery,
            [this](const std::filesystem::path& file, std::string& error) {
                return shooter_->Save(*engine_, file, error);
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
}

bool GameRuntime::Boot() {
    return engine_->LoadSceneNow(0);
}

void GameRuntime::Frame() {
    FrameFor(1.0 / options_.fps);
}

void GameRuntime::FrameFor(double seconds) {
    clock_.Advance(seconds);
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
    prefs_->OnBackground();
    eng::ads::AdNetwork::Get().NotifyAppState(eng::ads::AppState::Background);
}
void GameRuntime::Foreground() {
    eng::ads::AdNetwork::Get().NotifyAppState(eng::ads::AppState::Foreground);
}

void GameRuntime::Quit() {
    if (prefs_) prefs_->OnQuit();
}

}  // namespace app
