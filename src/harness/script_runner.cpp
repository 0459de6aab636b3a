/*
 * Plays a text script against a game session. RunScript reads one line at a time, SplitWords cuts
 * it into words, and Session::Run looks the first word up in the command table, checks the word
 * count and whether the game has booted, and then runs the command on the runtime the Session
 * owns. Bad lines and failed expectations leave by throwing ScriptStop, which RunScript turns into
 * a message on the error stream and an exit status. Boot divides a session: before it `set` queues
 * instance fields for scenes still to be built, after it `set` writes into live components. The
 * command and expectation tables also feed the help text and the Markdown list.
 */
#include "harness/script_runner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>

#include "ads/admob_manager.h"
#include "ads/ads_controller.h"
#include "app/draw_list_extraction.h"
#include "app/session_options.h"
#include "frontend/game_screen.h"
#include "harness/autopilot.h"
#include "harness/script_hands.h"
#include "level/game_manager.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/analytics_sdk/analytics_service.h"
#include "platform/device/diagnostics.h"
#include "platform/device/log.h"
#include "platform/device/platform.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/hitch_joint.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/widgets.h"

namespace app {

// Quoted and bare pieces that touch join into one word, so a'b c'"d" gives the single word ab cd.
// On false, `words` still holds what was split before the fault and `error` says why; on true,
// `error` is left as it was.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            // A moved-from string holds an unspecified value, so it is cleared before the next
            // word is gathered in it.
            word.clear();
            inWord = false;
        } else if (c == '#' && !inWord) {
            // A # opens a comment only where a word could start, so a#b stays one word. No word is
            // open here, so nothing is lost by leaving the loop.
            break;
        } else if (c == '\\') {
            if (i + 1 < line.size()) word += line[++i];
            inWord = true;
        } else if (c == '\'') {
            size_t end = line.find('\'', i + 1);
            if (end == std::string::npos) {
                error = "unclosed single quote";
                return false;
            }
            word += line.substr(i + 1, end - i - 1);
            i = end;
            // Set even when nothing stood between the quotes, so '' gives an empty word instead of
            // none. That is how a script passes an empty text.
            inWord = true;
        } else if (c == '"') {
            size_t j = i + 1;
            for (; j < line.size() && line[j] != '"'; ++j) {
                // Inside double quotes a backslash is dropped only before a double quote, a
                // backslash or a dollar sign. Before anything else it stays, so "a\n" yields the
                // three characters a, backslash and n.
                if (line[j] == '\\' && j + 1 < line.size() &&
                    (line[j + 1] == '"' || line[j + 1] == '\\' || line[j + 1] == '$'))
                    ++j;
                word += line[j];
            }
            // The inner loop stops either on the closing quote or at the end of the line; the
            // second means the quote was left open.
            if (j >= line.size()) {
                error = "unclosed double quote";
                return false;
            }
            // Leaves i on the closing quote; the outer loop's ++i then steps past it.
            i = j;
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it to push it, so it is pushed here.
    if (inWord) words.push_back(std::move(word));
    return true;
}

namespace {

using eng::Json;

// Stops the script: status 2 for a bad line, 1 for a failed expectation.
struct ScriptStop {
    // Becomes the return value of RunScript when the stop is caught there.
    int status;
    std::string message;
};

// Does not return, so the code after a check may rely on what was checked, and a function with a
// result may end in a call to it.
[[noreturn]] void Bad(const std::string& message) {
    throw ScriptStop{2, message};
}

// Rides on the player's vehicle and notes what it touched, so `enter` and `hit` know when the
// world has reported the contact.
class ScriptContactProbe : public eng::Component {
    ENG_COMPONENT(ScriptContactProbe)
  public:
    // Filled by both callbacks and cleared by Touch before each attempt. Kept as references and
    // tested before use, because an object may be gone by the time the list is read.
    std::vector<eng::Ref<eng::GameObject>> touched;
    void OnCollisionEnter(const eng::Collision& c) override {
        // A collision without a collider is noted by its game object instead. That may be null
        // too, and the two readers below skip empty entries.
        touched.push_back(c.collider ? &c.collider->gameObject() : c.gameObject.get());
    }
    void OnTriggerEnter(eng::Collider& zone) override { touched.push_back(&zone.gameObject()); }
    // Something under `root` (itself included) touched this object.
    bool TouchedPartOf(const eng::GameObject& root) const {
        for (const auto& t : touched)
            if (t && t->transform().IsChildOf(root.transform())) return true;
        return false;
    }
    // A contact with anything beneath the target counts as one with the target, so a collider on a
    // child object is enough.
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

// The whole text must be the number: "", "+5", " 5", "12a" and a value too large for int all give
// false. `out` may have changed even then, as "12a" writes 12 before the rest is refused.
bool ParseInt(const std::string& text, int& out) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size() && !text.empty();
}

// stod throws on text that starts with no number and on values out of range, which the handler
// turns into false. The length test refuses trailing text such as "1.5m", and isfinite refuses
// "inf" and "nan", which stod accepts.
bool ParseFloat(const std::string& text, double& out) {
    try {
        size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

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
    // Asked for by the `object` command and by Get while it walks through an object. A `get` that
    // ends on an object leaves the children out.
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
    // A target that is neither a game object nor a component prints just as an empty reference
    // does.
    return nullptr;
}

// `owner` must be the address the type's field accessors expect: type().self(&c) for a component,
// recordAddress for a record. References are shortened by ShortRef, so two components that refer
// to each other cannot send the printing round in circles.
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
    // self() gives the address the field accessors work on; the plain eng::Component pointer is
    // not passed to them directly.
    j["fields"] = FieldsJson(c.type(), c.type().self(&c));
    return j;
}

// Where a `get` path has got to.
struct Cursor {
    // At most one of object, component, record and value is set at a time, and with none set the
    // cursor prints as null. The pointers borrow from the live scene, so a cursor must not outlast
    // the `get` that made it.
    eng::GameObject* object = nullptr;
    eng::Component* component = nullptr;
    const eng::TypeInfo* record = nullptr;
    void* recordAt = nullptr;
    std::optional<Json> value;
    bool refArray = false;  // value holds the labels of references, "path" or "path:Type"
};

// Takes one step through a field: a reference is followed to its target, a record is entered where
// it lies, and anything else is printed to JSON. An empty reference becomes a JSON null value, so
// it prints as null and a further member after it is refused. `owner` is null when Get starts at a
// class-wide field.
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
        // Keeps the record's address instead of a printed copy, so that references inside it can
        // still be followed by later members.
        next.record = f.record;
        next.recordAt = f.recordAddress(owner);
    } else {
        next.value = f.write(owner);
        // Tests whether the type name starts with "array<Ref<". The printed items are then labels,
        // which Get turns back into live objects when the path goes on into one.
        next.refArray = f.typeName.rfind("array<Ref<", 0) == 0;
    }
    return next;
}

// A value that holds JSON null still counts as set and prints as null.
Json CursorJson(const Cursor& c) {
    if (c.value) return *c.value;
    if (c.object) return ObjectJson(*c.object, false);
    if (c.component) return ComponentJson(*c.component);
    if (c.record) return FieldsJson(*c.record, c.recordAt);
    return nullptr;
}

// Null stands for an absent key and cannot be confused with a stored value, since the three types
// print as a number or a text. The `pref` expectation relies on this.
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
    // Texts are compared as written first, so a stored text "5" matches the word 5 before that
    // word is read as the number 5.
    if (actual.is_string() && actual.get<std::string>() == expected) return true;
    Json want;
    try {
        want = Json::parse(expected);
    } catch (const Json::exception&) {
        // A bare word such as Playing is not JSON, so once the text comparison has failed nothing
        // is left for it to match.
        return false;
    }
    if (actual.is_number() && want.is_number()) {
        double a = actual.get<double>(), b = want.get<double>();
        // The tolerance is 0.0001 up to a size of 1 and grows with the expected number beyond
        // that: 0 accepts -0.0001 to 0.0001, and 200 accepts 199.98 to 200.02.
        return std::fabs(a - b) <= 1e-4 * std::max(1.0, std::fabs(b));
    }
    // Covers true, false, null, arrays and objects. An expected text still in its JSON quotes also
    // matches here, after parsing has taken the quotes off.
    return actual == want;
}

