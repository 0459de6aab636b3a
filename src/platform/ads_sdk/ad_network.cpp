/*
 * Simulates an ad network, its consent form and app-state signals inside the process, with answers
 * decided by NetworkSettings. Public calls take mutex_, note what was asked and queue a task with
 * Schedule. Pump, posted to the running engine, runs the due tasks under that lock; the events
 * they Raise reach game code without it, from the pump or from EventThread. Helpers such as
 * Schedule, Raise, DecideLoad and CloseFullScreen expect the caller to hold the lock. The consent
 * status alone is written to disk, as a small JSON file.
 */
#include "platform/ads_sdk/ad_network.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <limits>
#include <map>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/device/diagnostics.h"
#include "platform/device/log.h"
#include "platform/engine/engine.h"
#include "platform/prefs/durable_file.h"

namespace eng::ads {

namespace {

constexpr const char* kConsentFile = "ads_consent.json";
// The file holds one short status; anything bigger is not ours.
constexpr size_t kMaxConsentBytes = 64 * 1024;
constexpr const char* kAdapter = "SimulatedNetwork";

LoadAdError MakeLoadError(int code, std::string message) {
    LoadAdError e;
    e.code = code;
    e.message = std::move(message);
    return e;
}

AdError MakeError(int code, std::string message) {
    AdError e;
    e.code = code;
    e.message = std::move(message);
    return e;
}

// Decides which formats pay a reward after the watch time and are reported as rewarded by Screen.
bool IsRewardedFormat(AdFormat f) {
    return f == AdFormat::Rewarded || f == AdFormat::RewardedInterstitial;
}

// Rounds to the nearest pixel with halves away from zero: 65 dp at density 2.5 is 162.5 and
// becomes 163.
int Px(double dp, float density) {
    return static_cast<int>(std::lround(dp * density));
}

// Accepts exactly these four spellings, case included; for "True" or "yes" it returns false and
// leaves `out` as it was.
bool ParseBool(std::string_view t, bool& out) {
    if (t == "true" || t == "1")
        out = true;
    else if (t == "false" || t == "0")
        out = false;
    else
        return false;
    return true;
}

// The whole text must be the number: "12x", an empty text or a value too large for N is refused,
// and `out` changes only on success.
template <class N>
bool ParseNumber(std::string_view t, N& out) {
    N v{};
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size()) return false;
    if constexpr (std::is_floating_point_v<N>) {
        // from_chars also reads "inf" and "nan". A NaN has to stop here, because both range
        // comparisons in Number are false for it and would let it through.
        if (!std::isfinite(v)) return false;
    }
    out = v;
    return true;
}

// Setting names: one table, reached from `--ads` and the script's `ads` command alike.
struct Setting {
    // Returns false when the value does not fit; the caller then throws away the settings object
    // it passed in.
    std::function<bool(NetworkSettings&, std::string_view)> set;
    std::string want;  // what the value must be, for the message when it does not fit
};

// Builds a setting for a number from `min` to `max`, both included. `get` picks the field from
// whichever NetworkSettings is passed, so the setting holds no pointer to a live object.
template <class T>
Setting Number(std::function<T&(NetworkSettings&)> get, T min, T max, std::string want) {
    return {[get, min, max](NetworkSettings& s, std::string_view v) {
                T n{};
                if (!ParseNumber<T>(v, n) || n < min || n > max) return false;
                get(s) = n;
                return true;
            },
            std::move(want)};
}
Setting Seconds(std::function<double&(NetworkSettings&)> get) {
    return Number<double>(std::move(get), 0, 1e9, "seconds (0 or more)");
}
Setting Bool(std::function<bool&(NetworkSettings&)> get) {
    return {[get](NetworkSettings& s, std::string_view v) { return ParseBool(v, get(s)); }, "0 or 1"};
}
// Takes any text, the empty one too. An empty value is how a simulated error is switched off,
// since the error texts count only when they are not empty.
Setting Text(std::function<std::string&(NetworkSettings&)> get) {
    return {[get](NetworkSettings& s, std::string_view v) {
                get(s) = std::string(v);
                return true;
            },
            "text"};
}
// The same setting of every format at once: "fill=0.5" is "banner.fillRate=0.5", "interstitial...".
Setting EveryFormat(const std::map<std::string, Setting, std::less<>>& t, const std::string& field) {
    // Copies the setters out of the table, so the shorthand does not depend on the map afterwards.
    // `at` throws for a missing name, so the per-format entries must be in the table first.
    std::vector<std::function<bool(NetworkSettings&, std::string_view)>> each;
    for (std::string_view f : kFormatSettingPrefixes)
        each.push_back(t.at(std::string(f) + "." + field).set);
    return {[each](NetworkSettings& s, std::string_view v) {
                // A refusal can come after some formats were written; SetSetting works on a copy
                // and drops it in that case.
                for (const auto& set : each)
                    if (!set(s, v)) return false;
                return true;
            },
            t.at(std::string(kFormatSettingPrefixes[0]) + "." + field).want};
}

// The table is built once, on first use, and is constant from then on. The transparent comparator
// lets find take a string_view without making a string.
const std::map<std::string, Setting, std::less<>>& Settings() {
    static const auto table = [] {
        std::map<std::string, Setting, std::less<>> t;
        using S = NetworkSettings;
        t["seed"] = Number<uint64_t>([](S& s) -> uint64_t& { return s.seed; }, 0,
                                     std::numeric_limits<uint64_t>::max(), "a whole number");
        t["initLatency"] = Seconds([](S& s) -> double& { return s.initLatency; });
        t["initStatusAbsent"] = Bool([](S& s) -> bool& { return s.initStatusAbsent; });
        t["headlessViewer"] = Bool([](S& s) -> bool& { return s.headlessViewer; });
        t["screen.widthPx"] =
            Number<int>([](S& s) -> int& { return s.screen.widthPx; }, 16, 16384, "pixels (16 to 16384)");
        t["screen.heightPx"] =
            Number<int>([](S& s) -> int& { return s.screen.heightPx; }, 16, 16384, "pixels (16 to 16384)");
        t["screen.density"] = Number<float>([](S& s) -> float& { return s.screen.density; }, 0.1f, 20.0f,
                                            "pixels per dp (0.1 to 20)");
        t["consent.required"] = Bool([](S& s) -> bool& { return s.consent.required; });
        t["consent.updateError"] = Text([](S& s) -> std::string& { return s.consent.updateError; });
        t["consent.formError"] = Text([](S& s) -> std::string& { return s.consent.formError; });
        t["consent.formResult"] = {[](S& s, std::string_view v) {
                                       // The position of a name is cast to the enum value, so
                                       // EnumNames must list the names in the order of the values.
                                       size_t i = 0;
                                       for (auto n : EnumNames<ConsentStatus>::names) {
                                           if (n == v) {
                                               s.consent.formResult = static_cast<ConsentStatus>(i);
                                               return true;
                                           }
                                           ++i;
                                       }
                                       return false;
                                   },
                                   "Unknown, NotRequired, Required (the player said no) or Obtained"};
        t["consent.latency"] = Seconds([](S& s) -> double& { return s.consent.latency; });
        for (size_t i = 0; i < static_cast<size_t>(kFormatCount); ++i) {
            const std::string p = std::string(kFormatSettingPrefixes[i]) + ".";
            // Captures the index and not a reference, so the setter reaches the format inside the
            // copy that SetSetting hands it.
            auto f = [i](S& s) -> FormatSettings& { return s.formats[i]; };
            t[p + "fillRate"] =
                Number<double>([f](S& s) -> double& { return f(s).fillRate; }, 0, 1, "a share from 0 to 1");
            t[p + "testIdsAlwaysFill"] = Bool([f](S& s) -> bool& { return f(s).testIdsAlwaysFill; });
            t[p + "loadLatency"] = Seconds([f](S& s) -> double& { return f(s).loadLatency; });
            t[p + "loadError"] = Text([f](S& s) -> std::string& { return f(s).loadError; });
            t[p + "answerEmpty"] = Bool([f](S& s) -> bool& { return f(s).answerEmpty; });
            t[p + "canShow"] = Bool([f](S& s) -> bool& { return f(s).canShow; });
            t[p + "showError"] = Text([f](S& s) -> std::string& { return f(s).showError; });
            t[p + "watchSeconds"] = Seconds([f](S& s) -> double& { return f(s).watchSeconds; });
            t[p + "rewardEarned"] = Bool([f](S& s) -> bool& { return f(s).rewardEarned; });
            t[p + "paidValuePresent"] = Bool([f](S& s) -> bool& { return f(s).paidValuePresent; });
            t[p + "paidValueMicros"] =
                Number<int64_t>([f](S& s) -> int64_t& { return f(s).paidValueMicros; }, 0,
                                std::numeric_limits<int64_t>::max(), "micro-units (0 or more)");
            t[p + "currency"] = Text([f](S& s) -> std::string& { return f(s).currency; });
        }
        // Shorthands for every format at once, and the phone screen by its pixel size.
        t["fill"] = EveryFormat(t, "fillRate");
        // Reaches only the load latencies: "latency=2" leaves initLatency and consent.latency as
        // they are.
        t["latency"] = EveryFormat(t, "loadLatency");
        t["load_error"] = EveryFormat(t, "loadError");
        t["show_error"] = EveryFormat(t, "showError");
        t["watch"] = EveryFormat(t, "watchSeconds");
        t["reward"] = EveryFormat(t, "rewardEarned");
        t["paid_value"] = EveryFormat(t, "paidValuePresent");
        t["paid_micros"] = EveryFormat(t, "paidValueMicros");
        t["currency"] = EveryFormat(t, "currency");
        t["appTestMode"] = {[](S& s, std::string_view v) {
                                bool on = false;
                                if (!ParseBool(v, on)) return false;
                                s.appTestMode = on;
                                return true;
                            },
                            "0 or 1"};
        // These short names are copies of entries made above, so they must come after them.
        t["test_mode"] = t.at("appTestMode");
        t["consent_required"] = t.at("consent.required");
        t["form_error"] = t.at("consent.formError");
        t["screen"] = {[](S& s, std::string_view v) {
                           // WIDTHxHEIGHT; the density keeps a phone's 432 dp of height.
                           const auto x = v.find('x');
                           int w = 0, h = 0;
                           if (x == std::string_view::npos || !ParseNumber<int>(v.substr(0, x), w) ||
                               !ParseNumber<int>(v.substr(x + 1), h) || w < 16 || h < 16 || w > 16384 ||
                               h > 16384)
                               return false;
                           s.screen.widthPx = w;
                           s.screen.heightPx = h;
                           // Height fixes the density: "1920x1080" gives 1080 / 432 = 2.5, so the
                           // screen is 768 by 432 dp.
                           s.screen.density = static_cast<float>(h) / 432.0f;
                           return true;
                       },
                       "WIDTHxHEIGHT in pixels (16 to 16384)"};
        return t;
    }();
    return table;
}

}  // namespace

