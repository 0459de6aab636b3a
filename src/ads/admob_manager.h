#pragma once
// The ad unit manager: owns every ad of the mobile ads SDK. Level play only needs it to exist
// behind the facade; the loading, showing and consent logic comes with the ads SDK stand-in.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"

class AdmobManager : public eng::Component {
    ENG_COMPONENT(AdmobManager)
public:
    bool _TestMode = true;

    void StartFunctions() {}
    void Show_BannerAd(int index);
    void Hide_BannerAd(int index);
    void Destroy_BannerAd(int index);
    void ShowInterstitial(int index);
    void ShowRewarded(int index, std::function<void()> reward, std::function<void()> failed);
    int BannerSlotCount() const { return 4; }
    void PrintStatus(const std::string& text, bool errorLog);

    // Requests as they reached the manager, in order ("banner show 0", "interstitial 0", ...).
    std::vector<std::string> requests;
};
