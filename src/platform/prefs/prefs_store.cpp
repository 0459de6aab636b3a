#include "platform/prefs/prefs_store.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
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

// With text mended somewhere, an entry holding U+FFFD or a control character is one of them.
bool MendedHere(std::string_view text) {
    return text.find(kReplacement) != std::string_view::npos ||
           std::any_of(text.begin(), text.end(),
                       [](char ch) { return static_cast<unsigned char>(ch) < 0x20; });
}

// One entry's typed value ({"int": 3}: type "int", value 3); empty with `why` when it does not read.
std::optional<PrefValue> DecodeTyped(const std::string& type, const json& v, bool numbersMended,
                                     std::string& why) {
    if (type == "int") {
        if (auto i = DecodeInt(v)) return *i;
    } else if (type == "float") {
        if (auto f = DecodeFloat(v)) return *f;
    } else if (type == "text") {
        if (v.is_string()) return v.get<std::string>();
    }
    why = v.is_null() && numbersMended ? " holds a number too large to read" : " has a wrong type";
    return std::nullopt;
}

// The file's text as the pieces JSON is made of, for reading entry by entry a file the JSON reader
// refuses. The store writes no string across a line break, so a string is also ended by one: a
// quote lost or added costs the entries on its line, never the rest of the file.
class PrefsLexer {
  public:
    enum class Kind { End, String, Scalar, Punct, Other };
    struct Token {
        Kind kind = Kind::End;
        std::string_view text;
        bool closed = false;  // a String that ends with its quote on its line
        bool Is(char punct) const { return kind == Kind::Punct && text[0] == punct; }
        bool GoodString() const { return kind == Kind::String && closed; }
    };

    explicit PrefsLexer(std::string_view in) : in_(in) {}

    const Token& Peek(size_t k) {
        while (ahead_.size() <= k)
            ahead_.push_back(Lex());
        return ahead_[k];
    }
    void Drop(size_t k) {
        Peek(k);
        ahead_.erase(ahead_.begin(), ahead_.begin() + static_cast<std::ptrdiff_t>(k));
    }

  private:
    Token Lex() {
        const size_t n = in_.size();
        while (pos_ < n && (in_[pos_] == ' ' || in_[pos_] == '\t' || in_[pos_] == '\r' || in_[pos_] == '\n'))
            ++pos_;
        Token t;
        if (pos_ >= n) return t;
        const size_t start = pos_;
        const char c = in_[pos_];
        auto scalarByte = [](char b) {
            return std::isalnum(static_cast<unsigned char>(b)) || b == '-' || b == '+' || b == '.';
        };
        if (c == '"') {
            ++pos_;
            while (pos_ < n && in_[pos_] != '"' && in_[pos_] != '\n')
                pos_ += in_[pos_] == '\\' && pos_ + 1 < n && in_[pos_ + 1] != '\n' ? 2 : 1;
            t.closed = pos_ < n && in_[pos_] == '"';
            if (t.closed) ++pos_;
            t.kind = Kind::String;
        } else if (std::string_view("{}[]:,").find(c) != std::string_view::npos) {
            ++pos_;
            t.kind = Kind::Punct;
        } else if (scalarByte(c)) {
            while (pos_ < n && scalarByte(in_[pos_]))
                ++pos_;
            t.kind = Kind::Scalar;
        } else {
            ++pos_;
            t.kind = Kind::Other;
        }
        t.text = in_.substr(start, pos_ - start);
        return t;
    }

    std::string_view in_;
    size_t pos_ = 0;
    std::deque<Token> ahead_;
};

