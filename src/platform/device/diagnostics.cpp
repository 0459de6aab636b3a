/*
 * Turns raw text into bounded, escaped lines and sends error lines to a list in memory, stderr, an
 * attached sink and the logger. Error and Tell both pass their text through Sanitized, which asks
 * Utf8SequenceAt how many bytes at each position may be copied whole. Quote works apart from that,
 * under a stricter ASCII-only rule. One mutex guards the list, the sink and the stderr switch, and
 * output happens only after it is released.
 */
#include "platform/device/diagnostics.h"

#include <algorithm>
#include <cstdio>

#include "platform/device/log.h"

namespace eng {

// The lead byte fixes the length and narrows the second byte's range. E2 82 AC gives 3; C0 80
// gives 0, because C0 can start no well-formed sequence.
size_t Utf8SequenceAt(std::string_view text, size_t at) {
    if (at >= text.size()) return 0;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b = byte(at);
    if (b < 0x80) return 1;
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0) lo = 0xA0;  // overlong
        if (b == 0xED) hi = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0) lo = 0x90;  // overlong
        if (b == 0xF4) hi = 0x8F;  // past U+10FFFF
    } else {
        return 0;
    }
    // Has to come before the reads below, which would otherwise run past the end of a cut-off
    // sequence.
    if (at + len > text.size()) return 0;
    if (byte(at + 1) < lo || byte(at + 1) > hi) return 0;
    for (size_t i = 2; i < len; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return len;
}

namespace {

void AppendHexByte(std::string& out, unsigned char b) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
}

// Printable text as it stands (valid UTF-8 too, so paths and names read right); control bytes,
// C1 controls and ill-formed bytes escaped. At most `maxBytes` of `text` are taken.
std::string Sanitized(std::string_view text, size_t maxBytes) {
    std::string out;
    // maxBytes counts input, not output: an escaped byte grows to four characters, so 2000 control
    // bytes become 8000 before the suffix.
    out.reserve(std::min(text.size(), maxBytes) + 16);
    size_t i = 0;
    while (i < text.size() && i < maxBytes) {
        const auto b = static_cast<unsigned char>(text[i]);
        const size_t len = Utf8SequenceAt(text, i);
        const bool c1 = len == 2 && b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        // A sequence that would cross maxBytes is escaped byte by byte up to the limit. With a
        // limit of 4, "abc" followed by E2 82 AC gives abc\xe2 and then the size note, never half
        // a character.
        if (len == 0 || (len == 1 && (b < 0x20 || b == 0x7F)) || c1 || i + len > maxBytes) {
            AppendHexByte(out, b);
            ++i;
            continue;
        }
        out.append(text.substr(i, len));
        i += len;
    }
    if (i < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace

std::string Diagnostics::Quote(std::string_view raw, size_t maxBytes) {
    std::string out = "\"";
    size_t i = 0;
    for (; i < raw.size() && i < maxBytes; ++i) {
        const auto b = static_cast<unsigned char>(raw[i]);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
        } else {
            AppendHexByte(out, b);
        }
    }
    out += '"';
    if (i < raw.size()) out += "... (" + std::to_string(raw.size()) + " bytes)";
    return out;
}

std::string Diagnostics::Bounded(std::string_view text, size_t maxBytes) {
    return Sanitized(text, maxBytes);
}

Diagnostics& Diagnostics::Get() {
    static Diagnostics diagnostics;
    return diagnostics;
}

void Diagnostics::Error(std::string_view raw) {
    const std::string line = Sanitized(raw, kMaxLineBytes);
    const std::string_view text = line;
    FileSink file;
    bool echo = false;
    {
        std::lock_guard lock(mutex_);
        if (lines_.size() >= kMaxLines) lines_.erase(lines_.begin());
        lines_.emplace_back(text);
        // The sink is copied here and called after the lock is gone, so it may call back into
        // Diagnostics without deadlocking. A copy taken before SetFile can still run after it, so
        // what the sink captures must outlive that.
        file = file_;
        echo = stderr_;
    }
    if (echo) {
        std::fprintf(stderr, "truckgame: %.*s\n", static_cast<int>(text.size()), text.data());
        std::fflush(stderr);
    }
    if (file) file(text);
    Log::Get().Error(text);
}

void Diagnostics::Tell(std::string_view raw) {
    {
        std::lock_guard lock(mutex_);
        if (!stderr_) return;
    }
    const std::string line = Sanitized(raw, kMaxLineBytes);
    std::fprintf(stderr, "truckgame: %.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stderr);
}

void Diagnostics::SetFile(FileSink sink) {
    std::lock_guard lock(mutex_);
    file_ = std::move(sink);
}

void Diagnostics::SetStderr(bool on) {
    std::lock_guard lock(mutex_);
    stderr_ = on;
}

std::vector<std::string> Diagnostics::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool Diagnostics::Contains(std::string_view text) const {
    return Count(text) > 0;
}

// Counts lines, not occurrences: a line holding the text twice adds one, and an empty text matches
// every kept line.
size_t Diagnostics::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& l : lines_)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

void Diagnostics::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace eng
