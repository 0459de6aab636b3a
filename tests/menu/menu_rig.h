#pragma once
// The shipped menu scene in a whole game session: enter it with chosen saved state, press its
// bound buttons, read the panels, the ad requests and the analytics events it produced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/admob_manager.h"
#include "ads/ads_controller.h"
#include "core/keys.h"
#include "menu/main_menu.h"
#include "menu/player_profile_selection.h"
#include "platform/analytics_sdk/analytics_service.h"
#include "platform/device/log.h"
#include "platform/engine/engine.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/widgets.h"
#include "support/game_fixture.h"

namespace menu_test {

class MenuSession : public testing_support::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        Start();
    }

    // Loads the menu scene; with `runEntry` also its first frame, where the menu entry runs.
    Main_Menu& EnterMenu(bool runEntry = true) {
        EXPECT_TRUE(engine().LoadSceneNow(1)) << LastLogLine();
        if (runEntry) Frames(1);
        return Menu();
    }
    Main_Menu& Menu() {
        Main_Menu* m = Main_Menu::instance.get();
        if (!m) throw std::runtime_error("no Main_Menu in the running scene");
        return *m;
    }
    Player_Profile_Selection& Profile() {
        Player_Profile_Selection* p = Player_Profile_Selection::instance.get();
        if (!p) throw std::runtime_error("no Player_Profile_Selection in the running scene");
        return *p;
    }

    // Index of the one active menu panel; -1 when none is, -2 when several are.
    int ActivePanel() {
        int found = -1;
        const auto& panels = Menu().MainMenuPanels;
        for (size_t i = 0; i < panels.size(); ++i) {
            if (!panels[i] || !panels[i]->activeSelf()) continue;
            if (found != -1) return -2;
            found = static_cast<int>(i);
        }
        return found;
    }

    eng::GameObject& Ui(const std::string& pathUnderCanvas) { return Find("Canvas/" + pathUnderCanvas); }
    eng::GameObject& Panel(const std::string& pathUnderPanels) { return Ui("Panels/" + pathUnderPanels); }
    // A tap on a bound button, as the player makes it.
    void Press(eng::GameObject& go) {
        auto* b = go.GetComponent<eng::Button>();
        ASSERT_NE(b, nullptr) << go.path() << " is not a button";
        EXPECT_TRUE(b->isActiveAndEnabled() && b->interactable) << go.path() << " cannot be pressed now";
        b->Press();
    }
    void PressPanel(const std::string& pathUnderPanels) { Press(Panel(pathUnderPanels)); }

    // --- ads: the facade's requests, as banner pairs and interstitials
    void WithAds() { AddAdsFacade(); }
    // What reached the ad unit manager since the last call: "banners a b" for a banner pair step,
    // "interstitial", "rewarded", or the request as the manager wrote it.
    std::vector<std::string> TakeAds() {
        std::vector<std::string> out;
        if (!AdsController::Instance || !AdsController::Instance->_admobManager) return out;
        const auto& r = AdsController::Instance->_admobManager->requests;
        auto showOf = [](const std::string& s) -> std::string {
            const std::string prefix = "banner show ";
            return s.rfind(prefix, 0) == 0 ? s.substr(prefix.size()) : std::string();
        };
        size_t i = seenAds_;
        while (i < r.size()) {
            // Hiding the banners (however many slots), then showing two: one banner pair step.
            size_t j = i;
            while (j < r.size() && r[j].rfind("banner hide ", 0) == 0)
                ++j;
            if (j > i && j + 1 < r.size() && !showOf(r[j]).empty() && !showOf(r[j + 1]).empty()) {
                out.push_back("banners " + showOf(r[j]) + " " + showOf(r[j + 1]));
                i = j + 2;
            } else if (r[i] == "interstitial 0") {
                out.push_back("interstitial");
                ++i;
            } else if (r[i] == "rewarded 0") {
                out.push_back("rewarded");
                ++i;
            } else {
                out.push_back(r[i++]);
            }
        }
        seenAds_ = r.size();
        return out;
    }

    // --- analytics events logged since the last call
    std::vector<std::string> TakeEvents() {
        std::vector<std::string> out;
        for (const auto& e : eng::AnalyticsService::Get().Events())
            out.push_back(e.name);
        eng::AnalyticsService::Get().Clear();
        return out;
    }

    // What a crash now would leave on disk.
    eng::PrefsStore Durable() { return eng::PrefsStore(dir_.path() / "prefs.json"); }
    static eng::PrefsStore& Prefs() { return eng::PlayerPrefs::Current(); }

    static std::string LastLogLine() {
        auto lines = eng::Log::Get().Lines();
        return lines.empty() ? std::string() : lines.back().text;
    }

  private:
    size_t seenAds_ = 0;
};

}  // namespace menu_test
