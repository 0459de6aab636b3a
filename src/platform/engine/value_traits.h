/*
 * Gives each field type the same set of static operations, so code that handles fields can name,
 * read, write, copy and set them without knowing the type. Simple types take defaults from
 * PlainTraits, vectors recurse into their element type, and records go through the functions in
 * their registered FieldInfo. References look up targets through the ReadContext and are
 * redirected through the CopyContext. Bad data throws DataError, and each enclosing vector or
 * record adds its index or key as the error passes outward.
 */
#pragma once
// How each kind of field value is read from scene data, printed, copied and set from text.
// Included by registry.h; specialise ValueTraits for new value kinds.
#include <cmath>
#include <concepts>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace eng {

// These two are only declared here. Json, Object, Component, TypeBuilder and the contexts are used
// below without a declaration, so the including header must supply them before this point.
class GameObject;
class Transform;

// Left undefined on purpose of the lookup: a field type without a specialisation fails to compile
// instead of being skipped at run time.
template <class T, class Enable = void>
struct ValueTraits;

// A data record: has a Describe and is not a component.
template <class T>
concept IsRecord = requires(TypeBuilder<T>& b) {
    T::Describe(b);
}
&&!std::is_base_of_v<Component, T>;

namespace detail {
std::string JsonKind(const Json& j);
[[noreturn]] void Expected(const char* what, const Json& j);
bool ParseBool(std::string_view text, bool& out);
bool ParseInt(std::string_view text, int& out);
bool ParseFloat(std::string_view text, float& out);
float ReadFloat(const Json& j);
Vector3 ReadVector3(const Json& j);
std::string RefId(const Json& j);
GameObject* AsGameObject(Object& o);
Transform* AsTransform(Object& o);
// The first component on the object (or the component itself) that `match` accepts.
Component* FindComponent(Object& o, bool (*match)(Component*));
std::string RefLabel(const Object* o);
// An error line for a reference whose target, built after the file was read, is not of its type.
void ReportLateMismatch(const std::string& id, const std::string& wanted);
Object* TransformObject(Transform* t);
Transform* TransformOfObject(Object* o);

// Chooses the lookup at compile time; null means the object has no such part. Since the helpers
// step from a component to its game object, an id that names a component can also fill a
// GameObject or Transform field.
template <class T>
T* RefTarget(Object& o) {
    if constexpr (std::is_same_v<T, GameObject>) {
        return AsGameObject(o);
    } else if constexpr (std::is_same_v<T, Transform>) {
        return AsTransform(o);
    } else {
        static_assert(std::is_base_of_v<Component, T>,
                      "references lead to objects, transforms or components");
        // The static_cast is valid because the match function has already confirmed the type with
        // dynamic_cast. The lambda captures nothing, which lets it convert to the plain function
        // pointer that FindComponent takes.
        return static_cast<T*>(FindComponent(o, [](Component* c) { return dynamic_cast<T*>(c) != nullptr; }));
    }
}
template <class T>
std::string RefTypeName() {
    if constexpr (std::is_same_v<T, GameObject>)
        return "GameObject";
    else if constexpr (std::is_same_v<T, Transform>)
        return "Transform";
    else if constexpr (requires { T::kTypeName; })
        return std::string(T::kTypeName);
    else
        return "Component";
}
}  // namespace detail

// Defaults for values that are copied by assignment, cannot be set from text and refer to no
// object. The functions are static, not virtual: a specialisation replaces one by declaring the
// same name, and only calls made through ValueTraits see the replacement.
template <class T>
struct PlainTraits {
    static constexpr bool kIsRef = false;
    static void Copy(T& d, const T& s, const CopyContext&) { d = s; }
    static bool FromText(T&, std::string_view) { return false; }
    static Object* Target(const T&) { return nullptr; }
};

template <>
struct ValueTraits<bool> : PlainTraits<bool> {
    static std::string Name() { return "bool"; }
    static void FromJson(bool& v, const Json& j, const ReadContext&) {
        // Scene data must hold a real boolean: the number 1 is refused here, although FromText
        // accepts the text "1".
        if (!j.is_boolean()) detail::Expected("bool", j);
        v = j.get<bool>();
    }
    static Json ToJson(const bool& v) { return v; }
    static bool FromText(bool& v, std::string_view t) { return detail::ParseBool(t, v); }
};

