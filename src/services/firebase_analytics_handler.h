#pragma once
// Sets the analytics service up once its dependencies are in place and forwards the ad unit
// manager's events with their parameters. Game and menu code log their plain events straight to
// the service instead, so those go out whether or not this handler is ready.
#include <string>
#include <vector>

#include "platform/engine/game_object.h"

class FirebaseAnalyticsHandler : public eng::Component {
    ENG_COMPONENT(FirebaseAnalyticsHandler)
  public:
    static eng::Ref<FirebaseAnalyticsHandler> Instance;

    // Nothing is sent through the handler until the start-up check has initialised it.
    bool isInitialized = false;

    void Awake() override;

    void InitializeFirebase_Analytics();
    void LogFirebaseEvent(const std::string& eventName);
    void LogFirebaseEvent(const std::string& eventName, const std::string& parameterName,
                          const std::string& parameterValue);
    // One event with the first `totalParameters` name/value pairs, in that order. Arrays shorter
    // than that send nothing and write an error line.
    void LogFirebaseEvent_Group(const std::string& eventName, int totalParameters,
                                const std::vector<std::string>& parameterName,
                                const std::vector<std::string>& parameterValue);
    // A debug line: written as info only while the ads facade exists with DebugMode on.
    void PrintStatus(const std::string& _string, bool errorLog);
};
