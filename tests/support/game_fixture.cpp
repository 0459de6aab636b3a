/*
 * Runs whole game sessions for tests on top of process-wide services that are put back to a known
 * state before each test. A session exists only from Start() on; EnterLevel and AddAdsFacade start
 * one if needed, while GameSeconds, Find and ScreenRectOf use the running one and must come after.
 * The sessions of one test share its temporary data folder, so a second Start() opens on what the
 * first left there.
 */
#include "support/game_fixture.h"

#include "ads/admob_manager.h"
#include "ads/ads_controller.h"
#include "ads/consent_controller.h"
#include "core/keys.h"
#include "frontend/ui_layout.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/analytics_sdk/analytics_service.h"
#include "platform/device/log.h"
#include "platform/device/platform.h"
#include "platform/media/audio.h"
#include "platform/media/material.h"
#include "platform/vehicle/vehicle_input.h"

namespace testing_support {

// No session starts here, which leaves a test free to set fps_ before its first Start().
void GameFixture::SetUp() {
    eng::Platform::ResetToFakes();
    eng::Log::Get().Clear();
    eng::Log::Get().SetEnabled(true);
    eng::AnalyticsService::Get().Clear();
    eng::ads::AdNetwork::Get().Reset();
    eng::AudioLog::Get().Clear();
    eng::MaterialLibrary::Clear();
    eng::VehicleInput::Reset();
}

void GameFixture::TearDown() {
    game_.reset();
}

app::GameRuntime& GameFixture::Start() {
    // Without this the assignment below would build the new session while the old one is still
    // alive on the same folder.
    game_.reset();
    app::RuntimeOptions options = SessionOptions(dir_.path());
    options.fps = fps_;
    game_ = std::make_unique<app::GameRuntime>(options);
    return *game_;
}

app::RuntimeOptions GameFixture::SessionOptions(const std::filesystem::path& dataDir) {
    app::RuntimeOptions o;
    o.gameData = std::filesystem::path(TRUCK_SOURCE_DIR) / "data";
    o.dataDir = dataDir;
    return o;
}

app::ScreenRect GameFixture::ScreenRectOf(const eng::GameObject& go, int width, int height) {
    const auto widgets = app::UiLayout(width, height).Collect(engine());
    if (const app::LaidOutWidget* w = app::FindLaidOut(widgets, &go)) return w->rect;
    ADD_FAILURE() << go.path() << " is not on screen";
    return {};
}

app::GameRuntime& GameFixture::EnterLevel(int level, int vehicle) {
    if (!game_) Start();
    // The load is given only the scene number, so the level and vehicle have to be in the prefs
    // before it.
    eng::PlayerPrefs::SetInt(keys::kLevel, level);
    eng::PlayerPrefs::SetInt(keys::kVehicleNo, vehicle);
    EXPECT_TRUE(engine().LoadSceneNow(2)) << eng::Log::Get().Lines().back().text;
    Frames(1);
    return *game_;
}

void GameFixture::AddAdsFacade() {
    if (!game_) Start();
    // A new session is a new process: the SDK has not been started in it yet.
    AdmobManager::_isInitialized.reset();
    eng::GameObject& go = engine().persistentScene().CreateObject("Ads");
    // The object stays inactive until its components are linked and adPriority is set, so
    // activation finds them complete.
    go.SetActive(false);
    auto& consent = go.AddComponent<GoogleMobileAdsConsentController>();
    auto& manager = go.AddComponent<AdmobManager>();
    manager._consentController = &consent;
    auto& facade = go.AddComponent<AdsController>();
    facade._admobManager = &manager;
    facade.adPriority = {AdNetwork::AdMob};
    go.SetActive(true);
}

void GameFixture::GameSeconds(double seconds) {
    // The small slack keeps rounding in the summed frame times from costing an extra frame: half a
    // second asked at 2.0 ends at 2.499999999.
    const double end = engine().time().time + seconds - 1e-9;
    // Stopped game time (a time scale of 0) must not hang the test.
    const double giveUp = game_->clock().Now() + seconds + 120;
    while (engine().time().time < end) {
        // Measured on the session's clock, not the wall clock: 5 seconds asked at 10 give up after
        // 135.
        if (game_->clock().Now() > giveUp) {
            ADD_FAILURE() << seconds << " s of game time did not pass within two minutes";
            return;
        }
        Frames(1);
    }
}

eng::GameObject& GameFixture::Find(const std::string& path) {
    // The first loaded scene with a match wins when several hold the same path.
    for (eng::Scene* s : engine().loadedScenes()) {
        if (eng::GameObject* go = s->FindPath(path)) return *go;
    }
    throw std::runtime_error("no object at " + path);
}

}  // namespace testing_support
