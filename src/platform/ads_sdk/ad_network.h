#pragma once
// The simulated ad network behind the mobile ads SDK stand-in. It answers loads after a latency in
// real seconds, fills by a seeded draw, plays full-screen ads for a headless viewer (or waits for
// the window's close control), pays per impression, keeps the consent status in the player's data
// folder and raises app-state changes. Everything it does is repeatable for a given seed.
//
// Timing: answers and events wait in a queue ordered by due time (the engine's real time since
// start). The queue is pumped from the engine's main-thread queue once per frame, so nothing is
// answered in the frame that asked. With the "raise ad events on main thread" option on (the game
// switches it on before its first request) the events are raised right there, on the main thread;
// with it off they are raised on the SDK's own event thread, as a phone SDK would. Consent answers
// always come back on the main thread.
//
// Main thread only, except where noted.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads_sdk/ads_types.h"

namespace eng::ads {

// How the network treats one ad format.
struct FormatSettings {
    double fillRate = 0.8;           // share of loads for the app's own unit ids that bring an ad
    bool testIdsAlwaysFill = true;   // the maker's test unit ids fill whatever fillRate says
    double loadLatency = 0.5;        // real seconds from the request to the answer
    std::string loadError;           // non-empty: every load fails with this message, test ids too
    bool answerEmpty = false;        // full-screen loads answer with neither an ad nor an error
    bool canShow = true;             // what a loaded, unused ad answers to the can-show query
    std::string showError;           // non-empty: every show fails to open with this message
    double watchSeconds = 5;         // the headless viewer closes a full-screen ad after this long
    bool rewardEarned = true;        // the viewer watches a rewarded ad to the end
    bool paidValuePresent = true;    // paid events carry an ad value
    int64_t paidValueMicros = 1000;  // value of one impression, micro-units of `currency`
    std::string currency = "USD";
};

// How the consent service and its form answer.
struct ConsentSettings {
    bool required = false;    // the player lives where a consent form must be filled in
    std::string updateError;  // non-empty: the consent information update fails with this message
    std::string formError;    // non-empty: the form is dismissed with this error
    ConsentStatus formResult = ConsentStatus::Obtained;  // stored status after the form closes
    double latency = 0.3;                                // real seconds for an update or a form to answer
};

struct ScreenSettings {
    int widthPx = 2400;
    int heightPx = 1080;
    float density = 2.5f;  // pixels per density-independent pixel
};

// How setting names spell the formats, in AdFormat order: "interstitial.fillRate".
inline constexpr std::string_view kFormatSettingPrefixes[kFormatCount] = {
    "banner", "interstitial", "rewarded", "rewardedInterstitial", "appOpen"};

struct NetworkSettings {
    uint64_t seed = 1;
    double initLatency = 0.5;       // real seconds until the initialisation answers
    bool initStatusAbsent = false;  // the initialisation answers without a status
    bool headlessViewer = true;     // full-screen ads close by themselves after their watch time
    ScreenSettings screen;
    ConsentSettings consent;
    std::array<FormatSettings, kFormatCount> formats = Defaults();
    // The game's ads test mode for the session (the maker's test unit ids); unset, the scene data
    // decides. The session applies it to the ads facade before it wakes.
    std::optional<bool> appTestMode;

    FormatSettings& For(AdFormat f) { return formats[static_cast<size_t>(f)]; }
    const FormatSettings& For(AdFormat f) const { return formats[static_cast<size_t>(f)]; }
    static std::array<FormatSettings, kFormatCount> Defaults();
};

// --- what the window front-end draws

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

struct BannerOnScreen {
    uint64_t viewId = 0;
    std::string unitId;
    AdPosition position = AdPosition::Bottom;
    PixelRect area;
    std::string collapsible;  // "top" or "bottom" when requested collapsible, else empty
};

struct FullScreenOnScreen {
    AdFormat format = AdFormat::Interstitial;
    std::string unitId;
    PixelRect area;         // the whole screen
    PixelRect closeButton;  // top right corner
    double secondsShown = 0;
    double watchSeconds = 0;
    bool rewarded = false;     // a rewarded format
    bool rewardGiven = false;  // its reward has been reported
};

struct ScreenState {
    int widthPx = 0, heightPx = 0;
    std::vector<BannerOnScreen> banners;  // in the order the views were made
    std::optional<FullScreenOnScreen> fullScreen;
    bool consentFormShowing = false;
};

// --- what tests and scripted sessions read back

struct LoadRecord {
    AdFormat format;
    std::string unitId;
    AdRequest request;
    double time;  // real seconds
};

struct ShowRecord {
    AdFormat format;
    std::string unitId;
    double time;
};

namespace detail {

// The network's side of one full-screen ad; shared with the ad object the game holds, so events
// of an ad on screen still arrive after the game dropped its handle.
struct FullScreenCore {
    uint64_t id = 0;
    AdFormat format = AdFormat::Interstitial;
    std::string unitId;
    std::string responseId;
    bool shown = false;
    bool destroyed = false;
    Callbacks<std::optional<AdValue>> paid;
    Callbacks<> opened;
    Callbacks<> closed;
    Callbacks<AdError> failedToShow;
};

struct BannerCore {
    uint64_t id = 0;
    std::string unitId;
    AdSize size;
    AdPosition position = AdPosition::Bottom;
    int widthPx = 0, heightPx = 0;
    bool visible = true;  // a new view shows itself once it has an ad
    bool loaded = false;
    bool destroyed = false;
    uint64_t loadSerial = 0;  // only the answer to the latest load counts
    std::string collapsible;
    std::optional<ResponseInfo> response;
    Callbacks<> loadedEvent;
    Callbacks<LoadAdError> loadFailed;
    Callbacks<std::optional<AdValue>> paid;
};

}  // namespace detail

class AdNetwork {
  public:
    static AdNetwork& Get();

