#pragma once
// The type registry: each component (and each data record used in fields) describes its fields and
// public operations once. Scene files, button bindings, scheduled calls, routines started by name,
// scripted sessions and copies of objects all go through it; nothing else finds code by a string.
//
//   class Lamp : public eng::Component {
//       ENG_COMPONENT(Lamp)
//   public:
//       float brightness = 1;
//       void TurnOn();
//       eng::Routine Blink();
//   };
//   void Lamp::Describe(eng::TypeBuilder<Lamp>& t) {
//       t.field("brightness", &Lamp::brightness).op("TurnOn", &Lamp::TurnOn).op("Blink", &Lamp::Blink);
//   }
//
// Class-wide fields (one value for the whole process: published instances, shared flags) are
// described with classField(name, &Lamp::instance); scripted sessions read them without a component.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace eng {

using Json = nlohmann::json;

#define ENG_COMPONENT(Class)                              \
  public:                                                 \
    static constexpr std::string_view kTypeName = #Class; \
    static void Describe(::eng::TypeBuilder<Class>& t);   \
                                                          \
  private:

// Same for plain data records held in fields (no lifecycle, copied by value).
#define ENG_RECORD(Class)                                 \
    static constexpr std::string_view kTypeName = #Class; \
    static void Describe(::eng::TypeBuilder<Class>& t);

// Bad data in a value; `where` grows from the innermost value outward ("Units[2].Id").
class DataError : public std::runtime_error {
  public:
    DataError(std::string where, const std::string& what)
        : std::runtime_error(what), where_(std::move(where)) {}
    explicit DataError(const std::string& what) : std::runtime_error(what) {}
    const std::string& where() const { return where_; }
    DataError Within(const std::string& outer) const {
        std::string w = where_.empty() ? outer : (where_[0] == '[' ? outer + where_ : outer + "." + where_);
        return DataError(w, what());
    }

  private:
    std::string where_;
};

// An object a scene file names that sits in a part of the scene not built yet.
class PendingObject {
  public:
    virtual ~PendingObject() = default;
    // Builds the part if need be; nullptr when the object is gone (or its part could not be built).
    virtual Object* Resolve() const = 0;
};

// What a reference field in a scene file leads to: an object, one that has been destroyed since the
// file was read (both empty), or one in a part of the scene that is built on first use.
struct FieldTarget {
    Object* object = nullptr;
    std::shared_ptr<const PendingObject> later;
};

// Finds what ids in a scene file refer to.
class ReadContext {
  public:
    virtual ~ReadContext() = default;
    // Throws DataError for an unknown id. Builds the part of the scene the object is in if need be.
    virtual Object& Resolve(const std::string& id) const = 0;
    // For reference fields, which can wait for their target's part of the scene to be built.
    virtual FieldTarget ResolveField(const std::string& id) const { return {&Resolve(id), nullptr}; }
};

// Re-points references that lead inside a copied tree.
class CopyContext {
  public:
    virtual ~CopyContext() = default;
    virtual Object* Remap(Object* original) const = 0;
};

enum class ArgKind { None, Int, Float, Text, Bool, Object };
const char* ArgKindName(ArgKind k);

struct Arg {
    ArgKind kind = ArgKind::None;
    int i = 0;
    float f = 0;
    bool b = false;
    std::string s;
    Ref<GameObject> obj;
};

struct TypeInfo;

struct FieldInfo {
    std::string name;
    std::string typeName;
    const TypeInfo* record = nullptr;  // set when the field holds one data record
    bool isRef = false;                // a reference to an object or component
    std::function<void(void* owner, const Json&, const ReadContext&)> read;
    std::function<Json(const void* owner)> write;
    std::function<void(void* dst, const void* src, const CopyContext&)> copy;
    // Plain values (bool, int, float, text) from their text form; false when the text does not fit.
    std::function<bool(void* owner, std::string_view text)> fromText;
    // For references: the object or component it leads to now (nullptr when empty or not a reference).
    std::function<Object*(const void* owner)> target;
    // For record fields: the record's address inside the owner.
    std::function<void*(void* owner)> recordAddress;
};

struct OpInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    bool routine = false;
    std::function<void(Component&, const Arg&)> call;
    std::function<Routine(Component&, const Arg&)> start;
};

enum HookBits : unsigned {
    kHookUpdate = 1u << 0,
    kHookLateUpdate = 1u << 1,
    kHookFixedUpdate = 1u << 2,
    kHookGUI = 1u << 3,
};