using Words = std::vector<std::string>;
using Failed = std::optional<std::pair<std::string, std::string>>;

// Everything that lasts from one script line to the next: the runtime, held controls, queued field
// values and whether the game has booted. The callbacks set in the constructor keep `this`, so a
// session must stay at one address; RunScript holds it by pointer.
class Session {
  public:
    // `options` is taken by value because its onSceneBuilt is replaced here, whatever the caller
    // had put there, before it is moved into the runtime. The screenshot folder is copied out in
    // the initializer list, ahead of that move. The hands come after the runtime because they need
    // its engine.
    Session(RuntimeOptions options, std::ostream& out) : out_(out), shotsFolder_(options.screenshots) {
        options.onSceneBuilt = [this](eng::Scene& scene) { ApplyOverrides(scene); };
        game_ = std::make_unique<GameRuntime>(std::move(options));
        hands_ = std::make_unique<ScriptHands>(game_->engine());
        // A scripted session may want the log the frame settings switch off.
        game_->engine().AddSystem(eng::Phase::EndOfFrame, [this] {
            if (keepLog_) eng::Log::Get().SetEnabled(true);
        });
    }

    // False when the script ends here (quit).
    bool Run(int line, const std::vector<std::string>& w);

    // Run tests this before it calls a command, so a command marked AfterBoot need not check for
    // itself.
    enum class When { Any, BeforeBoot, AfterBoot };
    struct Command;
    struct Expectation;
    static const std::vector<Command>& Commands();
    static const std::vector<Expectation>& Expectations();

  private:
    // The value stays text because it is converted anew for each component it is written to.
    struct Override {
        const eng::TypeInfo* type;
        const eng::FieldInfo* field;
        std::string value;
    };

    eng::Engine& engine() { return game_->engine(); }
    // A picture of the game now; a relative name lands in the --screenshots folder when there is one.
    std::string Screenshot(const std::string& name) {
        std::filesystem::path file(name);
        // The comparison is exact, so a name ending in .PNG is refused too.
        if (file.extension() != ".png") Bad("screenshot files are PNG (\"" + name + "\")");
        // An absolute name ignores the folder. With no folder given, a relative name is left as it
        // is and so counts from the working directory.
        if (file.is_relative() && !shotsFolder_.empty()) file = shotsFolder_ / file;
        std::string error;
        if (!Screenshotter::Available(error)) {
            // A machine that cannot draw still plays the script; it says so once.
            if (!noPicturesTold_) eng::Diagnostics::Get().Tell("screenshots: " + error);
            noPicturesTold_ = true;
            // An empty name tells the `screenshot` command that no picture was made; it prints
            // null and the script goes on.
            return {};
        }
        // A machine that can draw but fails to save the picture does stop the script, unlike one
        // that cannot draw.
        if (!shooter_.Save(engine(), file, error)) Bad("screenshot: " + error);
        return file.string();
    }
    void Need(const std::vector<std::string>& w, size_t min, size_t max, const char* usage) {
        if (w.size() < min || w.size() > max) Bad(std::string("usage: ") + usage);
    }
    void NeedBoot() {
        if (!booted_) Bad("the game has not booted yet (use boot first)");
    }
    // `cmd` is put together from the split words with single spaces, so quotes, extra blanks and a
    // trailing comment do not appear in it.
    void Print(int line, const std::vector<std::string>& w, const Json& value) {
        std::string cmd;
        for (const auto& s : w)
            cmd += (cmd.empty() ? "" : " ") + s;
        out_ << "{\"line\": " << line << ", \"cmd\": " << Json(cmd).dump()
             << ", \"value\": " << value.dump(-1, ' ', false, Json::error_handler_t::replace) << "}\n";
    }
    // The registry is also asked for names that are not components; those are refused here, so
    // what comes back can be given to Find and GetComponent.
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
                // An object waiting to be destroyed is passed over, so a command does not act on
                // something about to vanish.
                if (go->destroyQueued()) continue;
                for (const auto& c : go->components()) {
                    // Types are compared by address, so a component of a derived type does not
                    // count as one of its base type.
                    if (&c->type() != &type) continue;
                    if (go->activeInHierarchy()) return *c;
                    if (!any) any = c.get();
                }
            }
        }
        if (!any) Bad("no " + type.name + " component in the loaded scenes");
        return *any;
    }
    // Scenes are searched in load order and the first match wins, so a path that exists in two
    // loaded scenes means the one in the earlier scene.
    eng::GameObject& FindPath(const std::string& path) {
        for (eng::Scene* s : engine().loadedScenes())
            if (eng::GameObject* go = s->FindPath(path)) return *go;
        Bad("no object at \"" + path + "\"");
    }
    // Splits at the first dot: "X.position.1" gives "X" and "position.1", which Get splits
    // further. Text without a dot, or with nothing before or after it, stops the script; `what`
    // names the second part in that message.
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
    void Expect(const Words& w);
    // Empty when the expectation on the line holds; else the expected and actual values.
    Failed Check(const Words& w);
    void Touch(const Words& w, bool hit);
    void Place(const Words& w);
    // Puts the truck at rest at a pose; what it tows keeps its place behind it, at rest too.
    void MoveTruck(eng::GameObject& truck, const eng::Vector3& at, const eng::Quaternion& turn);
    bool DeviceCommand(int line, const Words& w);
    bool AdsCommand(int line, const Words& w);
    bool BootCommand(int line, const Words& w);
    bool PressCommand(int line, const Words& w);
    bool PrefSetCommand(int line, const Words& w);
    bool EventsCommand(int line, const Words& w);
    bool LogCommand(int line, const Words& w);
    bool DriveCommand(int line, const Words& w);
    bool HoldCommand(int line, const Words& w);
    bool ReleaseCommand(int line, const Words& w);
    bool KeyCommand(int line, const Words& w);
    bool AppCommand(int line, const Words& w);
    static double Seconds(const std::string& text, double max) {
        // Zero is accepted and so is `max` itself. The limit stops a mistyped number from keeping
        // the session busy for a very long time.
        double seconds = 0;
        if (!ParseFloat(text, seconds) || seconds < 0) Bad("\"" + text + "\" is not a number of seconds");
        if (seconds > max)
            Bad("\"" + text + "\" is more than the " + std::to_string(static_cast<long long>(max)) +
                " seconds one line may ask for");
        return seconds;
    }

    // Borrowed: the stream must live as long as the session.
    std::ostream& out_;
    // Outlives the game: the engine keeps calling the driver it was given.
    std::unique_ptr<Autopilot> pilot_;
    std::unique_ptr<GameRuntime> game_;
    // Declared after game_ and so destroyed before it, because the hands keep a reference to the
    // game's engine.
    std::unique_ptr<ScriptHands> hands_;
    std::filesystem::path shotsFolder_;
    Screenshotter shooter_{app::MakeWorldSource()};
    bool noPicturesTold_ = false;
    // Added to only before boot and never emptied, so the entries apply again to scenes built
    // later. They are applied in order, so the last `set` of a field wins.
    std::vector<Override> overrides_;
    // Set once, after a successful boot, and never cleared.
    bool booted_ = false;
    bool keepLog_ = false;
};

