#pragma once
// The ads facade with its ad unit manager and consent companion on one object kept across loads,
// over a fresh simulated ad network, on an engine with a manual clock. Frames run at 60 per second.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ads/admob_manager.h"
#include "ads/ads_controller.h"
#include "ads/consent_controller.h"
#include "app/register_types.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/device/log.h"
#include "platform/device/platform.h"
#include "platform/engine/engine.h"
#include "support/temp_dir.h"

namespace ads_test {

using eng::ads::AdFormat;

struct FacadeOptions {
    bool debug = true;
    bool testMode = true;
    int interstitials = 1, rewarded = 1, rewardedInterstitials = 1;
    // Before the facade wakes: fields of the manager and the facade as the scene data would set them.
    std::function<void(AdmobManager&, AdsController&)> configure = nullptr;
};

class AdsRig : public ::testing::Test {
  public:
    static eng::ads::AdNetwork& Net() { return eng::ads::AdNetwork::Get(); }

  protected:
    AdsRig() {
        fakes_ = &eng::Platform::ResetToFakes().device;
        app::RegisterAllTypes();
        eng::Log::Get().Clear();
        eng::Log::Get().SetEnabled(true);
        Net().Reset();
        Net().Configure(dir.path());
        // Quick answers keep the tests short; each test that cares sets its own.
        Net().settings().consent.latency = 0.1;
        Net().settings().initLatency = 0.2;
        AdmobManager::_isInitialized.reset();
        GoogleMobileAdsConsentController::Showform.Clear();
        engine.CreateScene("Menu", 1);
        eng::Time::setTimeScale(1);
    }
    ~AdsRig() override {
        GoogleMobileAdsConsentController::Showform.Clear();
        AdmobManager::_isInitialized.reset();
    }

    eng::ads::FormatSettings& Settings(AdFormat f) { return Net().settings().For(f); }
    eng::FakeDeviceInfo& Device() { return *fakes_; }

    // The facade as the start-up scene has it: consent companion, manager and facade on one object.
    AdsController& Build(const FacadeOptions& o = {}) {
        eng::GameObject& go = engine.CreateObject("Ads");
        go.SetActive(false);
        consent = &go.AddComponent<GoogleMobileAdsConsentController>();
        manager = &go.AddComponent<AdmobManager>();
        manager->_consentController = consent;
        manager->_InterstitialAdUnit.assign(static_cast<size_t>(o.interstitials), {"own-interstitial", ""});
        manager->_RewardedAdUnit.assign(static_cast<size_t>(o.rewarded), {"own-rewarded", ""});
        manager->_RewardedInterstitalAdUnit.assign(static_cast<size_t>(o.rewardedInterstitials),
                                                   {"own-rewarded-interstitial", ""});
        manager->_AppOpenAdUnit = {"own-app-open", ""};
        facade = &go.AddComponent<AdsController>();
        facade->_admobManager = manager;
        facade->DebugMode = o.debug;
        facade->TestMode = o.testMode;
        facade->adPriority = {AdNetwork::AdMob};
        if (o.configure) o.configure(*manager, *facade);
        object = &go;
        go.SetActive(true);
        return *facade;
    }

    // Built, and every first load answered: one loaded ad in each slot, nothing on screen.
    AdsController& BuildSettled(const FacadeOptions& o = {}) {
        Build(o);
        Advance(6);
        return *facade;
    }

    void Frame(double dt = 1.0 / 60) {
        clock.Advance(dt);
        engine.Step();
    }
    // Frames at 60 per second until `seconds` of real time have passed.
    void Advance(double seconds) {
        const double end = clock.Now() + seconds - 1e-9;
        while (clock.Now() < end)
            Frame();
    }
    double Now() const { return engine.time().realtimeSinceStartup; }

    // Info lines written from now on (debug lines among them).
    size_t Mark() const { return eng::Log::Get().Lines().size(); }
    static std::vector<std::string> InfoSince(size_t mark) {
        std::vector<std::string> out;
        const auto lines = eng::Log::Get().Lines();
        for (size_t i = mark; i < lines.size(); ++i)
            if (lines[i].level == eng::LogLevel::Info) out.push_back(lines[i].text);
        return out;
    }
    static std::vector<std::string> ErrorsSince(size_t mark) {
        std::vector<std::string> out;
        const auto lines = eng::Log::Get().Lines();
        for (size_t i = mark; i < lines.size(); ++i)
            if (lines[i].level == eng::LogLevel::Error) out.push_back(lines[i].text);
        return out;
    }
    static size_t Count(const std::vector<std::string>& lines, const std::string& text) {
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
    }

    testing_support::TempDir dir;
    eng::ManualClock clock;
    eng::Engine engine{clock};
    eng::GameObject* object = nullptr;
    GoogleMobileAdsConsentController* consent = nullptr;
    AdmobManager* manager = nullptr;
    AdsController* facade = nullptr;

  private:
    eng::FakeDeviceInfo* fakes_ = nullptr;
};

}  // namespace ads_test