    NetworkSettings& settings() { return settings_; }
    // One setting by name, the one vocabulary of `--ads` and the script's `ads` command: every
    // field above as "interstitial.fillRate", "consent.formResult", "initStatusAbsent", "seed", ...,
    // and shorthands for every format at once ("fill", "latency", "load_error", "show_error",
    // "watch", "reward", "paid_value", "paid_micros", "currency") plus "consent_required",
    // "form_error" and "screen=WIDTHxHEIGHT". False when the name is unknown or the value does not
    // fit, with the reason in `error`; the settings are then unchanged.
    bool SetSetting(std::string_view name, std::string_view value, std::string* error = nullptr);
    static std::vector<std::string> SettingNames();
    // The names, shortly, for messages and help texts.
    static std::string SettingsHelp();

    // A fresh process: forgets the session (queued answers, views, ads on screen, counts, options,
    // request configuration, app-state handlers), reseeds, and reads the stored consent status
    // from `dataDir` (empty: kept in memory only). The settings stay.
    void Configure(std::filesystem::path dataDir);
    // Configure with the current folder, and default settings.
    void Reset();

    // --- the window front-end
    ScreenState Screen() const;
    // A full-screen ad is on screen: on a phone the game is paused under it.
    bool FullScreenShowing() const;
    // The player's close control on the full-screen ad; false when none is on screen.
    bool PressClose();
    // The app went to the background or came back.
    void NotifyAppState(AppState state);

    // --- read back
    // Loads and shows keep the last this many records (a long session must not grow without end);
    // the counts below cover every one.
    static constexpr size_t kMaxRecords = 300;
    std::vector<LoadRecord> Loads() const { return loads_; }
    int LoadCount(AdFormat f) const;
    std::vector<ShowRecord> Shows() const { return shows_; }
    int ShowCount(AdFormat f) const;
    int DestroyCount(AdFormat f) const { return destroyed_[Index(f)]; }
    // Ads and views freed without Destroy: a phone SDK would keep their memory.
    int DroppedCount(AdFormat f) const { return dropped_[Index(f)]; }
    int InitializeCalls() const { return initializeCalls_; }
    bool eventsOnMainThread() const { return eventsOnMainThread_; }
    bool iosPauseOnBackground() const { return iosPause_; }
    int RequestConfigurationSets() const { return requestConfigurationSets_; }
    ConsentStatus storedConsentStatus() const { return consentStatus_; }
    // As a previous run of the app would have left it (written to the data folder).
    void StoreConsentStatus(ConsentStatus status);
    std::vector<ConsentRequestParameters> ConsentUpdates() const { return consentUpdates_; }
    int ConsentFormsShown() const { return formsShown_; }
    size_t AppStateHandlers() const { return appStateHandlers_.size(); }
    int BannerViewsCreated() const { return bannerViewsCreated_; }
    size_t PendingAnswers() const { return tasks_.size(); }
    // Blocks until the SDK's event thread has raised everything handed to it (option off only).
    void FlushEventThread();

    // The consent file (ads_consent.json in the data folder): its text for a status, and the
    // status a text holds (empty with `problem`, bounded to quote in a diagnostic, when none).
    static std::string ConsentFileText(ConsentStatus status);
    static std::optional<ConsentStatus> ReadConsentFileText(const std::string& bytes, std::string& problem);

    ~AdNetwork();
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

  private:
    friend class MobileAds;
    friend class BannerView;
    friend class FullScreenAd;
    friend class InterstitialAd;
    friend class RewardedAd;
    friend class RewardedInterstitialAd;
    friend class AppOpenAd;
    friend class ConsentInformation;
    friend class ConsentForm;
    friend class AppStateNotifier;

