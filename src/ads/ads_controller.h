#pragma once
// The ads facade: the one component through which game and menu code asks for ads.
// Callers test `AdsController::Instance` first; with no facade every request is skipped.
#include <functional>
#include <string>

#include "ads/admob_manager.h"
#include "platform/engine/game_object.h"

class AdsController : public eng::Component {
    ENG_COMPONENT(AdsController)
public:
    static eng::Ref<AdsController> Instance;

    bool TestMode = true;
    bool DebugMode = false;
    eng::Ref<AdmobManager> _admobManager;

    void Awake() override;

    // The four requests of game and menu code.
    void ShowBannerAd_Admob(int index);
    void HideAllBanners_Admob();
    void ShowInterstitialAd_Admob();
    void ShowRewardedAd_Admob(std::function<void()> _reward, std::function<void()> _failed = {});

    // A debug line: written as info only while the facade exists and DebugMode is on.
    void PrintStatus(const std::string& _string, bool errorLog);
    static void Debug(const std::string& text);
};
