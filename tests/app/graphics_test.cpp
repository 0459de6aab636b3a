// Which preset a session draws with, and the Settings button that chooses it: the command line
// wins, then the saved choice, then the machine's own; each press of the button moves the saved
// choice on and says it.
#include <gtest/gtest.h>

#include "app/graphics.h"
#include "core/keys.h"
#include "menu/graphics_settings.h"
#include "platform/engine/game_object.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/widgets.h"
#include "support/game_fixture.h"

namespace {

using render::Graphics;

class GraphicsChoice : public testing_support::GameFixture {};

TEST_F(GraphicsChoice, TheCommandLineThenTheSavedChoiceThenTheMachine) {
    Start();
    EXPECT_EQ(app::ChooseGraphics("", true), Graphics::Low);
    EXPECT_EQ(app::ChooseGraphics("", false), Graphics::High);
    eng::PlayerPrefs::SetString(keys::kGraphics, "medium");
    EXPECT_EQ(app::ChooseGraphics("", true), Graphics::Medium);
    EXPECT_EQ(app::ChooseGraphics("high", true), Graphics::High);
    eng::PlayerPrefs::SetString(keys::kGraphics, "shiny");  // an old or planted value
    EXPECT_EQ(app::ChooseGraphics("", true), Graphics::Low);
    EXPECT_EQ(app::ChooseQuality("", true).samples, 1);
}

TEST_F(GraphicsChoice, TheSettingsButtonCyclesAndSaves) {
    Start();
    ASSERT_TRUE(engine().LoadSceneNow(1));
    Frames(2);
    Graphics_Settings* setting = nullptr;
    for (eng::Scene* scene : engine().loadedScenes())
        for (eng::GameObject* root : scene->rootObjects())
            if (!setting) setting = root->GetComponentInChildren<Graphics_Settings>(true);
    ASSERT_NE(setting, nullptr) << "the Settings panel has the graphics button";
    setting->gameObject().SetActive(true);
    ASSERT_TRUE(setting->Label);
    const char* expected[][2] = {{"low", "Graphics: Low"},
                                 {"medium", "Graphics: Medium"},
                                 {"high", "Graphics: High"},
                                 {"", "Graphics: Auto"},
                                 {"low", "Graphics: Low"}};
    for (const auto& e : expected) {
        setting->Next_Graphics();
        EXPECT_EQ(eng::PlayerPrefs::GetString(keys::kGraphics), e[0]);
        EXPECT_EQ(setting->Label->text, e[1]);
    }
}

}  // namespace
