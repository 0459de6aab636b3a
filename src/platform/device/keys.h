#pragma once
// The keys the game reads, independent of any windowing library's codes.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace eng {

// clang-format off
enum class Key : uint8_t {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Return, Escape, Backspace, Tab, Delete,
    LeftArrow, RightArrow, UpArrow, DownArrow,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};
// clang-format on

inline constexpr size_t kKeyCount = static_cast<size_t>(Key::Count);

// Names as scripts and settings spell them: "a", "7", "space", "left shift", "up", "f1"...
// KeyFromName ignores case and gives Key::None for names it does not know.
std::string_view KeyName(Key key);
Key KeyFromName(std::string_view name);

}  // namespace eng
