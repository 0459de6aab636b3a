/*
 * Ensures seven component types in the shared registry, one call for each. A new service component
 * needs its own include and its own line here before scene files can name it.
 */
#include "services/register.h"

#include "services/firebase_analytics_handler.h"
#include "services/firebase_initializer.h"
#include "services/firebase_remote_config_handler.h"
#include "services/game_analytics_initializer.h"
#include "services/in_app_review.h"
#include "services/store_prompts.h"

void RegisterServicesTypes() {
    auto& r = eng::TypeRegistry::Get();
    r.Ensure<FirebaseAnalyticsHandler>();
    r.Ensure<FireBaseInitializer>();
    r.Ensure<FirebaseRemoteConfigHandler>();
    r.Ensure<GameAnalyticsInitializer>();
    r.Ensure<InAppReview>();
    r.Ensure<InAppUpdate>();
    r.Ensure<AttPermissionRequest>();
}