template <>
struct ValueTraits<int> : PlainTraits<int> {
    static std::string Name() { return "int"; }
    static void FromJson(int& v, const Json& j, const ReadContext&) {
        // A number written with a decimal point, such as 2.0, counts as a float even when its
        // value is whole, so it ends at Expected below.
        if (j.is_number_integer()) {
            auto x = j.get<long long>();
            // Compared as long long because a direct cast would lose the high bits: 3000000000
            // would turn into -1294967296.
            if (x >= std::numeric_limits<int>::min() && x <= std::numeric_limits<int>::max()) {
                v = static_cast<int>(x);
                return;
            }
            throw DataError("integer out of the 32-bit range");
        }
        if (j.is_number_unsigned()) throw DataError("integer out of the 32-bit range");
        detail::Expected("int", j);
    }
    static Json ToJson(const int& v) { return v; }
    static bool FromText(int& v, std::string_view t) { return detail::ParseInt(t, v); }
};

template <>
struct ValueTraits<float> : PlainTraits<float> {
    static std::string Name() { return "float"; }
    static void FromJson(float& v, const Json& j, const ReadContext&) { v = detail::ReadFloat(j); }
    // JSON has no spelling for infinity or NaN, so they are written as null, which FromJson does
    // not accept back.
    static Json ToJson(const float& v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }
    static bool FromText(float& v, std::string_view t) { return detail::ParseFloat(t, v); }
};

template <>
struct ValueTraits<std::string> : PlainTraits<std::string> {
    static std::string Name() { return "text"; }
    static void FromJson(std::string& v, const Json& j, const ReadContext&) {
        if (!j.is_string()) detail::Expected("text", j);
        v = j.get<std::string>();
    }
    static Json ToJson(const std::string& v) { return v; }
    static bool FromText(std::string& v, std::string_view t) {
        // Any text is a valid value, the empty one included, so this cannot report failure.
        v = std::string(t);
        return true;
    }
};

template <>
struct ValueTraits<Vector3> : PlainTraits<Vector3> {
    static std::string Name() { return "Vector3"; }
    static void FromJson(Vector3& v, const Json& j, const ReadContext&) { v = detail::ReadVector3(j); }
    static Json ToJson(const Vector3& v) { return Json::array({v.x, v.y, v.z}); }
};

// Rotations are written as Euler angles in degrees [x, y, z] (or a raw quaternion [x, y, z, w]).
template <>
struct ValueTraits<Quaternion> : PlainTraits<Quaternion> {
    static std::string Name() { return "Quaternion"; }
    static void FromJson(Quaternion& v, const Json& j, const ReadContext&) {
        // The number of elements decides the form. Four are taken as a quaternion; anything else
        // goes to ReadVector3, which accepts exactly three.
        if (j.is_array() && j.size() == 4) {
            Quaternion q{detail::ReadFloat(j[0]), detail::ReadFloat(j[1]), detail::ReadFloat(j[2]),
                         detail::ReadFloat(j[3])};
            // The dot product is the squared length, so the limit of 1e-8 refuses quaternions
            // shorter than 1e-4. Normalizing one of those would divide by almost nothing.
            if (Quaternion::Dot(q, q) < 1e-8f) throw DataError("quaternion of zero length");
            v = q.normalized();
            return;
        }
        v = Quaternion::Euler(detail::ReadVector3(j));
    }
    // The output is in Euler form even if the value was read from four numbers, so the text may
    // differ from the source while meaning the same rotation.
    static Json ToJson(const Quaternion& v) {
        Vector3 e = v.eulerAngles();
        return Json::array({e.x, e.y, e.z});
    }
};

