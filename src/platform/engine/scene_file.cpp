/*
 * Turns scene JSON into a Scene of objects and components, reading in the prefab files it names.
 * SceneLoader gets a parsed document and one Builder walks it: objects are made and their ids
 * registered first, and component fields are read last, when the targets of their references
 * exist. A prefab instance that starts inactive can be left as a bare root, whose UnbuiltInstance
 * runs a second Builder once the content is needed. Namespaces link the two moments: they outlive
 * the Builder and let a reference wait for an instance. A problem that stops the build is thrown
 * as a SceneError.
 */
#include "platform/engine/scene_file.h"

#include "platform/device/diagnostics.h"

#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

namespace eng {

namespace {

// 64u << 20 is 67,108,864 bytes, or 64 MiB. ReadFile compares with >, so a file of exactly this
// size still loads.
constexpr size_t kMaxFileBytes = 64u << 20;

// The ids of one file (or of one prefab instance), and the namespaces of the prefab instances
// made in it. Kept after the load by the parts of the scene built later, so the objects are held
// weakly: an object destroyed since reads as empty.
struct Namespace {
    // The file whose entries use these ids; messages about those entries name it.
    std::string file;
    // Objects and components share this map, so a component cannot take an id that an object of
    // the same namespace already has.
    std::unordered_map<std::string, Ref<Object>> ids;
    // Keyed by the id on the instance's entry. An instance without an id is not entered, so no
    // reference written outside it can reach its content.
    std::unordered_map<std::string, std::shared_ptr<Namespace>> instances;
    // An instance kept unbuilt: its root, which builds the rest (and fills in this namespace).
    bool unbuilt = false;
    // Means something only while unbuilt is true; FillInstance clears both together.
    Ref<GameObject> unbuiltRoot;
};

// Walks "instance/instance/id" from `ns`. An unbuilt instance on the way is built first when
// `wait` is null; otherwise the walk stops there and `wait` gets the instance and the rest of the
// path. Returns nullptr for an object destroyed since (or stopped). Throws DataError for unknown ids.
Object* Lookup(std::shared_ptr<Namespace> ns, std::string_view id, const std::string& whole,
               std::pair<std::shared_ptr<Namespace>, std::string>* wait) {
    std::string_view rest = id;
    // For "door/lever/knob" the first pass moves to the namespace of door with "lever/knob" left,
    // the second to lever with "knob" left, and the third finds no slash and leaves the loop. The
    // unbuilt check comes first in each pass, so the last namespace is built, or waited for,
    // before its ids are searched.
    for (;;) {
        if (ns->unbuilt) {
            if (wait) {
                *wait = {ns, std::string(rest)};
                return nullptr;
            }
            GameObject* root = ns->unbuiltRoot.get();
            if (!root) return nullptr;  // the instance went before it was ever built
            // A successful build ends up in FillInstance, which fills this same Namespace, so the
            // walk can go on with ns as it is.
            root->EnsureBuilt();
            // FillInstance clears the flag at its start. Content that never gets there, such as a
            // BrokenInstance, leaves it set, and then there are no ids to search.
            if (ns->unbuilt) return nullptr;
        }
        size_t slash = rest.find('/');
        if (slash == std::string_view::npos) break;
        std::string inst(rest.substr(0, slash));
        auto it = ns->instances.find(inst);
        if (it == ns->instances.end())
            throw DataError("unknown prefab instance '" + inst + "' in reference '" + whole + "'");
        ns = it->second;
        rest.remove_prefix(slash + 1);
    }
    // An id that ends in '/' leaves an empty rest here. RegisterId refuses empty ids, so that is
    // reported as unknown.
    auto it = ns->ids.find(std::string(rest));
    if (it == ns->ids.end()) throw DataError("unknown id '" + whole + "'");
    return it->second.get();
}

// A reference field's target inside an instance not built yet.
class LaterObject final : public PendingObject {
  public:
    // `rest` is the part of the path still to walk from `ns`; `whole` is the reference as written
    // and serves only the messages.
    LaterObject(std::shared_ptr<Namespace> ns, std::string rest, std::string whole)
        : ns_(std::move(ns)), rest_(std::move(rest)), whole_(std::move(whole)) {}
    // Goes on from where the first walk stopped, this time without a wait, so the instance gets
    // built. A wrong id inside the instance can come to light only here, and it is logged and read
    // as null.
    Object* Resolve() const override {
        try {
            return Lookup(ns_, rest_, whole_, nullptr);
        } catch (const DataError& e) {
            Diagnostics::Get().Error("Reference '" + whole_ + "' leads nowhere: " + e.what());
            return nullptr;
        }
    }