// Splits at the last colon: "Truck/Body:Rigidbody" is the Rigidbody on the object at Truck/Body.
// If the object no longer has such a component the result is a null value, while a path that leads
// nowhere stops the script.
Cursor Session::FromLabel(const std::string& label) {
    Cursor c;
    auto colon = label.rfind(':');
    // Without a colon the position is npos, and substr then returns the whole label as the path.
    eng::GameObject& go = FindPath(label.substr(0, colon));
    if (colon == std::string::npos) {
        c.object = &go;
        return c;
    }
    const eng::TypeInfo& type = Type(label.substr(colon + 1));
    c.component = go.GetComponent(type);
    if (!c.component) c.value = Json(nullptr);
    return c;
}

// Walks the path one member at a time, with `cur` marking the place reached. For "X.position.1",
// where position is a plain field, the first step prints the field to a JSON array and the second
// picks item 1, its y.
Json Session::Get(const std::string& path) {
    auto [typeName, rest] = SplitDot(path, "FIELD");
    std::vector<std::string> members;
    // Empty pieces are kept, so that a path such as X.a..b is refused in the walk below instead of
    // being read as X.a.b.
    for (size_t start = 0;;) {
        size_t dot = rest.find('.', start);
        members.push_back(rest.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    const eng::TypeInfo& type = Type(typeName);
    // A class-wide field needs no component: one value for the whole process.
    const eng::FieldInfo* classWide = type.ClassField(members[0]);
    if (!type.Field(members[0]) && !classWide) Bad(type.name + " has no field \"" + members[0] + "\"");
    Cursor cur;
    if (classWide)
        cur = FromField(*classWide, nullptr);
    else
        cur.component = &Find(type);
    // A class-wide field has already used up the first member, so the walk starts at the second. A
    // component has not, and its first member is looked up in the loop.
    for (size_t i = classWide ? 1 : 0; i < members.size(); ++i) {
        const std::string& m = members[i];
        if (m.empty()) Bad("empty member in \"" + path + "\"");
        // Built apart from `cur`, because `v` and `item` below refer to the value inside it until
        // the step is finished.
        Cursor next;
        if (cur.value) {
            const Json& v = *cur.value;
            int index = 0;
            if (v.is_object() && v.contains(m))
                next.value = v[m];
            else if (v.is_array() && ParseInt(m, index) && index >= 0 &&
                     static_cast<size_t>(index) < v.size()) {
                // The index is known to lie within the array here. In an array of references the
                // item is a label, and following it lets the path go on into the live object; any
                // other item is taken as a plain value.
                const Json& item = v[static_cast<size_t>(index)];
                if (cur.refArray && item.is_string())
                    next = FromLabel(item.get<std::string>());
                else
                    next.value = item;
            } else
                Bad("no member \"" + m + "\" in " + v.dump());
        } else if (cur.object) {
            // Printed properties such as name, tag and position are tried first; only when none
            // fits is the member taken as the name of a component type.
            Json printed = ObjectJson(*cur.object, true);
            if (printed.contains(m)) {
                next.value = printed[m];
            } else {
                // Looked up in the registry directly and not through Type, so an unknown name is
                // reported together with the object it was asked of.
                const eng::TypeInfo* t = eng::TypeRegistry::Get().Find(m);
                eng::Component* c = t && t->isComponent ? cur.object->GetComponent(*t) : nullptr;
                if (!c)
                    Bad("object \"" + cur.object->name() + "\" has no property or component \"" + m + "\"");
                next.component = c;
            }
        } else if (cur.component) {
            const eng::FieldInfo* f = cur.component->type().Field(m);
            if (!f) f = cur.component->type().ClassField(m);
            if (!f) Bad(cur.component->type().name + " has no field \"" + m + "\"");
            next = FromField(*f, cur.component->type().self(cur.component));
        } else if (cur.record) {
            // A record goes on from its own address, so records inside records can be walked to
            // any depth the path names.
            const eng::FieldInfo* f = cur.record->Field(m);
            if (!f) Bad(cur.record->name + " has no field \"" + m + "\"");
            next = FromField(*f, cur.recordAt);
        } else {
            Bad("cannot walk into \"" + m + "\": the value is empty");
        }
        cur = std::move(next);
    }
    return CursorJson(cur);
}

// `w` is the whole line, so the operation's argument, if there is one, is w[2]. The argument is
// checked and converted before the component is looked for, so a bad one changes nothing.
void Session::Call(const std::string& target, const std::vector<std::string>& w) {
    auto [typeName, opName] = SplitDot(target, "OPERATION");
    const eng::TypeInfo& type = Type(typeName);
    const eng::OpInfo* op = type.Op(opName);
    if (!op) Bad(type.name + " has no operation \"" + opName + "\"");
    eng::Arg arg;
    arg.kind = op->arg;
    const bool given = w.size() > 2;
    // True in both wrong cases: no argument is wanted but one is given, or one is wanted and none
    // is given.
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
            // The path is resolved now, so the object must exist when the line runs.
            arg.obj = eng::Ref<eng::GameObject>(&FindPath(w[2]));
            break;
    }
    eng::Component& c = Find(type);
    // A routine is only started here, and this line runs no frames. What the routine does in later
    // frames needs a `frames` or `advance` line after it.
    if (op->routine)
        c.StartCoroutine(op->start(c, arg), op->name);
    else
        op->call(c, arg);
}

void Session::Set(const std::string& target, const std::string& value) {
    auto [typeName, fieldName] = SplitDot(target, "FIELD");
    const eng::TypeInfo& type = Type(typeName);
    const eng::FieldInfo* f = type.Field(fieldName);
    // The class-wide fields are asked only when the type has no ordinary field of that name.
    const eng::FieldInfo* classWide = f ? nullptr : type.ClassField(fieldName);
    if (!f && !classWide) Bad(type.name + " has no field \"" + fieldName + "\"");
    if (classWide) {
        // One value for the whole process, before boot or after: set at once.
        if (classWide->isRef || !classWide->fromText(nullptr, value))
            Bad("\"" + value + "\" does not fit " + type.name + "." + classWide->name + " (" +
                classWide->typeName + ")");
        return;
    }
    // Tested before the value is queued, so a field that cannot be set from text stops the script
    // at its own line and not at some later scene load.
    if (f->isRef || f->record)
        Bad(type.name + "." + f->name + " is not a plain value (bool, int, float, text, seconds)");
    if (!booted_) {
        // There is no component to try the value on yet, so one that does not fit is noticed only
        // in ApplyOverrides, when a scene holding such a component is built.
        overrides_.push_back({&type, f, value});
        return;
    }
    // After boot only the one component Find returns is changed, while a value queued before boot
    // goes to every component of the type in the scene.
    eng::Component& c = Find(type);
    if (!f->fromText(type.self(&c), value))
        Bad("\"" + value + "\" does not fit " + type.name + "." + f->name + " (" + f->typeName + ")");
}

// Called through onSceneBuilt. It writes to inactive components as well. A value that does not fit
// goes to the log and does not stop the script, since a stop here would be reported against the
// line that loaded the scene and not the `set` that asked for it.
void Session::ApplyOverrides(eng::Scene& scene) {
    for (const auto& o : overrides_)
        for (const auto& go : scene.objects())
            for (const auto& c : go->components())
                if (&c->type() == o.type && !o.field->fromText(o.type->self(c.get()), o.value))
                    eng::Log::Get().Error("script: \"" + o.value + "\" does not fit " + o.type->name + "." +
                                          o.field->name);
}

// Read from the manager for each command and not kept, so a change of vehicle between two lines is
// followed.
eng::GameObject& Session::Vehicle() {
    Game_Manager* gm = Game_Manager::_Instance.get();
    if (!gm || !gm->Vehicle_Selected) Bad("no player vehicle (not in a level)");
    return *gm->Vehicle_Selected;
}

// Nearest is measured from the truck's origin to the object's origin, not between their surfaces.
// The tagged object itself must carry an enabled collider of the wanted kind, and null means there
// is none. On a tie the first one found stays.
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

// Brings two views together: what the simulated network shows and has counted, and what the game's
// own ad manager believes about its slots. The second is null until the controller and its manager
// exist. The result is a tree that `expect ads-state` reaches into with paths such as
// slots.Interstitial.0.ready.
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
        // Relies on the format values running without gaps from 0 to kFormatCount - 1.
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
        // The loaded and showing lists may be shorter than the list of ad units; a slot beyond
        // their end counts as false and is not read.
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

// --- the commands: one table each for commands and expectations, which the help text, the README's
// list and the dispatch all read.

struct Session::Command {
    // Compared with the first word of the line exactly, capitals included.
    const char* name;
    size_t minWords, maxWords;  // words on the line, the name included
    When when;
    const char* usage;
    const char* summary;
    // Called with the session as its first argument, so the table can hold both small lambdas and
    // pointers to Session's member functions.
    std::function<bool(Session&, int line, const Words&)> run;  // false: the script ends here
};

struct Session::Expectation {
    // The second word of an `expect` line.
    const char* what;
    size_t minWords, maxWords;  // words on the line, "expect" included
    const char* usage;
    const char* summary;
    // Empty when met; else the expected and actual values for the message.
    std::function<Failed(Session&, const Words&)> check;
};

// What an expectation compares: `VALUE` as `get` prints it, `OP NUMBER` (<, <=, >, >=, ==, !=) or
// `between LOW HIGH`, from word `at` on. Empty when met; else the expected and actual values.
Failed Compare(const Json& actual, const Words& w, size_t at) {
    const std::string shown = actual.is_null() ? std::string("(no value)") : actual.dump();
    // How many words follow the subject decides the form: 1 is a value, 2 a comparison, 3 a range.
    // In `expect get X.position.1 > 1.0` there are 5 words and `at` is 3, which leaves 2. The
    // callers' table rows demand at least 4 words, so with `at` 3 this cannot drop below 1.
    const size_t words = w.size() - at;
    if (words == 1) {
        // A bare value goes through Matches and its tolerance; the operators below have none.
        if (Matches(actual, w[at])) return std::nullopt;
        return std::pair{w[at], shown};
    }
    auto number = [](const std::string& text) {
        double d = 0;
        if (!ParseFloat(text, d)) Bad("\"" + text + "\" is not a number");
        return d;
    };
    const std::string& op = w[at];
    if (op == "between") {
        if (words != 3) Bad("usage: ... between LOW HIGH");
        const double lo = number(w[at + 1]), hi = number(w[at + 2]);
        // Both ends belong to the range. A value that is not a number fails the expectation and is
        // not treated as a bad line.
        if (actual.is_number() && actual.get<double>() >= lo && actual.get<double>() <= hi)
            return std::nullopt;
        return std::pair{"a number from " + w[at + 1] + " to " + w[at + 2], shown};
    }
    if (words != 2) Bad("usage: ... VALUE, ... OP NUMBER or ... between LOW HIGH");
    const double want = number(w[at + 1]);
    bool met = false;
    // A value that is not a number meets no comparison, != included. The operator is still
    // checked, so that a mistyped one is reported as a bad line and not as a failed expectation.
    if (!actual.is_number()) {
        if (op != "<" && op != "<=" && op != ">" && op != ">=" && op != "==" && op != "!=")
            Bad("\"" + op + "\" is not a comparison (<, <=, >, >=, ==, !=, between)");
    } else {
        // These comparisons are exact. A float 0.1 widened to double is about 0.1000000015, so it
        // does not meet == 0.1, though the bare value 0.1 matches it.
        const double a = actual.get<double>();
        if (op == "<")
            met = a < want;
        else if (op == "<=")
            met = a <= want;
        else if (op == ">")
            met = a > want;
        else if (op == ">=")
            met = a >= want;
        else if (op == "==")
            met = a == want;
        else if (op == "!=")
            met = a != want;
        else
            Bad("\"" + op + "\" is not a comparison (<, <=, >, >=, ==, !=, between)");
    }
    if (met) return std::nullopt;
    return std::pair{"a number " + op + " " + w[at + 1], shown};
}

// A member of a printed value by a dotted path ("formats.Interstitial.shows"); null when absent.
Json Member(Json v, const std::string& path) {
    for (size_t start = 0;;) {
        size_t dot = path.find('.', start);
        std::string m = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // In both branches below the member is first copied into a temporary Json, because it lies
        // inside the very value that is about to be overwritten.
        int index = 0;
        if (v.is_object() && v.contains(m))
            v = Json(v[m]);
        else if (v.is_array() && ParseInt(m, index) && index >= 0 && static_cast<size_t>(index) < v.size())
            v = Json(v[static_cast<size_t>(index)]);
        else
            v = Json(nullptr);
        // Stops at the first absent member, so the rest of the path is not looked at and the
        // caller gets null.
        if (dot == std::string::npos || v.is_null()) break;
        start = dot + 1;
    }
    return v;
}

// Each check is given the whole line: w[1] is the expectation's name and its operands start at
// w[2]. The order of the rows is the order in which the help lists them.
const std::vector<Session::Expectation>& Session::Expectations() {
    static const std::vector<Expectation> table = {
        {"pref", 4, 6, "expect pref KEY VALUE|OP NUMBER|between LOW HIGH",
         "a preference holds the value, or compares so (OP: <, <=, >, >=, ==, !=)",
         [](Session& s, const Words& w) -> Failed {
             Json actual = PrefJson(s.game_->prefs(), w[2]);
             // An absent key fails before any comparison, so `expect pref KEY null` does not test
             // for absence; `expect not pref KEY VALUE` does hold when the key is absent.
             if (actual.is_null()) return std::pair{w[3], std::string("(absent)")};
             return Compare(actual, w, 3);
         }},
        {"get", 4, 6, "expect get TYPE.FIELD[.MEMBER...] VALUE|OP NUMBER|between LOW HIGH",
         "what `get` prints matches (null: no value), or compares so (`expect get X.position.1 > 1.0`)",
         [](Session& s, const Words& w) -> Failed { return Compare(s.Get(w[2]), w, 3); }},
        {"scene", 3, 3, "expect scene INDEX", "the active scene has this build index",
         [](Session& s, const Words& w) -> Failed {
             int want = 0;
             if (!ParseInt(w[2], want)) Bad("\"" + w[2] + "\" is not a build index");
             // With no active scene the index counts as -1, which no ordinary build index equals.
             int actual = s.engine().activeScene() ? s.engine().activeScene()->buildIndex() : -1;
             if (actual != want) return std::pair{w[2], std::to_string(actual)};
             return std::nullopt;
         }},
        {"event", 3, 3, "expect event NAME", "an analytics event of that name was recorded",
         [](Session&, const Words& w) -> Failed {
             // Boot clears the recorded events, so one recorded before it does not count
             // afterwards.
             for (const auto& e : eng::AnalyticsService::Get().Events())
                 if (e.name == w[2]) return std::nullopt;
             return std::pair{"event " + w[2], std::string("not recorded")};
         }},
        {"log", 3, 3, "expect log TEXT", "a log line contains the text",
         [](Session&, const Words& w) -> Failed {
             if (eng::Log::Get().Contains(w[2])) return std::nullopt;
             return std::pair{"a log line containing \"" + w[2] + "\"", std::string("none")};
         }},
        {"saved", 2, 2, "expect saved", "nothing waits to be written: what the store holds is on disk",
         [](Session& s, const Words&) -> Failed {
             if (s.game_->prefs().HasPendingChanges())
                 return std::pair{std::string("every preference written"), std::string("changes pending")};
             return std::nullopt;
         }},
        {"ads-state", 4, 6, "expect ads-state MEMBER[.MEMBER...] VALUE|OP NUMBER|between LOW HIGH",
         "a member of what `ads-state` prints (fullScreen.format, formats.Interstitial.shows)",
         [](Session& s, const Words& w) -> Failed { return Compare(Member(s.AdsState(), w[2]), w, 3); }},
        {"quit", 2, 2, "expect quit", "the game has asked to quit (the exit prompt's Yes)",
         [](Session&, const Words&) -> Failed {
             if (eng::Platform::App().QuitRequested()) return std::nullopt;
             return std::pair{std::string("the game asked to quit"), std::string("it did not")};
         }},
        {"not", 3, 100, "expect not WHAT ...",
         "the expectation that follows does not hold (`expect not event NAME`: no such event was sent)",
         [](Session& s, const Words& w) -> Failed {
             // Drops "expect", so that "not" stands in its place and the inner line has the same
             // shape as a full one. `expect not event NAME` becomes `not event NAME`: 3 words with
             // the name at index 2, just as the event row wants.
             const Words inner(w.begin() + 1, w.end());
             if (inner[1] == "not") Bad("expect not not: say what is expected");
             // Only a failed expectation counts as success here. A wrong word count or an unknown
             // name still throws out of Check, so a mistyped line cannot pass as "does not hold".
             if (s.Check(inner)) return std::nullopt;
             std::string rest;
             for (size_t i = 1; i < inner.size(); ++i)
                 rest += (rest.empty() ? "" : " ") + inner[i];
             return std::pair{"not " + rest, std::string("it holds")};
         }},
    };
    return table;
}

// The names are gathered while searching, so if no row matches the list is complete for the
// message.
Failed Session::Check(const Words& w) {
    std::string names;
    for (const auto& e : Expectations()) {
        names += (names.empty() ? "" : ", ") + std::string(e.what);
        if (w.size() < 2 || w[1] != e.what) continue;
        Need(w, e.minWords, e.maxWords, e.usage);
        return e.check(*this, w);
    }
    if (w.size() < 2) Bad("usage: expect " + names + " ...");
    Bad("unknown expectation \"" + w[1] + "\" (" + names + ")");
}

void Session::Expect(const Words& w) {
    // Status 1 sets a failed expectation apart from the bad lines that Bad reports with status 2.
    if (auto failed = Check(w))
        throw ScriptStop{
            1, "expect " + w[1] + " failed: expected " + failed->first + ", actual " + failed->second};
}

// --- the larger commands, by name; the table below says which line runs which.

bool Session::DeviceCommand(int, const Words& w) {
    std::string error;
    // Settings are applied from left to right, so those before a bad one have already taken effect
    // when the script stops.
    for (size_t i = 1; i < w.size(); ++i)
        if (!ApplyDeviceSetting(w[i], error)) Bad(error);
    return true;
}

bool Session::AdsCommand(int, const Words& w) {
    std::string error;
    for (size_t i = 1; i < w.size(); ++i) {
        // The facade takes its test mode as it wakes, at boot.
        if (booted_ && (w[i].rfind("test_mode=", 0) == 0 || w[i].rfind("appTestMode=", 0) == 0))
            Bad("test_mode is set before boot");
        if (!ApplyAdsSetting(w[i], error)) Bad(error);
    }
    return true;
}

bool Session::BootCommand(int, const Words&) {
    if (booted_) Bad("the game has already booted");
    // The log keeps what the runtime's start wrote (a preferences file set aside, say).
    eng::AnalyticsService::Get().Clear();
    if (!game_->Boot()) Bad("the start-up scene did not load");
    // From here on `set` writes to live components, and commands marked AfterBoot are let through.
    booted_ = true;
    // The hook from the constructor would switch the log on again only at the end of the first
    // frame; this keeps the lines written before then.
    if (keepLog_) eng::Log::Get().SetEnabled(true);
    return true;
}

bool Session::PressCommand(int, const Words& w) {
    eng::GameObject& go = FindPath(w[1]);
    // The Button must sit on the named object itself, not on a child such as its label.
    auto* button = go.GetComponent<eng::Button>();
    if (!button) Bad("\"" + w[1] + "\" has no Button");
    button->Press();
    return true;
}

bool Session::PrefSetCommand(int, const Words& w) {
    auto& prefs = game_->prefs();
    if (w[2] == "int") {
        int n = 0;
        if (!ParseInt(w[3], n)) Bad("\"" + w[3] + "\" is not an integer");
        prefs.SetInt(w[1], n);
    } else if (w[2] == "float") {
        double d = 0;
        if (!ParseFloat(w[3], d)) Bad("\"" + w[3] + "\" is not a number");
        prefs.SetFloat(w[1], static_cast<float>(d));
    } else if (w[2] == "text") {
        prefs.SetString(w[1], w[3]);
    } else {
        Bad("type \"" + w[2] + "\" is not int, float or text");
    }
    // Written out at once, so the value is already stored as an earlier run would have left it,
    // and `expect saved` does not fail on the script's own change.
    prefs.Save();
    return true;
}

bool Session::EventsCommand(int line, const Words& w) {
    Json all = Json::array();
    for (const auto& e : eng::AnalyticsService::Get().Events()) {
        Json params = Json::object();
        for (const auto& [k, v] : e.params)
            params[k] = v;
        all.push_back({{"name", e.name}, {"params", params}});
    }
    Print(line, w, all);
    return true;
}

bool Session::LogCommand(int line, const Words& w) {
    // Levels other than Error are all printed as info.
    Json all = Json::array();
    for (const auto& l : eng::Log::Get().Lines())
        all.push_back({{"level", l.level == eng::LogLevel::Error ? "error" : "info"}, {"text", l.text}});
    Print(line, w, all);
    return true;
}

bool Session::DriveCommand(int, const Words& w) {
    const double seconds = Seconds(w[1], kMaxDriveSeconds);
    // Made at the first `drive` and kept, so later ones switch the same driver on again and do not
    // give the engine another.
    if (!pilot_) pilot_ = std::make_unique<Autopilot>(engine());
    pilot_->SetEnabled(true);
    game_->Advance(seconds);
    // Frames run by later lines go on without the autopilot, leaving the truck to `hold`, `key` or
    // nobody.
    pilot_->SetEnabled(false);
    return true;
}

bool Session::HoldCommand(int, const Words& w) {
    double value = 0;
    if (!ParseFloat(w[2], value)) Bad("\"" + w[2] + "\" is not a number");
    std::string error;
    // Hold checks the control's name and range itself. The line runs no frames, so the control is
    // felt only once a later line does.
    if (!hands_->Hold(w[1], value, error)) Bad(error);
    return true;
}

bool Session::ReleaseCommand(int, const Words& w) {
    std::string error;
    // A bare `release` means everything, as `release all` does.
    if (!hands_->Release(w.size() > 1 ? w[1] : "all", error)) Bad(error);
    return true;
}

bool Session::KeyCommand(int, const Words& w) {
    // A name with a blank in it must be quoted, as in key down "left shift", because the command
    // takes exactly three words.
    const eng::Key key = eng::KeyFromName(w[2]);
    if (key == eng::Key::None) Bad("no key \"" + w[2] + "\" (a, 7, space, up, escape, left shift, f1, ...)");
    if (w[1] == "down")
        hands_->Key(key, ScriptHands::KeyAction::Down);
    else if (w[1] == "up")
        hands_->Key(key, ScriptHands::KeyAction::Up);
    else if (w[1] == "press")
        hands_->Key(key, ScriptHands::KeyAction::Press);
    else
        Bad("key takes down, up or press");
    return true;
}

bool Session::AppCommand(int, const Words& w) {
    if (w[1] == "background")
        game_->Background();
    else if (w[1] == "foreground")
        game_->Foreground();
    else
        Bad("app takes background or foreground");
    return true;
}

// The word limits of a row are checked before its function runs, so a function may read words up
// to its minimum without testing for them. The order of the rows is the order in which the help
// lists them.
const std::vector<Session::Command>& Session::Commands() {
    static const std::vector<Command> table = {
        {"device", 2, 4, When::BeforeBoot, "device ram=MB refresh=HZ mobile=0|1",
         "the phone the game runs on", &Session::DeviceCommand},
        {"ads", 2, 100, When::Any, "ads NAME=VALUE ...",
         "the simulated ad network, in the names --ads takes (interstitial.fillRate=0, fill=0.5, ...)",
         &Session::AdsCommand},
        {"analytics", 2, 2, When::BeforeBoot, "analytics status=NAME",
         "what the analytics dependency check answers",
         [](Session&, int, const Words& w) {
             std::string error;
             if (!ApplyAnalyticsSetting(w[1], error)) Bad(error);
             return true;
         }},
        {"keep-log", 1, 1, When::Any, "keep-log",
         "keep log lines after the frame settings switch the logger off",
         [](Session& s, int, const Words&) {
             // Only sets the flag. The log itself is switched on at boot or at the end of the next
             // frame, whichever comes first.
             s.keepLog_ = true;
             return true;
         }},
        {"boot", 1, 1, When::Any, "boot", "a cold start: the start-up scene", &Session::BootCommand},
        {"frames", 2, 2, When::AfterBoot, "frames N", "N frames of 1/fps seconds",
         [](Session& s, int, const Words& w) {
             int n = 0;
             if (!ParseInt(w[1], n) || n < 0) Bad("\"" + w[1] + "\" is not a frame count");
             if (n > kMaxFrames)
                 Bad("\"" + w[1] + "\" is more than the " + std::to_string(kMaxFrames) +
                     " frames one line may ask for");
             s.game_->RunFrames(n);
             return true;
         }},
        {"advance", 2, 2, When::AfterBoot, "advance SECONDS",
         "frames until SECONDS of the session's time have passed",
         [](Session& s, int, const Words& w) {
             s.game_->Advance(Seconds(w[1], kMaxAdvanceSeconds));
             return true;
         }},
        {"call", 2, 3, When::AfterBoot, "call TYPE.OPERATION [ARG]",
         "an operation of the first live component",
         [](Session& s, int, const Words& w) {
             s.Call(w[1], w);
             return true;
         }},
        {"press", 2, 2, When::AfterBoot, "press PATH", "clicks the button at the object path",
         &Session::PressCommand},
        {"get", 2, 2, When::AfterBoot, "get TYPE.FIELD[.MEMBER...]",
         "prints a field, class-wide ones too, walking into references, arrays and records",
         [](Session& s, int line, const Words& w) {
             s.Print(line, w, s.Get(w[1]));
             return true;
         }},
        {"object", 2, 2, When::AfterBoot, "object PATH", "prints an object: place, components, children",
         [](Session& s, int line, const Words& w) {
             s.Print(line, w, ObjectJson(s.FindPath(w[1]), true));
             return true;
         }},
        {"set", 3, 3, When::Any, "set TYPE.FIELD VALUE",
         "a plain field (seconds for times); before boot it overrides the scene data whenever the scene "
         "loads",
         [](Session& s, int, const Words& w) {
             s.Set(w[1], w[2]);
             return true;
         }},
        {"pref-set", 4, 4, When::Any, "pref-set KEY int|float|text VALUE",
         "a preference, as an earlier run saved it", &Session::PrefSetCommand},
        {"scene", 1, 1, When::Any, "scene", "prints the active scene",
         [](Session& s, int line, const Words& w) {
             eng::Scene* scene = s.engine().activeScene();
             s.Print(line, w,
                     scene ? Json{{"index", scene->buildIndex()}, {"name", scene->name()}} : Json(nullptr));
             return true;
         }},
        {"timescale", 1, 1, When::Any, "timescale", "prints the time scale",
         [](Session& s, int line, const Words& w) {
             s.Print(line, w, s.engine().time().timeScale);
             return true;
         }},
        {"prefs", 1, 1, When::Any, "prefs", "prints every preference",
         [](Session& s, int line, const Words& w) {
             Json all = Json::object();
             for (const auto& key : s.game_->prefs().Keys())
                 all[key] = PrefJson(s.game_->prefs(), key);
             s.Print(line, w, all);
             return true;
         }},
        {"pref", 2, 2, When::Any, "pref KEY", "prints one preference (null when absent)",
         [](Session& s, int line, const Words& w) {
             s.Print(line, w, PrefJson(s.game_->prefs(), w[1]));
             return true;
         }},
        {"events", 1, 1, When::Any, "events", "prints the analytics events sent", &Session::EventsCommand},
        {"log", 1, 1, When::Any, "log", "prints the log lines", &Session::LogCommand},
        {"ads-state", 1, 1, When::Any, "ads-state", "prints the ads on screen, loads and shows, the slots",
         [](Session& s, int line, const Words& w) {
             s.Print(line, w, s.AdsState());
             return true;
         }},
        {"enter", 2, 2, When::AfterBoot, "enter TAG",
         "puts the truck, at rest, into the middle of the nearest trigger zone with the tag, at the "
         "zone's height",
         [](Session& s, int, const Words& w) {
             s.Touch(w, false);
             return true;
         }},
        {"hit", 2, 3, When::AfterBoot, "hit TAG [SPEED]",
         "drives the truck into the nearest object with the tag, at SPEED m/s (5) across the ground, "
         "falling as it falls",
         [](Session& s, int, const Words& w) {
             s.Touch(w, true);
             return true;
         }},
        {"place", 5, 5, When::AfterBoot, "place X Y Z HEADING",
         "puts the truck, and what it tows, at rest with its origin at the point, facing HEADING degrees "
         "(0: +z, 90: +x)",
         [](Session& s, int, const Words& w) {
             s.Place(w);
             return true;
         }},
        {"hold", 3, 3, When::AfterBoot, "hold throttle|steer|brake|handbrake VALUE",
         "holds a driving control as a pedal does until released (throttle and steer -1 to 1, brake 0 to "
         "1, handbrake 0 or 1)",
         &Session::HoldCommand},
        {"release", 1, 2, When::AfterBoot, "release [throttle|steer|brake|handbrake|all]",
         "lets go of a held control (all: every control and key)", &Session::ReleaseCommand},
        {"key", 3, 3, When::AfterBoot, "key down|up|press NAME",
         "a key of the window's keyboard (up, w, space, r, f, escape, ...); press: down for one frame",
         &Session::KeyCommand},
        {"drive", 2, 2, When::AfterBoot, "drive SECONDS", "the autopilot drives for that long",
         &Session::DriveCommand},
        {"app", 2, 2, When::Any, "app background|foreground",
         "the app leaves the screen (game time and physics stop, as on a phone) or comes back",
         &Session::AppCommand},
        {"screenshot", 2, 2, When::AfterBoot, "screenshot FILE.png",
         "a picture of the game (a relative name goes into the --screenshots folder)",
         [](Session& s, int line, const Words& w) {
             const std::string file = s.Screenshot(w[1]);
             s.Print(line, w, file.empty() ? Json(nullptr) : Json(file));
             return true;
         }},
        {"quit", 1, 1, When::Any, "quit", "writes what is pending and ends the script",
         [](Session& s, int, const Words&) {
             s.game_->Quit();
             // The one command that returns false: RunScript stops reading, leaves the remaining
             // lines alone and returns 0.
             return false;
         }},
        {"expect", 2, 100, When::Any, "expect WHAT ...", "stops the script with status 1 unless (see below)",
         [](Session& s, int, const Words& w) {
             s.Expect(w);
             return true;
         }},
        {"help", 1, 1, When::Any, "help", "prints this list",
         [](Session& s, int, const Words&) {
             // Written as plain text, unlike the queries, whose results go through Print as JSON.
             s.out_ << ScriptHelp();
             return true;
         }},
    };
    return table;
}

// `w` must hold at least one word; RunScript skips lines that have none. The word count is checked
// first, then whether the game has booted, and only then is anything run.
bool Session::Run(int line, const Words& w) {
    for (const Command& c : Commands()) {
        if (w[0] != c.name) continue;
        Need(w, c.minWords, c.maxWords, c.usage);
        if (c.when == When::BeforeBoot && booted_)
            Bad(std::string(c.name) + " comes before boot (the game has already booted)");
        if (c.when == When::AfterBoot) NeedBoot();
        return c.run(*this, line, w);
    }
    Bad("unknown command \"" + w[0] + "\" (help lists them)");
}

namespace {

// The middle of a collider in the world.
eng::Vector3 WorldCentre(const eng::GameObject& go) {
    // The collider's centre is given in the object's own space, so the transform brings in its
    // position, rotation and scale. Without a collider the object's origin is used.
    const auto* col = go.GetComponent<eng::Collider>();
    return go.transform().TransformPoint(col ? col->center : eng::Vector3());
}

// Stops a body where it is.
void AtRest(eng::Rigidbody* body) {
    // Callers pass what GetComponent returned, which is null for an object without a body.
    if (!body) return;
    body->SetVelocity({});
    body->SetAngularVelocity({});
}

}  // namespace

// Serves both `enter` and `hit`. It moves the truck to the target or a little short of it, then
// runs frames until the contact is reported or five seconds of the session's clock have passed.
// `enter` lets the truck rest in the zone, while `hit` pushes it along before each frame.
void Session::Touch(const Words& w, bool hit) {
    double speed = 5;
    if (hit && w.size() == 3 && (!ParseFloat(w[2], speed) || speed <= 0))
        Bad("\"" + w[2] + "\" is not a speed");
    eng::GameObject& truck = Vehicle();
    // `enter` looks for trigger colliders and `hit` for solid ones, so one tag may be used for
    // both without confusion.
    eng::GameObject* target = NearestTagged(w[1], !hit);
    if (!target)
        Bad(std::string("no active ") + (hit ? "object" : "trigger zone") + " tagged \"" + w[1] + "\"");
    // Where the zone or object really is: the middle of its collider, at its own height.
    const eng::Vector3 at = WorldCentre(*target);
    auto* body = truck.GetComponent<eng::Rigidbody>();
    auto* probe = truck.GetComponent<ScriptContactProbe>();
    // Added on first use and left on the truck for later commands. Its list is cleared next, so
    // contacts from an earlier command do not count for this one.
    if (!probe) probe = &truck.AddComponent<ScriptContactProbe>();
    probe->touched.clear();
    // The contact is seen from both sides: a part of the truck with its own collider (its body
    // over the chassis) may be the one that meets the object.
    auto* struck = hit ? target->GetComponent<ScriptContactProbe>() : nullptr;
    if (hit && !struck) struck = &target->AddComponent<ScriptContactProbe>();
    if (struck) struck->touched.clear();
    const eng::Vector3 from = truck.transform().position();
    // The truck's own middle lands where it is sent, not its origin (at its wheels or its back).
    const eng::Vector3 middle = WorldCentre(truck) - from;
    eng::Vector3 dir = at - from;
    // The direction is taken along the ground. Straight above or below the target it has no length
    // to normalize, so forward is used instead.
    dir.y = 0;
    if (dir.magnitude() < 1e-3f) dir = eng::Vector3::forward();
    dir = dir.normalized();
    // A zone: its middle, so a raised finish, the far end of a lift's deck or a zone high up are
    // reached as they are. An object: a few metres short of it, heading at it, no lower than the
    // truck stands now.
    eng::Vector3 place = hit ? at - dir * 6.0f - middle : at - middle;
    // With the truck at height 0 and its middle 1 above its origin, an object whose middle is at 3
    // puts the origin at max(0, 2) = 2. One at 0.5 gives max(0, -0.5) = 0, so the truck is not
    // pushed into the ground.
    if (hit) place.y = std::max(from.y, at.y - middle.y);
    // The rotation is kept, which is also why the offset in `middle` still holds after the move.
    // `dir` decides only the place and the velocity, not which way the truck faces.
    MoveTruck(truck, place, truck.transform().rotation());
    // A handler that switches the truck or the zone off answers before the probe's turn comes.
    eng::Ref<eng::GameObject> zone(target);
    // Any of these ends the wait: the target destroyed, either side switched off, or a contact
    // noted by either probe. The zone is tested first because `struck` is a component on it and
    // must not be read once the zone is gone.
    auto handled = [&] {
        return !zone || !zone->activeInHierarchy() || !truck.activeInHierarchy() || probe->Touched(*zone) ||
               (struck && struck->TouchedPartOf(truck));
    };
    // At the default 5 m/s the 6 metres of a `hit` take about 1.2 s, well within this limit. A
    // very low speed may run out of time before it arrives.
    const double end = game_->clock().Now() + 5;
    while (!handled()) {
        // The loop body runs only while the zone still exists, so its path can be read for the
        // message. Running out of time counts as a bad line, status 2, not as a failed
        // expectation.
        if (game_->clock().Now() >= end)
            Bad(std::string(hit ? "no contact with " : "no entry into ") + "\"" + zone->path() +
                "\" reported within 5 s");
        // Set again before each frame, since friction and a towed load would otherwise slow the
        // truck on its way.
        if (hit && body && truck.activeInHierarchy()) {
            // Across the ground at the speed asked; up and down is gravity's.
            const eng::Vector3 v = dir * static_cast<float>(speed);
            body->SetVelocity({v.x, body->velocity().y, v.z});
        }
        game_->Frame();
    }
}

void Session::Place(const Words& w) {
    // The point is where the truck's origin goes, unlike in Touch, which places the middle of its
    // collider.
    double x = 0, y = 0, z = 0, heading = 0;
    if (!ParseFloat(w[1], x) || !ParseFloat(w[2], y) || !ParseFloat(w[3], z))
        Bad("place takes a point X Y Z in metres");
    if (!ParseFloat(w[4], heading)) Bad("\"" + w[4] + "\" is not a heading in degrees");
    MoveTruck(Vehicle(), {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)},
              eng::Quaternion::Euler(0, static_cast<float>(heading), 0));
}

