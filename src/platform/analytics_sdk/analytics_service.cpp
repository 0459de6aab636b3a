/*
 * Keeps analytics events in a bounded in-memory list and appends each one as a JSON line to a file
 * in the data folder, and runs a dependency check on a worker thread whose answer is delivered on
 * the main thread. Logging stamps an event, warns about names a live service would refuse, writes
 * the line, then stores the event. mutex_ guards the events, warnings, properties and file, while
 * checkMutex_ guards the check's counters and result; the two are not held together. Configure has
 * to name a folder before anything reaches disk; until then events stay in memory.
 */
#include "platform/analytics_sdk/analytics_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <optional>
#include <ostream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/device/diagnostics.h"
#include "platform/device/log.h"
#include "platform/engine/engine.h"

namespace eng {

namespace {

constexpr const char* kFileName = "analytics.jsonl";

// Seconds since the Unix epoch with a fraction; used when no time source is set.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// One event becomes one line: dump escapes line breaks inside strings, so the only raw newline is
// the one added at the end. Parameters are written as an array of pairs, not an object, which
// keeps their order and any repeated key. An event "level_up" with level = 3 gets
// "params":[["level","3"]].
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

// Why a live service would turn `text` away as an event or parameter name; empty when it would not.
std::string NameProblem(std::string_view text) {
    // The first rule broken is the one reported, and the empty case must come first because
    // front() below needs a character.
    if (text.empty()) return "is empty";
    // Counts bytes, and a name of exactly kMaxNameLength passes.
    if (text.size() > AnalyticsService::kMaxNameLength)
        return "is longer than " + std::to_string(AnalyticsService::kMaxNameLength) + " characters";
    if (text.find(' ') != std::string_view::npos) return "has spaces";
    // Plain ASCII ranges, so the result does not depend on the locale and any byte of a multi-byte
    // UTF-8 character is refused.
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (char c : text) {
        if (!letter(c) && !digit(c) && c != '_') return "has characters other than letters, digits and '_'";
    }
    // Runs after the character loop, so it catches names made of permitted characters only:
    // "2nd_level" and "_start" both get this far and fail here.
    if (!letter(text.front())) return "does not start with a letter";
    return {};
}

}  // namespace

std::string_view DependencyStatusName(DependencyStatus status) {
    // A negative value turns into a huge size_t, so the single bound check below covers both ends
    // of the range.
    const auto i = static_cast<size_t>(status);
    constexpr auto& names = EnumNames<DependencyStatus>::names;
    return i < std::size(names) ? names[i] : std::string_view("Unknown");
}

std::ostream& operator<<(std::ostream& os, DependencyStatus status) {
    return os << DependencyStatusName(status);
}

// The reverse of DependencyStatusName: the index of the matching name is the enum value, so the
// names must stay in enumerator order. The match is exact, including case.
std::optional<DependencyStatus> ParseDependencyStatus(std::string_view name) {
    constexpr auto& names = EnumNames<DependencyStatus>::names;
    for (size_t i = 0; i < std::size(names); ++i) {
        if (names[i] == name) return static_cast<DependencyStatus>(i);
    }
    return std::nullopt;
}

// Shared by the handle, its worker and the posted continuation.
struct DependencyCheck::State {
    std::mutex mutex;
    std::condition_variable done;
    // Set once by the handle's destructor; from then on the posted continuation must not call game
    // code.
    bool cancelled = false;
    bool answered = false;
    std::optional<DependencyStatus> status;  // the worker's answer, once it has one
};

DependencyCheck::~DependencyCheck() {
    {
        // The flag changes under the mutex, so a continuation either sees it or has already set
        // answered.
        std::lock_guard lock(state_->mutex);
        state_->cancelled = true;
    }
    // The answer waiting in the engine's queue now does nothing.
    state_->done.notify_all();
    // Destroying a joinable std::thread ends the process, so the join is required. It is short,
    // since the worker never waits for the main thread.
    if (worker_.joinable()) worker_.join();
}

bool DependencyCheck::answered() const {
    std::lock_guard lock(state_->mutex);
    return state_->answered;
}

AnalyticsService& AnalyticsService::Get() {
    static AnalyticsService service;
    return service;
}

AnalyticsService::~AnalyticsService() {
    CloseFile();
}

// Takes no lock itself, because Configure calls it with mutex_ held.
void AnalyticsService::CloseFile() {
    file_.Close();
    startWithNewline_ = false;
}

void AnalyticsService::Configure(std::filesystem::path dataDir) {
    std::lock_guard lock(mutex_);
    CloseFile();
    dir_ = std::move(dataDir);
    // Each folder gets its own single write-error report.
    reportedWriteError_ = false;
    // An empty folder means memory only: the old file is already closed and no new one is opened.
    if (dir_.empty()) return;
    std::string error;
    if (!file_.Open(dir_ / kFileName, kMaxFileBytes, error)) {
        Diagnostics::Get().Error("Analytics: can't open " + (dir_ / kFileName).string() + ": " + error);
        return;
    }
    if (!file_.MovedAside().empty())
        Diagnostics::Get().Error("Analytics: " + file_.File().string() + " " + file_.MovedAsideWhy() +
                                 "; moved it to " + file_.MovedAside().string() +
                                 " and started a new record");
    if (file_.CutTornTail() > 0)
        Diagnostics::Get().Error("Analytics: " + file_.File().string() + " ended in an unfinished record (" +
                                 std::to_string(file_.CutTornTail()) +
                                 " bytes, left by a crash); cut it off");
    if (!file_.TailProblem().empty())
        Diagnostics::Get().Error("Analytics: " + file_.File().string() +
                                 " ends in an unfinished record: " + file_.TailProblem());
    // If the file still ends in a partial record, the first append must begin on a fresh line or
    // it would be glued to that fragment.
    startWithNewline_ = file_.EndsTorn();
}

// Names the file even when opening it failed; empty only when no folder is set.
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
    // With collection off the event is still recorded, merely marked with the flag. The time
    // source is called with mutex_ held, so it must not call back into this service.
    AnalyticsEvent e{name, params, now_ ? now_() : WallSeconds(), collection_};
    CheckNames(e);
    // Has to come before the event is moved into the list below.
    Append(e);
    // Dropping the oldest first keeps the list within kMaxEventsInMemory; the file keeps the
    // dropped event's line.
    if (events_.size() >= kMaxEventsInMemory) events_.pop_front();
    events_.push_back(std::move(e));
}