  private:
    std::shared_ptr<Namespace> ns_;
    std::string rest_, whole_;
};

// One block of field values waiting for ApplyFields. `fields` points into a parsed document, so
// the Builder must hold that document in docs_ until then. `ns` decides where ids in the values
// are looked up: for an override it is the namespace of the file that wrote the override, not that
// of the prefab.
struct PendingFields {
    Component* component;
    const Json* fields;
    std::shared_ptr<Namespace> ns;
    std::string file;
};

// Gives field readers the objects behind ids, as seen from one namespace. The two methods differ
// in what they do at an unbuilt instance: Resolve must return an object, so it builds the
// instance, while ResolveField leaves it unbuilt and returns a LaterObject.
class NamespaceContext final : public ReadContext {
  public:
    explicit NamespaceContext(std::shared_ptr<Namespace> ns) : ns_(std::move(ns)) {}
    Object& Resolve(const std::string& id) const override {
        Object* o = Lookup(ns_, id, id, nullptr);
        // Lookup has already thrown for an unknown id, so null here means that the object, or the
        // instance around it, cannot be had any more.
        if (!o) throw DataError("'" + id + "' is no longer in the scene");
        return *o;
    }
    FieldTarget ResolveField(const std::string& id) const override {
        std::pair<std::shared_ptr<Namespace>, std::string> wait;
        Object* o = Lookup(ns_, id, id, &wait);
        // Lookup sets wait.first only when it stopped at an unbuilt instance. Testing `o` would
        // not do, since null also stands for a destroyed object.
        if (wait.first)
            return {nullptr, std::make_shared<LaterObject>(wait.first, std::move(wait.second), id)};
        return {o, nullptr};
    }

  private:
    std::shared_ptr<Namespace> ns_;
};

// Turns the parser's exception into a SceneError, so callers have one type to catch and the
// message names the file.
Json ParseJson(const std::string& text, const std::string& file) {
    try {
        return Json::parse(text);
    } catch (const Json::exception& e) {
        throw SceneError(file + ": (top level): not valid JSON: " + e.what());
    }
}

std::string ReadAll(const std::filesystem::path& full, const std::string& file) {
    // Binary mode keeps the bytes as they are, with no newline translation on platforms that have
    // one.
    std::ifstream in(full, std::ios::binary);
    if (!in) throw SceneError(file + ": cannot read the file (" + full.string() + ")");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Judges the text of the path alone, without looking at the disk. Empty paths, paths over 4096
// bytes, paths with a NUL and those with a root or drive are refused.
bool SafeRelativePath(const std::string& p) {
    if (p.empty() || p.size() > 4096 || p.find('\0') != std::string::npos) return false;
    std::filesystem::path path(p);
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) return false;
    // Compares whole path parts: "a/../b" is refused even though it would stay inside the folder,
    // while a file called "..b" passes.
    for (const auto& part : path)
        if (part == "..") return false;
    return true;
}

// Where in the scene a problem is. The object path is spelled out only when a message is written:
// an object with a long name must not cost a copy of it for every child, component and field.
class Where {
  public:
    // This constructor and the next are implicit on purpose of use: callers of Fail pass "" or a
    // ready path where a Where is expected.
    Where(const char* text) : text_(text) {}
    Where(std::string text) : text_(std::move(text)) {}
    explicit Where(const GameObject& go, std::string_view suffix = {}) : go_(&go), suffix_(suffix) {}
    // An object not made yet: `leaf` under `parent`.
    Where(const Transform* parent, std::string_view leaf) : parent_(parent), leaf_(leaf), child_(true) {}
    // With parent path "Level/Room" and leaf "[2]" this gives "Level/Room/[2]"; an object
    // "Level/Door" with suffix "components[0]" gives "Level/Door components[0]". Since the path is
    // read now, a rename made after the Where was created shows in the message.
    std::string str() const {
        std::string s;
        if (go_) {
            s = go_->path();
        } else if (child_) {
            if (parent_) s = parent_->gameObject().path() + "/";
            s += leaf_;
        } else {
            s = text_;
        }
        if (!suffix_.empty()) s += " " + std::string(suffix_);
        return s;
    }

  private:
    const GameObject* go_ = nullptr;
    const Transform* parent_ = nullptr;
    // leaf_ and suffix_ are views, not copies, so the text behind them must outlive the Where.
    // Callers pass names inside the parsed document, or labels that live through the call.
    std::string_view leaf_;
    std::string_view suffix_;
    bool child_ = false;
    std::string text_;
};

using NsPtr = std::shared_ptr<Namespace>;

// The content of an instance whose prefab file did not read: building it fails with the reason.
class BrokenInstance final : public DeferredContent {
  public:
    explicit BrokenInstance(std::string why) : why_(std::move(why)) {}
    // Throws before anything clears the namespace's unbuilt flag, so later lookups still see the
    // instance as unbuilt.
    void Build(GameObject&) override { throw SceneError(why_); }

