/*
 * Turns KEY=VALUE text into changes on process-wide services: the device, the ad network's
 * settings and the analytics dependency check. Each pair is split, its value converted and
 * range-checked, and only then stored, so a refused pair returns false with a message and leaves
 * the service as it was. ApplySettingList runs one of these functions over a comma-separated list.
 * ApplyAdsSession is the second stage: it walks game objects and copies the stored test mode into
 * their ads facades, so it has to run after the ads settings are applied.
 */
#include "app/session_options.h"

#include <charconv>
#include <cmath>
#include <memory>

#include "ads/ads_controller.h"

#include "platform/ads_sdk/ad_network.h"
#include "platform/analytics_sdk/analytics_service.h"
#include "platform/device/diagnostics.h"
#include "platform/device/platform.h"
#include "platform/engine/scene.h"

namespace app {
namespace {

// Cuts at the first '=', so the value may be empty or contain more of them: "load_error=a=b" gives
// the value "a=b". An empty key, as in "=5", is refused.
bool Split(std::string_view pair, std::string& key, std::string& value, std::string& error) {
    auto eq = pair.find('=');
    if (eq == std::string_view::npos || eq == 0) {
        error = "expected KEY=VALUE, got \"" + std::string(pair) + "\"";
        return false;
    }
    key = std::string(pair.substr(0, eq));
    value = std::string(pair.substr(eq + 1));
    return true;
}

// The end pointer must reach the end of the text, so "12x" is refused although 12 has by then been
// written to `out`. Callers must not use `out` after false.
bool ToInt(const std::string& text, long long& out) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size() && !text.empty();
}

bool ToDouble(const std::string& text, double& out) {
    // std::stod throws both when there is no number and when it is out of range; callers expect a
    // plain false instead. `used` catches trailing text such as "0.5s".
    try {
        size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && std::isfinite(out);  // "nan" would pass every range check
    } catch (const std::exception&) {
        return false;
    }
}

bool ToBool(const std::string& text, bool& out) {
    if (text == "1" || text == "true")
        out = true;
    else if (text == "0" || text == "false")
        out = false;
    else
        return false;
    return true;
}

// Returns false so that a caller can set the message and fail in one statement.
bool Bad(const std::string& key, const std::string& value, const char* want, std::string& error) {
    error = key + "=" + value + ": expected " + want;
    return false;
}

}  // namespace

bool ApplyDeviceSetting(std::string_view pair, std::string& error) {
    std::string key, value;
    if (!Split(pair, key, value, error)) return false;
    // The device service is replaced by a fresh fake carrying the old values plus this one.
    auto device = std::make_unique<eng::FakeDeviceInfo>();
    // Refers to the service that Install replaces at the end, so its values are copied first.
    // Because they are carried over, "ram=2048" followed by "refresh=60" leaves both in force.
    const eng::DeviceInfo& now = eng::Platform::Device();
    device->systemMemoryMB = now.SystemMemoryMB();
    device->refreshRateHz = now.RefreshRateHz();
    device->mobile = now.IsMobile();
    long long n = 0;
    if (key == "ram") {
        // The range is checked on the long long, before the cast, so the narrowing to int cannot
        // lose anything.
        if (!ToInt(value, n) || n < 0 || n > 1048576)
            return Bad(key, value, "whole megabytes from 0 to 1048576", error);
        device->systemMemoryMB = static_cast<int>(n);
    } else if (key == "refresh") {
        if (!ToInt(value, n) || n < 0 || n > 1000)
            return Bad(key, value, "whole hertz from 0 to 1000", error);
        device->refreshRateHz = static_cast<int>(n);
    } else if (key == "mobile") {
        // Writing straight into the new device is fine: on failure it is dropped without being
        // installed.
        if (!ToBool(value, device->mobile)) return Bad(key, value, "0 or 1", error);
    } else {
        error = "unknown device setting \"" + key + "\" (ram, refresh, mobile)";
        return false;
    }
    eng::Platform::Install(std::move(device));
    return true;
}

