// Feeds arbitrary bytes to the preferences file reader, as a damaged or planted prefs.json would
// reach it. It must never crash, hang or throw; whatever it keeps must be written back as a file
// that reads whole, value for value, and a file it refuses must keep nothing.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/device/diagnostics.h"
#include "platform/prefs/prefs_store.h"

using namespace eng;

namespace {

bool SameValue(const PrefValue& a, const PrefValue& b) {
    if (a.index() != b.index()) return false;
    if (const float* f = std::get_if<float>(&a))
        return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        Diagnostics::Get().SetStderr(false);
        return true;
    }();
    (void)once;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    PrefsFileRead read;
    try {
        read = ReadPrefsText(bytes);
    } catch (...) {
        std::abort();
    }
    using Outcome = PrefsFileRead::Outcome;
    if ((read.outcome == Outcome::Unreadable || read.outcome == Outcome::Newer) && !read.values.empty())
        std::abort();
    if (read.outcome == Outcome::Whole && (!read.dropped.empty() || !read.mended.empty() || read.recovered))
        std::abort();
    // Diagnostics quote what they name: a line about this file stays short whatever it holds.
    for (const auto& list : {read.dropped, read.mended})
        for (const auto& item : list)
            if (item.size() > 4 * Diagnostics::kMaxQuoteBytes + 100) std::abort();  // \xNN a byte
    const PrefsFileRead again = ReadPrefsText(WritePrefsText(read.values));
    if (again.outcome != Outcome::Whole || again.values.size() != read.values.size()) std::abort();
    for (const auto& [key, value] : read.values) {
        auto it = again.values.find(key);
        if (it == again.values.end()) std::abort();
        // Text is written with U+FFFD for bytes that are not UTF-8; the reader mends them the same
        // way, so what was kept reads back as it is.
        if (!SameValue(it->second, value)) std::abort();
    }
    return 0;
}