  private:
    std::string why_;
};

// The content of a prefab instance kept unbuilt, with all it needs to be built later: the files
// (kept parsed), the instance's entry, the namespaces its references resolve in.
class UnbuiltInstance final : public DeferredContent {
  public:
    UnbuiltInstance(SceneLoader loader, std::shared_ptr<const Json> fileDoc,
                    std::shared_ptr<const Json> prefabDoc, const Json& entry, const Json& rootJson, NsPtr ns,
                    NsPtr inner, std::string path, std::vector<std::string> prefabStack, int depth)
        : loader_(std::move(loader)),
          fileDoc_(std::move(fileDoc)),
          prefabDoc_(std::move(prefabDoc)),
          entry_(entry),
          rootJson_(rootJson),
          ns_(std::move(ns)),
          inner_(std::move(inner)),
          path_(std::move(path)),
          prefabStack_(std::move(prefabStack)),
          depth_(depth) {}
    void Build(GameObject& root) override;

  private:
    // A copy, so the content can be built after the loader that made it is gone. The Builder in
    // Build keeps only a reference to this member.
    SceneLoader loader_;
    std::shared_ptr<const Json> fileDoc_, prefabDoc_;  // keep entry_ and rootJson_ alive
    const Json& entry_;
    const Json& rootJson_;
    NsPtr ns_, inner_;
    std::string path_;
    // The prefabs that were open around this instance, without its own path, which FillInstance
    // adds.
    std::vector<std::string> prefabStack_;
    int depth_;
};

// Builds one whole scene or the content of one instance. The counter, the prefab stack and the
// pending fields belong to that single run, and each run ends with ApplyFields. Objects go
// straight into the scene, so after a throw the ones already made are still there.
class Builder {
  public:
    Builder(const SceneLoader& loader, Scene& scene) : loader_(loader), scene_(scene) {}

    void BuildScene(const Json& doc, const std::string& file) {
        if (!doc.is_object()) Fail(file, "", "", "a scene file is a JSON object with \"objects\"");
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            if (it.key() != "scene" && it.key() != "objects")
                Fail(file, "", it.key(), "unknown key (a scene file has \"scene\" and \"objects\")");
        }
        // Only the type is checked. The scene's name comes from the caller of Load or LoadText,
        // not from this key.
        if (doc.contains("scene") && !doc["scene"].is_string()) Fail(file, "", "scene", "expected text");
        auto obj = doc.find("objects");
        if (obj == doc.end() || !obj->is_array()) Fail(file, "", "objects", "expected an array of objects");
        NsPtr ns = NewNamespace(file);
        for (size_t i = 0; i < obj->size(); ++i)
            BuildObject((*obj)[i], nullptr, ns, "[" + std::to_string(i) + "]", 0);
        // Waits until the whole tree stands, so a field in the first object can refer to an id in
        // the last one.
        ApplyFields();
    }

  private:
    // Writes "file: object path: field: what". An empty path becomes "(top level)" and an empty
    // field is left out with its colon.
    [[noreturn]] static void Fail(const std::string& file, const Where& at, const std::string& field,
                                  const std::string& what) {
        const std::string objectPath = at.str();
        std::string msg = file + ": " + (objectPath.empty() ? "(top level)" : objectPath);
        if (!field.empty()) msg += ": " + field;
        throw SceneError(msg + ": " + what);
    }

    static NsPtr NewNamespace(const std::string& file) {
        auto ns = std::make_shared<Namespace>();
        ns->file = file;
        return ns;
    }

    // Returns the parsed prefab, reading it at most once per Builder when the read succeeds.
    // Failures are reported against `from` and `at`, the place that names the prefab, with the
    // reader's own message inside.
    const Json& Doc(const std::string& file, const std::string& from, const Where& at) {
        auto it = docs_.find(file);
        if (it != docs_.end()) return *it->second;
        // ReadFile makes the same check, but doing it here lets the message point at the entry
        // that holds the bad path.
        if (!SafeRelativePath(file))
            Fail(from, at, "prefab", "'" + file + "' must be a path inside the data folder");
        std::shared_ptr<const Json> doc;
        try {
            doc = loader_.ReadFile(file);
        } catch (const SceneError& e) {
            Fail(from, at, "prefab", e.what());
        }
        // Taken before the move, which empties `doc`. The reference is to the document and not to
        // the map entry, so it stays good as more files are added.
        const Json& ref = *doc;
        docs_[file] = std::move(doc);
        return ref;
    }

  public:
    const Json& Parse(const std::string& text, const std::string& file) {
        auto doc = std::make_shared<const Json>(ParseJson(text, file));
        const Json& ref = *doc;
        docs_[file] = std::move(doc);
        return ref;
    }
    // Puts an already parsed document under its name. Besides sparing a read, this is what lets
    // BuildUnbuilt find the current file in docs_ and hand it on.
    void Adopt(const std::string& file, std::shared_ptr<const Json> doc) { docs_[file] = std::move(doc); }

  private:
    void CountObject(const std::string& file, const Where& at) {
        // Counts before the object is created, so the one that goes over the limit is never made.
        // Exactly kMaxObjects are allowed.
        if (++objects_ > SceneLoader::kMaxObjects) Fail(file, at, "", "too many objects");
    }

