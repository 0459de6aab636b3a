#pragma once
// A lamp that lights the world around it at night: a cone along its object's forward, as a truck's
// headlight or a street lamp shines. Scene data puts one on each lamp object of a model, so the
// light comes from where the lamp is drawn.
#include <vector>

#include "platform/engine/registry.h"
#include "platform/math/color.h"

namespace eng {

class Light : public Component {
    ENG_COMPONENT(Light)
  public:
    Color color{1.0f, 0.92f, 0.75f, 1};
    float intensity = 1;   // 1: a truck's headlight
    float range = 40;      // metres the light reaches
    float spotAngle = 60;  // degrees across the cone

    ~Light() override;
    void OnEnable() override;
    void OnDisable() override;

    // Every light that is active and enabled now, in the order they were enabled.
    static const std::vector<Light*>& Shining();

  private:
    void Off();
    bool listed_ = false;
};

}  // namespace eng
