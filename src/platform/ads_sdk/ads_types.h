#pragma once
// Plain values of the mobile ads SDK stand-in: formats, sizes, positions, requests, errors, ad
// values, consent statuses and app states.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

template <class E>
struct EnumNames;  // scene data reads enums by these names (value_traits.h)

namespace ads {

enum class AdFormat { Banner, Interstitial, Rewarded, RewardedInterstitial, AppOpen };
inline constexpr int kFormatCount = 5;
std::string_view FormatName(AdFormat format);

// The unit ids the SDK's maker publishes for development: they always serve test ads.
inline constexpr char kTestBannerUnitId[] = "ca-app-pub-3940256099942544/6300978111";
inline constexpr char kTestInterstitialUnitId[] = "ca-app-pub-3940256099942544/1033173712";
inline constexpr char kTestRewardedUnitId[] = "ca-app-pub-3940256099942544/5224354917";
inline constexpr char kTestRewardedInterstitialUnitId[] = "ca-app-pub-3940256099942544/5354046379";
inline constexpr char kTestAppOpenUnitId[] = "ca-app-pub-3940256099942544/9257395921";
std::string_view TestUnitId(AdFormat format);
bool IsTestUnitId(std::string_view unitId);

// Where a banner sits on the screen; the numbers are the SDK's position codes.
enum class AdPosition {
    Top = 0,
    Bottom = 1,
    TopLeft = 2,
    TopRight = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Center = 6
};

enum class Orientation { Current, Portrait, Landscape };

// A banner size in density-independent pixels. Anchored adaptive sizes take their height from the
// screen when a view is made with them; `width` kFullWidth means the whole screen width.
struct AdSize {
    enum class Kind { Standard, AnchoredAdaptive };
    static constexpr int kFullWidth = -1;

    int width = 320;
    int height = 50;
    Kind kind = Kind::Standard;
    Orientation orientation = Orientation::Current;

    static AdSize Banner() { return {320, 50}; }
    static AdSize MediumRectangle() { return {300, 250}; }
    static AdSize IABBanner() { return {468, 60}; }
    static AdSize Leaderboard() { return {728, 90}; }
    static AdSize AnchoredAdaptiveForCurrentOrientation(int width) {
        return {width, 0, Kind::AnchoredAdaptive, Orientation::Current};
    }
    bool operator==(const AdSize&) const = default;
};

// One ad request; `extras` go to the network as text pairs (a collapsible banner asks with one).
struct AdRequest {
    std::map<std::string, std::string> extras;
};

// What served a loaded ad.
struct ResponseInfo {
    std::string responseId;
    std::string adapter;
    std::string ToString() const;
};

// An error of a load or a show. The text form carries the code, the message and the domain.
struct AdError {
    int code = 0;
    std::string message;
    std::string domain = "com.truckgame.ads.simulated";
    std::string ToString() const;
};
struct LoadAdError : AdError {};

// Standard error codes of the simulated network.
enum AdErrorCode : int {
    kErrorInternal = 0,
    kErrorInvalidRequest = 1,
    kErrorNetwork = 2,
    kErrorNoFill = 3,
    kErrorAdAlreadyUsed = 4,
    kErrorNotReady = 5,
    kErrorAppNotForeground = 6,
    kErrorFullScreenAdShowing = 7,
};

// What an ad earned: micro-units of the currency (1 000 000 = one unit).
struct AdValue {
    int64_t valueMicros = 0;
    std::string currencyCode;
    bool operator==(const AdValue&) const = default;
};

struct Reward {
    std::string type;
    double amount = 0;
};

// The adapters that answered the initialisation.
struct InitializationStatus {
    std::vector<std::string> adapters;
};

// Request configuration: tags that travel with every request.
enum class RequestTag { Unspecified, False, True };
struct RequestConfiguration {
    RequestTag tagForChildDirectedTreatment = RequestTag::Unspecified;
    RequestTag tagForUnderAgeOfConsent = RequestTag::Unspecified;
    bool publisherFirstPartyIdEnabled = false;
    std::string maxAdContentRating;
    std::vector<std::string> testDeviceIds;
    bool operator==(const RequestConfiguration&) const = default;
};

// Consent status as the SDK's consent service stores it; the numbers are the service's.
enum class ConsentStatus { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };

struct ConsentDebugSettings {
    int debugGeography = 0;  // 0 as the device says, 1 inside the consent area, 2 outside
    std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    std::optional<ConsentDebugSettings> debugSettings;
};

// Why a consent update or form did not complete.
struct FormError {
    int code = 0;
    std::string message;
};

enum class AppState { Background = 0, Foreground = 1 };
std::string_view AppStateName(AppState state);

// A list of handlers raised together, as the SDK's events are. Handlers added while it is raised
// take part from the next time.
template <class... Args>
class Callbacks {
  public:
    using Handler = std::function<void(Args...)>;
    Callbacks& operator+=(Handler h) {
        if (h) handlers_.push_back(std::move(h));
        return *this;
    }
    void Raise(Args... args) const {
        auto copy = handlers_;
        for (auto& h : copy)
            h(args...);
    }
    size_t size() const { return handlers_.size(); }
    bool empty() const { return handlers_.empty(); }
    void Clear() { handlers_.clear(); }

  private:
    std::vector<Handler> handlers_;
};

}  // namespace ads

template <>
struct EnumNames<ads::AdPosition> {
    static constexpr std::string_view names[] = {"Top",        "Bottom",      "TopLeft", "TopRight",
                                                 "BottomLeft", "BottomRight", "Center"};
};
template <>
struct EnumNames<ads::AdFormat> {
    static constexpr std::string_view names[] = {"Banner", "Interstitial", "Rewarded", "RewardedInterstitial",
                                                 "AppOpen"};
};
template <>
struct EnumNames<ads::ConsentStatus> {
    static constexpr std::string_view names[] = {"Unknown", "NotRequired", "Required", "Obtained"};
};

}  // namespace eng
