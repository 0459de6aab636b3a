#pragma once
// The analytics service as level play uses it: named events with text parameters, kept in memory
// and appended to <dataDir>/analytics.jsonl one JSON line per event. Thread-safe.
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace eng {

using AnalyticsParams = std::vector<std::pair<std::string, std::string>>;

struct AnalyticsEvent {
    std::string name;
    AnalyticsParams params;  // in the order they were given
    double time = 0;         // seconds, from the service's time source
    bool collectionEnabled = true;
};

class AnalyticsService {
  public:
    // The oldest events in memory are dropped beyond this; the file keeps everything.
    static constexpr size_t kMaxEventsInMemory = 10000;

    static AnalyticsService& Get();

    // Where analytics.jsonl goes (created if missing); an empty path keeps events in memory only.
    void Configure(std::filesystem::path dataDir);
    std::filesystem::path filePath() const;

    void LogEvent(const std::string& name);
    void LogEvent(const std::string& name, const std::string& paramName, const std::string& value);
    void LogEvent(const std::string& name, const AnalyticsParams& params);

    std::vector<AnalyticsEvent> Events() const;
    // Forgets the events in memory; the file is left as it is.
    void Clear();

    // Events logged while off are still recorded, marked as not collected.
    void SetCollectionEnabled(bool on);
    bool CollectionEnabled() const;

    // Seconds since the Unix epoch by default; tests and scripted runs set their own. Null restores it.
    void SetTimeSource(std::function<double()> now);

    ~AnalyticsService();
    AnalyticsService(const AnalyticsService&) = delete;
    AnalyticsService& operator=(const AnalyticsService&) = delete;

  private:
    AnalyticsService() = default;
    void CloseFile();
    void Append(const AnalyticsEvent& e);

    mutable std::mutex mutex_;
    std::deque<AnalyticsEvent> events_;
    bool collection_ = true;
    std::function<double()> now_;
    std::filesystem::path dir_;
    int fd_ = -1;
    bool startWithNewline_ = false;  // the file's last line is torn; keep the next one apart
    bool reportedWriteError_ = false;
};

}  // namespace eng