// Starts each format from the member defaults and changes only what differs by format. Paid values
// are in millionths of a currency unit, so the interstitial's 4500 is 0.0045.
std::array<FormatSettings, kFormatCount> NetworkSettings::Defaults() {
    std::array<FormatSettings, kFormatCount> f{};
    auto& banner = f[static_cast<size_t>(AdFormat::Banner)];
    banner.loadLatency = 0.4;
    banner.paidValueMicros = 200;
    banner.watchSeconds = 0;
    auto& inter = f[static_cast<size_t>(AdFormat::Interstitial)];
    inter.loadLatency = 0.8;
    inter.watchSeconds = 5;
    inter.paidValueMicros = 4500;
    auto& rewarded = f[static_cast<size_t>(AdFormat::Rewarded)];
    rewarded.loadLatency = 1.2;
    rewarded.watchSeconds = 15;
    rewarded.paidValueMicros = 12000;
    auto& ri = f[static_cast<size_t>(AdFormat::RewardedInterstitial)];
    ri.loadLatency = 1.2;
    ri.watchSeconds = 15;
    ri.paidValueMicros = 9000;
    auto& appOpen = f[static_cast<size_t>(AdFormat::AppOpen)];
    appOpen.loadLatency = 0.6;
    appOpen.watchSeconds = 4;
    appOpen.paidValueMicros = 3000;
    return f;
}