// Moves the truck and what it tows as one rigid group. The towed poses are worked out relative to
// the old pose, then the truck is set, then the towed bodies, and last of all their speeds are
// cleared.
void Session::MoveTruck(eng::GameObject& truck, const eng::Vector3& newAt, const eng::Quaternion& newTurn) {
    eng::Transform& t = truck.transform();
    const eng::Vector3 oldAt = t.position();
    // Turning by this takes an offset from world axes into the truck's old frame; newTurn then
    // brings it out again in the new one.
    const eng::Quaternion undo = eng::Quaternion::Inverse(t.rotation());

    // What the truck tows (and what that tows) keeps its place behind it.
    std::vector<eng::Rigidbody*> moved{truck.GetComponent<eng::Rigidbody>()};  // the truck's first
    // Passes repeat until one finds nothing new, because hitches come in no useful order. If
    // trailer B, hooked to A, is listed before A, hooked to the truck, the first pass adds A, the
    // second B, and the third ends the loop.
    for (bool found = true; found;) {
        found = false;
        for (eng::Scene* s : engine().loadedScenes())
            for (const auto& go : s->objects()) {
                auto* hitch = go->GetComponent<eng::HitchJoint>();
                // A hitch that is switched off or joined to nothing does not tow, so what hangs on
                // it stays where it is. This also keeps a truck without a body, a null first entry
                // in `moved`, from matching an unconnected hitch.
                if (!hitch || !go->activeInHierarchy() || !hitch->enabled() || !hitch->connectedBody)
                    continue;
                eng::Rigidbody* trailer = hitch->attachedBody();
                // Each body is added once at most, so the search ends even if hitches form a ring.
                if (!trailer || std::find(moved.begin(), moved.end(), trailer) != moved.end()) continue;
                if (std::find(moved.begin(), moved.end(), hitch->connectedBody.get()) == moved.end())
                    continue;
                moved.push_back(trailer);
                found = true;
            }
    }
    struct Pose {
        eng::Transform* t;
        eng::Vector3 at;
        eng::Quaternion turn;
    };
    // Worked out before anything moves, because a towed body below the truck in the hierarchy
    // would report a shifted position once the truck had been set.
    std::vector<Pose> towed;
    // Starts at 1, as the truck itself is entry 0 and is placed separately.
    for (size_t i = 1; i < moved.size(); ++i) {
        eng::Transform& tt = moved[i]->transform();
        // A truck at the origin facing +z with a trailer at (0, 0, -8), sent to (10, 0, 0) with
        // heading 90: the offset turns to (-8, 0, 0), so the trailer lands at (2, 0, 0), still 8
        // metres behind.
        towed.push_back(
            {&tt, newAt + newTurn * (undo * (tt.position() - oldAt)), newTurn * (undo * tt.rotation())});
    }
    t.SetPositionAndRotation(newAt, newTurn);
    // Each towed body is set where it belongs itself, even one under the truck in the hierarchy, so
    // the world moves its body rather than pulling it along the hitch.
    for (const Pose& p : towed)
        p.t->SetPositionAndRotation(p.at, p.turn);
    // Cleared after the moves, so no body carries its old speed into the new place. Entry 0 is
    // null if the truck has no body, which AtRest allows.
    for (eng::Rigidbody* body : moved)
        AtRest(body);
}

}  // namespace

