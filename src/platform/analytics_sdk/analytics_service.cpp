#include "platform/analytics_sdk/analytics_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/device/log.h"

namespace eng {

namespace {

constexpr const char* kFileName = "analytics.jsonl";

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string ToLine(const AnalyticsEvent& e) {
    nlohmann::json params = nlohmann::json::array();
    for (const auto& [k, v] : e.params)
        params.push_back(nlohmann::json::array({k, v}));
    nlohmann::json o = {{"time", e.time},
                        {"name", e.name},
                        {"params", std::move(params)},
                        {"collection", e.collectionEnabled}};
    // Names come from game code as given; bytes that are not UTF-8 must not stop the line being written.
    return o.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Whether a non-empty file ends mid-line (a write cut short by a crash).
bool EndsTorn(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size == 0) return false;
    char last = 0;
    return pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n';
}

}  // namespace

AnalyticsService& AnalyticsService::Get() {
    static AnalyticsService service;
    return service;
}

AnalyticsService::~AnalyticsService() {
    CloseFile();
}

void AnalyticsService::CloseFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    startWithNewline_ = false;
}

void AnalyticsService::Configure(std::filesystem::path dataDir) {
    std::lock_guard lock(mutex_);
    CloseFile();
    dir_ = std::move(dataDir);
    reportedWriteError_ = false;
    if (dir_.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    const std::filesystem::path file = dir_ / kFileName;
    // Read access too, to look at the last byte left by the previous run.
    fd_ = ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        Log::Get().Error("Analytics: can't open " + file.string() + ": " + std::strerror(errno));
        return;
    }
    startWithNewline_ = EndsTorn(fd_);
}

std::filesystem::path AnalyticsService::filePath() const {
    std::lock_guard lock(mutex_);
    return dir_.empty() ? std::filesystem::path() : dir_ / kFileName;
}

void AnalyticsService::LogEvent(const std::string& name) {
    LogEvent(name, AnalyticsParams{});
}

void AnalyticsService::LogEvent(const std::string& name, const std::string& paramName,
                                const std::string& value) {
    LogEvent(name, AnalyticsParams{{paramName, value}});
}

void AnalyticsService::LogEvent(const std::string& name, const AnalyticsParams& params) {
    std::lock_guard lock(mutex_);
    AnalyticsEvent e{name, params, now_ ? now_() : WallSeconds(), collection_};
    Append(e);
    if (events_.size() >= kMaxEventsInMemory) events_.pop_front();
    events_.push_back(std::move(e));
}

void AnalyticsService::Append(const AnalyticsEvent& e) {
    if (fd_ < 0) return;
    std::string line = ToLine(e);
    if (startWithNewline_) line.insert(line.begin(), '\n');
    // One write of the whole line: with O_APPEND it lands after everything before it, and a crash
    // can only cut the tail, never the middle of the file.
    ssize_t n;
    do {
        n = ::write(fd_, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    const int err = errno;
    if (n == static_cast<ssize_t>(line.size())) {
        startWithNewline_ = false;
        return;
    }
    // Part of the line got out (disk full): the file now ends mid-line.
    if (n > 0) startWithNewline_ = true;
    if (!reportedWriteError_) {
        reportedWriteError_ = true;
        Log::Get().Error("Analytics: can't write " + (dir_ / kFileName).string() + ": " +
                         (n < 0 ? std::strerror(err) : "short write"));
    }
}

std::vector<AnalyticsEvent> AnalyticsService::Events() const {
    std::lock_guard lock(mutex_);
    return {events_.begin(), events_.end()};
}

void AnalyticsService::Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

void AnalyticsService::SetCollectionEnabled(bool on) {
    std::lock_guard lock(mutex_);
    collection_ = on;
}

bool AnalyticsService::CollectionEnabled() const {
    std::lock_guard lock(mutex_);
    return collection_;
}

void AnalyticsService::SetTimeSource(std::function<double()> now) {
    std::lock_guard lock(mutex_);
    now_ = std::move(now);
}

}  // namespace eng