void AnalyticsService::CheckNames(const AnalyticsEvent& e) {
    if (auto problem = NameProblem(e.name); !problem.empty()) Warn("event name", e.name, problem);
    for (const auto& [key, value] : e.params) {
        if (auto problem = NameProblem(key); !problem.empty()) Warn("parameter name", key, problem);
        if (value.size() > kMaxValueLength)
            Warn("parameter value", value,
                 "is longer than " + std::to_string(kMaxValueLength) + " characters");
    }
}

// Counts are keyed by the text alone, so one text used as both event name and parameter name
// shares a count. Only its first appearance is logged; the number in the message is the running
// total, so gaps in the log stand for repeats or uncounted texts.
void AnalyticsService::Warn(const std::string& what, const std::string& text, const std::string& problem) {
    ++nameWarningTotal_;
    auto it = nameWarnings_.find(text);
    if (it != nameWarnings_.end()) {
        ++it->second;
        return;
    }
    // Paid events put the ad value into a parameter name, so new texts keep coming: past the cap
    // they are only counted.
    if (nameWarnings_.size() >= kMaxReportedTexts) return;
    nameWarnings_.emplace(text, 1);
    Log::Get().Info("Analytics warning " + std::to_string(nameWarningTotal_) + ": " + what + " \"" + text +
                    "\" " + std::string(problem) + "; a live service would reject it; recorded as sent");
}

void AnalyticsService::Append(const AnalyticsEvent& e) {
    if (!file_.IsOpen()) return;
    std::string line = ToLine(e);
    // After a fragment such as {"na the file then holds one broken line followed by a whole
    // record, instead of two records lost on one line.
    if (startWithNewline_) line.insert(line.begin(), '\n');
    std::string error;
    if (file_.Append(line, error)) {
        startWithNewline_ = false;
        if (const std::string notice = file_.TakeNotice(); !notice.empty())
            Diagnostics::Get().Error("Analytics: " + notice);
        return;
    }
    // The part that got out is normally cut back off; when it could not be, the next record
    // starts on a line of its own.
    startWithNewline_ = file_.EndsTorn();
    // A full disk would otherwise report an error for every event; later failures stay silent
    // until the next Configure.
    if (!reportedWriteError_) {
        reportedWriteError_ = true;
        Diagnostics::Get().Error("Analytics: can't write " + (dir_ / kFileName).string() + ": " + error);
    }
}

std::vector<AnalyticsEvent> AnalyticsService::Events() const {
    std::lock_guard lock(mutex_);
    return {events_.begin(), events_.end()};
}

void AnalyticsService::Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
    nameWarnings_.clear();
    nameWarningTotal_ = 0;
}

size_t AnalyticsService::NameWarnings() const {
    std::lock_guard lock(mutex_);
    return nameWarningTotal_;
}

// Zero also comes back for a text first seen after the cap was reached, although the total
// includes it.
size_t AnalyticsService::NameWarnings(const std::string& text) const {
    std::lock_guard lock(mutex_);
    auto it = nameWarnings_.find(text);
    return it == nameWarnings_.end() ? 0 : it->second;
}

