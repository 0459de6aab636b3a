/*
 * Translates between keys and their names through one table indexed by the enum value. Lookup by
 * name is a linear search through that table.
 */
#include "platform/device/keys.h"

#include <array>

namespace eng {

namespace {

// clang-format off
constexpr std::array<std::string_view, kKeyCount> kNames = {
    "none",
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v",
    "w", "x", "y", "z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "space", "return", "escape", "backspace", "tab", "delete",
    "left", "right", "up", "down",
    "left shift", "right shift", "left ctrl", "right ctrl", "left alt", "right alt",
    "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12",
};
// clang-format on
static_assert(kNames[kKeyCount - 1] == "f12", "one name per key, in enum order");

// ASCII only, so the result does not depend on the locale.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only `a` is lowered, so `b` must already be lower case, as the names in kNames are.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != b[i]) return false;
    return true;
}

}  // namespace

// Values outside the table, Key::Count included, give "none".
std::string_view KeyName(Key key) {
    auto i = static_cast<size_t>(key);
    return i < kKeyCount ? kNames[i] : kNames[0];
}

Key KeyFromName(std::string_view name) {
    for (size_t i = 1; i < kKeyCount; ++i)
        if (EqualsIgnoringCase(name, kNames[i])) return static_cast<Key>(i);
    // A second spelling for reading only: KeyName(Key::Return) still gives "return".
    if (EqualsIgnoringCase(name, "enter")) return Key::Return;
    return Key::None;
}

}  // namespace eng
