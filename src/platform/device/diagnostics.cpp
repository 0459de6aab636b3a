#include "platform/device/diagnostics.h"

#include <cstdio>

#include "platform/device/log.h"

namespace eng {

Diagnostics& Diagnostics::Get() {
    static Diagnostics diagnostics;
    return diagnostics;
}

void Diagnostics::Error(std::string_view text) {
    FileSink file;
    bool echo = false;
    {
        std::lock_guard lock(mutex_);
        if (lines_.size() >= kMaxLines) lines_.erase(lines_.begin());
        lines_.emplace_back(text);
        file = file_;
        echo = stderr_;
    }
    if (echo) {
        std::fprintf(stderr, "truckgame: %.*s\n", static_cast<int>(text.size()), text.data());
        std::fflush(stderr);
    }
    if (file) file(text);
    Log::Get().Error(text);
}

void Diagnostics::SetFile(FileSink sink) {
    std::lock_guard lock(mutex_);
    file_ = std::move(sink);
}

void Diagnostics::SetStderr(bool on) {
    std::lock_guard lock(mutex_);
    stderr_ = on;
}

std::vector<std::string> Diagnostics::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool Diagnostics::Contains(std::string_view text) const {
    return Count(text) > 0;
}

size_t Diagnostics::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& l : lines_)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

void Diagnostics::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace eng
