/*
 * Stores log lines in memory and passes them to an optional sink and, when echo is on, to stderr.
 * A line that arrives while the log is disabled is neither stored nor passed to either of them.
 * One mutex guards the settings and the stored lines.
 */
#include "platform/device/log.h"

#include <cstdio>

namespace eng {

Log& Log::Get() {
    static Log log;
    return log;
}

Log::Log() = default;

void Log::Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Log::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

void Log::Write(LogLevel level, std::string_view text) {
    Sink sink;
    bool echo = false;
    {
        std::lock_guard lock(mutex_);
        if (watch_) watch_(level, text);
        if (!enabled_) return;
        lines_.push_back({level, std::string(text)});
        // Sink and echo flag are copied so that both outputs run after the lock is released. A
        // sink can then call back into the log, for example Lines, without deadlocking on the
        // mutex.
        sink = sink_;
        echo = echo_;
    }
    if (sink) sink(level, text);
    if (echo) {
        std::fprintf(stderr, "%s %.*s\n", level == LogLevel::Error ? "[error]" : "[info]",
                     static_cast<int>(text.size()), text.data());
    }
}

// Lines stored earlier stay readable after switching off; only Clear removes them.
void Log::SetEnabled(bool on) {
    std::lock_guard lock(mutex_);
    enabled_ = on;
}

bool Log::Enabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

std::vector<LogLine> Log::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool Log::Contains(std::string_view text) const {
    return Count(text) > 0;
}

// Counts matching lines, not matches within a line.
size_t Log::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& l : lines_)
        if (l.text.find(text) != std::string::npos) ++n;
    return n;
}

void Log::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

void Log::SetSink(Sink sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

void Log::SetWatch(Sink watch) {
    std::lock_guard lock(mutex_);
    watch_ = std::move(watch);
}

void Log::SetEcho(bool echo) {
    std::lock_guard lock(mutex_);
    echo_ = echo;
}

}  // namespace eng