// Properties are held in memory for reading back and are not written into the event lines.
void AnalyticsService::SetUserProperty(const std::string& name, const std::string& value) {
    std::lock_guard lock(mutex_);
    userProperties_[name] = value;
}

std::optional<std::string> AnalyticsService::UserProperty(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = userProperties_.find(name);
    if (it == userProperties_.end()) return std::nullopt;
    return it->second;
}

void AnalyticsService::SetSessionTimeoutDuration(std::chrono::milliseconds timeout) {
    std::lock_guard lock(mutex_);
    sessionTimeout_ = timeout;
}

std::chrono::milliseconds AnalyticsService::SessionTimeoutDuration() const {
    std::lock_guard lock(mutex_);
    return sessionTimeout_;
}

std::unique_ptr<DependencyCheck> AnalyticsService::CheckAndFixDependenciesAsync(
    Engine& mainThread, std::function<void(DependencyStatus)> continuation) {
    std::unique_ptr<DependencyCheck> check(new DependencyCheck());
    auto state = std::make_shared<DependencyCheck::State>();
    check->state_ = state;
    {
        // Counted before the thread starts, so WaitForDependencyChecks can't see zero while a
        // worker is about to run.
        std::lock_guard lock(checkMutex_);
        ++checksStarted_;
        ++checksInFlight_;
    }
    // The worker only finds the answer; the main thread takes it at the start of the next frame,
    // waiting for the worker if it has not finished yet. So the answer's frame never depends on how
    // the threads happened to run, and a session replays the same way every time.
    check->worker_ = std::thread([this, state] {
        DependencyStatus status = DependencyStatus::UnavailableOther;
        {
            std::lock_guard lock(checkMutex_);
            status = checkResult_;
            lastCheckThread_ = std::this_thread::get_id();
        }
        {
            std::lock_guard lock(state->mutex);
            state->status = status;
        }
        state->done.notify_all();
        CheckFinished();
    });
    mainThread.Post([state, fn = std::move(continuation)] {
        DependencyStatus status;
        {
            std::unique_lock lock(state->mutex);
            state->done.wait(lock, [&] { return state->cancelled || state->status.has_value(); });
            // Cancelling wins even when the status has arrived: once the handle is gone, the
            // continuation is not run.
            if (state->cancelled) return;
            state->answered = true;
            status = *state->status;
        }
        // Called with the lock released, so the continuation may query answered() or destroy the
        // handle, both of which lock the same mutex.
        if (fn) fn(status);
    });
    return check;
}

void AnalyticsService::CheckFinished() {
    {
        std::lock_guard lock(checkMutex_);
        --checksInFlight_;
    }
    checkDone_.notify_all();
}

// Waits for the workers only; continuations still queued on the engine may not have run yet.
void AnalyticsService::WaitForDependencyChecks() {
    std::unique_lock lock(checkMutex_);
    checkDone_.wait(lock, [this] { return checksInFlight_ == 0; });
}

// The worker reads this value when it runs, so set it before starting the check that should return
// it.
void AnalyticsService::SetDependencyCheckResult(DependencyStatus status) {
    std::lock_guard lock(checkMutex_);
    checkResult_ = status;
}

DependencyStatus AnalyticsService::DependencyCheckResult() const {
    std::lock_guard lock(checkMutex_);
    return checkResult_;
}

int AnalyticsService::DependencyChecksStarted() const {
    std::lock_guard lock(checkMutex_);
    return checksStarted_;
}

std::thread::id AnalyticsService::LastDependencyCheckThread() const {
    std::lock_guard lock(checkMutex_);
    return lastCheckThread_;
}

// Leaves the data folder and the open file as they are. checksInFlight_ is also left alone,
// because workers still running will each decrement it and a zeroed count would go negative.
void AnalyticsService::Reset() {
    {
        std::lock_guard lock(mutex_);
        events_.clear();
        nameWarnings_.clear();
        nameWarningTotal_ = 0;
        userProperties_.clear();
        collection_ = true;
        sessionTimeout_ = kDefaultSessionTimeout;
        now_ = nullptr;
    }
    std::lock_guard lock(checkMutex_);
    checkResult_ = DependencyStatus::Available;
    checksStarted_ = 0;
    lastCheckThread_ = {};
}

// Affects the mark on later events only; those already stored keep theirs.
void AnalyticsService::SetCollectionEnabled(bool on) {
    std::lock_guard lock(mutex_);
    collection_ = on;
}

bool AnalyticsService::CollectionEnabled() const {
    std::lock_guard lock(mutex_);
    return collection_;
}

// A null source brings back the wall clock.
void AnalyticsService::SetTimeSource(std::function<double()> now) {
    std::lock_guard lock(mutex_);
    now_ = std::move(now);
}

}  // namespace eng
