/*
 * Checks values from the command line and makes the temporary folder for player data. Each check
 * parses the whole text strictly, then tests the range, and builds its message from the same
 * limits it tested, so the two cannot disagree.
 */
#include "app/command_line.h"

#include <stdlib.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace app {
namespace {

std::string Got(const std::string& text, const std::string& expected) {
    return "got \"" + text + "\", expected " + expected;
}

std::string Plain(double v) {
    char buf[32];
    // Fifteen significant digits keep limits readable: 0.1 prints as 0.1 and 1000 as 1000, without
    // trailing zeros.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// The whole text as one finite number, or false ("nan", "inf", "1x" and "" are not numbers).
bool ReadNumber(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    // from_chars ignores the locale and skips no blanks, so " 5" fails. It does read "inf" and
    // "nan", hence the isfinite test.
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && !text.empty() && std::isfinite(out);
}

}  // namespace

std::string CheckWholeNumber(const std::string& text, uint64_t min, uint64_t max, const std::string& what) {
    const std::string expected = what + " from " + std::to_string(min) + " to " + std::to_string(max);
    uint64_t n = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, n);
    // A minus sign is no part of an unsigned number, so "-1" fails to parse instead of wrapping
    // round. A value too big for 64 bits sets ec.
    if (text.empty() || ec != std::errc() || p != end || n < min || n > max) return Got(text, expected);
    return {};
}

std::string CheckPositiveNumber(const std::string& text, double max, const std::string& what) {
    double v = 0;
    if (!ReadNumber(text, v) || v <= 0 || v > max)
        return Got(text, what + " above 0 and up to " + Plain(max));
    return {};
}

std::string CheckNumber(const std::string& text, double min, double max, const std::string& what) {
    double v = 0;
    if (!ReadNumber(text, v) || v < min || v > max)
        return Got(text, what + " from " + Plain(min) + " to " + Plain(max));
    return {};
}

std::string CheckFolderName(const std::string& text) {
    if (text.empty()) return Got(text, "a folder name (an empty one would mean the current folder)");
    return {};
}

std::filesystem::path MakeSessionDataDir(std::string& error) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "truckgame-XXXXXX").string();
    // mkdtemp makes the folder with mode 0700 under a name nobody else holds.
    if (!mkdtemp(pattern.data())) {
        error = "cannot make a folder for the session's player data under " + base.string() + ": " +
                std::generic_category().message(errno);
        return {};
    }
    // mkdtemp has replaced the six X's in place, so pattern now holds the real name.
    return pattern;
}

}  // namespace app