// Raises events to game code off the main thread while the main-thread option is off.
class AdNetwork::EventThread {
  public:
    ~EventThread() { Stop(); }
    // Starts the worker with the first event, so no thread exists while nothing is raised here. A
    // new worker waits in Loop for the mutex until the event is in the queue.
    void Push(std::function<void()> fn) {
        std::lock_guard lock(mutex_);
        if (!worker_.joinable()) worker_ = std::thread([this] { Loop(); });
        queue_.push_back(std::move(fn));
        wake_.notify_one();
    }
    // Waits until the queue is empty and no handler is running; an empty queue alone is not
    // enough, as Loop takes an event out before calling it. It must not be called from a handler,
    // which would wait for itself.
    void Flush() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
    }
    // Asks the worker to finish and waits for it. The thread id test covers a call from one of its
    // own handlers, because a thread cannot join itself.
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
    }

  private:
    void Loop() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                // Reached with an empty queue only after a stop, so events queued before the stop
                // are still delivered before the thread ends.
                if (queue_.empty()) return;
                fn = std::move(queue_.front());
                queue_.pop_front();
                busy_ = true;
            }
            // An exception leaving a thread's function would end the whole program, so a failing
            // handler is logged and the loop goes on.
            try {
                fn();
            } catch (const std::exception& e) {
                Log::Get().Error(std::string("Ads SDK: an ad event handler failed: ") + e.what());
            }
            {
                std::lock_guard lock(mutex_);
                // Cleared under the lock after a failed handler as well, or Flush would wait
                // forever.
                busy_ = false;
            }
            idle_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<void()>> queue_;
    bool stop_ = false;
    bool busy_ = false;
    std::thread worker_;
};

AdNetwork& AdNetwork::Get() {
    static AdNetwork network;
    return network;
}

// settings_ has to be declared before rng_ in the class, because members are initialised in that
// order and the seed is read here.
AdNetwork::AdNetwork() : rng_(settings_.seed) {}

// Joins the worker while the other members still exist, since its last handlers may call back into
// the network.
AdNetwork::~AdNetwork() {
    if (eventThread_) eventThread_->Stop();
}

// Tries the value on a copy and takes the copy over only when it was accepted, so a refused value
// changes nothing. `error` may be null and is written only on failure.
bool AdNetwork::SetSetting(std::string_view name, std::string_view value, std::string* error) {
    std::lock_guard lock(mutex_);
    const auto& table = Settings();
    auto it = table.find(name);
    if (it == table.end()) {
        if (error) *error = "unknown ads setting \"" + std::string(name) + "\" (" + SettingsHelp() + ")";
        return false;
    }
    NetworkSettings copy = settings_;
    if (!it->second.set(copy, value)) {
        if (error) *error = std::string(name) + "=" + std::string(value) + ": expected " + it->second.want;
        return false;
    }
    settings_ = copy;
    // Restarts the sequence of draws, so setting the same seed again repeats the same fill
    // decisions; other settings leave the sequence running.
    if (name == "seed") rng_.seed(settings_.seed);
    return true;
}

std::vector<std::string> AdNetwork::SettingNames() {
    std::vector<std::string> out;
    for (const auto& [name, setting] : Settings())
        out.push_back(name);
    return out;
}

// Field names are collected from the first format only, as the table gives each format the same
// fields. Names without a format prefix go into the leading list.
std::string AdNetwork::SettingsHelp() {
    std::string formats, fields;
    for (std::string_view f : kFormatSettingPrefixes)
        formats += (formats.empty() ? "" : ", ") + std::string(f);
    const std::string first = std::string(kFormatSettingPrefixes[0]) + ".";
    std::string others;
    for (const auto& entry : Settings()) {
        // Not a structured binding: a lambda cannot capture one before clang 16.
        const std::string& name = entry.first;
        if (name.starts_with(first))
            fields += (fields.empty() ? "" : ", ") + name.substr(first.size());
        else if (std::none_of(std::begin(kFormatSettingPrefixes), std::end(kFormatSettingPrefixes),
                              [&](std::string_view f) { return name.starts_with(std::string(f) + "."); }))
            others += (others.empty() ? "" : ", ") + name;
    }
    return others + "; per format FORMAT.FIELD, FORMAT one of " + formats + ", FIELD one of " + fields;
}

