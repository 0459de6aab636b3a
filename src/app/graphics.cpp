/*
 * Takes the first source whose text GraphicsNamed recognises, so an empty or unknown name passes
 * the choice on instead of failing; the quality settings are then derived from that preset.
 */
#include "app/graphics.h"

#include "core/keys.h"
#include "platform/prefs/prefs_store.h"

namespace app {

render::Graphics ChooseGraphics(const std::string& commandLine, bool software) {
    if (auto g = render::GraphicsNamed(commandLine)) return *g;
    if (auto g = render::GraphicsNamed(eng::PlayerPrefs::GetString(keys::kGraphics))) return *g;
    return render::DefaultGraphics(software);
}

render::Quality ChooseQuality(const std::string& commandLine, bool software) {
    return render::QualityFor(ChooseGraphics(commandLine, software), software);
}

}  // namespace app
