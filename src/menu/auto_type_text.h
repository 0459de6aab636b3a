#pragma once
// Types out the text of the label on its object, one character every 0.2 s of game time, once per
// component lifetime. Characters count in 16-bit text units: a character beyond the basic plane
// takes two steps and shows whole on the second.
#include <string>

#include "platform/engine/game_object.h"

class AutoTypeText : public eng::Component {
    ENG_COMPONENT(AutoTypeText)
  public:
    static constexpr double kSecondsPerCharacter = 0.2;

    std::string word;  // the full text, taken from the label at start

    void Start() override;
    // Clears the label; the typing stops with the object and does not start again.
    void OnDisable() override;
    eng::Routine Type();
};