    AdNetwork();
    static size_t Index(AdFormat f) { return static_cast<size_t>(f); }

    // --- used by the SDK classes
    using FullScreenAnswer =
        std::function<void(std::shared_ptr<detail::FullScreenCore>, std::optional<LoadAdError>)>;
    void Initialize(std::function<void(std::optional<InitializationStatus>)> done);
    void LoadFullScreen(AdFormat f, const std::string& unitId, const AdRequest& request,
                        FullScreenAnswer answer);
    bool CanShow(const detail::FullScreenCore& core) const;
    void ShowFullScreen(const std::shared_ptr<detail::FullScreenCore>& core,
                        std::function<void(Reward)> onReward);
    void DestroyFullScreen(detail::FullScreenCore& core);
    void DroppedFullScreen(detail::FullScreenCore& core);
    std::shared_ptr<detail::BannerCore> CreateBanner(const std::string& unitId, AdSize size,
                                                     AdPosition position);
    void LoadBanner(const std::shared_ptr<detail::BannerCore>& core, const AdRequest& request);
    void DestroyBanner(detail::BannerCore& core);
    void DroppedBanner(detail::BannerCore& core);
    void SetRequestConfiguration(const RequestConfiguration& c);
    void UpdateConsent(const ConsentRequestParameters& p, std::function<void(std::optional<FormError>)> done);
    void ShowConsentFormIfRequired(std::function<void(std::optional<FormError>)> done);
    int SubscribeAppState(std::function<void(AppState)> handler);
    void UnsubscribeAppState(int id);

    // --- the queue
    struct Ticket {};
    struct Task {
        double due;
        uint64_t seq;
        std::weak_ptr<Ticket> ticket;
        std::function<void()> run;
    };
    double Now() const;
    void Schedule(double delay, std::function<void()> run);
    void Pump(const std::shared_ptr<Ticket>& ticket);
    // Raises an event to game code: on the main thread with the option on (or when `main`), else
    // on the event thread.
    void Raise(std::function<void()> event, bool main = false);
    std::optional<LoadAdError> DecideLoad(AdFormat f, const std::string& unitId, bool& empty);
    double Draw();
    void ClearSession();
    void RecordLoad(LoadRecord record);
    template <class Record>
    static void KeepLast(std::vector<Record>& records, Record record) {
        if (records.size() >= kMaxRecords) records.erase(records.begin());
        records.push_back(std::move(record));
    }
    void WriteConsent() const;
    void ReadConsent();
    void CloseFullScreen(uint64_t showSerial);
    std::pair<int, int> BannerPixels(const AdSize& size) const;
    bool Landscape() const { return settings_.screen.widthPx >= settings_.screen.heightPx; }

    class EventThread;

    // Guards everything below: game code may call in from the event thread while the main-thread
    // option is off. Never held while game code runs on the main thread.
    mutable std::recursive_mutex mutex_;
    std::vector<std::function<void()>>* raising_ = nullptr;  // events of the pump in progress

    NetworkSettings settings_;
    std::filesystem::path dataDir_;
    std::mt19937_64 rng_;

    std::vector<Task> tasks_;
    uint64_t taskSeq_ = 0;
    std::weak_ptr<Ticket> pump_;
    std::unique_ptr<EventThread> eventThread_;

    bool eventsOnMainThread_ = false;
    bool iosPause_ = false;
    RequestConfiguration requestConfiguration_;
    int requestConfigurationSets_ = 0;
    int initializeCalls_ = 0;
    uint64_t nextId_ = 1;

    std::vector<std::weak_ptr<detail::BannerCore>> banners_;
    int bannerViewsCreated_ = 0;
    struct OnScreen {
        std::shared_ptr<detail::FullScreenCore> core;
        uint64_t serial = 0;
        double shownAt = 0;
        double watch = 0;
        bool rewardGiven = false;
        std::function<void(Reward)> onReward;
    };
    std::optional<OnScreen> fullScreen_;
    uint64_t showSerial_ = 0;
    bool consentFormShowing_ = false;

    ConsentStatus consentStatus_ = ConsentStatus::Unknown;
    std::vector<ConsentRequestParameters> consentUpdates_;
    int formsShown_ = 0;

    std::vector<std::pair<int, std::function<void(AppState)>>> appStateHandlers_;
    int nextHandlerId_ = 1;

    // The last kMaxRecords of each; the counts cover the whole session.
    std::vector<LoadRecord> loads_;
    std::vector<ShowRecord> shows_;
    std::array<int, kFormatCount> loadCounts_{};
    std::array<int, kFormatCount> showCounts_{};
    std::array<int, kFormatCount> destroyed_{};
    std::array<int, kFormatCount> dropped_{};
};

}  // namespace eng::ads
