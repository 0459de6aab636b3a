#pragma once
// What a button press or a slider move calls: bound calls stored in scene data, then listeners
// added by code at run time.
//
// A bound call in scene data:
//   {"target": {"ref": "manager"}, "method": "GP_Buttons_Fun", "text": "Home"}
// `target` is a component id, or an object id with "type": "TypeName" to pick that object's
// component of the type ("type": "GameObject" with "method": "SetActive" and a bool calls the
// object itself, as menus do to show and hide panels). The argument is one of "text", "int",
// "float", "bool", "object" ({"ref": "id"} or null) or absent for an operation without one; it must
// be the kind the operation takes. "dynamic": true (and no argument) passes the event's own value,
// a slider's new value, to an operation that takes a float. An event is written as an array of
// bound calls. Mistakes stop the scene load, naming the field ("Button.onClick[1].method").
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/registry.h"

namespace eng {

struct PersistentCall {
    Ref<Component> target;
    Ref<GameObject> objectTarget;  // set instead of `target` for calls on the object itself
    std::string typeName;          // the target's type, kept for messages after it is gone
    std::string method;
    Arg argument;  // kind None for operations without argument and dynamic calls
    bool dynamic = false;

    // "GP_Manager.GP_Buttons_Fun", as messages name the call.
    std::string Label() const { return typeName + "." + method; }
};

using CallList = std::vector<PersistentCall>;

namespace detail {
// Runs one bound call, guarded: a missing target or a failure is an error line, never a throw.
// `value` is the event's value for dynamic calls (null when the event has none).
void InvokePersistentCall(const PersistentCall& call, const float* value);
void ReportListenerFailure(const std::exception& e);
void ReadPersistentCall(PersistentCall& v, const Json& j, const ReadContext& ctx);
Json WritePersistentCall(const PersistentCall& v);
void CopyPersistentCall(PersistentCall& d, const PersistentCall& s, const CopyContext& ctx);
}  // namespace detail

// An event with no value (`Event`, a button's onClick) or with a float (`FloatEvent`, a slider's
// onValueChanged). Invoke runs the bound calls in order, then the listeners in the order added;
// each is guarded, so one that throws is logged and the rest still run. Listeners added or removed
// while the event runs take part from the next Invoke.
template <class... Args>
struct BasicEvent {
    static_assert(sizeof...(Args) == 0 || (sizeof...(Args) == 1 && (std::is_same_v<Args, float> && ...)),
                  "events carry nothing or a float");
    using Listener = std::function<void(Args...)>;

    std::vector<PersistentCall> calls;
    std::vector<std::pair<int, Listener>> listeners;

    // Returns the id RemoveListener takes.
    int AddListener(Listener fn) {
        listeners.emplace_back(nextId_, std::move(fn));
        return nextId_++;
    }
    void RemoveListener(int id) {
        std::erase_if(listeners, [id](const auto& l) { return l.first == id; });
    }
    // Removes the listeners added by code; the bound calls from scene data stay.
    void RemoveAllListeners() { listeners.clear(); }
    size_t listenerCount() const { return listeners.size(); }

    void Invoke(Args... args) {
        // Work on copies: a call may change this event or destroy its owner.
        const std::vector<PersistentCall> bound = calls;
        const std::vector<std::pair<int, Listener>> added = listeners;
        const float* value = nullptr;
        [[maybe_unused]] float v = 0;
        if constexpr (sizeof...(Args) == 1) {
            v = (args, ...);
            value = &v;
        }
        for (const PersistentCall& c : bound)
            detail::InvokePersistentCall(c, value);
        for (const auto& [id, fn] : added) {
            if (!fn) continue;
            try {
                fn(args...);
            } catch (const std::exception& e) {
                detail::ReportListenerFailure(e);
            }
        }
    }

  private:
    int nextId_ = 1;
};

using Event = BasicEvent<>;
using FloatEvent = BasicEvent<float>;

template <>
struct ValueTraits<PersistentCall> {
    static constexpr bool kIsRef = false;
    static std::string Name() { return "PersistentCall"; }
    static void FromJson(PersistentCall& v, const Json& j, const ReadContext& ctx) {
        detail::ReadPersistentCall(v, j, ctx);
    }
    static Json ToJson(const PersistentCall& v) { return detail::WritePersistentCall(v); }
    static void Copy(PersistentCall& d, const PersistentCall& s, const CopyContext& ctx) {
        detail::CopyPersistentCall(d, s, ctx);
    }
    static bool FromText(PersistentCall&, std::string_view) { return false; }
    static Object* Target(const PersistentCall&) { return nullptr; }
};

// Scene data holds the bound calls only; listeners belong to the running game and are not copied.
template <class... Args>
struct ValueTraits<BasicEvent<Args...>> {
    using E = BasicEvent<Args...>;
    static constexpr bool kIsRef = false;
    static std::string Name() { return sizeof...(Args) == 0 ? "Event" : "FloatEvent"; }
    static void FromJson(E& v, const Json& j, const ReadContext& ctx) {
        if (j.is_null()) {
            v.calls.clear();
            return;
        }
        std::vector<PersistentCall> read;
        ValueTraits<std::vector<PersistentCall>>::FromJson(read, j, ctx);
        if constexpr (sizeof...(Args) == 0) {
            for (size_t i = 0; i < read.size(); ++i) {
                if (read[i].dynamic)
                    throw DataError("[" + std::to_string(i) + "].dynamic",
                                    "this event has no value to pass on");
            }
        }
        v.calls = std::move(read);
    }
    static Json ToJson(const E& v) { return ValueTraits<std::vector<PersistentCall>>::ToJson(v.calls); }
    static void Copy(E& d, const E& s, const CopyContext& ctx) {
        ValueTraits<std::vector<PersistentCall>>::Copy(d.calls, s.calls, ctx);
    }
    static bool FromText(E&, std::string_view) { return false; }
    static Object* Target(const E&) { return nullptr; }
};

}  // namespace eng
