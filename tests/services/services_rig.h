#pragma once
// A bare engine on a manual clock for the service components' own tests, with the analytics
// service, the log and the sound log reset around every test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/admob_manager.h"
#include "ads/ads_controller.h"
#include "platform/analytics_sdk/analytics_service.h"
#include "platform/device/log.h"
#include "platform/engine/engine.h"
#include "platform/media/audio.h"
#include "services/register.h"

namespace services_rig {

class ServicesRig : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterServicesTypes();
        eng::AnalyticsService::Get().Configure({});
        eng::AnalyticsService::Get().Reset();
        eng::Log::Get().SetEnabled(true);
        eng::Log::Get().Clear();
        eng::AudioLog::Get().Clear();
        scene_ = &engine_.CreateScene("Startup", 0);
    }
    void TearDown() override {
        eng::AnalyticsService::Get().Reset();
        eng::Log::Get().SetSink(nullptr);
        eng::Log::Get().Clear();
    }

    eng::GameObject& Object(const std::string& name) { return scene_->CreateObject(name); }
    // An ads facade kept across loads, so debug lines have somewhere to go.
    AdsController& Facade(bool debugMode) {
        eng::GameObject& go = engine_.persistentScene().CreateObject("Ads");
        auto& facade = go.AddComponent<AdsController>();
        facade.DebugMode = debugMode;
        return facade;
    }
    // Lets every dependency check answer and one frame deliver the answers.
    void Answer() {
        eng::AnalyticsService::Get().WaitForDependencyChecks();
        engine_.Step();
    }
    static std::vector<std::string> EventNames() {
        std::vector<std::string> out;
        for (const auto& e : eng::AnalyticsService::Get().Events())
            out.push_back(e.name);
        return out;
    }
    static size_t ErrorLines() {
        size_t n = 0;
        for (const auto& l : eng::Log::Get().Lines())
            n += l.level == eng::LogLevel::Error;
        return n;
    }

    eng::ManualClock clock_;
    eng::Engine engine_{clock_};
    eng::Scene* scene_ = nullptr;
};

}  // namespace services_rig