    // Sets only what the JSON gives and leaves the rest alone. That lets it run several times on
    // one object: first with the prefab's root, then with the instance's entry, then with an
    // override, the later value winning key by key.
    void ReadPose(GameObject& go, const Json& j, const std::string& file) {
        // The value readers want a context for ids. Position, rotation and scale are plain numbers
        // here, so one context with an empty namespace serves every call.
        static const NamespaceContext none{NewNamespace("")};
        const Where at(go);
        // Each value has its own try block because the DataError is reported under the name of the
        // key being read.
        try {
            if (auto p = j.find("position"); p != j.end()) {
                Vector3 v;
                ValueTraits<Vector3>::FromJson(v, *p, none);
                go.transform().SetLocalPosition(v);
            }
        } catch (const DataError& e) {
            Fail(file, at, "position", e.what());
        }
        try {
            if (auto r = j.find("rotation"); r != j.end()) {
                Quaternion q;
                ValueTraits<Quaternion>::FromJson(q, *r, none);
                go.transform().SetLocalRotation(q);
            }
        } catch (const DataError& e) {
            Fail(file, at, "rotation", e.what());
        }
        try {
            if (auto s = j.find("scale"); s != j.end()) {
                Vector3 v;
                ValueTraits<Vector3>::FromJson(v, *s, none);
                go.transform().SetLocalScale(v);
            }
        } catch (const DataError& e) {
            Fail(file, at, "scale", e.what());
        }
        if (auto t = j.find("tag"); t != j.end()) {
            if (!t->is_string()) Fail(file, at, "tag", "expected text, got " + detail::JsonKind(*t));
            go.SetTag(t->get<std::string>());
        }
        if (auto a = j.find("active"); a != j.end()) {
            if (!a->is_boolean()) Fail(file, at, "active", "expected bool, got " + detail::JsonKind(*a));
            go.SetActive(a->get<bool>());
        }
    }

    // An entry without an id is fine and simply cannot be referred to. The same call serves
    // objects, components and the roots of instances.
    void RegisterId(const NsPtr& ns, const Json& j, Object& target, const std::string& file,
                    const Where& at) {
        auto id = j.find("id");
        if (id == j.end()) return;
        if (!id->is_string() || id->get<std::string>().empty())
            Fail(file, at, "id", "expected non-empty text");
        std::string s = id->get<std::string>();
        // Lookup splits references at '/', so an id such as "a/b" would be taken for id b inside
        // instance a.
        if (s.find('/') != std::string::npos) Fail(file, at, "id", "ids cannot contain '/'");
        // emplace keeps the first entry and returns false when the id is there already, so a
        // duplicate stops the build and does not redirect references.
        if (!ns->ids.emplace(s, Ref<Object>(&target)).second)
            Fail(file, at, "id", "id '" + s + "' is used twice");
    }

    // Builds one entry with everything below it, parents before children. Until a name is known
    // the entry is called by its index, such as "[3]", in messages.
    GameObject& BuildObject(const Json& j, Transform* parent, const NsPtr& ns, const std::string& where,
                            int depth) {
        const std::string& file = ns->file;
        Where at(parent, where);
        if (!j.is_object()) Fail(file, at, "", "expected an object, got " + detail::JsonKind(j));
        // Stands before the recursion goes on, so the data cannot drive the call stack deeper than
        // kMaxDepth levels of objects.
        if (depth > SceneLoader::kMaxDepth) Fail(file, at, "", "objects nested too deep");
        // A name that is not text is passed over here; BuildHeader or BuildInstance reports it.
        // The Where keeps a view of the string inside the document.
        if (auto n = j.find("name"); n != j.end() && n->is_string())
            at = Where(parent, n->get_ref<const std::string&>());
        if (j.contains("prefab")) return BuildInstance(j, parent, ns, at, depth);
        GameObject& go = BuildHeader(j, parent, file, at);
        // The id goes in before the content is built, so a component or child that repeats it is
        // the one reported as the duplicate.
        RegisterId(ns, j, go, file, Where(go));
        BuildContent(j, go, ns, depth);
        return go;
    }

    // The object itself: checked keys, name, tag, active flag and pose.
    GameObject& BuildHeader(const Json& j, Transform* parent, const std::string& file, const Where& at) {
        static const char* kKeys[] = {"name",     "id",    "tag",        "active",  "position",
                                      "rotation", "scale", "components", "children"};
        // CheckKeys allows "components" and "children" too, although only BuildContent reads them,
        // because this is the one check of the entry's keys.
        CheckKeys(j, kKeys, file, at);
        auto name = j.find("name");
        if (name == j.end() || !name->is_string()) Fail(file, at, "name", "every object needs a name (text)");
        CountObject(file, at);
        GameObject& go = scene_.CreateObject(name->get<std::string>(), parent);
        ReadPose(go, j, file);
        return go;
    }