// Colours are "#RRGGBB", "#RRGGBBAA" or [r, g, b] / [r, g, b, a] with channels 0..1.
template <>
struct ValueTraits<Color> : PlainTraits<Color> {
    static std::string Name() { return "Color"; }
    static void FromJson(Color& v, const Json& j, const ReadContext&) {
        if (j.is_string()) {
            if (!Color::FromHex(j.get<std::string>(), v))
                throw DataError("colour text must be #RRGGBB or #RRGGBBAA");
            return;
        }
        if (!j.is_array() || (j.size() != 3 && j.size() != 4)) detail::Expected("colour", j);
        // With three channels alpha becomes 1, so [1, 0, 0] is opaque red.
        v = {detail::ReadFloat(j[0]), detail::ReadFloat(j[1]), detail::ReadFloat(j[2]),
             j.size() == 4 ? detail::ReadFloat(j[3]) : 1.0f};
    }
    static Json ToJson(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
};

// Reading leaves a reference in one of three states: empty, bound to its target, or pending with a
// Later that finds the target once it has been built.
template <class T>
struct ValueTraits<Ref<T>> {
    static constexpr bool kIsRef = true;
    static std::string Name() { return "Ref<" + detail::RefTypeName<T>() + ">"; }
    static void FromJson(Ref<T>& v, const Json& j, const ReadContext& ctx) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        std::string id = detail::RefId(j);
        FieldTarget target = ctx.ResolveField(id);
        // The target's type cannot be tested before it exists, so that test moves to
        // Later::Resolve. There a mismatch is logged and reads as empty, whereas below it throws.
        if (target.later) {
            v = Ref<T>(std::make_shared<Later>(std::move(target.later), std::move(id)));
            return;
        }
        // An id that resolves to no object leaves the reference empty and raises no error at this
        // point.
        if (!target.object) {
            v.reset();
            return;
        }
        T* p = detail::RefTarget<T>(*target.object);
        if (!p) throw DataError("'" + id + "' is not a " + detail::RefTypeName<T>() + " and has none");
        v = Ref<T>(p);
    }
    // Writes a readable label, such as an object's path, and not the {"ref": "id"} form, so
    // FromJson cannot read the result back.
    static Json ToJson(const Ref<T>& v) {
        T* p = v.get();
        if (!p) return nullptr;
        return detail::RefLabel(asObject(p));
    }
    static void Copy(Ref<T>& d, const Ref<T>& s, const CopyContext& ctx) {
        // A target not built yet cannot be inside the tree being copied; the copy waits for it too.
        if (s.pending()) {
            d = s;
            return;
        }
        T* p = s.get();
        if (!p) {
            d.reset();
            return;
        }
        // Remap works on Object pointers, so a transform travels as its game object and is turned
        // back afterwards. For other types the static_cast is unchecked: it relies on Remap
        // returning an object of the same type as the one passed in, or null.
        Object* mapped = ctx.Remap(asObject(p));
        if constexpr (std::is_same_v<T, Transform>)
            d = Ref<T>(detail::TransformOfObject(mapped));
        else
            d = Ref<T>(static_cast<T*>(mapped));
    }
    static bool FromText(Ref<T>&, std::string_view) { return false; }
    static Object* Target(const Ref<T>& v) {
        T* p = v.get();
        return p ? asObject(p) : nullptr;
    }

  private:
    static Object* asObject(T* p) {
        if constexpr (std::is_same_v<T, Transform>)
            return detail::TransformObject(p);
        else
            return p;
    }
    // The target of a reference into a part built later: the object the id names, taken as a T
    // the same way as when the file is read.
    class Later final : public PendingTarget {
      public:
        Later(std::shared_ptr<const PendingObject> object, std::string id)
            : object_(std::move(object)), id_(std::move(id)) {}
        // The result loses its type, so it has to be a T* exactly and be cast back to T*. A
        // pointer to one of T's bases can hold a different address and would be misread. A missing
        // object gives null without a log line; only a wrong type is reported.
        void* Resolve() const override {
            Object* o = object_->Resolve();
            if (!o) return nullptr;
            T* p = detail::RefTarget<T>(*o);
            if (!p) detail::ReportLateMismatch(id_, detail::RefTypeName<T>());
            return p;
        }

      private:
        std::shared_ptr<const PendingObject> object_;
        std::string id_;
    };
};