// Lists the commands in table order, with the `expect` row replaced by one entry for each
// expectation, so what can be expected is spelled out in the help and the Markdown list alike.
std::vector<ScriptCommandInfo> ScriptCommands() {
    std::vector<ScriptCommandInfo> out;
    for (const auto& c : Session::Commands()) {
        // Both sides are plain character pointers, and comparing those directly would compare
        // addresses; the view compares the letters.
        if (std::string_view(c.name) == "expect") {
            for (const auto& e : Session::Expectations())
                out.push_back({e.usage, e.summary, ""});
            continue;
        }
        const char* when = c.when == Session::When::BeforeBoot  ? "before boot"
                           : c.when == Session::When::AfterBoot ? "after boot"
                                                                : "";
        out.push_back({c.usage, c.summary, when});
    }
    return out;
}

std::string ScriptHelp() {
    const auto commands = ScriptCommands();
    size_t width = 0;
    for (const auto& c : commands)
        width = std::max(width, c.usage.size());
    std::string text =
        "Script commands, one a line (# starts a comment). Queries print one JSON object a line;\n"
        "a bad line stops the script with status 2, a failed expect with status 1. A line holds at\n"
        "most " +
        std::to_string(kMaxScriptLineBytes) + " bytes; advance takes up to " +
        std::to_string(static_cast<long long>(kMaxAdvanceSeconds)) + " seconds, drive up to " +
        std::to_string(static_cast<long long>(kMaxDriveSeconds)) + ", frames up to " +
        std::to_string(kMaxFrames) + ".\n";
    for (const auto& c : commands) {
        // Pads each usage to the longest one plus two blanks, so the summaries line up: with a
        // width of 30, a usage of 10 characters gets 22 blanks. `width` is the maximum over this
        // same list, so the subtraction cannot go below zero.
        std::string line = "  " + c.usage + std::string(width + 2 - c.usage.size(), ' ') + c.summary;
        if (!c.when.empty()) line += " (" + c.when + ")";
        text += line + "\n";
    }
    return text;
}