    // What the object holds: its components and its children.
    void BuildContent(const Json& j, GameObject& go, const NsPtr& ns, int depth) {
        // Components are added before the children are built, in file order, and an absent key
        // means none.
        if (auto comps = j.find("components"); comps != j.end()) {
            if (!comps->is_array()) Fail(ns->file, Where(go), "components", "expected an array");
            for (size_t i = 0; i < comps->size(); ++i)
                BuildComponent((*comps)[i], go, ns, i);
        }
        BuildChildren(j, go, ns, depth);
    }

    void BuildChildren(const Json& j, GameObject& go, const NsPtr& ns, int depth) {
        auto kids = j.find("children");
        if (kids == j.end()) return;
        if (!kids->is_array()) Fail(ns->file, go.path(), "children", "expected an array");
        // Children are one level deeper than their parent. The root of a prefab instance keeps the
        // depth of its entry, so an instance by itself adds no level.
        for (size_t i = 0; i < kids->size(); ++i)
            BuildObject((*kids)[i], &go.transform(), ns, "[" + std::to_string(i) + "]", depth + 1);
    }

    template <size_t N>
    static void CheckKeys(const Json& j, const char* (&keys)[N], const std::string& file, const Where& at) {
        // A misspelt key stops the build here. Without this check it would be ignored and the
        // object would quietly keep its default.
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (const char* k : keys)
                known = known || it.key() == k;
            if (!known) Fail(file, at, it.key(), "unknown key");
        }
    }

    // Adds the component and sets its enabled flag, but only queues its field values, since they
    // may refer to objects not made yet.
    void BuildComponent(const Json& c, GameObject& go, const NsPtr& ns, size_t index) {
        const std::string& file = ns->file;
        const Where at(go);
        std::string label = "components[" + std::to_string(index) + "]";
        if (!c.is_object()) Fail(file, at, label, "expected an object");
        static const char* kKeys[] = {"type", "id", "enabled", "fields"};
        CheckKeys(c, kKeys, file, Where(go, label));
        auto type = c.find("type");
        if (type == c.end() || !type->is_string())
            Fail(file, at, label + ".type", "expected the component type name");
        const TypeInfo* info = TypeRegistry::Get().Find(type->get<std::string>());
        // Three cases share one message: a name that is not registered, a type that is not a
        // component, and one with no way to create it.
        if (!info || !info->isComponent || !info->create)
            Fail(file, at, label + ".type", "unknown component type '" + type->get<std::string>() + "'");
        Component& comp = go.AddComponent(*info);
        // From here messages name the type, which says more than "components[0]".
        label = info->name;
        RegisterId(ns, c, comp, file, Where(go, label));
        if (auto en = c.find("enabled"); en != c.end()) {
            if (!en->is_boolean()) Fail(file, at, label + ".enabled", "expected bool");
            comp.SetEnabled(en->get<bool>());
        }
        if (auto f = c.find("fields"); f != c.end()) {
            if (!f->is_object()) Fail(file, at, label + ".fields", "expected an object of field values");
            pending_.push_back({&comp, &*f, ns, file});
        }
    }

    GameObject& BuildInstance(const Json& j, Transform* parent, const NsPtr& ns, const Where& at, int depth) {
        const std::string& file = ns->file;
        static const char* kKeys[] = {"prefab",   "id",       "name",  "tag",       "active",
                                      "position", "rotation", "scale", "overrides", "children"};
        CheckKeys(j, kKeys, file, at);
        const Json& pf = j["prefab"];
        if (!pf.is_string()) Fail(file, at, "prefab", "expected the prefab file path");
        std::string path = pf.get<std::string>();
        // If a.json holds an instance of b.json, and b.json one of a.json, the stack is [a.json,
        // b.json] when a.json comes up again, and the build stops. Without this the expansion
        // would not end by itself.
        for (const std::string& open : prefabStack_)
            if (open == path) Fail(file, at, "prefab", "'" + path + "' contains itself");
        // Checked before the push, so at most kMaxPrefabNesting prefabs are open at once.
        if (static_cast<int>(prefabStack_.size()) >= SceneLoader::kMaxPrefabNesting)
            Fail(file, at, "prefab", "prefabs nested too deep");
        // An instance that starts inactive costs only itself when its file does not read: its root
        // stands in empty and says why when it is built (a damaged level, and the others play).
        const bool inactiveHere =
            j.contains("active") && j["active"].is_boolean() && !j["active"].get<bool>();
        // The prefab is not read yet, so an empty object takes the place of its root: this asks
        // only whether the entry itself would allow waiting.
        if (loader_.defersInactivePrefabs() && inactiveHere && Deferrable(j, Json::object())) {
            try {
                const Json& doc = Doc(path, file, at);
                // Asks here also that the root is an object, so that a root of the wrong kind
                // gives a broken instance and not a failed load.
                if (!doc.is_object() || !doc.contains("root") || doc.size() != 1 || !doc["root"].is_object())
                    Fail(path, "", "root", "a prefab file is a JSON object with one \"root\" object");
            } catch (const SceneError& e) {
                return BuildBroken(j, parent, ns, path, at, e.what());
            }
        }
        // For an instance that passed the block above this comes out of docs_ without a second
        // read. For the others it is the first read, and a failure stops the whole build.
        const Json& doc = Doc(path, file, at);
        if (!doc.is_object() || !doc.contains("root") || doc.size() != 1)
            Fail(path, "", "root", "a prefab file is a JSON object with one \"root\" object");

        if (loader_.defersInactivePrefabs() && Deferrable(j, doc["root"]))
            return BuildUnbuilt(j, doc["root"], parent, ns, path, at, depth);

        // Each instance gets its own namespace, so two instances of one prefab can hold the same
        // ids without clashing.
        NsPtr inner = NewNamespace(path);
        prefabStack_.push_back(path);
        GameObject& root = BuildObject(doc["root"], parent, inner, "root", depth);
        // Popped before the overrides and the entry's own children, which belong to the outer
        // file. Such a child may therefore use the same prefab again.
        prefabStack_.pop_back();

        // The id is entered twice: "door" alone means the root object, while "door/knob" goes
        // through `instances` to an id within the prefab.
        if (auto id = j.find("id"); id != j.end()) {
            RegisterId(ns, j, root, file, Where(root));
            ns->instances[id->get<std::string>()] = inner;
        }
        if (auto n = j.find("name"); n != j.end()) {
            if (!n->is_string()) Fail(file, root.path(), "name", "expected text");
            root.SetName(n->get<std::string>());
        }
        // Comes after the prefab's own values, so the entry wins. An entry with "active" false,
        // for example, turns off a root that the prefab leaves active.
        ReadPose(root, j, file);
        // Applied before the entry's children are added, so an override path finds only what came
        // with the prefab.
        if (auto ov = j.find("overrides"); ov != j.end()) {
            if (!ov->is_array()) Fail(file, root.path(), "overrides", "expected an array");
            for (size_t i = 0; i < ov->size(); ++i)
                ApplyOverride((*ov)[i], root, ns, i);
        }
        BuildChildren(j, root, ns, depth);
        return root;
    }