// Begins a new session on `dataDir`: the settings stay, while queued tasks, ads, counts and
// handlers go. An empty path means the consent status is neither read nor saved.
void AdNetwork::Configure(std::filesystem::path dataDir) {
    std::unique_ptr<EventThread> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(eventThread_);
        dataDir_ = std::move(dataDir);
        ClearSession();
        // Has to follow ClearSession, which sets the status back to Unknown.
        ReadConsent();
    }
    // Outside the lock: a handler still running there may be calling in.
    if (old) old->Stop();
}

// Puts the settings back to their defaults and starts a new session on the same directory, so the
// saved consent status is read again.
void AdNetwork::Reset() {
    {
        std::lock_guard lock(mutex_);
        settings_ = NetworkSettings{};
    }
    Configure(dataDir_);
}

// Expects the lock. Ad ids start again at 1, but nextHandlerId_ is left alone, so an id from an
// earlier session cannot remove a newer app-state handler.
void AdNetwork::ClearSession() {
    tasks_.clear();
    // The running pump then finds that its ticket is no longer the current one and does not post
    // itself again.
    pump_.reset();
    eventsOnMainThread_ = false;
    iosPause_ = false;
    requestConfiguration_ = {};
    requestConfigurationSets_ = 0;
    initializeCalls_ = 0;
    nextId_ = 1;
    banners_.clear();
    bannerViewsCreated_ = 0;
    fullScreen_.reset();
    showSerial_ = 0;
    consentFormShowing_ = false;
    consentStatus_ = ConsentStatus::Unknown;
    consentUpdates_.clear();
    formsShown_ = 0;
    appStateHandlers_.clear();
    loads_.clear();
    shows_.clear();
    loadCounts_ = {};
    showCounts_ = {};
    destroyed_ = {};
    dropped_ = {};
    rng_.seed(settings_.seed);
}

// --- the queue

double AdNetwork::Now() const {
    // Without an engine the time is 0, so records made then carry the time 0.
    Engine* e = Engine::CurrentOrNull();
    return e ? e->time().realtimeSinceStartup : 0.0;
}

// Queues `run` for `delay` seconds from now, with the lock held by the caller. The posted closure
// owns the ticket and pump_ only watches it: once the closure is gone, because the pump ended or
// the engine dropped it, the ticket expires and the next call here starts a new pump.
void AdNetwork::Schedule(double delay, std::function<void()> run) {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return;  // nothing answers without a running game
    std::shared_ptr<Ticket> ticket = pump_.lock();
    if (!ticket) {
        ticket = std::make_shared<Ticket>();
        pump_ = ticket;
        engine->Post([this, ticket] { Pump(ticket); });
    }
    // A negative delay counts as 0. The sequence number keeps tasks with the same due time in the
    // order they were queued.
    tasks_.push_back({Now() + std::max(0.0, delay), taskSeq_++, ticket, std::move(run)});
}