std::string ScriptCommandsMarkdown() {
    std::string text = "| command | what it does |\n|---|---|\n";
    for (const auto& c : ScriptCommands()) {
        // A copy, since the text gets a backslash before each bar. The search goes on two
        // characters further, past the backslash and the bar; from one further it would find the
        // same bar again without end.
        std::string usage = c.usage;
        // A table cell: the bar of "int|float|text" would end it.
        for (size_t at = usage.find('|'); at != std::string::npos; at = usage.find('|', at + 2))
            usage.replace(at, 1, "\\|");
        text += "| `" + usage + "` | " + c.summary + (c.when.empty() ? "" : " (" + c.when + ")") + " |\n";
    }
    return text;
}

namespace {

// End means that nothing was left to read. A last line without a line break is still a Line, and
// the call after it returns End.
enum class LineRead { Line, TooLong, End };

// One line without its line break, read no further than kMaxScriptLineBytes.
LineRead ReadScriptLine(std::istream& in, std::string& text) {
    text.clear();
    using Traits = std::istream::traits_type;
    // Kept as int_type until it has been compared with the end marker, since as a plain char a
    // byte could look the same as that marker.
    for (Traits::int_type c = in.get(); !Traits::eq_int_type(c, Traits::eof()); c = in.get()) {
        if (c == '\n') return LineRead::Line;
        // Tested after the line break, so a line of exactly the limit is still accepted and only
        // one byte more is too long. The rest of such a line stays unread, so the caller must not
        // go on reading from there.
        if (text.size() == kMaxScriptLineBytes) return LineRead::TooLong;
        text += Traits::to_char_type(c);
    }
    return text.empty() ? LineRead::End : LineRead::Line;
}

}  // namespace

