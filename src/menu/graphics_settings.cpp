/*
 * Reads the saved graphics choice, shows it on a label and steps it round a fixed ring, storing
 * each step.
 */
#include "menu/graphics_settings.h"

#include <array>
#include <string>

#include "core/keys.h"
#include "platform/prefs/prefs_store.h"

namespace {
// The order here is the order of the presses; LabelFor needs a line for each named choice.
constexpr std::array<const char*, 4> kChoices = {"", "low", "medium", "high"};
}  // namespace

void Graphics_Settings::Describe(eng::TypeBuilder<Graphics_Settings>& t) {
    t.field("Label", &Graphics_Settings::Label).op("Next_Graphics", &Graphics_Settings::Next_Graphics);
}

std::string Graphics_Settings::LabelFor(const std::string& saved) {
    if (saved == "low") return "Graphics: Low";
    if (saved == "medium") return "Graphics: Medium";
    if (saved == "high") return "Graphics: High";
    return "Graphics: Auto";
}

void Graphics_Settings::Start() {
    if (Label) Label->text = LabelFor(eng::PlayerPrefs::GetString(keys::kGraphics));
}

void Graphics_Settings::Next_Graphics() {
    const std::string saved = eng::PlayerPrefs::GetString(keys::kGraphics);
    // A stored value not in the list counts as index 0, so the next press gives "low".
    size_t at = 0;
    for (size_t i = 0; i < kChoices.size(); ++i)
        if (saved == kChoices[i]) at = i;
    // "medium" is index 2 and moves to 3; from "high", (3 + 1) % 4 returns to 0.
    const std::string next = kChoices[(at + 1) % kChoices.size()];
    eng::PlayerPrefs::SetString(keys::kGraphics, next);
    if (Label) Label->text = LabelFor(next);
}
