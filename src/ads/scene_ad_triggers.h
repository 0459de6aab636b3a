#pragma once
// Components that tie ads to panels and to the ad test scene, and the placeholders of ad networks
// that are not in the game.
#include "platform/engine/game_object.h"

// On a panel: while it is up the panel banner layout shows and an interstitial is asked for; when
// it goes the normal layout comes back.
class Banner_Ads : public eng::Component {
    ENG_COMPONENT(Banner_Ads)
  public:
    void OnEnable() override;
    void OnDisable() override;
};

// The buttons of the ad test scene; each forwards to the facade when there is one.
class Testingads : public eng::Component {
    ENG_COMPONENT(Testingads)
  public:
    void ShowBanner_Admob(int index);
    void HideBanner_Admob(int index);
    void DestroyBanner_Admob(int index);
    void ShowInterStitial_Admob();
    void ShowInterStitialLoading_Admob();
    void ShowRewarded_Admob();
    void ShowRewardedLoading_Admob();
    void ShowRewardedInterstitial_Admob();
    void ShowRewardedInterstitialLoading_Admob();
    // The reward of every rewarded button: always logged, whatever the facade's DebugMode says.
    void REWARD();
    void ShowBanner_MAX(int index);
    void HideBanner_MAX(int index);
    void ShowInterStitial_MAX();
    void ShowRewarded_MAX();
};

// Stand in the scene data for mediation networks whose SDKs are not in the game.
class MaxMediation : public eng::Component {
    ENG_COMPONENT(MaxMediation)
};

class MintegralRoas : public eng::Component {
    ENG_COMPONENT(MintegralRoas)
  public:
    void Start() override;
};

class PavoAdsManager : public eng::Component {
    ENG_COMPONENT(PavoAdsManager)
};
