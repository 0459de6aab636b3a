#pragma once
// The Settings panel's graphics button: each press moves the saved choice on (the machine's own,
// low, medium, high, then the machine's again) and the button says which it is. The window takes
// the new choice at its next frame; nothing the game decides depends on it.
#include "platform/engine/registry.h"
#include "platform/ui/widgets.h"

class Graphics_Settings : public eng::Component {
    ENG_COMPONENT(Graphics_Settings)
  public:
    eng::Ref<eng::Text> Label;

    void Start() override;
    void Next_Graphics();
    // "Graphics: Auto", "Graphics: Low" ...
    static std::string LabelFor(const std::string& saved);
};
