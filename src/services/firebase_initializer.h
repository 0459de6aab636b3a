#pragma once
// Brings the analytics service up at start-up: asks it to check (and repair) what it needs on the
// device, and only when the answer is Available initialises the analytics handler. Until then ad
// events through the handler are dropped; plain game events already go to the service.
#include <memory>

#include "platform/analytics_sdk/analytics_service.h"
#include "platform/engine/game_object.h"

class FireBaseInitializer : public eng::Component {
    ENG_COMPONENT(FireBaseInitializer)
  public:
    static eng::Ref<FireBaseInitializer> Instance;

    eng::DependencyStatus _dependencyStatus = eng::DependencyStatus::UnavailableOther;
    bool _firebaseInitialized = false;

    void Awake() override;
    void OnDestroy() override;

    // Starts the check; its answer comes back on the main thread to OnDependencyCheck.
    void OnFireBase();
    void OnDependencyCheck(eng::DependencyStatus status);
    void InitializeFirebase();

  private:
    std::unique_ptr<eng::DependencyCheck> check_;
};
