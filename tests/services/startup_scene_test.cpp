// The shipped start-up scene: the service object is there from the first frame, survives scene
// loads, and its handler is initialised once the dependency check has answered.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/analytics_sdk/analytics_service.h"
#include "platform/device/log.h"
#include "services/analytics_events.h"
#include "services/firebase_analytics_handler.h"
#include "services/firebase_initializer.h"
#include "services/firebase_remote_config_handler.h"
#include "support/error_lines.h"
#include "support/game_fixture.h"

using namespace eng;
namespace ev = analytics_events;

namespace {

// Base SetUp runs first, then the analytics service is reset, so every test starts with no check
// begun and sets any special check result before Boot().
class StartupScene : public testing_support::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        AnalyticsService::Get().Reset();
    }
    // The session is destroyed before the reset, so no game object is left that could still use
    // the service while it goes back to its initial state.
    void TearDown() override {
        GameFixture::TearDown();
        AnalyticsService::Get().Reset();
    }
    void Boot() {
        Start();
        LoadStartup();
    }
    // ASSERT_TRUE returns from this helper only, so the calling test carries on after a failed
    // load.
    void LoadStartup() {
        ASSERT_TRUE(engine().LoadSceneNow(0)) << Log::Get().Lines().back().text;
        // The scene's frame settings silence the log for the rest of the run; these tests read it.
        Log::Get().SetEnabled(true);
    }
    // The tests run at least one frame after this before they look at the handler.
    static void Answer() { AnalyticsService::Get().WaitForDependencyChecks(); }
};

TEST_F(StartupScene, TheHandlerIsInitialisedOnceTheCheckAnswers) {
    Boot();
    ASSERT_TRUE(FirebaseAnalyticsHandler::Instance) << "there before the check can answer";
    ASSERT_TRUE(FireBaseInitializer::Instance);
    EXPECT_FALSE(FirebaseAnalyticsHandler::Instance->isInitialized);
    EXPECT_EQ(AnalyticsService::Get().DependencyChecksStarted(), 1);

    Answer();
    Frames(1);
    EXPECT_TRUE(FirebaseAnalyticsHandler::Instance->isInitialized);
    EXPECT_TRUE(FireBaseInitializer::Instance->_firebaseInitialized);
    EXPECT_EQ(AnalyticsService::Get().UserProperty(AnalyticsService::kSignUpMethod),
              std::optional<std::string>("Google"));

    // Ad events now reach the sink file, one line each, exactly as built.
    const ev::AdEvent paid = ev::InterstitialPaid("USD", 750, "unit-3");
    FirebaseAnalyticsHandler::Instance->LogFirebaseEvent(paid.name, paid.parameterName, paid.parameterValue);
    std::ifstream in(dir_ / "analytics.jsonl");
    std::string line, last;
    // Only the last line is kept, so events written earlier do not matter. With no line at all,
    // `last` stays empty and parse throws, which fails the test.
    while (std::getline(in, line))
        last = line;
    const auto j = nlohmann::json::parse(last);
    // The currency ends up in the event name, while 750 and unit-3 form the single key and value
    // pair in params.
    EXPECT_EQ(j["name"], "adValue.CurrencyCode = USD");
    EXPECT_EQ(j["params"], nlohmann::json::parse(R"([[", adValue.Value = 750",
                                                   ", Formate = Interstitial, Interstitial Ad Id = unit-3"]])"));
}

TEST_F(StartupScene, TheServiceObjectOutlivesTheSceneAndAReloadStartsNoSecondCheck) {
    Boot();
    Answer();
    Frames(1);
    // The raw pointer is kept to compare identity after the reload.
    FirebaseAnalyticsHandler* handler = FirebaseAnalyticsHandler::Instance.get();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->gameObject().scene(), &engine().persistentScene());
    // Taken before the reload and read after it, which works only because the object it sits on
    // survives.
    auto* remote = handler->gameObject().GetComponent<FirebaseRemoteConfigHandler>();
    ASSERT_NE(remote, nullptr);

    LoadStartup();  // a second copy of the service object arrives
    Answer();
    // A few frames, so that anything the second copy sets off would show in the counts below.
    Frames(3);
    EXPECT_EQ(AnalyticsService::Get().DependencyChecksStarted(), 1);
    EXPECT_EQ(FirebaseAnalyticsHandler::Instance.get(), handler);
    EXPECT_TRUE(handler->isInitialized);
    // A successful dependency check does not initialise remote config: it stays empty even though
    // the analytics handler is ready.
    EXPECT_TRUE(remote->dict.empty());
    EXPECT_FALSE(remote->initialized);
    EXPECT_EQ(Log::Get().Count("Could not resolve"), 0u);
}

TEST_F(StartupScene, AFailingCheckLeavesAdEventsDroppedForTheRun) {
    // Declared up front, because the error line listener fails a test for an undeclared error line
    // and also for a declared one that never comes.
    testing_support::ExpectErrorLine(
        "Could not resolve all Firebase dependencies: UnavailableUpdateRequired");
    // Must precede Boot(), since loading the scene is what starts the check.
    AnalyticsService::Get().SetDependencyCheckResult(DependencyStatus::UnavailableUpdateRequired);
    Boot();
    Answer();
    // Ten frames with a count of one show that the failure is reported once, not again on each
    // frame.
    Frames(10);
    EXPECT_EQ(Log::Get().Count("Could not resolve all Firebase dependencies: UnavailableUpdateRequired"), 1u);
    ASSERT_TRUE(FirebaseAnalyticsHandler::Instance);
    EXPECT_FALSE(FirebaseAnalyticsHandler::Instance->isInitialized);
    FirebaseAnalyticsHandler::Instance->LogFirebaseEvent(ev::kAdActionShow);
    for (const auto& e : AnalyticsService::Get().Events())
        EXPECT_NE(e.name, ev::kAdActionShow);
}

}  // namespace
