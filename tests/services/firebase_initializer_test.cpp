// Service start-up: one dependency check per run, its answer on the main thread, and what an
// answer other than Available leaves behind.
#include "services/firebase_initializer.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "services/analytics_events.h"
#include "services/firebase_analytics_handler.h"
#include "services_rig.h"
#include "support/error_lines.h"

using namespace eng;
namespace ev = analytics_events;

namespace {

// Follows one dependency check from the component that starts it to the handler that its answer
// initialises. Adding FireBaseInitializer starts the check, which runs on another thread, and its
// answer takes effect only when the main thread steps a frame. Answer() does both halves, waiting
// and then stepping, while the first test splits them to look in between. Handler() and Init()
// dereference the published instances, so they are for tests where those objects still live; the
// unload tests check Instance itself.
class Initializer : public services_rig::ServicesRig {
  protected:
    // The start-up object: the handler first, then the initialiser that starts the check.
    GameObject& Services(GameObject* parent = nullptr) {
        // Given a parent, the object becomes its child and so is no root, which decides whether it
        // outlives a scene change.
        GameObject& go = parent ? scene_->CreateObject("Services", &parent->transform()) : Object("Services");
        go.AddComponent<FirebaseAnalyticsHandler>();
        go.AddComponent<FireBaseInitializer>();
        return go;
    }
    static AnalyticsService& Service() { return AnalyticsService::Get(); }
    static FirebaseAnalyticsHandler& Handler() { return *FirebaseAnalyticsHandler::Instance; }
    static FireBaseInitializer& Init() { return *FireBaseInitializer::Instance; }
};

TEST_F(Initializer, AvailableAnswerInitialisesTheHandlerOnTheMainThread) {
    // The sink below recognises initialisation by a debug line, and that line is written only with
    // a facade in debug mode.
    Facade(true);
    // Guards initThread, since the sink runs on whichever thread logs and the check has a thread
    // of its own.
    std::mutex m;
    std::thread::id initThread;
    Log::Get().SetSink([&](LogLevel, std::string_view text) {
        std::lock_guard lock(m);
        if (text == "Enabling data collection.") initThread = std::this_thread::get_id();
    });

    Services();
    EXPECT_EQ(Service().DependencyChecksStarted(), 1) << "the check starts when the initialiser is created";
    // UnavailableOther is also the value the field holds before any answer, so here it means "not
    // answered yet".
    EXPECT_EQ(Init()._dependencyStatus, DependencyStatus::UnavailableOther);
    // Waits for the check without stepping a frame, so the answer exists but has not been
    // delivered.
    Service().WaitForDependencyChecks();
    EXPECT_FALSE(Handler().isInitialized) << "nothing before the main thread takes the answer";

    engine_.Step();
    EXPECT_TRUE(Handler().isInitialized);
    EXPECT_TRUE(Init()._firebaseInitialized);
    EXPECT_EQ(Init()._dependencyStatus, DependencyStatus::Available);
    std::lock_guard lock(m);
    EXPECT_EQ(initThread, engine_.mainThreadId());
    EXPECT_NE(Service().LastDependencyCheckThread(), engine_.mainThreadId());
    EXPECT_EQ(ErrorLines(), 0u);
}

class FailingCheck : public Initializer, public ::testing::WithParamInterface<DependencyStatus> {};

TEST_P(FailingCheck, WritesOneErrorLineWithTheStatusAndInitialisesNothing) {
    testing_support::ExpectErrorLine("Could not resolve all Firebase dependencies: ");
    // Must come before Services(), because creating the initialiser already starts the check.
    Service().SetDependencyCheckResult(GetParam());
    std::thread::id errorThread;
    Log::Get().SetSink([&](LogLevel level, std::string_view) {
        if (level == LogLevel::Error) errorThread = std::this_thread::get_id();
    });
    Services();
    Answer();
    engine_.RunFrames(5);  // and no retry later

    const std::string expected =
        "Could not resolve all Firebase dependencies: " + std::string(DependencyStatusName(GetParam()));
    // Stops here if the line is missing, since back() on an empty list is undefined. The next
    // check also needs the error to be the last line of any level.
    ASSERT_EQ(ErrorLines(), 1u);
    EXPECT_EQ(Log::Get().Lines().back().text, expected);
    EXPECT_EQ(errorThread, engine_.mainThreadId());
    EXPECT_EQ(Init()._dependencyStatus, GetParam());
    EXPECT_FALSE(Init()._firebaseInitialized);
    EXPECT_FALSE(Handler().isInitialized);
    EXPECT_EQ(Service().DependencyChecksStarted(), 1);

    const ev::AdEvent paid = ev::AppOpenPaid("USD", 750, "unit");
    Handler().LogFirebaseEvent(paid.name, paid.parameterName, paid.parameterValue);
    Service().LogEvent(ev::kUserEnteredMainMenu);
    EXPECT_EQ(EventNames(), std::vector<std::string>{ev::kUserEnteredMainMenu})
        << "ad events stay dropped, game events still go out";
}

// For UnavailableOther the status field looks the same before and after the answer, so in that row
// it is the error line that shows the answer arrived.
INSTANTIATE_TEST_SUITE_P(
    Unavailable, FailingCheck,
    ::testing::Values(DependencyStatus::UnavailableMissing, DependencyStatus::UnavailableUpdateRequired,
                      DependencyStatus::UnavailableUpdating, DependencyStatus::UnavailableDisabled,
                      DependencyStatus::UnavailablePermission, DependencyStatus::UnavailableOther),
    [](const auto& p) { return std::string(DependencyStatusName(p.param)); });

TEST_F(Initializer, ASecondInitialiserInALaterSceneStartsNoSecondCheck) {
    GameObject& first = Services();
    Answer();
    ASSERT_TRUE(Handler().isInitialized);

    // scene_ has to follow the new scene, because Object() and the FindPath calls below go through
    // it. The reference first stays valid only because its object was moved to the persistent
    // scene.
    scene_ = &engine_.CreateScene("Menu", 1);  // the start-up scene goes; the kept object stays
    EXPECT_EQ(first.scene(), &engine_.persistentScene());
    FireBaseInitializer& second = Object("Again").AddComponent<FireBaseInitializer>();
    // Gives a wrongly started second check the chance to finish and deliver before the count is
    // taken.
    Answer();

    EXPECT_EQ(Service().DependencyChecksStarted(), 1);
    EXPECT_EQ(FireBaseInitializer::Instance.get(), first.GetComponent<FireBaseInitializer>());
    EXPECT_EQ(scene_->FindPath("Again")->GetComponent<FireBaseInitializer>(), &second) << "it stays, inert";
    EXPECT_FALSE(second._firebaseInitialized);
    EXPECT_EQ(second._dependencyStatus, DependencyStatus::UnavailableOther);
}

TEST_F(Initializer, OnlyARootObjectIsKeptAcrossLoads) {
    GameObject& holder = Object("Holder");
    // As a child of Holder the services object stays in the start-up scene and is unloaded with
    // it, even though its check has been answered.
    Services(&holder);
    EXPECT_EQ(holder.scene(), scene_);
    Answer();
    scene_ = &engine_.CreateScene("Menu", 1);
    EXPECT_FALSE(FireBaseInitializer::Instance) << "went with its scene";
    EXPECT_FALSE(FirebaseAnalyticsHandler::Instance);
}

TEST_F(Initializer, WithoutAHandlerTheAnswerHasNothingToInitialise) {
    FireBaseInitializer& init = Object("Alone").AddComponent<FireBaseInitializer>();
    Answer();
    // The flag records that an Available answer was taken, not that a handler was initialised: it
    // is set here with no handler present.
    EXPECT_TRUE(init._firebaseInitialized);
    EXPECT_EQ(ErrorLines(), 0u);
}

TEST_F(Initializer, AnAnswerForAnInitialiserThatIsGoneIsDropped) {
    // The handler lives in the persistent scene, so it survives the unload and would show it if
    // the late answer were still acted on.
    auto& handler = engine_.persistentScene().CreateObject("Kept").AddComponent<FirebaseAnalyticsHandler>();
    GameObject& holder = Object("Holder");
    // Placed under Holder so that it is not kept across the load. A root initialiser would survive
    // and take the answer normally.
    scene_->CreateObject("Init", &holder.transform()).AddComponent<FireBaseInitializer>();
    scene_ = &engine_.CreateScene("Menu", 1);  // unloads the initialiser before any frame ran
    ASSERT_FALSE(FireBaseInitializer::Instance);

    Answer();
    engine_.RunFrames(2);
    EXPECT_FALSE(handler.isInitialized);
    EXPECT_EQ(ErrorLines(), 0u);
    // One check did start, so an answer was there to be dropped.
    EXPECT_EQ(Service().DependencyChecksStarted(), 1);
}

}  // namespace
