#include "services/firebase_initializer.h"

#include <string>

#include "platform/device/log.h"
#include "platform/engine/engine.h"
#include "services/firebase_analytics_handler.h"

using namespace eng;

Ref<FireBaseInitializer> FireBaseInitializer::Instance;

void FireBaseInitializer::Describe(TypeBuilder<FireBaseInitializer>& t) {
    t.classField("Instance", &FireBaseInitializer::Instance);
    t.field("_dependencyStatus", &FireBaseInitializer::_dependencyStatus)
        .field("_firebaseInitialized", &FireBaseInitializer::_firebaseInitialized)
        .op("OnFireBase", &FireBaseInitializer::OnFireBase)
        .op("InitializeFirebase", &FireBaseInitializer::InitializeFirebase);
}

void FireBaseInitializer::Awake() {
    // A copy in a later scene stays on its object but does nothing: one check per run.
    if (Instance) return;
    Instance = this;
    if (!transform().parent()) eng::DontDestroyOnLoad(gameObject());
    OnFireBase();
}

void FireBaseInitializer::OnDestroy() {
    // Waits for the check's thread and drops an answer that has not arrived.
    check_.reset();
}

void FireBaseInitializer::OnFireBase() {
    Ref<FireBaseInitializer> self = this;
    check_ =
        AnalyticsService::Get().CheckAndFixDependenciesAsync(Engine::Current(), [self](DependencyStatus s) {
            if (FireBaseInitializer* me = self.get()) me->OnDependencyCheck(s);
        });
}

void FireBaseInitializer::OnDependencyCheck(DependencyStatus status) {
    _dependencyStatus = status;
    if (status == DependencyStatus::Available) {
        InitializeFirebase();
    } else {
        // No retry: analytics stays off until the next start of the app.
        Log::Get().Error("Could not resolve all Firebase dependencies: " +
                         std::string(DependencyStatusName(status)));
    }
}

void FireBaseInitializer::InitializeFirebase() {
    _firebaseInitialized = true;
    if (FirebaseAnalyticsHandler::Instance)
        FirebaseAnalyticsHandler::Instance->InitializeFirebase_Analytics();
}
