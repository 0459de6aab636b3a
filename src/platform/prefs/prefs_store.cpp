#include "platform/prefs/prefs_store.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>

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

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned HexValue(std::string_view four) {
    unsigned v = 0;
    for (char c : four)
        v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    return v;
}

// What MendBytes changed so that one odd entry does not cost the whole file.
struct Mends {
    size_t text = 0;     // ill-formed UTF-8, raw control bytes, bad escapes in strings
    size_t numbers = 0;  // numbers beyond a double, now null
    size_t Total() const { return text + numbers; }
};

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The JSON reader refuses a whole file for one string it cannot hold (a byte that is not UTF-8, a
// lone surrogate, a raw control byte) or one number beyond a double. Mend those in place before
// reading: bad text becomes U+FFFD (as the store writes such text anyway), a number too large
// becomes null, which its entry then fails to read as. Everything else is left for the reader.
std::string MendBytes(const std::string& in, Mends& mends) {
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    const size_t n = in.size();
    while (i < n) {
        const char c = in[i];
        if (c == '-' || (c >= '0' && c <= '9')) {
            size_t end = i + 1;
            while (end < n && (std::isdigit(static_cast<unsigned char>(in[end])) || in[end] == '.' ||
                               in[end] == 'e' || in[end] == 'E' || in[end] == '+' || in[end] == '-'))
                ++end;
            const std::string number = in.substr(i, end - i);
            const double d = std::strtod(number.c_str(), nullptr);
            if (std::isinf(d)) {
                out += "null";
                ++mends.numbers;
            } else {
                out += number;
            }
            i = end;
            continue;
        }
        out += c;
        ++i;
        if (c != '"') continue;
        // Inside a string, up to its closing quote.
        while (i < n && in[i] != '"') {
            const auto b = static_cast<unsigned char>(in[i]);
            if (b == '\\') {
                const char e = i + 1 < n ? in[i + 1] : '\0';
                if (e == 'u' && i + 6 <= n && IsHex(in[i + 2]) && IsHex(in[i + 3]) && IsHex(in[i + 4]) &&
                    IsHex(in[i + 5])) {
                    const unsigned code = HexValue(std::string_view(in).substr(i + 2, 4));
                    const bool high = code >= 0xD800 && code <= 0xDBFF;
                    const bool low = code >= 0xDC00 && code <= 0xDFFF;
                    if (high && i + 12 <= n && in[i + 6] == '\\' && in[i + 7] == 'u' && IsHex(in[i + 8]) &&
                        IsHex(in[i + 9]) && IsHex(in[i + 10]) && IsHex(in[i + 11])) {
                        const unsigned next = HexValue(std::string_view(in).substr(i + 8, 4));
                        if (next >= 0xDC00 && next <= 0xDFFF) {
                            out.append(in, i, 12);
                            i += 12;
                            continue;
                        }
                    }
                    if (high || low) {
                        out += kReplacement;
                        ++mends.text;
                    } else {
                        out.append(in, i, 6);
                    }
                    i += 6;
                    continue;
                }
                if (e != '\0' && std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos) {
                    out.append(in, i, 2);
                    i += 2;
                    continue;
                }
                // A backslash that escapes nothing: it alone is replaced.
                out += kReplacement;
                ++mends.text;
                ++i;
                continue;
            }
            if (b < 0x20) {
                static constexpr char kHex[] = "0123456789abcdef";
                out += "\\u00";
                out += kHex[b >> 4];
                out += kHex[b & 15];
                ++mends.text;
                ++i;
                continue;
            }
            if (b < 0x80) {
                out += in[i++];
                continue;
            }
            if (const size_t len = Utf8SequenceAt(in, i)) {
                out.append(in, i, len);
                i += len;
                continue;
            }
            out += kReplacement;
            ++mends.text;
            ++i;
        }
        if (i < n) out += in[i++];  // the closing quote
    }
    return out;
}

enum class Decoded { Whole, SomeDropped, Unreadable, Newer };

// Fills `out` from the file text. Entries that do not read are left out and listed in `dropped`;
// a file that is not ours at all, or not of a format we know, says so in `problem`.
template <typename Map>
Decoded Decode(const std::string& bytes, Map& out, std::vector<std::string>& dropped,
               std::vector<std::string>& mended, std::string& problem) {
    Mends mends;
    json root;
    try {
        root = json::parse(MendBytes(bytes, mends));
    } catch (const json::exception& e) {
        // The reader's message quotes what it read last; the diagnostic bounds and escapes it.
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
            dropped.push_back(Diagnostics::Quote(key) + " is not one typed value");
            continue;
        }
        const std::string& type = entry.begin().key();
        const json& v = entry.begin().value();
        // With text mended somewhere, an entry holding U+FFFD or a control character is one of them.
        auto mendedHere = [&](std::string_view text) {
            return text.find(kReplacement) != std::string_view::npos ||
                   std::any_of(text.begin(), text.end(),
                               [](char ch) { return static_cast<unsigned char>(ch) < 0x20; });
        };
        auto keep = [&](auto value) {
            if (mends.text > 0 &&
                (mendedHere(key) || (v.is_string() && mendedHere(v.template get_ref<const std::string&>()))))
                mended.push_back(Diagnostics::Quote(key));
            out.emplace(key, std::move(value));
        };
        if (type == "int") {
            if (auto i = DecodeInt(v)) {
                keep(*i);
                continue;
            }
        } else if (type == "float") {
            if (auto f = DecodeFloat(v)) {
                keep(*f);
                continue;
            }
        } else if (type == "text") {
            if (v.is_string()) {
                keep(v.template get<std::string>());
                continue;
            }
        }
        dropped.push_back(Diagnostics::Quote(key) + (v.is_null() && mends.numbers > 0
                                                         ? " holds a number too large to read"
                                                         : " has a wrong type"));
    }
    // Mended bytes outside any entry (in "format", say) still make the file differ from what it read as.
    if (mends.Total() > 0 && dropped.empty() && mended.empty()) mended.push_back("the file's own fields");
    return dropped.empty() && mended.empty() ? Decoded::Whole : Decoded::SomeDropped;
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
    std::vector<std::string> mended;
    std::string tag = "unreadable";
    switch (durable::ReadFile(file_, bytes, problem, kMaxFileBytes)) {
        case durable::ReadResult::Missing:
            return;  // first run
        case durable::ReadResult::Ok:
            switch (Decode(bytes, values_, dropped, mended, problem)) {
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
    const bool someKept = !dropped.empty() || !mended.empty();
    auto aside = durable::MoveAside(file_, someKept ? "bad-entries" : tag, moveError);
    if (!aside) writeBlocked_ = true;
    auto list = [](const std::vector<std::string>& items) {
        std::string text;
        for (size_t i = 0; i < items.size() && i < 5; ++i)
            text += (i ? "; " : "") + items[i];
        if (items.size() > 5) text += "; ...";
        return text;
    };
    std::string what;
    if (someKept) {
        what = "prefs: " + file_.string() + ":";
        if (!dropped.empty())
            what += " dropped " + std::to_string(dropped.size()) +
                    (dropped.size() == 1 ? " entry that does" : " entries that do") + " not read (" +
                    list(dropped) + ")" + (mended.empty() ? "" : ",");
        if (!mended.empty())
            what += " mended text that was not valid UTF-8 or JSON in " + std::to_string(mended.size()) +
                    " (" + list(mended) + "; bad bytes now U+FFFD)";
        what += ", kept " + std::to_string(values_.size()) + " entr" + (values_.size() == 1 ? "y" : "ies");
        // The entries that read are written back to a new file.
        if (aside) pending_ = true;
    } else {
        what = "prefs: cannot read " + file_.string() + " (" + Diagnostics::Bounded(problem) + ")";
    }
    if (aside) {
        Diagnostics::Get().Error(what + "; moved it to " + aside->string() +
                                 (someKept ? "" : " and started with empty preferences"));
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
