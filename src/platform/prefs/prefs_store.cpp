#include "platform/prefs/prefs_store.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/device/diagnostics.h"
#include "platform/prefs/durable_file.h"

namespace eng {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kFormat = 1;

json EncodeFloat(float f) {
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    return static_cast<double>(f);  // exact; dumped with enough digits to read back the same double
}

std::optional<float> DecodeFloat(const json& j) {
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "nan") return std::numeric_limits<float>::quiet_NaN();
        if (s == "inf") return std::numeric_limits<float>::infinity();
        if (s == "-inf") return -std::numeric_limits<float>::infinity();
        return std::nullopt;
    }
    if (!j.is_number()) return std::nullopt;
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return std::nullopt;
    return static_cast<float>(d);
}

std::optional<int> DecodeInt(const json& j) {
    if (j.is_number_unsigned()) {
        auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(u);
    }
    if (!j.is_number_integer()) return std::nullopt;
    auto i = j.get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(i);
}

enum class Decoded { Whole, SomeDropped, Unreadable, Newer };

// Fills `out` from the file text. Entries that do not read are left out and listed in `dropped`;
// a file that is not ours at all, or not of a format we know, says so in `problem`.
template <typename Map>
Decoded Decode(const std::string& bytes, Map& out, std::vector<std::string>& dropped, std::string& problem) {
    json root;
    try {
        root = json::parse(bytes);
    } catch (const json::exception& e) {
        problem = e.what();
        return Decoded::Unreadable;
    }
    if (!root.is_object()) {
        problem = "not a JSON object";
        return Decoded::Unreadable;
    }
    auto format = root.find("format");
    const std::optional<int> version = format == root.end() ? std::nullopt : DecodeInt(*format);
    if (version && *version > kFormat) {
        problem = "written by a newer version of the game (format " + std::to_string(*version) + ")";
        return Decoded::Newer;
    }
    if (version != kFormat) {
        problem = "missing or unknown \"format\"";
        return Decoded::Unreadable;
    }
    auto values = root.find("values");
    if (values == root.end() || !values->is_object()) {
        problem = "missing \"values\" object";
        return Decoded::Unreadable;
    }
    for (const auto& [key, entry] : values->items()) {
        if (!entry.is_object() || entry.size() != 1) {
            dropped.push_back("\"" + key + "\" is not one typed value");
            continue;
        }
        const std::string& type = entry.begin().key();
        const json& v = entry.begin().value();
        if (type == "int") {
            if (auto i = DecodeInt(v)) {
                out.emplace(key, *i);
                continue;
            }
        } else if (type == "float") {
            if (auto f = DecodeFloat(v)) {
                out.emplace(key, *f);
                continue;
            }
        } else if (type == "text") {
            if (v.is_string()) {
                out.emplace(key, v.get<std::string>());
                continue;
            }
        }
        dropped.push_back("\"" + key + "\" has a wrong type");
    }
    return dropped.empty() ? Decoded::Whole : Decoded::SomeDropped;
}

template <typename Map>
std::string Encode(const Map& in) {
    json values = json::object();
    for (const auto& [key, value] : in) {
        if (const int* i = std::get_if<int>(&value)) {
            values[key] = {{"int", *i}};
        } else if (const float* f = std::get_if<float>(&value)) {
            values[key] = {{"float", EncodeFloat(*f)}};
        } else {
            values[key] = {{"text", std::get<std::string>(value)}};
        }
    }
    json root = {{"format", kFormat}, {"values", std::move(values)}};
    // Replace, do not throw on, text that is not valid UTF-8.
    return root.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

template <typename Value>
bool SameValue(const Value& a, const Value& b) {
    if (a.index() != b.index()) return false;
    // Bitwise for floats: -0.0 and 0.0 are different settings, and a NaN equals itself.
    if (const float* f = std::get_if<float>(&a))
        return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    return a == b;
}

}  // namespace

PrefsStore::PrefsStore() = default;

PrefsStore::PrefsStore(fs::path file) : file_(std::move(file)) {
    if (!file_.empty()) Load();
}

PrefsStore::~PrefsStore() {
    try {
        OnQuit();
    } catch (...) {
        // Nothing sensible left to do while tearing down; the previous file is still intact.
    }
}