struct TypeInfo {
    std::string name;
    std::type_index cppType = typeid(void);
    bool isComponent = false;
    unsigned hooks = 0;
    std::function<std::unique_ptr<Component>()> create;
    std::function<void*(Component*)> self;  // the component as its own type, for field access
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    // Class-wide fields: their functions ignore the owner they are given.
    std::vector<FieldInfo> classFields;

    const FieldInfo* Field(std::string_view n) const;
    const FieldInfo* ClassField(std::string_view n) const;
    const OpInfo* Op(std::string_view n) const;
};

template <class T>
class TypeBuilder;

class TypeRegistry {
  public:
    static TypeRegistry& Get();

    template <class T>
    const TypeInfo& Ensure();
    const TypeInfo* Find(std::string_view name) const;
    template <class T>
    const TypeInfo* FindType() const {
        auto it = byType_.find(typeid(T));
        return it == byType_.end() ? nullptr : it->second;
    }
    std::vector<const TypeInfo*> All() const;

  private:
    TypeRegistry() = default;
    TypeInfo& Add(std::string name, std::type_index t);
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, TypeInfo*> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

}  // namespace eng

#include "platform/engine/value_traits.h"

namespace eng {

template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class C, class F>
    TypeBuilder& field(std::string name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = std::move(name);
        f.typeName = ValueTraits<F>::Name();
        f.isRef = ValueTraits<F>::kIsRef;
        f.read = [member](void* o, const Json& j, const ReadContext& ctx) {
            ValueTraits<F>::FromJson(static_cast<T*>(o)->*member, j, ctx);
        };
        f.write = [member](const void* o) {
            return ValueTraits<F>::ToJson(static_cast<const T*>(o)->*member);
        };
        f.copy = [member](void* d, const void* s, const CopyContext& ctx) {
            ValueTraits<F>::Copy(static_cast<T*>(d)->*member, static_cast<const T*>(s)->*member, ctx);
        };
        f.fromText = [member](void* o, std::string_view text) {
            return ValueTraits<F>::FromText(static_cast<T*>(o)->*member, text);
        };
        f.target = [member](const void* o) {
            return ValueTraits<F>::Target(static_cast<const T*>(o)->*member);
        };
        if constexpr (IsRecord<F>) {
            f.record = &TypeRegistry::Get().Ensure<F>();
            f.recordAddress = [member](void* o) -> void* { return &(static_cast<T*>(o)->*member); };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // Holds the field added last to `ok`: a value read from scene data or text that fails it is a
    // data error (`what` names what was expected), so a misspelt name stops the load at its place.
    template <class C, class F, class Ok>
    TypeBuilder& check(F C::*member, Ok ok, std::string what) {
        FieldInfo& f = info_.fields.back();
        auto read = std::move(f.read);
        auto fromText = std::move(f.fromText);
        f.read = [=](void* o, const Json& j, const ReadContext& ctx) {
            read(o, j, ctx);
            if (!ok(static_cast<T*>(o)->*member)) throw DataError(what + ", got " + j.dump());
        };
        f.fromText = [=](void* o, std::string_view text) {
            F before = static_cast<T*>(o)->*member;
            if (!fromText(o, text)) return false;
            if (ok(static_cast<T*>(o)->*member)) return true;
            static_cast<T*>(o)->*member = std::move(before);
            return false;
        };
        return *this;
    }

    // A class-wide variable of a type fields can hold (bool, int, text, Ref<...>, optional<...>).
    template <class F>
    TypeBuilder& classField(std::string name, F* variable) {
        FieldInfo f;
        f.name = std::move(name);
        f.typeName = "class-wide " + ValueTraits<F>::Name();
        f.isRef = ValueTraits<F>::kIsRef;
        f.write = [variable](const void*) { return ValueTraits<F>::ToJson(*variable); };
        f.fromText = [variable](void*, std::string_view text) {
            return ValueTraits<F>::FromText(*variable, text);
        };
        f.target = [variable](const void*) { return ValueTraits<F>::Target(*variable); };
        info_.classFields.push_back(std::move(f));
        return *this;
    }
    // A class-wide value that is only read: a text constant, or how many handlers a callback list holds.
    TypeBuilder& classValue(std::string name, std::string typeName, std::function<Json()> read) {
        FieldInfo f;
        f.name = std::move(name);
        f.typeName = "class-wide " + std::move(typeName);
        f.write = [read = std::move(read)](const void*) { return read(); };
        f.fromText = [](void*, std::string_view) { return false; };
        f.target = [](const void*) -> Object* { return nullptr; };
        info_.classFields.push_back(std::move(f));
        return *this;
    }

    template <class C>
    TypeBuilder& op(std::string name, void (C::*fn)()) {
        return add(std::move(name), ArgKind::None, [fn](Component& c, const Arg&) { (self(c).*fn)(); });
    }
    template <class C>
    TypeBuilder& op(std::string name, void (C::*fn)(int)) {
        return add(std::move(name), ArgKind::Int, [fn](Component& c, const Arg& a) { (self(c).*fn)(a.i); });
    }
    template <class C>
    TypeBuilder& op(std::string name, void (C::*fn)(float)) {
        return add(std::move(name), ArgKind::Float, [fn](Component& c, const Arg& a) { (self(c).*fn)(a.f); });
    }
    template <class C>
    TypeBuilder& op(std::string name, void (C::*fn)(bool)) {
        return add(std::move(name), ArgKind::Bool, [fn](Component& c, const Arg& a) { (self(c).*fn)(a.b); });
    }
    template <class C>
    TypeBuilder& op(std::string name, void (C::*fn)(std::string)) {
        return add(std::move(name), ArgKind::Text, [fn](Component& c, const Arg& a) { (self(c).*fn)(a.s); });
    }
    template <class C>
    TypeBuilder& op(std::string name, void (C::*fn)(const std::string&)) {
        return add(std::move(name), ArgKind::Text, [fn](Component& c, const Arg& a) { (self(c).*fn)(a.s); });
    }
    template <class C>
    TypeBuilder& op(std::string name, void (C::*fn)(GameObject*)) {
        return add(std::move(name), ArgKind::Object,
                   [fn](Component& c, const Arg& a) { (self(c).*fn)(a.obj.get()); });
    }
    template <class C>
    TypeBuilder& op(std::string name, Routine (C::*fn)()) {
        return addRoutine(std::move(name), ArgKind::None,
                          [fn](Component& c, const Arg&) { return (self(c).*fn)(); });
    }
    template <class C>
    TypeBuilder& op(std::string name, Routine (C::*fn)(int)) {
        return addRoutine(std::move(name), ArgKind::Int,
                          [fn](Component& c, const Arg& a) { return (self(c).*fn)(a.i); });
    }
    template <class C>
    TypeBuilder& op(std::string name, Routine (C::*fn)(float)) {
        return addRoutine(std::move(name), ArgKind::Float,
                          [fn](Component& c, const Arg& a) { return (self(c).*fn)(a.f); });
    }
    template <class C>
    TypeBuilder& op(std::string name, Routine (C::*fn)(std::string)) {
        return addRoutine(std::move(name), ArgKind::Text,
                          [fn](Component& c, const Arg& a) { return (self(c).*fn)(a.s); });
    }

  private:
    static T& self(Component& c) {
        if constexpr (std::is_base_of_v<Component, T>)
            return static_cast<T&>(c);
        else
            throw std::logic_error("records have no operations");
    }
    TypeBuilder& add(std::string name, ArgKind k, std::function<void(Component&, const Arg&)> fn) {
        OpInfo op;
        op.name = std::move(name);
        op.arg = k;
        op.call = std::move(fn);
        info_.ops.push_back(std::move(op));
        return *this;
    }
    TypeBuilder& addRoutine(std::string name, ArgKind k, std::function<Routine(Component&, const Arg&)> fn) {
        OpInfo op;
        op.name = std::move(name);
        op.arg = k;
        op.routine = true;
        op.start = std::move(fn);
        info_.ops.push_back(std::move(op));
        return *this;
    }
    TypeInfo& info_;
};

namespace detail {
template <class T>
unsigned HookMask() {
    unsigned m = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kHookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= kHookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnGUI), void (Component::*)(const InterfaceEvent&)>)
        m |= kHookGUI;
    return m;
}
}  // namespace detail

template <class T>
const TypeInfo& TypeRegistry::Ensure() {
    if (const TypeInfo* t = FindType<T>()) return *t;
    TypeInfo& info = Add(std::string(T::kTypeName), typeid(T));
    if constexpr (std::is_base_of_v<Component, T>) {
        info.isComponent = true;
        info.hooks = detail::HookMask<T>();
        if constexpr (!std::is_abstract_v<T>) info.create = [] { return std::make_unique<T>(); };
        info.self = [](Component* c) -> void* { return static_cast<T*>(c); };
    }
    TypeBuilder<T> builder(info);
    T::Describe(builder);
    return info;
}

}  // namespace eng
