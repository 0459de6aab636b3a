/*
 * Plays a text script against one running game: each line is split into words, and the first word
 * picks a command that boots, steps, changes or inspects the game. Values asked for go to the
 * output stream as one JSON object per line; problems go to the error stream with the script's
 * name and line. A Session owns the runtime for the whole script, and `set` before boot is stored
 * and applied to each scene as it is built. A bad line or a failed expectation travels as a
 * ScriptStop up to RunScript, which turns it into the returned status.
 */
#include "app/script_runner.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>

#include "ads/admob_manager.h"
#include "ads/ads_controller.h"
#include "app/autopilot.h"
#include "app/game_screen.h"
#include "app/session_options.h"
#include "level/game_manager.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/analytics_sdk/analytics_service.h"
#include "platform/device/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/widgets.h"

namespace app {

// Follows a small part of the shell's quoting rules. Pieces that touch join into one word, so a"b
// c"'d' gives the single word `ab cd`. On an unclosed quote it returns false with `error` set, and
// `words` holds only what was finished before it.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::string word;
    // Kept apart from word.empty() so that a quoted empty text, as in `pref-set KEY text ''`,
    // still counts as a word.
    bool inWord = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            // A moved-from string has no specified content, so it is emptied before the next word
            // starts.
            word.clear();
            inWord = false;
        } else if (c == '#' && !inWord) {
            // A # opens a comment only at the start of a word: `a#b` is one word, while `a #b`
            // gives just `a`.
            break;
        } else if (c == '\\') {
            if (i + 1 < line.size()) word += line[++i];
            inWord = true;
        } else if (c == '\'') {
            // Nothing is an escape between single quotes. For 'ab' starting at index 0, end is 3
            // and the piece is substr(1, 2).
            size_t end = line.find('\'', i + 1);
            if (end == std::string::npos) {
                error = "unclosed single quote";
                return false;
            }
            word += line.substr(i + 1, end - i - 1);
            i = end;
            inWord = true;
        } else if (c == '"') {
            size_t j = i + 1;
            for (; j < line.size() && line[j] != '"'; ++j) {
                // Only a quote, a backslash or a $ can be escaped here: j steps over the
                // backslash, and the character after it is added without ending the loop. Before
                // anything else the backslash stays in the word.
                if (line[j] == '\\' && j + 1 < line.size() &&
                    (line[j + 1] == '"' || line[j + 1] == '\\' || line[j + 1] == '$'))
                    ++j;
                word += line[j];
            }
            if (j >= line.size()) {
                error = "unclosed double quote";
                return false;
            }
            // i lands on the closing quote and the loop's own ++i steps past it, so text right
            // behind the quote still joins this word.
            i = j;
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return true;
}

namespace {

using eng::Json;

// Stops the script: status 2 for a bad line, 1 for a failed expectation.
struct ScriptStop {
    int status;
    std::string message;
};

// It never returns, so callers go on to use what they have just checked, and functions such as
// FindPath can end in it without a return value.
[[noreturn]] void Bad(const std::string& message) {
    throw ScriptStop{2, message};
}

// Rides on the player's vehicle and notes what it touched, so `enter` and `hit` know when the
// world has reported the contact.
class ScriptContactProbe : public eng::Component {
    ENG_COMPONENT(ScriptContactProbe)
  public:
    // May hold the same object twice. `enter` and `hit` empty it before each attempt, and Touched
    // passes over entries that have become null.
    std::vector<eng::Ref<eng::GameObject>> touched;
    void OnCollisionEnter(const eng::Collision& c) override {
        // A collision without a collider is noted by the object it names instead.
        touched.push_back(c.collider ? &c.collider->gameObject() : c.gameObject.get());
    }
    void OnTriggerEnter(eng::Collider& zone) override { touched.push_back(&zone.gameObject()); }
    // The target itself or an object below it counts, so a contact reported for a child of the
    // tagged object is enough.
    bool Touched(const eng::GameObject& target) const {
        for (const auto& t : touched)
            if (t && (t.get() == &target || t->transform().IsChildOf(target.transform()))) return true;
        return false;
    }
};
void ScriptContactProbe::Describe(eng::TypeBuilder<ScriptContactProbe>&) {}

Json Vec(const eng::Vector3& v) {
    return Json::array({v.x, v.y, v.z});
}

// The whole text must be a decimal int: "12" passes, while "12x", "+3", " 4", an empty text and a
// number outside int's range fail. Use `out` only on true: "12x" has already set it to 12.
bool ParseInt(const std::string& text, int& out) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size() && !text.empty();
}

