/*
 * Holds back analytics events until the service is configured, then passes them to the shared
 * AnalyticsService. Awake claims the static Instance for the first handler to wake, and
 * InitializeFirebase_Analytics sets the service up and raises isInitialized. The logging methods
 * read that flag first: an event logged before it is up is dropped, not queued for later.
 */
#include "services/firebase_analytics_handler.h"

#include <chrono>

#include "core/ads_hooks.h"
#include "platform/analytics_sdk/analytics_service.h"
#include "platform/device/log.h"
#include "platform/engine/engine.h"

using namespace eng;

Ref<FirebaseAnalyticsHandler> FirebaseAnalyticsHandler::Instance;

void FirebaseAnalyticsHandler::Describe(TypeBuilder<FirebaseAnalyticsHandler>& t) {
    t.classField("Instance", &FirebaseAnalyticsHandler::Instance);
    // LogFirebaseEvent is overloaded, so the cast selects the one-argument form whose address is
    // registered.
    t.field("isInitialized", &FirebaseAnalyticsHandler::isInitialized)
        .op("InitializeFirebase_Analytics", &FirebaseAnalyticsHandler::InitializeFirebase_Analytics)
        .op("LogFirebaseEvent", static_cast<void (FirebaseAnalyticsHandler::*)(const std::string&)>(
                                    &FirebaseAnalyticsHandler::LogFirebaseEvent));
}

void FirebaseAnalyticsHandler::Awake() {
    if (Instance) {
        // Only the extra handler goes; whatever else sits on its object stays.
        eng::Destroy(*this);
        return;
    }
    Instance = this;
}

void FirebaseAnalyticsHandler::InitializeFirebase_Analytics() {
    AnalyticsService& service = AnalyticsService::Get();
    PrintStatus("Enabling data collection.", false);
    service.SetCollectionEnabled(true);
    PrintStatus("Set user properties.", false);
    service.SetUserProperty(AnalyticsService::kSignUpMethod, "Google");
    service.SetSessionTimeoutDuration(std::chrono::minutes(30));
    // Raised last, after the collection, user property and session settings have been made,
    // because this flag is what lets the logging methods through.
    isInitialized = true;
}

void FirebaseAnalyticsHandler::LogFirebaseEvent(const std::string& eventName) {
    if (!isInitialized) return;
    AnalyticsService::Get().LogEvent(eventName);
}

void FirebaseAnalyticsHandler::LogFirebaseEvent(const std::string& eventName,
                                                const std::string& parameterName,
                                                const std::string& parameterValue) {
    if (!isInitialized) return;
    AnalyticsService::Get().LogEvent(eventName, parameterName, parameterValue);
}

void FirebaseAnalyticsHandler::LogFirebaseEvent_Group(const std::string& eventName, int totalParameters,
                                                      const std::vector<std::string>& parameterName,
                                                      const std::vector<std::string>& parameterValue) {
    if (!isInitialized) return;
    // The sign is tested before the casts, since a negative int becomes a huge size_t. With
    // totalParameters at 2, three names and two values pass and the third name is ignored, while
    // three names and one value are refused. Zero passes and sends the event with an empty
    // parameter list.
    if (totalParameters < 0 || parameterName.size() < static_cast<size_t>(totalParameters) ||
        parameterValue.size() < static_cast<size_t>(totalParameters)) {
        // Half an event would mislead the reports more than a missing one.
        Log::Get().Error("LogFirebaseEvent_Group: \"" + eventName + "\" wants " +
                         std::to_string(totalParameters) + " parameters but has " +
                         std::to_string(parameterName.size()) + " names and " +
                         std::to_string(parameterValue.size()) + " values; not sent");
        return;
    }
    AnalyticsParams params;
    params.reserve(static_cast<size_t>(totalParameters));
    // Both arrays were found long enough above, so indexing up to totalParameters stays in range.
    for (size_t i = 0; i < static_cast<size_t>(totalParameters); ++i)
        params.emplace_back(parameterName[i], parameterValue[i]);
    AnalyticsService::Get().LogEvent(eventName, params);
}

void FirebaseAnalyticsHandler::PrintStatus(const std::string& _string, bool) {
    core::DebugLine(_string);
}
