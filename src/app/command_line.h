#pragma once
// Checks of the command line's values and the player data folder a session uses. A check
// returns an empty text when the value is fine, otherwise one short line that names what was
// given and what is accepted ("got \"0\", expected frames per second from 1 to 1000").
#include <cstdint>
#include <filesystem>
#include <string>

namespace app {

// A whole decimal number from `min` to `max`; `what` says what it counts ("a vehicle number").
std::string CheckWholeNumber(const std::string& text, uint64_t min, uint64_t max, const std::string& what);
// A finite decimal number above 0 and at most `max` ("seconds").
std::string CheckPositiveNumber(const std::string& text, double max, const std::string& what);
// A finite decimal number from `min` to `max`.
std::string CheckNumber(const std::string& text, double min, double max, const std::string& what);
// A folder name: anything but the empty text, which would put files in the current folder.
std::string CheckFolderName(const std::string& text);

// A new, empty, private folder under the system's temporary folder ($TMPDIR or /tmp) for a
// headless session's player data; empty with `error` set when none can be made.
std::filesystem::path MakeSessionDataDir(std::string& error);

}  // namespace app
