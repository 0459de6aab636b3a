#pragma once
// Scripted sessions: one command a line, run against one headless game. Queries print one JSON
// object a line; a bad line stops the script with status 2, a failed `expect` with status 1.
// The commands are one table in script_runner.cpp; ScriptHelp() prints it, and the README's list
// is ScriptCommandsMarkdown() (a test keeps the two the same).
#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "app/runtime.h"

namespace app {

// Words as a shell splits them: blanks separate, quotes group, a backslash escapes, and a `#`
// at the start of a word starts a comment. False with a message on an unclosed quote.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error);

struct ScriptCommandInfo {
    std::string usage;    // "frames N", "expect pref KEY VALUE"
    std::string summary;  // what it does
    std::string when;     // "before boot", "after boot" or empty (any time)
};
// What one script may ask for, so that no input (a folder, /dev/zero, "advance 1e308") runs
// without end; ScriptHelp() names them.
constexpr size_t kMaxScriptLineBytes = 4096;
constexpr double kMaxAdvanceSeconds = 86400;  // a day of the session's clock (ad lifetimes are hours)
constexpr double kMaxDriveSeconds = 3600;     // a level takes minutes
constexpr int kMaxFrames = 1'000'000;

// Every command and every expectation, in the order of the table.
std::vector<ScriptCommandInfo> ScriptCommands();
// The list as `truckgame script --help` and the script's `help` command print it.
std::string ScriptHelp();
// The list as the README's table of script commands.
std::string ScriptCommandsMarkdown();

// Runs the script read from `in`; `name` names it in messages. Returns the exit status: 2 for a
// line that is too long or input that cannot be read (a folder, a read error) too.
int RunScript(std::istream& in, const std::string& name, RuntimeOptions options, std::ostream& out,
              std::ostream& err);
int RunScriptFile(const std::string& file, RuntimeOptions options, std::ostream& out, std::ostream& err);

}  // namespace app
