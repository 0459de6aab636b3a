/*
 * Reads, writes, copies and runs the calls that scene data binds to an event. ReadPersistentCall
 * resolves the target and checks the operation and argument kind against the type registry during
 * loading, and a mismatch throws a DataError naming the key. InvokePersistentCall keeps no pointer
 * to the operation: it finds it again by name on each run and logs a mismatch instead of throwing.
 * The ValueTraits and BasicEvent templates in the header lead into these functions.
 */
#include "platform/ui/events.h"

#include "platform/device/log.h"
#include "platform/engine/game_object.h"

namespace eng::detail {

namespace {

// Paired by index with kArgKindOf: "float" is entry 2 in both, so it gives ArgKind::Float.
// Reordering one array alone would read arguments as the wrong kind.
constexpr const char* kArgKeys[] = {"text", "int", "float", "bool", "object"};
constexpr ArgKind kArgKindOf[] = {ArgKind::Text, ArgKind::Int, ArgKind::Float, ArgKind::Bool,
                                  ArgKind::Object};

std::string Takes(ArgKind k) {
    return k == ArgKind::None ? "no argument" : ArgKindName(k);
}

// Within adds the key to an error thrown deeper down, so the message leads to the field at fault.
template <class T>
void ReadInto(T& out, const Json& j, const ReadContext& ctx, const char* key) {
    try {
        ValueTraits<T>::FromJson(out, j, ctx);
    } catch (const DataError& e) {
        throw e.Within(key);
    }
}

// Fills only the member that matches `kind`; the others keep their defaults.
void ReadArgument(Arg& arg, const Json& j, const ReadContext& ctx, ArgKind kind, const char* key) {
    arg.kind = kind;
    switch (kind) {
        case ArgKind::Text:
            ReadInto(arg.s, j, ctx, key);
            break;
        case ArgKind::Int:
            ReadInto(arg.i, j, ctx, key);
            break;
        case ArgKind::Float:
            ReadInto(arg.f, j, ctx, key);
            break;
        case ArgKind::Bool:
            ReadInto(arg.b, j, ctx, key);
            break;
        case ArgKind::Object:
            ReadInto(arg.obj, j, ctx, key);
            break;
        case ArgKind::None:
            break;
    }
}

}  // namespace

// Builds the result in a local and moves it into `v` at the very end, so a binding that throws
// leaves `v` as it was.
void ReadPersistentCall(PersistentCall& v, const Json& j, const ReadContext& ctx) {
    if (!j.is_object()) Expected("a bound call {\"target\": ..., \"method\": ...}", j);
    PersistentCall call;

    // Stays None when no argument key is found, which lets a missing argument go through the same
    // kind comparison as a given one.
    ArgKind given = ArgKind::None;
    const Json* argJson = nullptr;
    const char* argKey = nullptr;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key == "target" || key == "type" || key == "method" || key == "dynamic") continue;
        bool isArg = false;
        for (size_t i = 0; i < std::size(kArgKeys); ++i) {
            if (key != kArgKeys[i]) continue;
            if (argJson)
                throw DataError(key,
                                "a bound call takes one argument, it already has " + std::string(argKey));
            argJson = &it.value();
            argKey = kArgKeys[i];
            given = kArgKindOf[i];
            isArg = true;
        }
        // Without this check a misspelled "txt" would pass as a binding without an argument.
        if (!isArg)
            throw DataError(
                key,
                "unknown key in a bound call (target, type, method, dynamic, or one of text, int, "
                "float, bool, object)");
    }

    auto t = j.find("target");
    if (t == j.end() || t->is_null()) throw DataError("target", "a bound call needs a target");
    Object* resolved = nullptr;
    std::string id;
    try {
        id = RefId(*t);
        resolved = &ctx.Resolve(id);
    } catch (const DataError& e) {
        throw e.Within("target");
    }

    auto m = j.find("method");
    if (m == j.end() || !m->is_string() || m->get<std::string>().empty())
        throw DataError("method", "a bound call needs the operation name (text)");
    call.method = m->get<std::string>();

    // Only a true value conflicts with an argument; "dynamic": false beside "int": 3 reads like
    // the "int" alone.
    if (auto d = j.find("dynamic"); d != j.end()) ReadInto(call.dynamic, *d, ctx, "dynamic");
    if (call.dynamic && argJson)
        throw DataError("dynamic",
                        "a dynamic call passes the event's value; drop the \"" + std::string(argKey) + "\"");

    ArgKind wanted = ArgKind::None;
    auto type = j.find("type");
    if (type != j.end() && !type->is_string()) throw DataError("type", "expected a type name (text)");
    if (type != j.end() && type->get<std::string>() == "GameObject") {
        call.objectTarget = Ref<GameObject>(AsGameObject(*resolved));
        call.typeName = "GameObject";
        if (call.method != "SetActive")
            throw DataError(
                "method", "GameObject has no operation '" + call.method + "' a binding can call (SetActive)");
        wanted = ArgKind::Bool;
    } else {
        Component* target = nullptr;
        if (type != j.end()) {
            const std::string name = type->get<std::string>();
            const TypeInfo* info = TypeRegistry::Get().Find(name);
            if (!info || !info->isComponent) throw DataError("type", "unknown component type '" + name + "'");
            // The id may name the component itself, accepted only if its type is exactly the one
            // asked for; otherwise the component is looked up on the object.
            auto* asComponent = dynamic_cast<Component*>(resolved);
            if (asComponent && &asComponent->type() == info)
                target = asComponent;
            else if (GameObject* go = AsGameObject(*resolved))
                target = go->GetComponent(*info);
            if (!target) throw DataError("target", "'" + id + "' has no " + name);
        } else {
            target = dynamic_cast<Component*>(resolved);
            if (!target)
                throw DataError("target",
                                "'" + id + "' is an object; give \"type\" to pick one of its components");
        }
        call.target = Ref<Component>(target);
        // Label() joins typeName and method, so both must be set before the error messages below
        // use it.
        call.typeName = target->type().name;
        const OpInfo* op = target->type().Op(call.method);
        if (!op) throw DataError("method", call.typeName + " has no operation '" + call.method + "'");
        if (op->routine)
            throw DataError("method", call.Label() + " is a routine; a binding cannot start one");
        wanted = op->arg;
    }

    // An argument beside a dynamic call was refused above, so here only the operation's kind
    // matters. Otherwise the kinds must be equal, with no conversion: "int": 3 for an operation
    // taking a float is refused.
    if (call.dynamic) {
        if (wanted != ArgKind::Float)
            throw DataError("dynamic",
                            "a dynamic call passes a float, " + call.Label() + " takes " + Takes(wanted));
    } else if (given != wanted) {
        throw DataError("method",
                        call.Label() + " takes " + Takes(wanted) + ", the binding gives " + Takes(given));
    }
    if (argJson) ReadArgument(call.argument, *argJson, ctx, given, argKey);
    v = std::move(call);
}

