#pragma once
// Settings a headless session takes from the command line or a script before it boots: the fake
// device, the ad network's behaviour and the analytics dependency check.
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class GameObject;
class Scene;
}

namespace app {

// "ram=MB", "refresh=HZ" or "mobile=0|1"; false with a message when the pair does not fit.
bool ApplyDeviceSetting(std::string_view pair, std::string& error);
// "fill=0.5", "latency=1", "load_error=TEXT", "show_error=TEXT", "watch=S", "reward=0|1",
// "paid_micros=N", "currency=EUR", "consent_required=0|1", "form_error=TEXT"; every format at once.
// "screen=WIDTHxHEIGHT": the pixel size of the phone screen the ads lay out on (and screenshots take).
// "test_mode=0|1": the game asks for the ads maker's test unit ids, which always fill.
bool ApplyAdsSetting(std::string_view pair, std::string& error);
// The ads settings of the session that cannot change what it does, one line each: fill rates while
// the game runs in test mode, consent settings once the player's consent is stored.
std::vector<std::string> AdsSettingsWithoutEffect(bool testMode);
// Gives the ads facade of a scene about to go live the session's test mode, and says (as
// diagnostics lines) which ads settings cannot take effect.
void ApplyAdsSession(eng::Scene& scene);
// The same for one object and what is built under it (a part of a scene built after the rest).
void ApplyAdsSession(eng::GameObject& root);
// "status=NAME": what the analytics dependency check answers.
bool ApplyAnalyticsSetting(std::string_view pair, std::string& error);
// A comma-separated list of the above pairs.
bool ApplySettingList(std::string_view list, bool (*apply)(std::string_view, std::string&),
                      std::string& error);

}  // namespace app
