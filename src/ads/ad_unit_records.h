#pragma once
// The ad unit records the scene data fills in, one per slot, and how the ads classes' run-time
// fields (SDK ads, flags, times) appear when the registry prints or copies a component.
#include <charconv>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ads_sdk/ads_types.h"
#include "platform/ads_sdk/date_time.h"
#include "platform/ads_sdk/mobile_ads.h"
#include "platform/engine/registry.h"

// Banner sizes a record may ask for; the SDK size each stands for is in _bannerAd::_AdSize.
enum class BannerAdSize : int32_t {
    Banner = 0,
    MediumRectangle = 1,
    IABBanner = 2,
    Leaderboard = 3,
    adaptiveSize = 4,
    adaptiveCustomSize_500 = 5,
    collapsible = 6,
};

namespace eng {
template <>
struct EnumNames<BannerAdSize> {
    static constexpr std::string_view names[] = {"Banner",      "MediumRectangle", "IABBanner",
                                                 "Leaderboard", "adaptiveSize",    "adaptiveCustomSize_500",
                                                 "collapsible"};
};
}  // namespace eng

// Only ANDROID is read: the game ships on Android. IOS rides along in the data.
struct _bannerAd {
    ENG_RECORD(_bannerAd)
    std::string ANDROID;
    std::string IOS;
    eng::ads::AdPosition _AdPosition = eng::ads::AdPosition::Bottom;
    BannerAdSize adSize = BannerAdSize::Banner;
    eng::ads::AdSize _adsize;  // the SDK size last picked

    // Picks the SDK size for adSize, keeps it in _adsize and returns it; a code beyond the known
    // ones keeps the size picked before.
    eng::ads::AdSize _AdSize();
};

struct _InterstitialAd {
    ENG_RECORD(_InterstitialAd)
    std::string ANDROID;
    std::string IOS;
};

struct _RewardedAd {
    ENG_RECORD(_RewardedAd)
    std::string ANDROID;
    std::string IOS;
};

struct _RewardedInterstitalAd {
    ENG_RECORD(_RewardedInterstitalAd)
    std::string ANDROID;
    std::string IOS;
};

struct _appOpen {
    ENG_RECORD(_appOpen)
    std::string ANDROID;
    std::string IOS;
};

namespace eng {

// SDK ads and banner views exist only at run time: scene data may leave them empty (null) and
// nothing else; printed, they show the unit id they hold; a copy of the object holds none.
template <class T>
concept SdkAdHandle = std::is_base_of_v<ads::FullScreenAd, T> || std::is_same_v<T, ads::BannerView>;

template <SdkAdHandle T>
struct ValueTraits<std::unique_ptr<T>> {
    static constexpr bool kIsRef = false;
    static std::string Name() { return "SDK ad"; }
    static void FromJson(std::unique_ptr<T>& v, const Json& j, const ReadContext&) {
        if (!j.is_null())
            throw DataError("SDK ads are made at run time; scene data can only leave them null");
        v.reset();
    }
    static Json ToJson(const std::unique_ptr<T>& v) { return v ? Json(v->unitId()) : Json(nullptr); }
    static void Copy(std::unique_ptr<T>& d, const std::unique_ptr<T>&, const CopyContext&) { d.reset(); }
    static bool FromText(std::unique_ptr<T>&, std::string_view) { return false; }
    static Object* Target(const std::unique_ptr<T>&) { return nullptr; }
};

// Bool arrays, one entry per slot.
template <>
struct ValueTraits<std::vector<bool>> : PlainTraits<std::vector<bool>> {
    static std::string Name() { return "array<bool>"; }
    static void FromJson(std::vector<bool>& v, const Json& j, const ReadContext&) {
        if (!j.is_array()) detail::Expected("array", j);
        std::vector<bool> out;
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_boolean()) throw DataError("[" + std::to_string(i) + "]", "expected bool");
            out.push_back(j[i].get<bool>());
        }
        v = std::move(out);
    }
    static Json ToJson(const std::vector<bool>& v) {
        Json a = Json::array();
        for (bool b : v)
            a.push_back(b);
        return a;
    }
};