// stod throws on text without a number and on overflow, and both become false. `used` must reach
// the end, which refuses "1.5s", and isfinite refuses "inf" and "nan", which stod accepts.
bool ParseFloat(const std::string& text, double& out) {
    try {
        size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

// Session::Get looks members up in this same object, so a property added here also becomes a path
// member, and it hides a component type of the same name. Children are listed by name only, which
// keeps the output from nesting.
Json ObjectJson(const eng::GameObject& go, bool withChildren) {
    Json j;
    j["name"] = go.name();
    j["tag"] = go.tag();
    j["active"] = go.activeSelf();
    j["activeInHierarchy"] = go.activeInHierarchy();
    j["position"] = Vec(go.transform().position());
    j["rotation"] = Vec(go.transform().eulerAngles());
    j["scale"] = Vec(go.transform().localScale());
    Json comps = Json::array();
    for (const auto& c : go.components())
        comps.push_back(c->type().name);
    j["components"] = comps;
    if (withChildren) {
        Json kids = Json::array();
        for (const eng::Transform* t : go.transform().children())
            kids.push_back(t->name());
        j["children"] = kids;
    }
    return j;
}

// A reference seen from inside a component: names only, so printing stays one level deep.
Json ShortRef(const eng::Object* target) {
    if (!target) return nullptr;
    if (auto* go = dynamic_cast<const eng::GameObject*>(target)) return go->name();
    if (auto* c = dynamic_cast<const eng::Component*>(target)) return c->type().name + " on " + c->name();
    return nullptr;
}

// `owner` has to be the address the type's field accessors work on. For a component that is
// type().self(&c), as ComponentJson passes it; for a record it is the record's own address.
Json FieldsJson(const eng::TypeInfo& type, const void* owner) {
    Json j = Json::object();
    for (const auto& f : type.fields)
        j[f.name] = f.isRef ? ShortRef(f.target(owner)) : f.write(owner);
    return j;
}

Json ComponentJson(eng::Component& c) {
    Json j;
    j["type"] = c.type().name;
    j["enabled"] = c.enabled();
    j["object"] = c.gameObject().name();
    j["objectActive"] = c.gameObject().activeSelf();
    j["objectActiveInHierarchy"] = c.gameObject().activeInHierarchy();
    j["fields"] = FieldsJson(c.type(), c.type().self(&c));
    return j;
}

// Where a `get` path has got to.
struct Cursor {
    // One of object, component, record and value is filled at a time. Get and CursorJson both look
    // at value first and record last.
    eng::GameObject* object = nullptr;
    eng::Component* component = nullptr;
    const eng::TypeInfo* record = nullptr;
    // Points into the owning component or record, so it is good only while that lives; Get runs no
    // frame during its walk.
    void* recordAt = nullptr;
    // Optional because JSON null is a result of its own, an empty reference, and differs from
    // having no value here.
    std::optional<Json> value;
    bool refArray = false;  // value holds the labels of references, "path" or "path:Type"
};

// Takes one step along a path: a reference leads to what it points at, a record to its address,
// and any other field to its printed value. An empty reference becomes JSON null, which can be
// printed or compared, but a further member stops the script.
Cursor FromField(const eng::FieldInfo& f, void* owner) {
    Cursor next;
    if (f.isRef) {
        eng::Object* target = f.target(owner);
        if (auto* go = dynamic_cast<eng::GameObject*>(target))
            next.object = go;
        else if (auto* c = dynamic_cast<eng::Component*>(target))
            next.component = c;
        else
            next.value = Json(nullptr);
    } else if (f.record && f.recordAddress) {
        next.record = f.record;
        next.recordAt = f.recordAddress(owner);
    } else {
        next.value = f.write(owner);
        // Tells Get that the texts in this array are labels to follow. rfind with position 0 tests
        // only the beginning, so "array<Ref<Button>>" matches and "array<int>" does not.
        next.refArray = f.typeName.rfind("array<Ref<", 0) == 0;
    }
    return next;
}

Json CursorJson(const Cursor& c) {
    if (c.value) return *c.value;
    if (c.object) return ObjectJson(*c.object, false);
    if (c.component) return ComponentJson(*c.component);
    if (c.record) return FieldsJson(*c.record, c.recordAt);
    return nullptr;
}

// Asks for the stored type first to pick the matching getter. A missing key gives null, which
// keeps it apart from a stored 0 or empty text.
Json PrefJson(const eng::PrefsStore& prefs, const std::string& key) {
    auto type = prefs.TypeOf(key);
    if (!type) return nullptr;
    switch (*type) {
        case eng::PrefType::Int:
            return prefs.GetInt(key);
        case eng::PrefType::Float:
            return prefs.GetFloat(key);
        case eng::PrefType::Text:
            return prefs.GetString(key);
    }
    return nullptr;
}

// Expected text against a printed value: numbers within a small tolerance, texts as written.
bool Matches(const Json& actual, const std::string& expected) {
    // Texts are compared raw before any parsing, so a script can write Easy without JSON quotes
    // around it.
    if (actual.is_string() && actual.get<std::string>() == expected) return true;
    Json want;
    try {
        want = Json::parse(expected);
    } catch (const Json::exception&) {
        return false;
    }
    if (actual.is_number() && want.is_number()) {
        double a = actual.get<double>(), b = want.get<double>();
        // The tolerance is absolute up to 1 and relative above it: 0.0001 when 0.5 is expected,
        // 0.1 when 1000 is.
        return std::fabs(a - b) <= 1e-4 * std::max(1.0, std::fabs(b));
    }
    return actual == want;
}

// Holds what must last from one script line to the next: the game, the autopilot, the stored
// overrides and whether the game has booted. Its constructor starts the runtime but loads no
// scene; that waits for `boot`.
class Session {
  public:
    Session(RuntimeOptions options, std::ostream& out) : out_(out), shotsFolder_(options.screenshots) {
        // Replaces any callback the caller put in the options. Being set at all also makes the
        // runtime build inactive prefabs at once, so overrides reach objects that would otherwise
        // be built later. It captures this, so the session must stay where it is.
        options.onSceneBuilt = [this](eng::Scene& scene) { ApplyOverrides(scene); };
        game_ = std::make_unique<GameRuntime>(std::move(options));
        // A scripted session may want the log the frame settings switch off.
        game_->engine().AddSystem(eng::Phase::EndOfFrame, [this] {
            if (keepLog_) eng::Log::Get().SetEnabled(true);
        });
    }

    // False when the script ends here (quit).
    bool Run(int line, const std::vector<std::string>& w);

  private:
    // One `set` given before boot. The value stays text until ApplyOverrides parses it for each
    // component it meets.
    struct Override {
        const eng::TypeInfo* type;
        const eng::FieldInfo* field;
        std::string value;
    };

    eng::Engine& engine() { return game_->engine(); }
    // A picture of the game now; a relative name lands in the --screenshots folder when there is one.
    std::string Screenshot(const std::string& name) {
        std::filesystem::path file(name);
        // Checked before asking whether the machine can draw, so a wrong name stops the script
        // everywhere. The comparison is exact: ".PNG" is refused.
        if (file.extension() != ".png") Bad("screenshot files are PNG (\"" + name + "\")");
        if (file.is_relative() && !shotsFolder_.empty()) file = shotsFolder_ / file;
        std::string error;
        if (!Screenshotter::Available(error)) {
            // A machine that cannot draw still plays the script; it says so once.
            if (!noPicturesTold_) std::fprintf(stderr, "truckgame: screenshots: %s\n", error.c_str());
            noPicturesTold_ = true;
            // Empty makes `screenshot` print null in place of a file name.
            return {};
        }
        if (!shooter_.Save(engine(), file, error)) Bad("screenshot: " + error);
        return file.string();
    }
    // The counts include the command itself, so `get` with its path is 2 words.
    void Need(const std::vector<std::string>& w, size_t min, size_t max, const char* usage) {
        if (w.size() < min || w.size() > max) Bad(std::string("usage: ") + usage);
    }
    void NeedBoot() {
        if (!booted_) Bad("the game has not booted yet (use boot first)");
    }
    // `cmd` is rebuilt from the split words with single spaces, so the script's quotes and
    // trailing comments do not show in it. Broken UTF-8 in the value is printed as replacement
    // characters, where dump's default would throw.
    void Print(int line, const std::vector<std::string>& w, const Json& value) {
        std::string cmd;
        for (const auto& s : w)
            cmd += (cmd.empty() ? "" : " ") + s;
        out_ << "{\"line\": " << line << ", \"cmd\": " << Json(cmd).dump()
             << ", \"value\": " << value.dump(-1, ' ', false, Json::error_handler_t::replace) << "}\n";
    }
    // The registry holds record types as well, and those cannot be looked up on an object, so
    // isComponent is checked too.
    static const eng::TypeInfo& Type(const std::string& name) {
        const eng::TypeInfo* t = eng::TypeRegistry::Get().Find(name);
        if (!t || !t->isComponent) Bad("unknown component type \"" + name + "\"");
        return *t;
    }
    // The first component of the type on an object active in the hierarchy, scenes in load order;
    // else the first one at all.
    eng::Component& Find(const eng::TypeInfo& type) {
        eng::Component* any = nullptr;
        for (eng::Scene* s : engine().loadedScenes()) {
            for (const auto& go : s->objects()) {
                if (go->destroyQueued()) continue;
                for (const auto& c : go->components()) {
                    // Types are compared by address, so only the exact type named counts, not one
                    // derived from it.
                    if (&c->type() != &type) continue;
                    if (go->activeInHierarchy()) return *c;
                    // Only a fallback: the search goes on through the later scenes for one on an
                    // active object.
                    if (!any) any = c.get();
                }
            }
        }
        if (!any) Bad("no " + type.name + " component in the loaded scenes");
        return *any;
    }
    eng::GameObject& FindPath(const std::string& path) {
        for (eng::Scene* s : engine().loadedScenes())
            if (eng::GameObject* go = s->FindPath(path)) return *go;
        Bad("no object at \"" + path + "\"");
    }
    // Cuts at the first dot and leaves later ones in the second part: "A.b.c" gives "A" and "b.c",
    // which Get splits further. A dot at either end is refused, so neither part is empty.
    static std::pair<std::string, std::string> SplitDot(const std::string& text, const char* what) {
        auto dot = text.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
            Bad(std::string("expected TYPE.") + what + ", got \"" + text + "\"");
        return {text.substr(0, dot), text.substr(dot + 1)};
    }
    Json Get(const std::string& path);
    Cursor FromLabel(const std::string& label);
    void Call(const std::string& target, const std::vector<std::string>& w);
    void Set(const std::string& target, const std::string& value);
    void ApplyOverrides(eng::Scene& scene);
    eng::GameObject& Vehicle();
    eng::GameObject* NearestTagged(const std::string& tag, bool trigger);
    Json AdsState();
    void Expect(int line, const std::vector<std::string>& w);

    std::ostream& out_;
    // Outlives the game: the engine keeps calling the driver it was given.
    std::unique_ptr<Autopilot> pilot_;
    std::unique_ptr<GameRuntime> game_;
    std::filesystem::path shotsFolder_;
    Screenshotter shooter_;
    bool noPicturesTold_ = false;
    // Kept after boot, because scenes loaded later in the session get them too.
    std::vector<Override> overrides_;
    // Becomes true only once the start-up scene has loaded. It also decides whether `set` stores
    // its value or writes it straight away.
    bool booted_ = false;
    bool keepLog_ = false;
};

// A label without a colon is an object's path; with one, the part after the last colon is a
// component type. "Canvas/Play:Button" leads to the Button on the object at Canvas/Play. With no
// colon, substr(0, npos) takes the whole label.
Cursor Session::FromLabel(const std::string& label) {
    Cursor c;
    auto colon = label.rfind(':');
    eng::GameObject& go = FindPath(label.substr(0, colon));
    if (colon == std::string::npos) {
        c.object = &go;
        return c;
    }
    const eng::TypeInfo& type = Type(label.substr(colon + 1));
    c.component = go.GetComponent(type);
    // A missing component reads as null and the script goes on, whereas a path that leads nowhere
    // stops it in FindPath.
    if (!c.component) c.value = Json(nullptr);
    return c;
}

// Walks a dotted path from the component Find picks, one member at a time, with the cursor saying
// what the next member is looked up in: a printed value, an object, a component or a record.
Json Session::Get(const std::string& path) {
    auto [typeName, rest] = SplitDot(path, "FIELD");
    std::vector<std::string> members;
    // Splits what follows the type name: for "A.b.0.c", rest is "b.0.c" and members become b, 0
    // and c. Empty members are kept here and refused in the walk.
    for (size_t start = 0;;) {
        size_t dot = rest.find('.', start);
        members.push_back(rest.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    const eng::TypeInfo& type = Type(typeName);
    // Checked before Find, so a misspelt field is reported as such even when no component of the
    // type is loaded.
    if (!type.Field(members[0])) Bad(type.name + " has no field \"" + members[0] + "\"");
    eng::Component& first = Find(type);
    Cursor cur;
    cur.component = &first;
    for (const std::string& m : members) {
        if (m.empty()) Bad("empty member in \"" + path + "\"");
        Cursor next;
        if (cur.value) {
            const Json& v = *cur.value;
            int index = 0;
            if (v.is_object() && v.contains(m))
                next.value = v[m];
            else if (v.is_array() && ParseInt(m, index) && index >= 0 &&
                     static_cast<size_t>(index) < v.size()) {
                const Json& item = v[static_cast<size_t>(index)];
                // An index into a list of references goes on to the object or component itself, so
                // the path can continue into its properties or fields. An item that is not a text,
                // such as null, stays a plain value.
                if (cur.refArray && item.is_string())
                    next = FromLabel(item.get<std::string>());
                else
                    next.value = item;
            } else
                Bad("no member \"" + m + "\" in " + v.dump());
        } else if (cur.object) {
            // Printed properties come first; only a name that is not among them is tried as a
            // component type on the object.
            Json printed = ObjectJson(*cur.object, true);
            if (printed.contains(m)) {
                next.value = printed[m];
            } else {
                const eng::TypeInfo* t = eng::TypeRegistry::Get().Find(m);
                eng::Component* c = t && t->isComponent ? cur.object->GetComponent(*t) : nullptr;
                if (!c)
                    Bad("object \"" + cur.object->name() + "\" has no property or component \"" + m + "\"");
                next.component = c;
            }
        } else if (cur.component) {
            const eng::FieldInfo* f = cur.component->type().Field(m);
            if (!f) Bad(cur.component->type().name + " has no field \"" + m + "\"");
            next = FromField(*f, cur.component->type().self(cur.component));
        } else if (cur.record) {
            const eng::FieldInfo* f = cur.record->Field(m);
            if (!f) Bad(cur.record->name + " has no field \"" + m + "\"");
            next = FromField(*f, cur.recordAt);
        } else {
            Bad("cannot walk into \"" + m + "\": the value is empty");
        }
        // `v` above refers into cur.value, so the cursor is replaced only after the member has
        // been copied out of it.
        cur = std::move(next);
    }
    return CursorJson(cur);
}

// `w` is the whole line, with the argument, if any, in w[2]. The operation's declared kind decides
// how that word is read, and it is parsed before the component is looked up, so a bad argument
// starts nothing.
void Session::Call(const std::string& target, const std::vector<std::string>& w) {
    auto [typeName, opName] = SplitDot(target, "OPERATION");
    const eng::TypeInfo& type = Type(typeName);
    const eng::OpInfo* op = type.Op(opName);
    if (!op) Bad(type.name + " has no operation \"" + opName + "\"");
    eng::Arg arg;
    arg.kind = op->arg;
    const bool given = w.size() > 2;
    // Equal in both wrong cases: no argument wanted but one given (true and true), or one wanted
    // and none given (false and false).
    if ((op->arg == eng::ArgKind::None) == given)
        Bad(type.name + "." + op->name +
            (given ? " takes no argument"
                   : std::string(" needs a ") + eng::ArgKindName(op->arg) + " argument"));
    double d = 0;
    switch (op->arg) {
        case eng::ArgKind::None:
            break;
        case eng::ArgKind::Int:
            if (!ParseInt(w[2], arg.i)) Bad("\"" + w[2] + "\" is not an integer");
            break;
        case eng::ArgKind::Float:
            if (!ParseFloat(w[2], d)) Bad("\"" + w[2] + "\" is not a number");
            arg.f = static_cast<float>(d);
            break;
        case eng::ArgKind::Bool:
            if (w[2] == "true" || w[2] == "1")
                arg.b = true;
            else if (w[2] == "false" || w[2] == "0")
                arg.b = false;
            else
                Bad("\"" + w[2] + "\" is not true or false");
            break;
        case eng::ArgKind::Text:
            arg.s = w[2];
            break;
        case eng::ArgKind::Object:
            arg.obj = eng::Ref<eng::GameObject>(&FindPath(w[2]));
            break;
    }
    eng::Component& c = Find(type);
    // A routine is started as a coroutine and may need `frames` or `advance` before its effects
    // show; a plain operation has finished when call returns.
    if (op->routine)
        c.StartCoroutine(op->start(c, arg), op->name);
    else
        op->call(c, arg);
}

void Session::Set(const std::string& target, const std::string& value) {
    auto [typeName, fieldName] = SplitDot(target, "FIELD");
    const eng::TypeInfo& type = Type(typeName);
    const eng::FieldInfo* f = type.Field(fieldName);
    if (!f) Bad(type.name + " has no field \"" + fieldName + "\"");
    // Name and kind are checked before the boot test below, so a mistake in them stops the script
    // at its own line even when the value is only being stored.
    if (f->isRef || f->record)
        Bad(type.name + "." + f->name + " is not a plain value (bool, int, float, text)");
    if (!booted_) {
        // The value is not parsed until a scene is built. One that does not fit is then logged as
        // an error and the script goes on, while after boot it stops the script.
        overrides_.push_back({&type, f, value});
        return;
    }
    eng::Component& c = Find(type);
    if (!f->fromText(type.self(&c), value))
        Bad("\"" + value + "\" does not fit " + type.name + "." + f->name + " (" + f->typeName + ")");
}

// Called for each scene before its objects go live. It reaches every component of the type in the
// scene, active or not, where `set` after boot changes just the one Find picks. Overrides run in
// script order, so the last one for a field wins.
void Session::ApplyOverrides(eng::Scene& scene) {
    for (const auto& o : overrides_)
        for (const auto& go : scene.objects())
            for (const auto& c : go->components())
                if (&c->type() == o.type && !o.field->fromText(o.type->self(c.get()), o.value))
                    eng::Log::Get().Error("script: \"" + o.value + "\" does not fit " + o.type->name + "." +
                                          o.field->name);
}

eng::GameObject& Session::Vehicle() {
    Game_Manager* gm = Game_Manager::_Instance.get();
    if (!gm || !gm->Vehicle_Selected) Bad("no player vehicle (not in a level)");
    return *gm->Vehicle_Selected;
}

// Nearest means between the two objects' positions, not their surfaces, so a wide zone can lose to
// a small one whose middle is closer. `trigger` picks zones for `enter` and solid objects for
// `hit`. A tie keeps the first found, and null means there is none.
eng::GameObject* Session::NearestTagged(const std::string& tag, bool trigger) {
    eng::Vector3 from = Vehicle().transform().position();
    eng::GameObject* best = nullptr;
    float bestDist = std::numeric_limits<float>::max();
    for (eng::Scene* s : engine().loadedScenes()) {
        for (const auto& go : s->objects()) {
            if (!go->activeInHierarchy() || go->tag() != tag) continue;
            auto* col = go->GetComponent<eng::Collider>();
            if (!col || !col->enabled() || col->isTrigger != trigger) continue;
            float d = (go->transform().position() - from).magnitude();
            if (d < bestDist) {
                bestDist = d;
                best = go.get();
            }
        }
    }
    return best;
}

// Both `ads-state` and `expect ads-state` read this, so the member names are part of the script
// language. fullScreen is null while no such ad is up, and slots is null until the ads controller
// and its manager exist.
Json Session::AdsState() {
    auto& net = eng::ads::AdNetwork::Get();
    auto screen = net.Screen();
    Json j;
    Json banners = Json::array();
    for (const auto& b : screen.banners)
        banners.push_back({{"unit", b.unitId},
                           {"position", static_cast<int>(b.position)},
                           {"area", {b.area.x, b.area.y, b.area.width, b.area.height}},
                           {"collapsible", b.collapsible}});
    j["banners"] = banners;
    if (screen.fullScreen)
        j["fullScreen"] = {{"format", std::string(eng::ads::FormatName(screen.fullScreen->format))},
                           {"unit", screen.fullScreen->unitId},
                           {"secondsShown", screen.fullScreen->secondsShown}};
    else
        j["fullScreen"] = nullptr;
    j["consentFormShowing"] = screen.consentFormShowing;
    Json formats = Json::object();
    for (int i = 0; i < eng::ads::kFormatCount; ++i) {
        auto f = static_cast<eng::ads::AdFormat>(i);
        formats[std::string(eng::ads::FormatName(f))] = {{"loads", net.LoadCount(f)},
                                                         {"shows", net.ShowCount(f)}};
    }
    j["formats"] = formats;
    // Per slot, what the ad unit manager holds: banners loaded and showing, full-screen ads ready.
    Json slots = nullptr;
    if (AdsController::Instance && AdsController::Instance->_admobManager) {
        const AdmobManager& m = *AdsController::Instance->_admobManager;
        slots = Json::object();
        Json banner = Json::array();
        // The unit list sets the number of slots. A shorter flag list reads as false for the rest:
        // with 3 units and 1 flag, slots 1 and 2 show as not loaded.
        for (size_t i = 0; i < m._BannerAdUnit.size(); ++i)
            banner.push_back({{"slot", i},
                              {"loaded", i < m._bannerLoaded.size() && m._bannerLoaded[i]},
                              {"showing", i < m._bannerShowing.size() && m._bannerShowing[i]}});
        slots["Banner"] = banner;
        auto ready = [](size_t count, auto&& isReady) {
            Json a = Json::array();
            for (size_t i = 0; i < count; ++i)
                a.push_back({{"slot", i}, {"ready", isReady(static_cast<int>(i))}});
            return a;
        };
        slots["Interstitial"] =
            ready(m._InterstitialAdUnit.size(), [&m](int i) { return m.InterstitialReady(i); });
        slots["Rewarded"] = ready(m._RewardedAdUnit.size(), [&m](int i) { return m.RewardedReady(i); });
        slots["RewardedInterstitial"] = ready(m._RewardedInterstitalAdUnit.size(),
                                              [&m](int i) { return m.RewardedInterstitialReady(i); });
    }
    j["slots"] = slots;
    return j;
}

// Prints nothing and returns when the expectation holds. A wrong value throws status 1 through
// `fail`, while a malformed line goes through Bad with status 2, so the caller can tell a failed
// check from a faulty script.
void Session::Expect(int line, const std::vector<std::string>& w) {
    if (w.size() < 2) Bad("usage: expect pref|get|scene|event|log ...");
    const std::string& what = w[1];
    auto fail = [&](const std::string& expected, const std::string& actual) {
        throw ScriptStop{1, "expect " + what + " failed: expected " + expected + ", actual " + actual};
    };
    (void)line;
    if (what == "pref") {
        Need(w, 4, 4, "expect pref KEY VALUE");
        Json actual = PrefJson(game_->prefs(), w[2]);
        // The null test makes a missing key fail even when the script expects the word null, which
        // Matches would accept.
        if (actual.is_null() || !Matches(actual, w[3]))
            fail(w[3], actual.is_null() ? "(absent)" : actual.dump());
    } else if (what == "get") {
        Need(w, 4, 4, "expect get TYPE.FIELD VALUE");
        Json actual = Get(w[2]);
        if (!Matches(actual, w[3])) fail(w[3], actual.dump());
    } else if (what == "scene") {
        Need(w, 3, 3, "expect scene INDEX");
        int want = 0;
        if (!ParseInt(w[2], want)) Bad("\"" + w[2] + "\" is not a build index");
        // -1 stands for no active scene, and a script may expect it.
        int actual = engine().activeScene() ? engine().activeScene()->buildIndex() : -1;
        if (actual != want) fail(w[2], std::to_string(actual));
    } else if (what == "event") {
        Need(w, 3, 3, "expect event NAME");
        // The list was emptied at boot, so start-up events count and anything recorded earlier
        // does not.
        for (const auto& e : eng::AnalyticsService::Get().Events())
            if (e.name == w[2]) return;
        fail("event " + w[2], "not recorded");
    } else if (what == "log") {
        Need(w, 3, 3, "expect log TEXT");
        if (!eng::Log::Get().Contains(w[2])) fail("a log line containing \"" + w[2] + "\"", "none");
    } else if (what == "saved") {
        // Nothing waits to be written: what the store holds is on disk.
        Need(w, 2, 2, "expect saved");
        if (game_->prefs().HasPendingChanges()) fail("every preference written", "changes pending");
    } else if (what == "ads-state") {
        // A member path into what `ads-state` prints: "fullScreen.format", "formats.Interstitial.shows".
        Need(w, 4, 4, "expect ads-state MEMBER[.MEMBER...] VALUE");
        // Walks dots much as Get does, but a member that is not there gives null instead of
        // stopping the script as a bad line. So `expect ads-state fullScreen.format null` passes
        // while no full-screen ad is up.
        Json v = AdsState();
        for (size_t start = 0;;) {
            size_t dot = w[2].find('.', start);
            std::string m = w[2].substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            int index = 0;
            // The member lives inside the `v` being replaced, so it is copied into a Json of its
            // own first.
            if (v.is_object() && v.contains(m))
                v = Json(v[m]);
            else if (v.is_array() && ParseInt(m, index) && index >= 0 &&
                     static_cast<size_t>(index) < v.size())
                v = Json(v[static_cast<size_t>(index)]);
            else
                v = Json(nullptr);
            if (dot == std::string::npos || v.is_null()) break;
            start = dot + 1;
        }
        if (!Matches(v, w[3])) fail(w[3], v.dump());
    } else {
        Bad("unknown expectation \"" + what + "\" (pref, get, scene, event, log, ads-state, saved)");
    }
}

// `w` must hold at least the command; RunScript skips blank lines before calling. Word counts are
// checked before a command acts, and every failure leaves by exception, so false means only
// `quit`.
bool Session::Run(int line, const std::vector<std::string>& w) {
    const std::string& cmd = w[0];
    std::string error;
    double seconds = 0;
    int n = 0;
    if (cmd == "device") {
        Need(w, 2, 4, "device ram=MB refresh=HZ mobile=0|1");
        if (booted_) Bad("device values are set before boot");
        for (size_t i = 1; i < w.size(); ++i)
            if (!ApplyDeviceSetting(w[i], error)) Bad(error);
    } else if (cmd == "ads") {
        Need(w, 2, 100, "ads KEY=VALUE ...");
        for (size_t i = 1; i < w.size(); ++i) {
            // The facade takes its test mode as it wakes, at boot.
            if (booted_ && w[i].rfind("test_mode=", 0) == 0) Bad("test_mode is set before boot");
            if (!ApplyAdsSetting(w[i], error)) Bad(error);
        }
    } else if (cmd == "analytics") {
        Need(w, 2, 2, "analytics status=NAME");
        if (booted_) Bad("the analytics check answer is set before boot");
        if (!ApplyAnalyticsSetting(w[1], error)) Bad(error);
    } else if (cmd == "keep-log") {
        Need(w, 1, 1, "keep-log");
        // Only sets a flag; the end-of-frame hook from the constructor switches the log back on
        // after each frame from then on.
        keepLog_ = true;
    } else if (cmd == "boot") {
        Need(w, 1, 1, "boot");
        if (booted_) Bad("the game has already booted");
        // The log keeps what the runtime's start wrote (a preferences file set aside, say).
        eng::AnalyticsService::Get().Clear();
        // Loads the scene with build index 0 at once, so the stored overrides are applied within
        // this call.
        if (!game_->Boot()) Bad("the start-up scene did not load");
        booted_ = true;
        // Boot steps no frame, so the end-of-frame hook has not yet had a chance to switch the log
        // back on.
        if (keepLog_) eng::Log::Get().SetEnabled(true);
    } else if (cmd == "frames") {
        Need(w, 2, 2, "frames N");
        NeedBoot();
        if (!ParseInt(w[1], n) || n < 0) Bad("\"" + w[1] + "\" is not a frame count");
        game_->RunFrames(n);
    } else if (cmd == "advance") {
        Need(w, 2, 2, "advance SECONDS");
        NeedBoot();
        if (!ParseFloat(w[1], seconds) || seconds < 0) Bad("\"" + w[1] + "\" is not a number of seconds");
        // Runs whole frames, so the clock may go past the time asked for: at 60 frames a second,
        // 0.01 s runs one frame. Zero runs none.
        game_->Advance(seconds);
    } else if (cmd == "call") {
        Need(w, 2, 3, "call TYPE.OPERATION [ARG]");
        NeedBoot();
        Call(w[1], w);
    } else if (cmd == "press") {
        Need(w, 2, 2, "press PATH");
        NeedBoot();
        eng::GameObject& go = FindPath(w[1]);
        // The button is pressed directly, without a pointer event, so it does not matter what
        // covers it on the screen.
        auto* button = go.GetComponent<eng::Button>();
        if (!button) Bad("\"" + w[1] + "\" has no Button");
        button->Press();
    } else if (cmd == "get") {
        Need(w, 2, 2, "get TYPE.FIELD[.MEMBER...]");
        NeedBoot();
        Print(line, w, Get(w[1]));
    } else if (cmd == "object") {
        Need(w, 2, 2, "object PATH");
        NeedBoot();
        Print(line, w, ObjectJson(FindPath(w[1]), true));
    } else if (cmd == "set") {
        Need(w, 3, 3, "set TYPE.FIELD VALUE");
        Set(w[1], w[2]);
    } else if (cmd == "pref-set") {
        Need(w, 4, 4, "pref-set KEY int|float|text VALUE");
        // Works before boot as well, since the runtime's constructor opens the store. A script can
        // lay out a player's progress for the start-up scene to read.
        auto& prefs = game_->prefs();
        if (w[2] == "int") {
            if (!ParseInt(w[3], n)) Bad("\"" + w[3] + "\" is not an integer");
            prefs.SetInt(w[1], n);
        } else if (w[2] == "float") {
            if (!ParseFloat(w[3], seconds)) Bad("\"" + w[3] + "\" is not a number");
            prefs.SetFloat(w[1], static_cast<float>(seconds));
        } else if (w[2] == "text") {
            prefs.SetString(w[1], w[3]);
        } else {
            Bad("type \"" + w[2] + "\" is not int, float or text");
        }
        // Written now instead of by the store's own delayed write, which needs frames to run.
        prefs.Save();
    } else if (cmd == "scene") {
        Need(w, 1, 1, "scene");
        eng::Scene* s = engine().activeScene();
        Print(line, w, s ? Json{{"index", s->buildIndex()}, {"name", s->name()}} : Json(nullptr));
    } else if (cmd == "timescale") {
        Need(w, 1, 1, "timescale");
        Print(line, w, engine().time().timeScale);
    } else if (cmd == "prefs") {
        Need(w, 1, 1, "prefs");
        Json all = Json::object();
        for (const auto& key : game_->prefs().Keys())
            all[key] = PrefJson(game_->prefs(), key);
        Print(line, w, all);
    } else if (cmd == "pref") {
        Need(w, 2, 2, "pref KEY");
        Print(line, w, PrefJson(game_->prefs(), w[1]));
    } else if (cmd == "events") {
        Need(w, 1, 1, "events");
        Json all = Json::array();
        for (const auto& e : eng::AnalyticsService::Get().Events()) {
            Json params = Json::object();
            for (const auto& [k, v] : e.params)
                params[k] = v;
            all.push_back({{"name", e.name}, {"params", params}});
        }
        Print(line, w, all);
    } else if (cmd == "log") {
        Need(w, 1, 1, "log");
        Json all = Json::array();
        for (const auto& l : eng::Log::Get().Lines())
            all.push_back({{"level", l.level == eng::LogLevel::Error ? "error" : "info"}, {"text", l.text}});
        Print(line, w, all);
    } else if (cmd == "ads-state") {
        Need(w, 1, 1, "ads-state");
        Print(line, w, AdsState());
    } else if (cmd == "enter" || cmd == "hit") {
        // Both commands move the truck to the nearest object with the tag and run frames until the
        // contact is reported: `enter` looks for a trigger zone, `hit` for a solid collider.
        const bool hit = cmd == "hit";
        Need(w, 2, hit ? 3 : 2, hit ? "hit TAG [SPEED]" : "enter TAG");
        NeedBoot();
        double speed = 5;
        if (hit && w.size() == 3 && (!ParseFloat(w[2], speed) || speed <= 0))
            Bad("\"" + w[2] + "\" is not a speed");
        eng::GameObject& truck = Vehicle();
        eng::GameObject* target = NearestTagged(w[1], !hit);
        if (!target)
            Bad(std::string("no active ") + (hit ? "object" : "trigger zone") + " tagged \"" + w[1] + "\"");
        eng::Vector3 at = target->transform().position();
        auto* body = truck.GetComponent<eng::Rigidbody>();
        auto* probe = truck.GetComponent<ScriptContactProbe>();
        if (!probe) probe = &truck.AddComponent<ScriptContactProbe>();
        // A probe left by an earlier command is used again, and its old contacts would end the
        // wait below before the first frame.
        probe->touched.clear();
        eng::Vector3 from = truck.transform().position();
        eng::Vector3 dir = at - from;
        dir.y = 0;
        // Straight above or below the target there is no level direction left to normalize, so
        // forward is taken.
        if (dir.magnitude() < 1e-3f) dir = eng::Vector3::forward();
        dir = dir.normalized();
        // A zone: into its middle. An object: a few metres short of it, heading at it.
        eng::Vector3 place = hit ? at - dir * 6.0f : at;
        // The truck keeps its own height. From (0, 1, 0) to a target at (0, 3, 20) dir is (0, 0,
        // 1), so `hit` places it at (0, 1, 14) and `enter` at (0, 1, 20).
        place.y = from.y;
        if (body)
            body->MovePosition(place);
        else
            truck.transform().SetPosition(place);
        // A handler that switches the truck or the zone off answers before the probe's turn comes.
        eng::Ref<eng::GameObject> zone(target);
        // An empty `zone` is tested first, because the later tests look into it.
        auto handled = [&] {
            return !zone || !zone->activeInHierarchy() || !truck.activeInHierarchy() || probe->Touched(*zone);
        };
        // Measured on the game's clock, not the machine's: at 60 frames a second the wait is about
        // 300 frames, however fast they run.
        const double end = game_->clock().Now() + 5;
        while (!handled()) {
            if (game_->clock().Now() >= end)
                Bad(std::string(hit ? "no contact with " : "no entry into ") + "\"" + zone->path() +
                    "\" reported within 5 s");
            // Renewed before each frame so that friction or the truck's own controls cannot stop
            // it short. At the default speed of 5 the 6 units to the target's position take about
            // 1.2 s.
            if (hit && body && truck.activeInHierarchy()) body->SetVelocity(dir * static_cast<float>(speed));
            game_->Frame();
        }
    } else if (cmd == "drive") {
        Need(w, 2, 2, "drive SECONDS");
        NeedBoot();
        if (!ParseFloat(w[1], seconds) || seconds < 0) Bad("\"" + w[1] + "\" is not a number of seconds");
        // Made at the first `drive` and then kept, but enabled only while the frames below run, so
        // `frames` and `advance` leave the truck to itself.
        if (!pilot_) pilot_ = std::make_unique<Autopilot>(engine());
        pilot_->SetEnabled(true);
        game_->Advance(seconds);
        pilot_->SetEnabled(false);
    } else if (cmd == "app") {
        Need(w, 2, 2, "app background|foreground");
        if (w[1] == "background")
            game_->Background();
        else if (w[1] == "foreground")
            game_->Foreground();
        else
            Bad("app takes background or foreground");
    } else if (cmd == "screenshot") {
        Need(w, 2, 2, "screenshot FILE.png");
        NeedBoot();
        const std::string file = Screenshot(w[1]);
        Print(line, w, file.empty() ? Json(nullptr) : Json(file));
    } else if (cmd == "quit") {
        Need(w, 1, 1, "quit");
        // Writes pending preferences; the false below ends the script with status 0 and later
        // lines are not read. A script that simply runs out saves too, as the runtime's destructor
        // also calls Quit.
        game_->Quit();
        return false;
    } else if (cmd == "expect") {
        Expect(line, w);
    } else {
        Bad("unknown command \"" + cmd + "\"");
    }
    return true;
}

}  // namespace

// Returns 0 when the script runs out or quits, 1 for a failed expectation, and 2 for a bad line, a
// runtime that does not start or any other exception. It stops at the first failure.
int RunScript(std::istream& in, const std::string& name, RuntimeOptions options, std::ostream& out,
              std::ostream& err) {
    std::unique_ptr<Session> session;
    try {
        // The runtime starts before the first line is read, so a busy data folder or an unreadable
        // scene list is reported without a line number.
        session = std::make_unique<Session>(std::move(options), out);
    } catch (const std::exception& e) {
        err << name << ": " << e.what() << "\n";
        return 2;
    }
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        // Counted before blank and comment lines are skipped, so the number matches the script as
        // an editor shows it.
        ++line;
        std::vector<std::string> words;
        std::string error;
        try {
            if (!SplitWords(text, words, error)) Bad(error);
            if (words.empty()) continue;
            if (!session->Run(line, words)) break;
        } catch (const ScriptStop& stop) {
            // Flushed before the message, so values already printed come ahead of it when both
            // streams go to the same place.
            out.flush();
            err << name << ":" << line << ": " << stop.message << "\n";
            return stop.status;
        } catch (const std::exception& e) {
            out.flush();
            err << name << ":" << line << ": " << e.what() << "\n";
            return 2;
        }
    }
    out.flush();
    return 0;
}

// The script is opened before any runtime exists, so an unreadable file starts no game and leaves
// the data folder untouched.
int RunScriptFile(const std::string& file, RuntimeOptions options, std::ostream& out, std::ostream& err) {
    std::ifstream in(file);
    if (!in) {
        err << file << ": cannot read the script\n";
        return 2;
    }
    return RunScript(in, file, std::move(options), out, err);
}

}  // namespace app
