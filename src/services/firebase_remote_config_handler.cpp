/*
 * Defines the component's static members and describes its fields and records to the type system.
 * It holds no fetching logic; apart from the descriptions there is only a debug print helper.
 */
#include "services/firebase_remote_config_handler.h"

#include "core/ads_hooks.h"

using namespace eng;

Ref<FirebaseRemoteConfigHandler> FirebaseRemoteConfigHandler::instance_;
// Both lists are static, so subscribers belong to the class and not to one component.
std::vector<std::function<void()>> FirebaseRemoteConfigHandler::RemoteConfigUpdated;
std::vector<std::function<void()>> FirebaseRemoteConfigHandler::RemoteConfigureFailed;

void FirebaseRemoteConfigHandler::remoteData::Describe(TypeBuilder<remoteData>& t) {
    t.field("key", &remoteData::key)
        .field("value", &remoteData::value)
        .field("defaultvalue", &remoteData::defaultvalue)
        .field("valueType", &remoteData::valueType);
}

void FirebaseRemoteConfigHandler::Describe(TypeBuilder<FirebaseRemoteConfigHandler>& t) {
    // The callbacks themselves are not exposed as data. Each lambda reports the list's size when
    // it is called, so two subscribers read as 2.
    t.classField("Instance", &FirebaseRemoteConfigHandler::instance_)
        .classValue("RemoteConfigUpdated", "callback list (handlers)",
                    [] { return Json(RemoteConfigUpdated.size()); })
        .classValue("RemoteConfigureFailed", "callback list (handlers)",
                    [] { return Json(RemoteConfigureFailed.size()); });
    t.field("RemoteData", &FirebaseRemoteConfigHandler::RemoteData)
        .field("dict", &FirebaseRemoteConfigHandler::dict)
        .field("initialized", &FirebaseRemoteConfigHandler::initialized);
}

void FirebaseRemoteConfigHandler::PrintStatus(const std::string& _string, bool) {
    core::DebugLine(_string);
}
