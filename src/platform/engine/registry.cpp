/*
 * Keeps one TypeInfo per registered type and finds it by name or by C++ type. TypeRegistry::Ensure
 * calls Add for a bare entry, then lets the type describe itself into it, which fills the lists
 * that Field and Op scan from the front. Entries sit on the heap and are not removed here, so
 * pointers handed out stay good while more types are added.
 */
#include "platform/engine/registry.h"

namespace eng {

const char* ArgKindName(ArgKind k) {
    switch (k) {
        case ArgKind::None:
            return "none";
        case ArgKind::Int:
            return "int";
        case ArgKind::Float:
            return "float";
        case ArgKind::Text:
            return "text";
        case ArgKind::Bool:
            return "bool";
        case ArgKind::Object:
            return "object";
    }
    return "?";
}

const FieldInfo* TypeInfo::Field(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const FieldInfo* TypeInfo::ClassField(std::string_view n) const {
    for (const auto& f : classFields)
        if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::Op(std::string_view n) const {
    for (const auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

TypeRegistry& TypeRegistry::Get() {
    static TypeRegistry registry;
    return registry;
}

TypeInfo& TypeRegistry::Add(std::string name, std::type_index t) {
    // Checked before anything is stored, so a refused name leaves the registry as it was.
    if (byName_.count(name)) throw std::logic_error("two types registered as " + name);
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->cppType = t;
    TypeInfo* p = info.get();
    types_.push_back(std::move(info));
    // Keyed by p->name, since the name argument was moved from above.
    byName_[p->name] = p;
    byType_[t] = p;
    return *p;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> out;
    for (const auto& t : types_)
        out.push_back(t.get());
    return out;
}

}  // namespace eng
