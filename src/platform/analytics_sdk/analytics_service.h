#pragma once
// The analytics service: named events with text parameters, kept in memory and appended to
// <dataDir>/analytics.jsonl one JSON line per event (rotated at kMaxFileBytes, one previous file kept); the
// collection switch, a user property, the session timeout and the asynchronous dependency check. Thread-safe.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/prefs/durable_file.h"

namespace eng {

class Engine;
template <class E>
struct EnumNames;  // scene data reads enums by these names (value_traits.h)

// What the dependency check answers. Only Available lets the game use the service.
enum class DependencyStatus {
    Available,
    UnavailableMissing,         // a component the service needs is not on the device
    UnavailableUpdateRequired,  // it is there but too old
    UnavailableUpdating,        // it is being updated right now
    UnavailableDisabled,        // the player switched it off
    UnavailablePermission,      // the app may not use it
    UnavailableOther,           // any other reason
};

template <>
struct EnumNames<DependencyStatus> {
    static constexpr std::string_view names[] = {
        "Available",           "UnavailableMissing",    "UnavailableUpdateRequired", "UnavailableUpdating",
        "UnavailableDisabled", "UnavailablePermission", "UnavailableOther",
    };
};

std::string_view DependencyStatusName(DependencyStatus status);
// The status with that name; empty for an unknown name (scripted runs set the answer by name).
std::optional<DependencyStatus> ParseDependencyStatus(std::string_view name);

// One dependency check in flight on its own thread. Dropping it waits for that thread and cancels a
// continuation that has not run yet, so the owner drops it before the engine the answer goes to.
class DependencyCheck {
  public:
    ~DependencyCheck();
    DependencyCheck(const DependencyCheck&) = delete;
    DependencyCheck& operator=(const DependencyCheck&) = delete;

    // The continuation has run.
    bool answered() const;

  private:
    friend class AnalyticsService;
    struct State;
    DependencyCheck() = default;
    std::shared_ptr<State> state_;
    std::thread worker_;
};

using AnalyticsParams = std::vector<std::pair<std::string, std::string>>;

struct AnalyticsEvent {
    std::string name;
    AnalyticsParams params;  // in the order they were given
    double time = 0;         // seconds, from the service's time source
    bool collectionEnabled = true;
};

class AnalyticsService {
  public:
    // The oldest events in memory are dropped beyond this.
    static constexpr size_t kMaxEventsInMemory = 10000;
    // Past this the record becomes analytics.jsonl.1 (replacing the one before) and a new one starts.
    static constexpr size_t kMaxFileBytes = 1u << 20;

    static AnalyticsService& Get();

    // Where analytics.jsonl goes (created if missing); an empty path keeps events in memory only.
    void Configure(std::filesystem::path dataDir);
    std::filesystem::path filePath() const;

    void LogEvent(const std::string& name);
    void LogEvent(const std::string& name, const std::string& paramName, const std::string& value);
    void LogEvent(const std::string& name, const AnalyticsParams& params);

    std::vector<AnalyticsEvent> Events() const;
    // Forgets the events in memory and the counted name warnings; the file is left as it is.
    void Clear();

    // Events logged while off are still recorded, marked as not collected.
    void SetCollectionEnabled(bool on);
    bool CollectionEnabled() const;

    // Seconds since the Unix epoch by default; tests and scripted runs set their own. Null restores it.
    void SetTimeSource(std::function<double()> now);

    // --- user properties and session
    static constexpr char kSignUpMethod[] = "sign_up_method";  // the predefined sign-up-method property
    static constexpr std::chrono::milliseconds kDefaultSessionTimeout = std::chrono::minutes(30);
    void SetUserProperty(const std::string& name, const std::string& value);
    // Empty when the property was never set.
    std::optional<std::string> UserProperty(const std::string& name) const;
    void SetSessionTimeoutDuration(std::chrono::milliseconds timeout);
    std::chrono::milliseconds SessionTimeoutDuration() const;

    // --- dependency check
    // Checks (and where it can, repairs) what the service needs on the device, on a thread of its
    // own, then posts `continuation` with the answer to `mainThread`'s queue: it runs at the start
    // of a later frame on the main thread.
    std::unique_ptr<DependencyCheck> CheckAndFixDependenciesAsync(
        Engine& mainThread, std::function<void(DependencyStatus)> continuation);
    // The answer every check gives; Available unless set otherwise.
    void SetDependencyCheckResult(DependencyStatus status);
    DependencyStatus DependencyCheckResult() const;
    // Checks started since the process began (or the last Reset).
    int DependencyChecksStarted() const;
    // The thread the latest check ran on.
    std::thread::id LastDependencyCheckThread() const;
    // Blocks until every check started so far has posted its answer (or was cancelled), so the
    // next frame delivers it. For tests and scripted runs, which count frames.
    void WaitForDependencyChecks();

    // --- names a live service would reject
    // Event names and parameter names: a letter first, then letters, digits or underscores, at
    // most kMaxNameLength; parameter values at most kMaxValueLength. The game's names are fixed, so
    // a name that breaks these rules is still recorded as sent: each breach counts one warning, and
    // the first breach of each text writes one log line (for the first kMaxReportedTexts texts;
    // later ones are only counted in the total).
    static constexpr size_t kMaxNameLength = 40;
    static constexpr size_t kMaxValueLength = 100;
    static constexpr size_t kMaxReportedTexts = 1000;
    size_t NameWarnings() const;
    size_t NameWarnings(const std::string& text) const;

    // Back to how a fresh process finds the service: events, warnings, user properties, the switch,
    // the session timeout, the time source, the check's answer and count. The data folder is kept.
    void Reset();

    ~AnalyticsService();
    AnalyticsService(const AnalyticsService&) = delete;
    AnalyticsService& operator=(const AnalyticsService&) = delete;

  private:
    AnalyticsService() = default;
    void CloseFile();
    void Append(const AnalyticsEvent& e);
    void CheckNames(const AnalyticsEvent& e);
    void Warn(const std::string& what, const std::string& text, const std::string& problem);
    void CheckFinished();

    mutable std::mutex mutex_;
    std::deque<AnalyticsEvent> events_;
    bool collection_ = true;
    std::function<double()> now_;
    std::filesystem::path dir_;
    durable::AppendFile file_;
    bool startWithNewline_ = false;  // the file's last line is torn; keep the next one apart
    bool reportedWriteError_ = false;

    std::map<std::string, std::string> userProperties_;
    std::chrono::milliseconds sessionTimeout_ = kDefaultSessionTimeout;
    std::map<std::string, size_t> nameWarnings_;  // per offending text
    size_t nameWarningTotal_ = 0;

    DependencyStatus checkResult_ = DependencyStatus::Available;
    int checksStarted_ = 0;
    std::thread::id lastCheckThread_;
    mutable std::mutex checkMutex_;
    std::condition_variable checkDone_;
    int checksInFlight_ = 0;
};

}  // namespace eng
