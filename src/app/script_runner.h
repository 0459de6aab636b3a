#pragma once
// Scripted sessions: one command a line, run against one headless game. Queries print one JSON
// object a line; a bad line stops the script with status 2, a failed `expect` with status 1.
//
// Before boot: device, ads, analytics, set (overrides the field whenever its scene loads),
// pref-set, keep-log (keeps log lines recorded after the frame settings switch the logger off).
// Then: boot, frames, advance, call, press, get, object, set, scene, timescale, prefs, pref,
// events, log, ads-state, enter, hit, drive, app background|foreground, screenshot FILE.png
// (a relative name goes into the --screenshots folder when one is given), quit, and
// expect pref|get|scene|event|log, plus expect ads-state MEMBER VALUE and expect saved.
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "app/runtime.h"

namespace app {

// Words as a shell splits them: blanks separate, quotes group, a backslash escapes, and a `#`
// at the start of a word starts a comment. False with a message on an unclosed quote.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error);

// Runs the script read from `in`; `name` names it in messages. Returns the exit status.
int RunScript(std::istream& in, const std::string& name, RuntimeOptions options, std::ostream& out,
              std::ostream& err);
int RunScriptFile(const std::string& file, RuntimeOptions options, std::ostream& out, std::ostream& err);

}  // namespace app
