/*
 * Holds the parts of field reading that need no template: strict parsers, error texts and the
 * steps from an engine object to the part a reference asks for. Bad scene data throws DataError,
 * while the text parsers return false and leave their output untouched. A reference that turns out
 * wrong after loading is only logged.
 */
#include "platform/device/diagnostics.h"
#include "platform/engine/game_object.h"

#include <charconv>
#include <cstdlib>

namespace eng::detail {

std::string JsonKind(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "bool";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "integer";
        case Json::value_t::number_float:
            return "number";
        case Json::value_t::string:
            return "text";
        case Json::value_t::array:
            return "array";
        case Json::value_t::object:
            return "object";
        default:
            return "unknown";
    }
}

void Expected(const char* what, const Json& j) {
    throw DataError(std::string("expected ") + what + ", got " + JsonKind(j));
}

bool ParseBool(std::string_view t, bool& out) {
    if (t == "true" || t == "1") {
        out = true;
        return true;
    }
    if (t == "false" || t == "0") {
        out = false;
        return true;
    }
    return false;
}

bool ParseInt(std::string_view t, int& out) {
    int v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The end pointer must reach the end of the text, so "12" passes while "12a" fails. Leading
    // blanks and a plus sign are refused by from_chars itself.
    if (ec != std::errc() || p != t.data() + t.size() || t.empty()) return false;
    out = v;
    return true;
}

bool ParseFloat(std::string_view t, float& out) {
    // Same rules as ints: the whole text, no blanks, and the same in every locale (strtof is neither).
    float v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // from_chars accepts "inf" and "nan" as valid floats, hence the extra finiteness test.
    if (ec != std::errc() || p != t.data() + t.size() || t.empty() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

float ReadFloat(const Json& j) {
    if (!j.is_number()) Expected("number", j);
    double d = j.get<double>();
    // Tested as a double before narrowing: 1e39 is a finite double but lies beyond the largest
    // float, about 3.4e38.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        throw DataError("number out of range");
    return static_cast<float>(d);
}

Vector3 ReadVector3(const Json& j) {
    if (!j.is_array() || j.size() != 3) Expected("[x, y, z]", j);
    return {ReadFloat(j[0]), ReadFloat(j[1]), ReadFloat(j[2])};
}

std::string RefId(const Json& j) {
    // The object must hold "ref" and nothing else, so a stray extra key is an error instead of
    // being ignored.
    if (j.is_object() && j.size() == 1 && j.contains("ref") && j["ref"].is_string())
        return j["ref"].get<std::string>();
    throw DataError("expected a reference {\"ref\": \"id\"} or null, got " + JsonKind(j));
}

GameObject* AsGameObject(Object& o) {
    if (auto* go = dynamic_cast<GameObject*>(&o)) return go;
    if (auto* c = dynamic_cast<Component*>(&o)) return &c->gameObject();
    return nullptr;
}

Transform* AsTransform(Object& o) {
    GameObject* go = AsGameObject(o);
    return go ? &go->transform() : nullptr;
}

// A component is matched only against itself; its neighbours on the same object are not searched.
// For a game object the first match in component order wins.
Component* FindComponent(Object& o, bool (*match)(Component*)) {
    if (auto* c = dynamic_cast<Component*>(&o)) return match(c) ? c : nullptr;
    if (auto* go = dynamic_cast<GameObject*>(&o)) {
        for (const auto& c : go->components())
            if (match(c.get())) return c.get();
    }
    return nullptr;
}

std::string RefLabel(const Object* o) {
    if (auto* go = dynamic_cast<const GameObject*>(o)) return go->path();
    if (auto* c = dynamic_cast<const Component*>(o)) return c->gameObject().path() + ":" + c->type().name;
    return "?";
}

void ReportLateMismatch(const std::string& id, const std::string& wanted) {
    Diagnostics::Get().Error("Reference '" + id + "' is not a " + wanted +
                             " and has none; it reads as empty");
}

// A transform is represented by its game object wherever an Object pointer is needed;
// TransformOfObject makes the way back.
Object* TransformObject(Transform* t) {
    return t ? &t->gameObject() : nullptr;
}

Transform* TransformOfObject(Object* o) {
    return o ? AsTransform(*o) : nullptr;
}

}  // namespace eng::detail
