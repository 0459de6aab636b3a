#pragma once
// Settings a headless session takes from the command line or a script before it boots: the fake
// device, the ad network's behaviour and the analytics dependency check.
#include <string>
#include <string_view>

namespace app {

// "ram=MB", "refresh=HZ" or "mobile=0|1"; false with a message when the pair does not fit.
bool ApplyDeviceSetting(std::string_view pair, std::string& error);
// One setting of the simulated ad network, NAME=VALUE in its one vocabulary (AdNetwork::SetSetting):
// "interstitial.fillRate=0.5", "consent.formResult=Required", "initStatusAbsent=1", the every-format
// shorthands "fill=0.5", "latency=1", "watch=S", ..., and "screen=WIDTHxHEIGHT" (the pixel size of
// the phone screen the ads lay out on, and screenshots take).
bool ApplyAdsSetting(std::string_view pair, std::string& error);
// "status=NAME": what the analytics dependency check answers.
bool ApplyAnalyticsSetting(std::string_view pair, std::string& error);
// A comma-separated list of the above pairs.
bool ApplySettingList(std::string_view list, bool (*apply)(std::string_view, std::string&),
                      std::string& error);

}  // namespace app
