/*
 * Holds a colour as four floats, with named constants and exact comparison; nothing here clamps a
 * channel to 0..1.
 */
#pragma once
#include <string>

namespace eng {

// RGBA colour, each channel 0..1.
struct Color {
    // A default colour is opaque black, unlike clear(), whose alpha is 0.
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    // Green is 235/255 and blue 4/255, so this differs from pure (1, 1, 0).
    static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    static Color Lerp(const Color& a, const Color& b, float t);
    // Parses "#RRGGBB" or "#RRGGBBAA"; false on anything else.
    static bool FromHex(const std::string& text, Color& out);

    constexpr bool operator==(const Color&) const = default;
    std::string ToString() const;
};

}  // namespace eng
