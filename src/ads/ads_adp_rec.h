#pragma once
// The trigger on the menu's ad loading panel: while the panel is up the panel banner layout shows,
// and when the menu asked for it (`isinter`) an interstitial follows one second in. The panel
// closes itself; closing it puts the normal banner layout back.
#include "platform/engine/game_object.h"

class ADS_ADP_REC : public eng::Component {
    ENG_COMPONENT(ADS_ADP_REC)
  public:
    // Set by the menu before it shows the panel; cleared once that interstitial was asked for.
    bool isinter = false;

    void OnEnable() override;
    void OnDisable() override;

    eng::Routine delay_ads();
    eng::Routine delay_adsinter();
};