void PrefsStore::Load() {
    durable::RemoveStaleTemporaries(file_);
    std::string bytes;
    std::string problem;
    std::vector<std::string> dropped;
    std::string tag = "unreadable";
    switch (durable::ReadFile(file_, bytes, problem, kMaxFileBytes)) {
        case durable::ReadResult::Missing:
            return;  // first run
        case durable::ReadResult::Ok:
            switch (Decode(bytes, values_, dropped, problem)) {
                case Decoded::Whole:
                    return;
                case Decoded::SomeDropped:
                    break;
                case Decoded::Newer:
                    tag = "newer-format";
                    values_.clear();
                    break;
                case Decoded::Unreadable:
                    values_.clear();
                    break;
            }
            break;
        case durable::ReadResult::Failed:
            break;
    }
    // Keep what the player earned: move the file aside for a human (or a newer game) to look at.
    std::string moveError;
    auto aside = durable::MoveAside(file_, dropped.empty() ? tag : "bad-entries", moveError);
    if (!aside) writeBlocked_ = true;
    std::string what;
    if (!dropped.empty()) {
        what = "prefs: " + file_.string() + ": dropped " + std::to_string(dropped.size()) + " entr" +
               (dropped.size() == 1 ? "y" : "ies") + " that do not read (";
        for (size_t i = 0; i < dropped.size() && i < 5; ++i)
            what += (i ? "; " : "") + dropped[i];
        if (dropped.size() > 5) what += "; ...";
        what += "), kept the other " + std::to_string(values_.size());
        // The entries that read are written back to a new file.
        if (aside) pending_ = true;
    } else {
        what = "prefs: cannot read " + file_.string() + " (" + problem + ")";
    }
    if (aside) {
        Diagnostics::Get().Error(what + "; moved it to " + aside->string() +
                                 (dropped.empty() ? " and started with empty preferences" : ""));
    } else {
        saveProblem_ = "the preferences file " + file_.string() + " cannot be replaced safely";
        Diagnostics::Get().Error(what + " and cannot move it aside (" + moveError +
                                 "); preferences will not be saved so it is not overwritten");
    }
}

int PrefsStore::GetInt(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return 0;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : 0;
}

float PrefsStore::GetFloat(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return 0.0f;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : 0.0f;
}

std::string PrefsStore::GetString(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return {};
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string();
}

void PrefsStore::SetInt(const std::string& key, int v) {
    Set(key, v);
}
void PrefsStore::SetFloat(const std::string& key, float v) {
    Set(key, v);
}
void PrefsStore::SetString(const std::string& key, const std::string& v) {
    Set(key, v);
}

void PrefsStore::Set(const std::string& key, Value v) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it != values_.end() && SameValue(it->second, v)) return;
    values_.insert_or_assign(key, std::move(v));
    if (file_.empty()) return;
    pending_ = true;
    // Timed on the clock of the last frame; before the first frame the next Tick starts the wait.
    changedAt_ = lastTick_;
}

bool PrefsStore::HasKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_.count(key) != 0;
}

std::optional<PrefType> PrefsStore::TypeOf(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    switch (it->second.index()) {
        case 0:
            return PrefType::Int;
        case 1:
            return PrefType::Float;
        default:
            return PrefType::Text;
    }
}

std::vector<std::string> PrefsStore::Keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& [key, value] : values_)
        keys.push_back(key);
    return keys;
}

void PrefsStore::Save() {
    std::lock_guard lock(mutex_);
    SaveLocked();
}

void PrefsStore::SaveLocked() {
    if (!pending_) return;
    std::string error;
    if (writeBlocked_) {
        error = "the unreadable file could not be moved aside";
    } else if (durable::WriteFileAtomically(file_, Encode(values_), error)) {
        pending_ = false;
        changedAt_.reset();
        lastWriteFailed_ = false;
        saveProblem_.clear();
        return;
    }
    // Still pending: Tick retries after another delay, quit and background try again.
    changedAt_ = lastTick_;
    if (!writeBlocked_) saveProblem_ = error;
    if (!lastWriteFailed_) Diagnostics::Get().Error("prefs: cannot save " + file_.string() + ": " + error);
    lastWriteFailed_ = true;
}

void PrefsStore::Tick(double realSeconds) {
    std::lock_guard lock(mutex_);
    lastTick_ = realSeconds;
    if (!pending_) return;
    // Not yet timed, or the clock went back: the wait starts now.
    if (!changedAt_ || realSeconds < *changedAt_) {
        changedAt_ = realSeconds;
        return;
    }
    if (realSeconds - *changedAt_ >= kWriteDelay) SaveLocked();
}

void PrefsStore::OnBackground() {
    Save();
}

void PrefsStore::OnQuit() {
    Save();
}

std::string PrefsStore::SaveProblem() const {
    std::lock_guard lock(mutex_);
    return saveProblem_;
}

bool PrefsStore::HasPendingChanges() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

const fs::path& PrefsStore::File() const {
    return file_;
}

namespace {

struct Facade {
    PrefsStore* current = nullptr;
    std::unique_ptr<PrefsStore> memory;
};

Facade& TheFacade() {
    static Facade facade;
    return facade;
}

}  // namespace

void PlayerPrefs::Use(PrefsStore* store) {
    Facade& f = TheFacade();
    if (store) {
        f.current = store;
        f.memory.reset();
    } else {
        f.memory = std::make_unique<PrefsStore>();
        f.current = f.memory.get();
    }
}

PrefsStore& PlayerPrefs::Current() {
    Facade& f = TheFacade();
    if (!f.current) Use(nullptr);
    return *f.current;
}

}  // namespace eng