    // An instance that starts inactive, whose root is a plain object and whose overrides leave the
    // root's name, tag, active flag and pose alone, can wait to be built.
    static bool Deferrable(const Json& j, const Json& root) {
        // BuildUnbuilt makes the root with BuildHeader, which does not know the "prefab" key, so a
        // root that is an instance itself has to be built in full.
        if (!root.is_object() || root.contains("prefab")) return false;
        bool active = true;
        if (auto a = root.find("active"); a != root.end() && a->is_boolean()) active = a->get<bool>();
        // The entry is read after the root and wins. Root true with entry false can wait, root
        // false with no entry flag can wait, and root false with entry true cannot.
        if (auto a = j.find("active"); a != j.end() && a->is_boolean()) active = a->get<bool>();
        if (active) return false;
        if (auto ov = j.find("overrides"); ov != j.end()) {
            if (!ov->is_array()) return false;
            for (const Json& o : *ov) {
                if (!o.is_object()) return false;
                auto p = o.find("path");
                // A missing path and an empty one both mean the root, as in ApplyOverride.
                const bool onRoot = p == o.end() || (p->is_string() && p->get<std::string>().empty());
                if (!onRoot) continue;
                // Overrides are applied only when the content is built, so until then the waiting
                // root would show the prefab's name or pose. Overrides of the root's fields may
                // wait, because its components do not exist yet either.
                for (const char* k : {"name", "tag", "active", "position", "rotation", "scale"})
                    if (o.contains(k)) return false;
            }
        }
        return true;
    }

    // The root of an instance kept unbuilt: everything about the object itself, as a full build
    // leaves it, and the content for later.
    GameObject& BuildUnbuilt(const Json& j, const Json& rootJson, Transform* parent, const NsPtr& ns,
                             const std::string& path, const Where& at, int depth) {
        const std::string& file = ns->file;
        if (depth > SceneLoader::kMaxDepth) Fail(path, at, "", "objects nested too deep");
        // Reports against the prefab file, since the keys come from there; the entry's own values
        // below report against `file`. The root's prefab id is left for FillInstance to register.
        GameObject& root = BuildHeader(rootJson, parent, path, at);
        NsPtr inner = NewNamespace(path);
        inner->unbuilt = true;
        inner->unbuiltRoot = Ref<GameObject>(root);
        // Registered now, so that a reference to the root works at once and one into the instance
        // finds the unbuilt namespace and can wait on it.
        if (auto id = j.find("id"); id != j.end()) {
            RegisterId(ns, j, root, file, Where(root));
            ns->instances[id->get<std::string>()] = inner;
        }
        if (auto n = j.find("name"); n != j.end()) {
            if (!n->is_string()) Fail(file, root.path(), "name", "expected text");
            root.SetName(n->get<std::string>());
        }
        ReadPose(root, j, file);
        // Both documents must be in docs_, or at() throws. The current file was adopted or parsed
        // before the walk began, or came through Doc like the prefab. The stack is copied as it
        // stands, without `path`.
        root.DeferContent(std::make_shared<UnbuiltInstance>(loader_, docs_.at(file), docs_.at(path), j,
                                                            rootJson, ns, inner, path, prefabStack_, depth));
        return root;
    }