// A duration in whole seconds.
template <>
struct ValueTraits<std::chrono::seconds> : PlainTraits<std::chrono::seconds> {
    static std::string Name() { return "seconds"; }
    static void FromJson(std::chrono::seconds& v, const Json& j, const ReadContext&) {
        if (!j.is_number_integer()) detail::Expected("whole seconds", j);
        v = std::chrono::seconds(j.get<long long>());
    }
    static Json ToJson(const std::chrono::seconds& v) { return static_cast<long long>(v.count()); }
    // Scripted sessions: `set AdmobManager.TIMEOUT 2` is two seconds.
    static bool FromText(std::chrono::seconds& v, std::string_view t) {
        int n = 0;
        if (!detail::ParseInt(t, n) || n < 0) return false;
        v = std::chrono::seconds(n);
        return true;
    }
};

// A date and time as seconds since 1970; null is the earliest date.
template <>
struct ValueTraits<DateTime::TimePoint> : PlainTraits<DateTime::TimePoint> {
    static std::string Name() { return "date and time"; }
    static void FromJson(DateTime::TimePoint& v, const Json& j, const ReadContext&) {
        if (j.is_null()) {
            v = DateTime::MinValue();
            return;
        }
        if (!j.is_number()) detail::Expected("seconds since 1970 or null", j);
        v = DateTime::TimePoint(std::chrono::duration_cast<DateTime::Clock::duration>(
            std::chrono::duration<double>(j.get<double>())));
    }
    static Json ToJson(const DateTime::TimePoint& v) {
        if (v == DateTime::MinValue()) return nullptr;
        return std::chrono::duration<double>(v.time_since_epoch()).count();
    }
    // Seconds since 1970, or "null" for the earliest date.
    static bool FromText(DateTime::TimePoint& v, std::string_view t) {
        if (t == "null") {
            v = DateTime::MinValue();
            return true;
        }
        double seconds = 0;
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), seconds);
        if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(seconds)) return false;
        v = DateTime::TimePoint(
            std::chrono::duration_cast<DateTime::Clock::duration>(std::chrono::duration<double>(seconds)));
        return true;
    }
};

// A banner size as the SDK takes it.
template <>
struct ValueTraits<ads::AdSize> : PlainTraits<ads::AdSize> {
    static std::string Name() { return "ad size"; }
    static void FromJson(ads::AdSize& v, const Json& j, const ReadContext&) {
        if (!j.is_object()) detail::Expected("object", j);
        ads::AdSize s;
        s.width = j.value("width", s.width);
        s.height = j.value("height", s.height);
        if (j.value("adaptive", false)) s.kind = ads::AdSize::Kind::AnchoredAdaptive;
        v = s;
    }
    static Json ToJson(const ads::AdSize& v) {
        return Json{{"width", v.width},
                    {"height", v.height},
                    {"adaptive", v.kind == ads::AdSize::Kind::AnchoredAdaptive}};
    }
};

// A text map.
template <>
struct ValueTraits<std::map<std::string, std::string>> : PlainTraits<std::map<std::string, std::string>> {
    static std::string Name() { return "map<text, text>"; }
    static void FromJson(std::map<std::string, std::string>& v, const Json& j, const ReadContext&) {
        if (!j.is_object()) detail::Expected("object", j);
        std::map<std::string, std::string> out;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!it.value().is_string()) throw DataError(it.key(), "expected text");
            out[it.key()] = it.value().get<std::string>();
        }
        v = std::move(out);
    }
    static Json ToJson(const std::map<std::string, std::string>& v) {
        Json o = Json::object();
        for (const auto& [k, x] : v)
            o[k] = x;
        return o;
    }
};

}  // namespace eng

// Unit ids as typed into the scene data, without the white space around them.
std::string TrimUnitId(const std::string& text);