// Returns 0 when the script reaches its end or quits, 1 for a failed expectation and 2 for a bad
// line, a start that failed or a read error. `name` only labels the messages.
int RunScript(std::istream& in, const std::string& name, RuntimeOptions options, std::ostream& out,
              std::ostream& err) {
    std::unique_ptr<Session> session;
    try {
        // Made outside the loop, so a runtime that cannot start is reported without a line number.
        session = std::make_unique<Session>(std::move(options), out);
    } catch (const std::exception& e) {
        err << name << ": " << e.what() << "\n";
        return 2;
    }
    std::string text;
    int line = 0;
    for (LineRead read; (read = ReadScriptLine(in, text)) != LineRead::End;) {
        ++line;
        if (read == LineRead::TooLong) {
            // Flushed before the message is written, so that where both streams end up in one
            // place the results come ahead of the error that ended them.
            out.flush();
            err << name << ":" << line << ": a line longer than " << kMaxScriptLineBytes << " bytes\n";
            return 2;
        }
        std::vector<std::string> words;
        std::string error;
        try {
            // Thrown inside the try block, so a quoting fault gets its line number from the same
            // handler as any other bad line.
            if (!SplitWords(text, words, error)) Bad(error);
            // Blank lines and comment lines give no words. They have been counted already, so the
            // reported numbers match the script as an editor shows it.
            if (words.empty()) continue;
            if (!session->Run(line, words)) break;
        } catch (const ScriptStop& stop) {
            // ScriptStop is not a std::exception and so needs a handler of its own; it brings its
            // status with it.
            out.flush();
            err << name << ":" << line << ": " << stop.message << "\n";
            return stop.status;
        } catch (const std::exception& e) {
            // Anything else thrown while a line runs, from the game or the JSON library for
            // example, ends the script as a bad line would.
            out.flush();
            err << name << ":" << line << ": " << e.what() << "\n";
            return 2;
        }
    }
    out.flush();
    // A read error looks like the end of the input to the loop, and this test tells them apart.
    // The line that could not be read was not counted, hence the + 1.
    if (in.bad()) {
        err << name << ":" << line + 1 << ": cannot read the script\n";
        return 2;
    }
    return 0;
}

int RunScriptFile(const std::string& file, RuntimeOptions options, std::ostream& out, std::ostream& err) {
    // A folder opens as a file that reads as empty: it would run nothing and succeed.
    std::error_code ec;
    // With the error_code form a missing file does not throw but gives false, and the failed open
    // below then reports it.
    if (std::filesystem::is_directory(file, ec)) {
        err << file << ": is a folder, not a script\n";
        return 2;
    }
    std::ifstream in(file);
    if (!in) {
        err << file << ": cannot read the script\n";
        return 2;
    }
    return RunScript(in, file, std::move(options), out, err);
}

}  // namespace app