    // The stand-in root of an inactive instance whose prefab does not read: named by the entry (or
    // the file), posed by it, empty, and failing to build with the reason.
    GameObject& BuildBroken(const Json& j, Transform* parent, const NsPtr& ns, const std::string& path,
                            const Where& at, const std::string& why) {
        const std::string& file = ns->file;
        // With no name in the entry, "prefabs/door.json" gives an object called "door".
        std::string name = std::filesystem::path(path).stem().string();
        if (auto n = j.find("name"); n != j.end() && n->is_string()) name = n->get<std::string>();
        CountObject(file, at);
        GameObject& root = scene_.CreateObject(name, parent);
        root.SetActive(false);
        // Marked unbuilt like a waiting instance, so field references into it become LaterObjects
        // and the rest of the scene still loads.
        NsPtr inner = NewNamespace(path);
        inner->unbuilt = true;
        inner->unbuiltRoot = Ref<GameObject>(root);
        if (auto id = j.find("id"); id != j.end()) {
            RegisterId(ns, j, root, file, Where(root));
            ns->instances[id->get<std::string>()] = inner;
        }
        // Mistakes in the entry itself, such as a bad position, still stop the load; only the
        // prefab's failure is put off.
        ReadPose(root, j, file);
        root.DeferContent(std::make_shared<BrokenInstance>(why));
        Diagnostics::Get().Error("Scene '" + scene_.name() + "': " + Diagnostics::Bounded(why) + "; '" +
                                 root.path() + "' is left empty, the rest of the scene loads");
        return root;
    }

  public:
    // Builds the content of an instance kept unbuilt (see BuildUnbuilt), into `root`.
    void FillInstance(const Json& j, const Json& rootJson, GameObject& root, const NsPtr& ns,
                      const NsPtr& inner, const std::string& path,
                      const std::vector<std::string>& prefabStack, int depth) {
        // Cleared before anything is built, because field references are looked up in this
        // namespace during the build. With the flag still set they would be taken as waiting for
        // the very instance being built.
        inner->unbuilt = false;
        inner->unbuiltRoot.reset();
        // Takes up the stack as it was when the instance was put off, so self-containment and
        // nesting are judged as in a full build.
        prefabStack_ = prefabStack;
        prefabStack_.push_back(path);
        // The part BuildUnbuilt left out: the root's id as the prefab writes it, in the prefab's
        // own namespace.
        RegisterId(inner, rootJson, root, path, Where(root));
        BuildContent(rootJson, root, inner, depth);
        prefabStack_.pop_back();
        // From here on the order is that of BuildInstance, with `ns` and not `inner`, since
        // overrides and extra children are written in the outer file.
        if (auto ov = j.find("overrides"); ov != j.end()) {
            if (!ov->is_array()) Fail(ns->file, root.path(), "overrides", "expected an array");
            for (size_t i = 0; i < ov->size(); ++i)
                ApplyOverride((*ov)[i], root, ns, i);
        }
        BuildChildren(j, root, ns, depth);
        // Runs before Build returns, so whoever asked for the content finds the fields already
        // set.
        ApplyFields();
    }

  private:
    // Changes one object of a built instance. Name, pose, tag and active flag change at once;
    // fields are queued behind the prefab's own, so ApplyFields reads them later and the override
    // wins.
    void ApplyOverride(const Json& o, GameObject& root, const NsPtr& ns, size_t index) {
        const std::string& file = ns->file;
        std::string label = "overrides[" + std::to_string(index) + "]";
        if (!o.is_object()) Fail(file, root.path(), label, "expected an object");
        static const char* kKeys[] = {"path",     "name",     "tag",   "active",
                                      "position", "rotation", "scale", "fields"};
        CheckKeys(o, kKeys, file, Where(root, label));
        GameObject* target = &root;
        if (auto p = o.find("path"); p != o.end()) {
            if (!p->is_string()) Fail(file, root.path(), label + ".path", "expected text");
            std::string path = p->get<std::string>();
            if (!path.empty()) {
                Transform* t = root.transform().Find(path);
                if (!t) Fail(file, root.path(), label + ".path", "no object '" + path + "' in the prefab");
                target = &t->gameObject();
            }
        }
        if (auto n = o.find("name"); n != o.end()) {
            if (!n->is_string()) Fail(file, target->path(), "name", "expected text");
            target->SetName(n->get<std::string>());
        }
        ReadPose(*target, o, file);
        if (auto f = o.find("fields"); f != o.end()) {
            if (!f->is_object())
                Fail(file, target->path(), label + ".fields", "expected {\"Type\": {fields}}");
            // Keys are component type names. An override can only change a component that is
            // already on the object; it does not add one.
            for (auto it = f->begin(); it != f->end(); ++it) {
                const TypeInfo* info = TypeRegistry::Get().Find(it.key());
                Component* comp = info ? target->GetComponent(*info) : nullptr;
                if (!comp) Fail(file, target->path(), it.key(), "the object has no component of that type");
                if (!it.value().is_object())
                    Fail(file, target->path(), it.key(), "expected an object of field values");
                // Uses the outer namespace, so an id in the override's values can name something
                // in the scene around the instance.
                pending_.push_back({comp, &it.value(), ns, file});
            }
        }
    }