bool ApplyAdsSetting(std::string_view pair, std::string& error) {
    std::string key, value;
    if (!Split(pair, key, value, error)) return false;
    // A reference to the live settings, so the assignments below take effect in place.
    auto& net = eng::ads::AdNetwork::Get().settings();
    double d = 0;
    long long n = 0;
    bool b = false;
    // Runs a setter on every ad format. The branches check the value before calling it, so a bad
    // value never reaches some of the formats and not others.
    auto each = [&](auto&& set) {
        for (auto& f : net.formats)
            set(f);
    };
    if (key == "fill") {
        if (!ToDouble(value, d) || d < 0 || d > 1) return Bad(key, value, "a share from 0 to 1", error);
        each([&](eng::ads::FormatSettings& f) { f.fillRate = d; });
    } else if (key == "latency") {
        if (!ToDouble(value, d) || d < 0) return Bad(key, value, "seconds", error);
        each([&](eng::ads::FormatSettings& f) { f.loadLatency = d; });
    } else if (key == "load_error") {
        // Text settings have no format to check; whatever follows the '=' is stored as it stands.
        each([&](eng::ads::FormatSettings& f) { f.loadError = value; });
    } else if (key == "show_error") {
        each([&](eng::ads::FormatSettings& f) { f.showError = value; });
    } else if (key == "watch") {
        if (!ToDouble(value, d) || d < 0) return Bad(key, value, "seconds", error);
        each([&](eng::ads::FormatSettings& f) { f.watchSeconds = d; });
    } else if (key == "reward") {
        if (!ToBool(value, b)) return Bad(key, value, "0 or 1", error);
        each([&](eng::ads::FormatSettings& f) { f.rewardEarned = b; });
    } else if (key == "paid_micros") {
        if (!ToInt(value, n) || n < 0) return Bad(key, value, "micro-units", error);
        each([&](eng::ads::FormatSettings& f) { f.paidValueMicros = n; });
    } else if (key == "currency") {
        each([&](eng::ads::FormatSettings& f) { f.currency = value; });
    } else if (key == "consent_required") {
        // ToBool writes its output only on success, so the live flag keeps its value when the text
        // is refused.
        if (!ToBool(value, net.consent.required)) return Bad(key, value, "0 or 1", error);
    } else if (key == "form_error") {
        net.consent.formError = value;
    } else if (key == "test_mode") {
        if (!ToBool(value, b)) return Bad(key, value, "0 or 1", error);
        // This setting has three states: unset, true and false. ApplyAdsSession overrides a facade
        // only once it has been set here, even if to false.
        net.appTestMode = b;
    } else if (key == "screen") {
        // WIDTHxHEIGHT in pixels; the density keeps a phone's 432 dp of height.
        const auto x = value.find('x');
        long long w = 0, h = 0;
        // The npos test must come first, because the later operands use x + 1. A second 'x' is
        // refused by ToInt, as "200x3" is not a whole number.
        if (x == std::string::npos || !ToInt(value.substr(0, x), w) || !ToInt(value.substr(x + 1), h) ||
            w < 16 || h < 16 || w > 16384 || h > 16384)
            return Bad(key, value, "WIDTHxHEIGHT in pixels (16 to 16384)", error);
        net.screen.widthPx = static_cast<int>(w);
        net.screen.heightPx = static_cast<int>(h);
        // For "1920x1080" the density is 1080 / 432 = 2.5, which makes the width 768 dp.
        net.screen.density = static_cast<float>(h) / 432.0f;
    } else {
        error = "unknown ads setting \"" + key +
                "\" (fill, latency, load_error, show_error, watch, reward, paid_micros, currency, "
                "consent_required, form_error, screen, test_mode)";
        return false;
    }
    return true;
}

// Works by comparing with the defaults, so a setting given explicitly at its default value is not
// reported.
std::vector<std::string> AdsSettingsWithoutEffect(bool testMode) {
    std::vector<std::string> out;
    const auto& net = eng::ads::AdNetwork::Get().settings();
    const auto defaults = eng::ads::NetworkSettings::Defaults();
    bool fillChanged = false;
    // Index i pairs a format with its own default. A changed fill rate counts only for formats
    // whose test ids always fill, since the others still obey it.
    for (size_t i = 0; i < net.formats.size(); ++i)
        fillChanged = fillChanged ||
                      (net.formats[i].fillRate != defaults[i].fillRate && net.formats[i].testIdsAlwaysFill);
    if (testMode && fillChanged)
        out.push_back(
            "fill has no effect in test mode: test unit ids always fill (test_mode=0 uses the "
            "game's own)");
    const eng::ads::ConsentSettings consentDefaults;
    const bool consentChanged = net.consent.required != consentDefaults.required ||
                                net.consent.formError != consentDefaults.formError;
    if (consentChanged &&
        eng::ads::AdNetwork::Get().storedConsentStatus() == eng::ads::ConsentStatus::Obtained)
        out.push_back(
            "consent_required and form_error have no effect: the player's consent is stored in "
            "the data folder from an earlier session");
    return out;
}

// Depth-first over the object and its children; returning at a deferred object skips everything
// beneath it too.
void ApplyAdsSession(eng::GameObject& go) {
    // A part of the scene kept unbuilt gets this when it is built (the runtime asks the loader).
    if (go.contentDeferred()) return;
    for (AdsController* facade : go.GetComponents<AdsController>()) {
        const auto& mode = eng::ads::AdNetwork::Get().settings().appTestMode;
        // Must precede the call below, which is given the facade's final TestMode. With no session
        // override the facade keeps its own value.
        if (mode) facade->TestMode = *mode;
        for (const std::string& note : AdsSettingsWithoutEffect(facade->TestMode))
            eng::Diagnostics::Get().Error("ads setting: " + note);
    }
    for (eng::Transform* child : go.transform().children())
        ApplyAdsSession(child->gameObject());
}

void ApplyAdsSession(eng::Scene& scene) {
    for (eng::GameObject* root : scene.rootObjects())
        ApplyAdsSession(*root);
}

bool ApplyAnalyticsSetting(std::string_view pair, std::string& error) {
    std::string key, value;
    if (!Split(pair, key, value, error)) return false;
    if (key != "status") {
        error = "unknown analytics setting \"" + key + "\" (status)";
        return false;
    }
    auto status = eng::ParseDependencyStatus(value);
    if (!status) {
        error = "unknown dependency status \"" + value + "\"";
        return false;
    }
    // Reached only when both key and status name are recognised, so a bad pair leaves the earlier
    // answer standing.
    eng::AnalyticsService::Get().SetDependencyCheckResult(*status);
    return true;
}

bool ApplySettingList(std::string_view list, bool (*apply)(std::string_view, std::string&),
                      std::string& error) {
    // Stops at the first pair that fails; pairs before it stay applied. Empty items, as in
    // "a=1,,b=2" or after a trailing comma, are skipped. There is no escape for a comma, so
    // "load_error=a,b" is read as two pairs and the second, "b", is refused for lack of '='.
    while (!list.empty()) {
        auto comma = list.find(',');
        std::string_view one = list.substr(0, comma);
        if (!one.empty() && !apply(one, error)) return false;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return true;
}

}  // namespace app