// A String or Scalar token as JSON, its bad bytes mended; empty when it does not read.
std::optional<json> TokenValue(std::string_view text, Mends& mends) {
    try {
        return json::parse(MendBytes(std::string(text), mends));
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> TokenString(const PrefsLexer::Token& t, Mends& mends) {
    if (!t.GoodString()) return std::nullopt;
    auto j = TokenValue(t.text, mends);
    if (!j || !j->is_string()) return std::nullopt;
    return j->get<std::string>();
}

constexpr const char* kNoName = "an entry whose name does not read";

// Every entry of the shape the store writes ("KEY": {"TYPE": VALUE}) found in a file that is not
// valid JSON, wherever the damage is; the rest of the file is skipped.
PrefsFileRead Recover(const std::string& bytes, std::string problem) {
    PrefsFileRead r;
    r.recovered = true;
    r.problem = std::move(problem);
    PrefsLexer lx(bytes);
    std::optional<int> format;
    bool formatSeen = false;
    using Kind = PrefsLexer::Kind;
    while (lx.Peek(0).kind != Kind::End) {
        Mends mends;
        if (lx.Peek(0).GoodString() && lx.Peek(1).Is(':')) {
            const std::optional<std::string> key = TokenString(lx.Peek(0), mends);
            if (key == "format" && !formatSeen && lx.Peek(2).kind == Kind::Scalar) {
                // A format that does not read as a number is damage like any other.
                if (auto j = TokenValue(lx.Peek(2).text, mends)) format = DecodeInt(*j);
                formatSeen = format.has_value();
                lx.Drop(3);
                continue;
            }
            if (lx.Peek(2).Is('{')) {
                if (key == "values") {
                    lx.Drop(3);
                    continue;
                }
                bool shape = lx.Peek(3).GoodString() && lx.Peek(4).Is(':') &&
                             (lx.Peek(5).kind == Kind::Scalar || lx.Peek(5).GoodString());
                size_t close = 6;
                // A comma after the value is no doubt about what the entry holds.
                while (shape && lx.Peek(close).Is(','))
                    ++close;
                shape = shape && lx.Peek(close).Is('}');
                const std::optional<std::string> type = shape ? TokenString(lx.Peek(3), mends) : std::nullopt;
                const std::optional<json> value = shape ? TokenValue(lx.Peek(5).text, mends) : std::nullopt;
                if (key && type && value) {
                    std::string why;
                    if (auto v = DecodeTyped(*type, *value, mends.numbers > 0, why)) {
                        if (mends.text > 0) r.mended.push_back(Diagnostics::Quote(*key));
                        r.values.insert_or_assign(*key, std::move(*v));
                    } else {
                        r.dropped.push_back(Diagnostics::Quote(*key) + why);
                    }
                    lx.Drop(close + 1);
                    continue;
                }
                r.dropped.push_back((key ? Diagnostics::Quote(*key) : std::string(kNoName)) +
                                    " is not one typed value");
                lx.Drop(3);
                continue;
            }
        }
        // The body of an entry whose name was lost.
        if (lx.Peek(0).Is('{') && lx.Peek(2).Is(':')) {
            const std::optional<std::string> type = TokenString(lx.Peek(1), mends);
            if (type == "int" || type == "float" || type == "text") {
                r.dropped.push_back(std::string(kNoName) + " is not one typed value");
                lx.Drop(3);
                continue;
            }
        }
        lx.Drop(1);
    }
    if (format && *format > kFormat) {
        r.values.clear();
        r.problem = "written by a newer version of the game (format " + std::to_string(*format) + ")";
        r.outcome = PrefsFileRead::Outcome::Newer;
        return r;
    }
    if (formatSeen && format != kFormat) {
        r.values.clear();
        r.problem = "unknown \"format\" in a file that is not valid JSON (" + r.problem + ")";
    }
    r.outcome = r.values.empty() ? PrefsFileRead::Outcome::Unreadable : PrefsFileRead::Outcome::SomeDropped;
    return r;
}

}  // namespace

PrefsFileRead ReadPrefsText(const std::string& bytes) {
    PrefsFileRead r;
    Mends mends;
    json root;
    try {
        root = json::parse(MendBytes(bytes, mends));
    } catch (const json::exception& e) {
        // The reader's message quotes what it read last; the diagnostic bounds and escapes it.
        return Recover(bytes, e.what());
    }
    // Anything but the layout the store writes is read entry by entry: damage to "format" or
    // "values" costs no entry. A format that reads and is not ours keeps the file from being read.
    if (!root.is_object()) return Recover(bytes, "not a JSON object");
    auto format = root.find("format");
    const std::optional<int> version = format == root.end() ? std::nullopt : DecodeInt(*format);
    if (version && *version > kFormat) {
        r.problem = "written by a newer version of the game (format " + std::to_string(*version) + ")";
        r.outcome = PrefsFileRead::Outcome::Newer;
        return r;
    }
    if (version != kFormat) return Recover(bytes, "missing or unknown \"format\"");
    auto values = root.find("values");
    if (values == root.end() || !values->is_object()) return Recover(bytes, "missing \"values\" object");
    for (const auto& item : values->items()) {
        const std::string& key = item.key();
        const json& entry = item.value();
        if (!entry.is_object() || entry.size() != 1) {
            r.dropped.push_back(Diagnostics::Quote(key) + " is not one typed value");
            continue;
        }
        std::string why;
        auto v = DecodeTyped(entry.begin().key(), entry.begin().value(), mends.numbers > 0, why);
        if (!v) {
            r.dropped.push_back(Diagnostics::Quote(key) + why);
            continue;
        }
        const std::string* text = std::get_if<std::string>(&*v);
        if (mends.text > 0 && (MendedHere(key) || (text && MendedHere(*text))))
            r.mended.push_back(Diagnostics::Quote(key));
        r.values.emplace(key, std::move(*v));
    }
    // Mended bytes outside any entry (in "format", say) still make the file differ from what it read as.
    if (mends.Total() > 0 && r.dropped.empty() && r.mended.empty())
        r.mended.push_back("the file's own fields");
    r.outcome = r.dropped.empty() && r.mended.empty() ? PrefsFileRead::Outcome::Whole
                                                      : PrefsFileRead::Outcome::SomeDropped;
    return r;
}

std::string WritePrefsText(const std::map<std::string, PrefValue>& in) {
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

namespace {

// What an entry adds to the file WritePrefsText makes, at most: its key and value as JSON plus
// the indentation, braces, type name and separators around them (31 bytes for "float").
constexpr size_t kEntryFrame = 32;

size_t EntryBytes(const std::string& key, const PrefValue& value) {
    const auto dumped = [](const json& j) {
        return j.dump(-1, ' ', false, json::error_handler_t::replace).size();
    };
    size_t bytes = dumped(key) + kEntryFrame;
    if (const int* i = std::get_if<int>(&value)) return bytes + std::to_string(*i).size();
    if (const float* f = std::get_if<float>(&value)) return bytes + dumped(EncodeFloat(*f));
    return bytes + dumped(std::get<std::string>(value));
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
    for (const auto& [key, value] : values_)
        fileBytes_ += EntryBytes(key, value);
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
    PrefsFileRead read;
    std::string tag = "unreadable";
    switch (durable::ReadFile(file_, bytes, read.problem, kMaxFileBytes)) {
        case durable::ReadResult::Missing:
            return;  // first run
        case durable::ReadResult::Ok:
            read = ReadPrefsText(bytes);
            if (read.outcome == PrefsFileRead::Outcome::Whole) {
                values_ = std::move(read.values);
                return;
            }
            if (read.outcome == PrefsFileRead::Outcome::Newer) tag = "newer-format";
            if (read.outcome == PrefsFileRead::Outcome::SomeDropped) values_ = std::move(read.values);
            break;
        case durable::ReadResult::Failed:
            break;
    }
    const auto& dropped = read.dropped;
    const auto& mended = read.mended;
    // Keep what the player earned: move the file aside for a human (or a newer game) to look at.
    std::string moveError;
    const bool someKept = read.outcome == PrefsFileRead::Outcome::SomeDropped;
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
        if (read.recovered)
            what += " not as the game writes it (" + Diagnostics::Bounded(read.problem) +
                    "), read entry by entry" + (dropped.empty() && mended.empty() ? "" : ";");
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
        what = "prefs: cannot read " + file_.string() + " (" + Diagnostics::Bounded(read.problem) + ")";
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
    // A file past the cap would be set aside whole at the next start: refuse this one write and
    // keep what is stored.
    const size_t before = it == values_.end() ? 0 : EntryBytes(key, it->second);
    const size_t after = fileBytes_ - before + EntryBytes(key, v);
    if (after > kMaxFileBytes) {
        Diagnostics::Get().Error("prefs: refused to store " + Diagnostics::Quote(key) +
                                 ": the file would be " + std::to_string(after) + " bytes, more than the " +
                                 std::to_string(kMaxFileBytes) + " it may hold; " +
                                 (it == values_.end() ? "it stays unset" : "it keeps its stored value"));
        return;
    }
    fileBytes_ = after;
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
    } else if (durable::WriteFileAtomically(file_, WritePrefsText(values_), error)) {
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