    // Reads the queued blocks in the order they were added, and that order decides when two blocks
    // set the same field: a prefab with speed 2 and an override with speed 5 leaves 5.
    void ApplyFields() {
        for (const PendingFields& p : pending_) {
            const TypeInfo& info = p.component->type();
            NamespaceContext ctx(p.ns);
            // Field readers work on an untyped pointer, so the type's own `self` has to make it
            // from the Component pointer.
            void* self = info.self(p.component);
            for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
                const FieldInfo* f = info.Field(it.key());
                if (!f)
                    Fail(p.file, p.component->gameObject().path(), info.name + "." + it.key(),
                         "no such field");
                try {
                    f->read(self, it.value(), ctx);
                } catch (const DataError& e) {
                    // Within adds the field's key to the error's place, so a fault deep inside a
                    // value is reported with its way down from the field.
                    DataError full = e.Within(it.key());
                    Fail(p.file, p.component->gameObject().path(), info.name + "." + full.where(), e.what());
                } catch (const Json::exception& e) {
                    Fail(p.file, p.component->gameObject().path(), info.name + "." + it.key(), e.what());
                }
            }
        }
    }

    const SceneLoader& loader_;
    Scene& scene_;
    std::map<std::string, std::shared_ptr<const Json>> docs_;
    std::vector<PendingFields> pending_;
    std::vector<std::string> prefabStack_;
    size_t objects_ = 0;
};

// Runs in whatever scene the root is in now, which need not be the one it was loaded into.
void UnbuiltInstance::Build(GameObject& root) {
    if (!root.scene()) throw SceneError(path_ + ": the instance is in no scene");
    Builder builder(loader_, *root.scene());
    // The new Builder starts with no documents. Handing over the kept ones means that entry_ and
    // rootJson_ and any lookup by these names use the same parsed files, even if the files on disk
    // have changed since.
    builder.Adopt(ns_->file, fileDoc_);
    builder.Adopt(path_, prefabDoc_);
    builder.FillInstance(entry_, rootJson_, root, ns_, inner_, path_, prefabStack_, depth_);
    // Called last, when objects, overrides and fields are all in place. If the build throws, it is
    // not called.
    if (loader_.onPartBuilt()) loader_.onPartBuilt()(root);
}

}  // namespace

// Returns the cached document while both the file's time and its size are unchanged. The result is
// shared and const, so scenes and waiting instances can hold it after the cache has moved on to a
// newer version.
std::shared_ptr<const Json> SceneLoader::ReadFile(const std::string& file) const {
    if (!SafeRelativePath(file)) throw SceneError(file + ": scene files are paths inside the data folder");
    std::filesystem::path full = root_ / file;
    std::error_code ec;
    auto size = std::filesystem::file_size(full, ec);
    if (ec) throw SceneError(file + ": cannot read the file (" + full.string() + ")");
    if (size > kMaxFileBytes) throw SceneError(file + ": file too large");
    auto mtime = std::filesystem::last_write_time(full, ec);
    auto it = cache_->find(file);
    // `ec` now tells about the time only. When the time cannot be read, a change could not be
    // noticed, so the cache is neither used here nor written below.
    if (it != cache_->end() && !ec && it->second.mtime == mtime && it->second.size == size)
        return it->second.doc;
    auto doc = std::make_shared<const Json>(ParseJson(ReadAll(full, file), file));
    if (!ec) (*cache_)[file] = Cached{mtime, size, doc};
    return doc;
}

// The returned scene is not live yet. If anything throws, the unique_ptr takes the partly built
// scene down with it, so the caller gets a complete tree or an exception.
std::unique_ptr<Scene> SceneLoader::Load(const std::string& file, std::string sceneName,
                                         int buildIndex) const {
    std::shared_ptr<const Json> doc = ReadFile(file);
    auto scene = std::make_unique<Scene>(std::move(sceneName), buildIndex);
    Builder builder(*this, *scene);
    builder.Adopt(file, doc);
    builder.BuildScene(*doc, file);
    return scene;
}

// `file` is not opened; it names the text in messages and in docs_. Prefabs that the text mentions
// are still read from the data folder.
std::unique_ptr<Scene> SceneLoader::LoadText(const std::string& text, const std::string& file,
                                             std::string sceneName, int buildIndex) const {
    auto scene = std::make_unique<Scene>(std::move(sceneName), buildIndex);
    Builder builder(*this, *scene);
    const Json& doc = builder.Parse(text, file);
    builder.BuildScene(doc, file);
    return scene;
}

}  // namespace eng