template <class T>
struct ValueTraits<std::vector<T>> {
    static constexpr bool kIsRef = false;
    static std::string Name() { return "array<" + ValueTraits<T>::Name() + ">"; }
    static void FromJson(std::vector<T>& v, const Json& j, const ReadContext& ctx) {
        if (!j.is_array()) detail::Expected("array", j);
        // Elements are read into a temporary, so an error in any of them leaves v as it was.
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                ValueTraits<T>::FromJson(out[i], j[i], ctx);
            } catch (const DataError& e) {
                // A failure in the third element adds "[2]" to the error, which tells the reader
                // where in the data to look.
                throw e.Within("[" + std::to_string(i) + "]");
            }
        }
        v = std::move(out);
    }
    static Json ToJson(const std::vector<T>& v) {
        Json a = Json::array();
        for (const T& x : v)
            a.push_back(ValueTraits<T>::ToJson(x));
        return a;
    }
    // Copies element by element so that references inside are redirected to the copied tree;
    // assigning the whole vector would skip the Remap step. Old elements beyond the source's size
    // are dropped by the resize.
    static void Copy(std::vector<T>& d, const std::vector<T>& s, const CopyContext& ctx) {
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i)
            ValueTraits<T>::Copy(d[i], s[i], ctx);
    }
    static bool FromText(std::vector<T>&, std::string_view) { return false; }
    static Object* Target(const std::vector<T>&) { return nullptr; }
};

// Enums are read and printed by name; give an enum a table with
//   template <> struct EnumNames<Side> { static constexpr std::string_view names[] = {"Left", "Right"}; };
template <class E>
struct EnumNames;

// Applies to enums that have an EnumNames table; a field of an enum without one does not compile.
// Names map to values by position, so the enumerators must start at 0 and follow the table without
// gaps. With names "Left" and "Right", the text "Right" matches at index 1 and becomes the value
// 1.
template <class E>
requires std::is_enum_v<E> && requires {
    EnumNames<E>::names;
}
struct ValueTraits<E> : PlainTraits<E> {
    static std::string Name() { return "enum"; }
    static void FromJson(E& v, const Json& j, const ReadContext&) {
        if (j.is_string()) {
            if (!FromText(v, j.get<std::string>()))
                throw DataError("unknown value '" + j.get<std::string>() + "'");
            return;
        }
        detail::Expected("enum name", j);
    }
    static Json ToJson(const E& v) {
        auto i = static_cast<size_t>(v);
        constexpr size_t n = std::size(EnumNames<E>::names);
        // A value outside the table is written as its number. A negative one becomes a huge
        // size_t, so it fails the same test and never indexes the table.
        return i < n ? Json(std::string(EnumNames<E>::names[i])) : Json(static_cast<long long>(v));
    }
    static bool FromText(E& v, std::string_view t) {
        size_t i = 0;
        for (auto n : EnumNames<E>::names) {
            if (n == t) {
                v = static_cast<E>(i);
                return true;
            }
            ++i;
        }
        return false;
    }
};

// Handles records through their registered fields, so a member that Describe does not register is
// neither read, written nor copied here.
template <class T>
requires IsRecord<T>
struct ValueTraits<T> {
    static constexpr bool kIsRef = false;
    static std::string Name() { return std::string(T::kTypeName); }
    static const TypeInfo& Info() { return TypeRegistry::Get().Ensure<T>(); }
    static void FromJson(T& v, const Json& j, const ReadContext& ctx) {
        if (!j.is_object()) detail::Expected("object", j);
        const TypeInfo& info = Info();
        // Only the keys present are read, so a field left out of the data keeps the value v
        // already had. Fields are stored directly into v: those read before an error stay changed,
        // unlike in a vector.
        for (auto it = j.begin(); it != j.end(); ++it) {
            const FieldInfo* f = info.Field(it.key());
            // An unknown key is an error, so a misspelled field name cannot pass as a field left
            // at its default.
            if (!f) throw DataError(it.key(), "no such field in " + info.name);
            try {
                f->read(&v, it.value(), ctx);
            } catch (const DataError& e) {
                // Nested errors gather their path from the inside out: a bad "size" in element 2
                // of "items" adds "size", then "[2]", then "items".
                throw e.Within(it.key());
            }
        }
    }
    static Json ToJson(const T& v) {
        Json o = Json::object();
        for (const FieldInfo& f : Info().fields)
            o[f.name] = f.write(&v);
        return o;
    }
    static void Copy(T& d, const T& s, const CopyContext& ctx) {
        // Each field uses its own copy function, which lets references nested in a record be
        // redirected just like direct ones.
        for (const FieldInfo& f : Info().fields)
            f.copy(&d, &s, ctx);
    }
    static bool FromText(T&, std::string_view) { return false; }
    static Object* Target(const T&) { return nullptr; }
};

}  // namespace eng
