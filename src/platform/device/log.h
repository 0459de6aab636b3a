#pragma once
// The game's one logger: info and error lines, an enabled flag that silences both,
// and a memory of every line so tests and scripted sessions can read what was written.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
  public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static Log& Get();

    void Info(std::string_view text);
    void Error(std::string_view text);
    void Write(LogLevel level, std::string_view text);
    // Error line whose text is built by `make` only when the logger is on, so lines that name
    // objects by path cost nothing while logging is off (as it is for the whole run in the game).
    template <class Make>
    void ErrorWith(Make&& make) {
        if (Enabled()) Error(make());
    }

    // The frame settings turn the default logger off for the rest of the run.
    void SetEnabled(bool on);
    bool Enabled() const;

    // Lines written while enabled, in order. Kept so tests and scripts can read them.
    std::vector<LogLine> Lines() const;
    bool Contains(std::string_view text) const;
    size_t Count(std::string_view text) const;
    void Clear();

    // Where lines go besides memory (stderr by default; null keeps them in memory only).
    void SetSink(Sink sink);
    // Echo to stderr (the default sink) on or off.
    void SetEcho(bool echo);

  private:
    Log();
    mutable std::mutex mutex_;
    bool enabled_ = true;
    bool echo_ = false;
    Sink sink_;
    std::vector<LogLine> lines_;
};

}  // namespace eng