// One round: sort out the due tasks, run them under the lock, call the collected events without
// it, then post itself again if work remains. While the round lasts its ticket is alive, so a
// Schedule from a task or handler joins this pump and starts no second one.
void AdNetwork::Pump(const std::shared_ptr<Ticket>& ticket) {
    std::vector<std::function<void()>> toRaise;
    {
        std::lock_guard lock(mutex_);
        const double now = Now();
        std::vector<Task> due;
        std::vector<Task> keep;
        for (auto& t : tasks_) {
            auto owner = t.ticket.lock();
            if (!owner) continue;  // queued in an engine that is gone
            // Tasks of another live pump are kept for that pump. The small tolerance takes in a
            // task that rounding puts just after `now`.
            if (owner == ticket && t.due <= now + 1e-9)
                due.push_back(std::move(t));
            else
                keep.push_back(std::move(t));
        }
        // The queue is replaced before any task runs, because a running task may call Schedule;
        // replacing it later would lose what was added.
        tasks_ = std::move(keep);
        std::sort(due.begin(), due.end(), [](const Task& a, const Task& b) {
            // Due time first, then queue order, so an ad with a watch time of 0 still opens before
            // it closes.
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
        // While this is set, Raise adds main-thread events to the local list, so they go out in
        // this round and not the next.
        raising_ = &toRaise;
        for (auto& t : due)
            t.run();
        raising_ = nullptr;
    }
    // Game code runs outside the lock, in the order the events were raised.
    for (auto& fn : toRaise) {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Get().Error(std::string("Ads SDK: an ad event handler failed: ") + e.what());
        }
    }
    // Only now: the handlers may have asked for more (a load after a close, the SDK after consent).
    std::lock_guard lock(mutex_);
    // With nothing queued the pump ends, and a later Schedule starts another. A pump replaced by a
    // new session also ends here.
    if (!tasks_.empty() && pump_.lock() == ticket) {
        if (Engine* e = Engine::CurrentOrNull()) e->Post([this, ticket] { Pump(ticket); });
    }
}

// Delivers an event with the lock held by the caller. Inside a pump round a main-thread event
// joins that round's list; outside one it is scheduled and comes back here during the round. With
// `main` false and the main-thread option off it goes to the worker thread.
void AdNetwork::Raise(std::function<void()> event, bool main) {
    if (main || eventsOnMainThread_) {
        if (raising_)
            raising_->push_back(std::move(event));
        else
            Schedule(0, [this, event = std::move(event)] { Raise(event, true); });
        return;
    }
    if (!eventThread_) eventThread_ = std::make_unique<EventThread>();
    eventThread_->Push(std::move(event));
}

void AdNetwork::FlushEventThread() {
    EventThread* t = nullptr;
    {
        std::lock_guard lock(mutex_);
        // The lock covers only the fetch of the pointer. Waiting with it held would block a
        // handler that calls back into the network, and the wait would never end.
        t = eventThread_.get();
    }
    if (t) t->Flush();
}

// For a 64-bit output the shift leaves 53 bits, as many as a double holds exactly. The result runs
// from 0 up to but not including 1, so a fillRate of 1 always fills and 0 never does.
double AdNetwork::Draw() {
    return static_cast<double>(rng_() >> 11) * 0x1.0p-53;
}

// Returns an error, sets `empty` for an answer with neither ad nor error, or does neither when the
// ad fills. The order matters: an empty unit id comes before a simulated error, which comes before
// the empty answer and the fill rate.
std::optional<LoadAdError> AdNetwork::DecideLoad(AdFormat f, const std::string& unitId, bool& empty) {
    const FormatSettings& s = settings_.For(f);
    empty = false;
    const double draw = Draw();  // drawn for every answer, so one setting does not shift the rest
    if (unitId.empty())
        return MakeLoadError(kErrorInvalidRequest, "Invalid request: the ad unit id is empty.");
    if (!s.loadError.empty()) return MakeLoadError(kErrorNetwork, s.loadError);
    // Banners have no empty answer, so LoadBanner needs to handle only success and error.
    if (s.answerEmpty && f != AdFormat::Banner) {
        empty = true;
        return std::nullopt;
    }
    // With a fillRate of 0.5, a draw of 0.3 fills and 0.7 does not; a test id fills on any draw
    // while testIdsAlwaysFill is on.
    const bool fills = (IsTestUnitId(unitId) && s.testIdsAlwaysFill) || draw < s.fillRate;
    if (!fills) return MakeLoadError(kErrorNoFill, "Request Error: No ad to show.");
    return std::nullopt;
}

// --- initialisation and options

void AdNetwork::Initialize(std::function<void(std::optional<InitializationStatus>)> done) {
    std::lock_guard lock(mutex_);
    ++initializeCalls_;
    // The latency is read when the call is made, but initStatusAbsent only when the answer is due,
    // so a change in between still counts.
    Schedule(settings_.initLatency, [this, done = std::move(done)] {
        std::optional<InitializationStatus> status;
        if (!settings_.initStatusAbsent) status = InitializationStatus{{kAdapter}};
        Raise([done, status] {
            if (done) done(status);
        });
    });
}

void AdNetwork::SetRequestConfiguration(const RequestConfiguration& c) {
    std::lock_guard lock(mutex_);
    requestConfiguration_ = c;
    ++requestConfigurationSets_;
}

// --- full-screen ads

void AdNetwork::LoadFullScreen(AdFormat f, const std::string& unitId, const AdRequest& request,
                               FullScreenAnswer answer) {
    std::lock_guard lock(mutex_);
    RecordLoad({f, unitId, request, Now()});
    Schedule(settings_.For(f).loadLatency, [this, f, unitId, answer = std::move(answer)] {
        bool empty = false;
        std::optional<LoadAdError> error = DecideLoad(f, unitId, empty);
        std::shared_ptr<detail::FullScreenCore> core;
        // The ad exists only when the load filled. An empty answer passes on a null core together
        // with no error, so callers have to check both.
        if (!error && !empty) {
            core = std::make_shared<detail::FullScreenCore>();
            core->id = nextId_++;
            core->format = f;
            core->unitId = unitId;
            core->responseId = "sim-" + std::to_string(core->id);
        }
        Raise([answer, core, error] {
            if (answer) answer(core, error);
        });
    });
}

// An ad can be shown once, so this stays false after the first accepted attempt. It does not look
// at whether another ad is on the screen; ShowFullScreen tests that.
bool AdNetwork::CanShow(const detail::FullScreenCore& core) const {
    std::lock_guard lock(mutex_);
    return !core.destroyed && !core.shown && settings_.For(core.format).canShow;
}

void AdNetwork::ShowFullScreen(const std::shared_ptr<detail::FullScreenCore>& core,
                               std::function<void(Reward)> onReward) {
    std::lock_guard lock(mutex_);
    // Reports the failure from a later pump round and never inside the call, so the caller's code
    // is not re-entered. The captured core keeps the ad alive until the event is out.
    auto fail = [this, core](int code, std::string message) {
        AdError error = MakeError(code, std::move(message));
        Schedule(0, [this, core, error] { Raise([core, error] { core->failedToShow.Raise(error); }); });
    };
    const FormatSettings& s = settings_.For(core->format);
    if (core->destroyed) return fail(kErrorNotReady, "The ad has been destroyed.");
    if (core->shown) return fail(kErrorAdAlreadyUsed, "The ad has already been shown.");
    if (!s.canShow) return fail(kErrorNotReady, "The ad is not ready to be shown.");
    if (fullScreen_) return fail(kErrorFullScreenAdShowing, "Another full-screen ad is already showing.");
    // Set before the simulated show error, so a show that fails that way uses up the ad as well;
    // the next attempt gets kErrorAdAlreadyUsed.
    core->shown = true;
    if (!s.showError.empty()) return fail(kErrorInternal, s.showError);

    // Counted only past all the checks, so refused and failed shows do not appear in ShowCount.
    ++showCounts_[Index(core->format)];
    KeepLast(shows_, ShowRecord{core->format, core->unitId, Now()});
    // Tells this showing from later ones, so a task left over from a closed ad cannot touch the ad
    // that follows it.
    const uint64_t serial = ++showSerial_;
    fullScreen_ = OnScreen{core, serial, Now(), s.watchSeconds, false, std::move(onReward)};
    // Opened goes out before paid. The paid event is raised even without a value, and its handlers
    // then get an empty optional.
    Schedule(0, [this, core] {
        Raise([core] { core->opened.Raise(); });
        const FormatSettings& fs = settings_.For(core->format);
        std::optional<AdValue> value;
        if (fs.paidValuePresent) value = AdValue{fs.paidValueMicros, fs.currency};
        Raise([core, value] { core->paid.Raise(value); });
    });
    // Runs when the watch time is over. With the rewarded default of 15 seconds, a close after 10
    // empties fullScreen_, so this task returns at once and no reward is given.
    Schedule(s.watchSeconds, [this, serial] {
        if (!fullScreen_ || fullScreen_->serial != serial) return;
        OnScreen& on = *fullScreen_;
        if (IsRewardedFormat(on.core->format) && settings_.For(on.core->format).rewardEarned &&
            !on.rewardGiven) {
            on.rewardGiven = true;
            auto reward = on.onReward;
            Raise([reward] {
                if (reward) reward(Reward{"coins", 10});
            });
        }
        // The reward was raised just before, so it reaches the game ahead of the closed event.
        // Without the headless viewer the ad stays until PressClose.
        if (settings_.headlessViewer) CloseFullScreen(serial);
    });
}

// Takes the ad off the screen and raises its closed event; runs inside the pump.
void AdNetwork::CloseFullScreen(uint64_t serial) {
    if (!fullScreen_ || fullScreen_->serial != serial) return;
    // Takes its own reference first, as resetting fullScreen_ may drop the last other one before
    // the event is delivered.
    auto core = fullScreen_->core;
    fullScreen_.reset();
    Raise([core] { core->closed.Raise(); });
}

// Answers whether there was an ad to close; the closing itself waits for the pump. Two presses
// before that queue two closes, and the second finds the serial gone and does nothing.
bool AdNetwork::PressClose() {
    std::lock_guard lock(mutex_);
    if (!fullScreen_) return false;
    const uint64_t serial = fullScreen_->serial;
    Schedule(0, [this, serial] { CloseFullScreen(serial); });
    return true;
}

// Marks and counts the ad once; a repeated call changes nothing. LoadFullScreen's pending answers
// are not affected.
void AdNetwork::DestroyFullScreen(detail::FullScreenCore& core) {
    std::lock_guard lock(mutex_);
    if (core.destroyed) return;
    core.destroyed = true;
    ++destroyed_[Index(core.format)];
    // An ad on the screen stays there until the viewer closes it; its events still arrive.
}

void AdNetwork::DroppedFullScreen(detail::FullScreenCore& core) {
    std::lock_guard lock(mutex_);
    // An ad destroyed earlier is already in destroyed_ and is not counted a second time.
    if (!core.destroyed) ++dropped_[Index(core.format)];
}

void AdNetwork::RecordLoad(LoadRecord record) {
    // Reads the format before the record is moved into the list below.
    ++loadCounts_[Index(record.format)];
    KeepLast(loads_, std::move(record));
}

int AdNetwork::LoadCount(AdFormat f) const {
    std::lock_guard lock(mutex_);
    return loadCounts_[Index(f)];
}

int AdNetwork::ShowCount(AdFormat f) const {
    std::lock_guard lock(mutex_);
    return showCounts_[Index(f)];
}

// --- banners

std::pair<int, int> AdNetwork::BannerPixels(const AdSize& size) const {
    const float d = settings_.screen.density > 0 ? settings_.screen.density : 1.0f;
    // A standard size is only scaled: 320 by 50 dp at density 2.5 becomes 800 by 125 pixels.
    if (size.kind == AdSize::Kind::Standard) return {Px(size.width, d), Px(size.height, d)};
    // Anchored adaptive: the width asked for (or the whole screen), a height that grows with it
    // between the standard 50 and a cap of 15% of the screen height (at most 90).
    const int screenW = static_cast<int>(std::lround(settings_.screen.widthPx / d));
    const int screenH = static_cast<int>(std::lround(settings_.screen.heightPx / d));
    const int w = size.width == AdSize::kFullWidth ? screenW : size.width;
    const int cap = std::clamp(static_cast<int>(std::lround(screenH * 0.15)), 50, 90);
    // On a 1920x1080 screen at density 2.5 (768 by 432 dp), the cap is 432 * 0.15, rounded to 65.
    // A full-width banner would want 768 / 6.4 = 120, is held to 65 dp, and comes out as 1920 by
    // 163 pixels.
    const int h = std::clamp(static_cast<int>(std::lround(w / 6.4)), 50, cap);
    return {Px(w, d), Px(h, d)};
}

// Size and orientation are settled here, so a later change of the screen settings does not resize
// the view. The network keeps only a weak pointer; the view lives as long as the caller holds it.
// Nothing shows before a load succeeds.
std::shared_ptr<detail::BannerCore> AdNetwork::CreateBanner(const std::string& unitId, AdSize size,
                                                            AdPosition position) {
    std::lock_guard lock(mutex_);
    auto core = std::make_shared<detail::BannerCore>();
    core->id = nextId_++;
    core->unitId = unitId;
    if (size.kind == AdSize::Kind::AnchoredAdaptive && size.orientation == Orientation::Current)
        size.orientation = Landscape() ? Orientation::Landscape : Orientation::Portrait;
    core->size = size;
    core->position = position;
    auto [w, h] = BannerPixels(size);
    core->widthPx = w;
    core->heightPx = h;
    // Views the game has let go of leave only an expired entry behind.
    std::erase_if(banners_, [](const std::weak_ptr<detail::BannerCore>& b) { return b.expired(); });
    banners_.push_back(core);
    ++bannerViewsCreated_;
    return core;
}

// Each call takes a new serial, and only the latest one is answered: of two loads within the
// latency, the first ends without any event. Both are still recorded and counted.
void AdNetwork::LoadBanner(const std::shared_ptr<detail::BannerCore>& core, const AdRequest& request) {
    std::lock_guard lock(mutex_);
    if (core->destroyed) return;
    RecordLoad({AdFormat::Banner, core->unitId, request, Now()});
    const uint64_t serial = ++core->loadSerial;
    std::string collapsible;
    if (auto it = request.extras.find("collapsible"); it != request.extras.end()) collapsible = it->second;
    // A waiting load does not keep the view alive; when the game lets go of it, the answer is
    // dropped.
    std::weak_ptr<detail::BannerCore> weak = core;
    Schedule(settings_.For(AdFormat::Banner).loadLatency, [this, weak, serial, collapsible] {
        auto c = weak.lock();
        if (!c || c->destroyed || c->loadSerial != serial) return;
        bool empty = false;
        std::optional<LoadAdError> error = DecideLoad(AdFormat::Banner, c->unitId, empty);
        if (error) {
            // `loaded` is left as it was, so a failed reload keeps the earlier ad on the screen.
            Raise([c, e = *error] { c->loadFailed.Raise(e); });
            return;
        }
        c->loaded = true;
        c->collapsible = collapsible;
        c->response = ResponseInfo{"sim-" + std::to_string(nextId_++), kAdapter};
        Raise([c] { c->loadedEvent.Raise(); });
        const FormatSettings& fs = settings_.For(AdFormat::Banner);
        std::optional<AdValue> value;
        if (fs.paidValuePresent) value = AdValue{fs.paidValueMicros, fs.currency};
        Raise([c, value] { c->paid.Raise(value); });
    });
}

void AdNetwork::DestroyBanner(detail::BannerCore& core) {
    std::lock_guard lock(mutex_);
    if (core.destroyed) return;
    core.destroyed = true;
    // Screen also tests `destroyed`, so the view disappears from the next report.
    core.visible = false;
    ++destroyed_[Index(AdFormat::Banner)];
}

void AdNetwork::DroppedBanner(detail::BannerCore& core) {
    std::lock_guard lock(mutex_);
    if (!core.destroyed) ++dropped_[Index(AdFormat::Banner)];
}

// --- consent

void AdNetwork::UpdateConsent(const ConsentRequestParameters& p,
                              std::function<void(std::optional<FormError>)> done) {
    std::lock_guard lock(mutex_);
    consentUpdates_.push_back(p);
    Schedule(settings_.consent.latency, [this, done = std::move(done)] {
        std::optional<FormError> error;
        if (!settings_.consent.updateError.empty()) {
            // On an error neither the status nor the file changes, so the last known consent still
            // holds.
            error = FormError{1, settings_.consent.updateError};
        } else {
            // A consent already obtained survives the update while consent is required, so the
            // player is not asked again. When it is not required, the status becomes NotRequired
            // whatever it was before.
            if (!settings_.consent.required)
                consentStatus_ = ConsentStatus::NotRequired;
            else if (consentStatus_ != ConsentStatus::Obtained)
                consentStatus_ = ConsentStatus::Required;
            WriteConsent();
        }
        // Consent answers pass true for `main`, so they arrive from the pump even when ad events
        // go to the worker thread.
        Raise(
            [done, error] {
                if (done) done(error);
            },
            true);
    });
}

// Shows the form only in the Required state; any other state is answered without an error and
// without a form. With a latency of 0.5 the form appears 0.5 seconds after the call and is
// answered 0.5 seconds later.
void AdNetwork::ShowConsentFormIfRequired(std::function<void(std::optional<FormError>)> done) {
    std::lock_guard lock(mutex_);
    Schedule(settings_.consent.latency, [this, done = std::move(done)] {
        if (consentStatus_ != ConsentStatus::Required) {
            Raise(
                [done] {
                    if (done) done(std::nullopt);
                },
                true);
            return;
        }
        ++formsShown_;
        consentFormShowing_ = true;
        // The player takes as long as the service to answer the form.
        Schedule(settings_.consent.latency, [this, done] {
            consentFormShowing_ = false;
            std::optional<FormError> error;
            if (!settings_.consent.formError.empty()) {
                error = FormError{2, settings_.consent.formError};
            } else {
                // The result may be Required again when the player said no, and the next call then
                // shows the form once more.
                consentStatus_ = settings_.consent.formResult;
                WriteConsent();
            }
            Raise(
                [done, error] {
                    if (done) done(error);
                },
                true);
        });
    });
}

// Sets the status directly, without the form or any event, and saves it at once.
void AdNetwork::StoreConsentStatus(ConsentStatus status) {
    std::lock_guard lock(mutex_);
    consentStatus_ = status;
    WriteConsent();
}

// Stores the name and not the number, for example {"consentStatus":"Obtained"} and a newline, so
// the file stays readable if the enum values move.
std::string AdNetwork::ConsentFileText(ConsentStatus status) {
    const auto i = static_cast<size_t>(status);
    return nlohmann::json{{"consentStatus", std::string(EnumNames<ConsentStatus>::names[i])}}.dump() + "\n";
}

// The reverse of ConsentFileText. Broken JSON, a missing key and a value that is not a string all
// throw and end in `problem`, as does an unknown name; other keys in the file are ignored.
std::optional<ConsentStatus> AdNetwork::ReadConsentFileText(const std::string& bytes, std::string& problem) {
    try {
        const auto j = nlohmann::json::parse(bytes);
        const std::string name = j.at("consentStatus").get<std::string>();
        size_t i = 0;
        for (auto n : EnumNames<ConsentStatus>::names) {
            if (n == name) return static_cast<ConsentStatus>(i);
            ++i;
        }
        problem = "unknown status " + Diagnostics::Quote(name);
    } catch (const std::exception& e) {
        // The reader's message quotes the file.
        problem = Diagnostics::Bounded(e.what());
    }
    return std::nullopt;
}

// A failed write is only logged: the status in memory still counts for this run, but the next
// start will not find it.
void AdNetwork::WriteConsent() const {
    if (dataDir_.empty()) return;
    const auto file = dataDir_ / kConsentFile;
    std::string error;
    if (!durable::WriteFileAtomically(file, ConsentFileText(consentStatus_), error))
        Diagnostics::Get().Error("Ads SDK: cannot save the consent status to " + file.string() + ": " +
                                 error);
}

// Leaves the status Unknown unless the file gives a valid one. A missing file is the normal first
// start and is not reported; a file that cannot be read or understood is moved aside and logged.
void AdNetwork::ReadConsent() {
    consentStatus_ = ConsentStatus::Unknown;
    if (dataDir_.empty()) return;
    const auto file = dataDir_ / kConsentFile;
    durable::RemoveStaleTemporaries(file);
    std::string bytes, problem;
    switch (durable::ReadFile(file, bytes, problem, kMaxConsentBytes)) {
        case durable::ReadResult::Missing:
            return;
        case durable::ReadResult::Ok:
            if (auto status = ReadConsentFileText(bytes, problem)) {
                consentStatus_ = *status;
                return;
            }
            break;
        case durable::ReadResult::Failed:
            break;
    }
    // The service asks again; the file is kept aside rather than read again or written through.
    std::string moveError;
    auto aside = durable::MoveAside(file, "unreadable", moveError);
    Diagnostics::Get().Error(
        "Ads SDK: " + file.string() + " is not readable (" + problem + "); " +
        (aside ? "moved it to " + aside->string() : "could not move it aside: " + moveError) +
        "; consent will be asked again");
}

// --- app state

int AdNetwork::SubscribeAppState(std::function<void(AppState)> handler) {
    std::lock_guard lock(mutex_);
    // The id is the one way to remove the handler again, so the subscriber has to keep it.
    const int id = nextHandlerId_++;
    appStateHandlers_.emplace_back(id, std::move(handler));
    return id;
}

void AdNetwork::UnsubscribeAppState(int id) {
    std::lock_guard lock(mutex_);
    std::erase_if(appStateHandlers_, [id](const auto& h) { return h.first == id; });
}

void AdNetwork::NotifyAppState(AppState state) {
    std::lock_guard lock(mutex_);
    Schedule(0, [this, state] {
        // The handlers are collected when the task runs, so one added after the signal but before
        // the pump still hears it. Working on a copy lets a handler subscribe or unsubscribe
        // without disturbing the loop.
        std::vector<std::function<void(AppState)>> handlers;
        for (const auto& [id, h] : appStateHandlers_)
            handlers.push_back(h);
        // All handlers share one event, so they run one after another in the order they
        // subscribed.
        Raise([handlers, state] {
            for (const auto& h : handlers) {
                if (h) h(state);
            }
        });
    });
}

// --- the screen

bool AdNetwork::FullScreenShowing() const {
    std::lock_guard lock(mutex_);
    return fullScreen_.has_value();
}

// Builds a picture of the screen in pixels, with y growing downwards from the top edge. It is a
// copy, so it does not follow later changes.
ScreenState AdNetwork::Screen() const {
    std::lock_guard lock(mutex_);
    ScreenState s;
    const int W = settings_.screen.widthPx, H = settings_.screen.heightPx;
    s.widthPx = W;
    s.heightPx = H;
    for (const auto& weak : banners_) {
        auto c = weak.lock();
        // A view counts as on the screen only after a successful load and while it is neither
        // hidden nor destroyed.
        if (!c || c->destroyed || !c->loaded || !c->visible) continue;
        const int w = c->widthPx, h = c->heightPx;
        // Starts as top centre, and each case changes only what differs: a banner 800 wide on a
        // 1920 screen begins at x = 560.
        int x = (W - w) / 2, y = 0;
        switch (c->position) {
            case AdPosition::Top:
                break;
            case AdPosition::Bottom:
                y = H - h;
                break;
            case AdPosition::TopLeft:
                x = 0;
                break;
            case AdPosition::TopRight:
                x = W - w;
                break;
            case AdPosition::BottomLeft:
                x = 0, y = H - h;
                break;
            case AdPosition::BottomRight:
                x = W - w, y = H - h;
                break;
            case AdPosition::Center:
                y = (H - h) / 2;
                break;
        }
        s.banners.push_back({c->id, c->unitId, c->position, {x, y, w, h}, c->collapsible});
    }
    if (fullScreen_) {
        const float d = settings_.screen.density > 0 ? settings_.screen.density : 1.0f;
        const int side = Px(48, d), margin = Px(8, d);
        FullScreenOnScreen f;
        f.format = fullScreen_->core->format;
        f.unitId = fullScreen_->core->unitId;
        f.area = {0, 0, W, H};
        // The button sits at the top right, inside its margin: at density 2.5 it is 120 pixels
        // wide with a margin of 20, so on a 1920 screen x is 1780.
        f.closeButton = {W - side - margin, margin, side, side};
        f.secondsShown = Now() - fullScreen_->shownAt;
        f.watchSeconds = fullScreen_->watch;
        f.rewarded = IsRewardedFormat(f.format);
        f.rewardGiven = fullScreen_->rewardGiven;
        s.fullScreen = f;
    }
    s.consentFormShowing = consentFormShowing_;
    return s;
}

}  // namespace eng::ads