Json WritePersistentCall(const PersistentCall& v) {
    Json o = Json::object();
    const Object* target = v.objectTarget ? static_cast<const Object*>(v.objectTarget.get()) : v.target.get();
    o["target"] = target ? Json(RefLabel(target)) : Json(nullptr);
    // A component target needs no "type": reading takes the type from the component itself.
    if (v.objectTarget) o["type"] = "GameObject";
    o["method"] = v.method;
    const Arg& a = v.argument;
    switch (a.kind) {
        case ArgKind::None:
            break;
        case ArgKind::Text:
            o["text"] = a.s;
            break;
        case ArgKind::Int:
            o["int"] = a.i;
            break;
        case ArgKind::Float:
            o["float"] = ValueTraits<float>::ToJson(a.f);
            break;
        case ArgKind::Bool:
            o["bool"] = a.b;
            break;
        case ArgKind::Object:
            o["object"] = ValueTraits<Ref<GameObject>>::ToJson(a.obj);
            break;
    }
    if (v.dynamic) o["dynamic"] = true;
    return o;
}

// The assignment also copies the references of `s`, so each is then redone through `ctx`;
// otherwise a copied button could still call into the original's objects.
void CopyPersistentCall(PersistentCall& d, const PersistentCall& s, const CopyContext& ctx) {
    d = s;
    if (Component* c = s.target.get()) d.target = Ref<Component>(dynamic_cast<Component*>(ctx.Remap(c)));
    ValueTraits<Ref<GameObject>>::Copy(d.objectTarget, s.objectTarget, ctx);
    ValueTraits<Ref<GameObject>>::Copy(d.argument.obj, s.argument.obj, ctx);
}

void InvokePersistentCall(const PersistentCall& call, const float* value) {
    Arg arg = call.argument;
    if (call.dynamic) {
        if (!value) {
            Log::Get().Error("Bound call " + call.Label() + " skipped: the event has no value to pass");
            return;
        }
        // Starts from an empty Arg so nothing of the stored argument travels along: a slider at
        // 0.25 passes kind Float with f = 0.25.
        arg = Arg{};
        arg.kind = ArgKind::Float;
        arg.f = *value;
    }
    try {
        // raw() tells that the call was bound to an object even when get() gives null because that
        // object is gone.
        if (call.objectTarget.raw()) {
            GameObject* go = call.objectTarget.get();
            if (!go) {
                Log::Get().Error("Bound call " + call.Label() + " skipped: its target was destroyed");
                return;
            }
            // Relies on ReadPersistentCall accepting nothing but a bool for an object target.
            go->SetActive(arg.b);
            return;
        }
        Component* c = call.target.get();
        if (!c) {
            Log::Get().Error("Bound call " + call.Label() + " skipped: its target was destroyed");
            return;
        }
        // Checked again because `calls` is public and code can fill it without ReadPersistentCall.
        // For a dynamic call arg.kind is Float by now, so the operation must take a float.
        const OpInfo* op = c->type().Op(call.method);
        if (!op || op->routine || !op->call || op->arg != arg.kind) {
            Log::Get().Error("Bound call " + call.Label() + " skipped: " + c->type().name +
                             " has no such operation taking " + Takes(arg.kind));
            return;
        }
        op->call(*c, arg);
    } catch (const std::exception& e) {
        // A std::exception from the operation ends here, so BasicEvent::Invoke goes on to the next
        // bound call.
        Log::Get().Error("Bound call " + call.Label() + " failed: " + e.what());
    }
}

// Kept out of the template so that the header needs no logging include.
void ReportListenerFailure(const std::exception& e) {
    Log::Get().Error(std::string("Event listener failed: ") + e.what());
}

}  // namespace eng::detail
