#pragma once
// The clock of the sky: hour of the day, how fast it runs, and how bright the world is at that hour.
#include <vector>

#include "platform/engine/registry.h"

namespace eng {

class SkyTimeOfDay : public Component {
    ENG_COMPONENT(SkyTimeOfDay)
  public:
    float timeOfDay = 12;        // hours, 0..24
    float dayLengthMinutes = 0;  // real minutes of one full day at time scale 1; 0 keeps the hour still

    // 0 at midnight, 1 at noon, following the height of the sun so dawn and dusk stay dim.
    float LightLevel() const;
    // Same curve for any hour (wrapped into 0..24).
    static float LightLevelAt(float hours);
    // The hour wrapped into [0, 24).
    static float WrapHours(float hours);

    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    ~SkyTimeOfDay() override;

    // The sky that lights the world: the first one enabled of those active now; null without one.
    static const SkyTimeOfDay* Current();

  private:
    void Leave();
    bool listed_ = false;
};

// Puts the sky's component types into the registry.
void RegisterSkyTypes();

}  // namespace eng
