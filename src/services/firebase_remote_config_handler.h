#pragma once
// Holder of the remote configuration records the scene data carries. The game fetches and applies
// no remote values: the records, the map and the subscriber lists only give that data its home.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"

class FirebaseRemoteConfigHandler : public eng::Component {
    ENG_COMPONENT(FirebaseRemoteConfigHandler)
  public:
    // How a remote value is read.
    enum class Type { String = 0, Number = 1, Bool = 2 };

    struct remoteData {
        ENG_RECORD(remoteData)
        std::string key;
        std::string value;         // the value last received
        std::string defaultvalue;  // used while none was received
        Type valueType = Type::String;
    };

    // Never set: remote configuration is not fetched in this game.
    static eng::Ref<FirebaseRemoteConfigHandler> Instance() { return instance_; }

    std::vector<remoteData> RemoteData;
    // Fetched values by key, of any kind (text, number, bool).
    std::map<std::string, eng::Json> dict;
    // Subscribers for applied and for failed fetches; nothing runs them yet.
    static std::vector<std::function<void()>> RemoteConfigUpdated;
    static std::vector<std::function<void()>> RemoteConfigureFailed;
    bool initialized = false;

    // A debug line: written as info only while the ads facade exists with DebugMode on.
    static void PrintStatus(const std::string& _string, bool errorLog);

  private:
    static eng::Ref<FirebaseRemoteConfigHandler> instance_;
};

namespace eng {

template <>
struct EnumNames<FirebaseRemoteConfigHandler::Type> {
    static constexpr std::string_view names[] = {"String", "Number", "Bool"};
};

// The fetched-values map, as scene data would write it: a JSON object of plain values.
template <>
struct ValueTraits<std::map<std::string, Json>> : PlainTraits<std::map<std::string, Json>> {
    static std::string Name() { return "map<text, any>"; }
    static void FromJson(std::map<std::string, Json>& v, const Json& j, const ReadContext&) {
        if (!j.is_object()) detail::Expected("object", j);
        std::map<std::string, Json> out;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!it.value().is_primitive() || it.value().is_null())
                throw DataError(it.key(),
                                "expected text, number or bool, got " + detail::JsonKind(it.value()));
            out[it.key()] = it.value();
        }
        v = std::move(out);
    }
    static Json ToJson(const std::map<std::string, Json>& v) {
        Json o = Json::object();
        for (const auto& [k, x] : v)
            o[k] = x;
        return o;
    }
};

}  // namespace eng
