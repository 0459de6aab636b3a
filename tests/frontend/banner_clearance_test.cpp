// No banner covers the game's own interface: for every banner slot the ads facade ships with and
// every phone shape from 4:3 to 21:9, no control, label or picture of a menu panel, a menu overlay
// or the driving view's HUD and panels meets a banner's rectangle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/admob_manager.h"
#include "ads/ads_controller.h"
#include "app/session_options.h"
#include "frontend/ui_layout.h"
#include "menu/alert_message.h"
#include "menu/main_menu.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/ui/widgets.h"
#include "support/game_fixture.h"

namespace {

using eng::GameObject;

struct Shape {
    const char* name;
    int width;  // pixels; every shape is a 1080-pixel-tall phone, 432 dp high
};

const Shape kShapes[] = {{"4:3", 1440},  {"3:2", 1620},    {"16:10", 1728}, {"16:9", 1920},
                         {"18:9", 2160}, {"19.5:9", 2340}, {"20:9", 2400},  {"21:9", 2520}};
constexpr int kHeight = 1080;

struct Banner {
    std::string slot;  // "slot 2 (TopLeft)"
    app::ScreenRect rect;
};

bool Meet(const app::ScreenRect& a, const app::ScreenRect& b) {
    return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

class BannerClearance : public testing_support::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        AdmobManager::_isInitialized.reset();
        std::string error;
        ASSERT_TRUE(app::ApplySettingList("fill=1,screen=1920x1080", app::ApplyAdsSetting, error)) << error;
        Start();
        ASSERT_TRUE(game().Boot());
        Seconds(8);  // the splash, the app-open ad and its close
        ASSERT_TRUE(AdsController::Instance);
        AdmobManager& m = *AdsController::Instance->_admobManager;
        // Every slot at once, whatever pair the game asks for.
        for (size_t i = 0; i < m._BannerAdUnit.size(); ++i)
            m.Show_BannerAd(static_cast<int>(i));
        Seconds(1);
        auto& net = eng::ads::AdNetwork::Get();
        ASSERT_EQ(net.Screen().banners.size(), m._BannerAdUnit.size());
        for (const Shape& s : kShapes) {
            net.settings().screen.widthPx = s.width;
            net.settings().screen.heightPx = kHeight;
            std::vector<Banner> banners;
            for (const auto& b : net.Screen().banners) {
                size_t slot = 0;
                while (slot < m._bannerViews.size() &&
                       !(m._bannerViews[slot] && m._bannerViews[slot]->id() == b.viewId))
                    ++slot;
                banners.push_back(
                    {"slot " + std::to_string(slot) + " (" +
                         std::string(
                             eng::EnumNames<eng::ads::AdPosition>::names[static_cast<size_t>(b.position)]) +
                         ")",
                     {static_cast<float>(b.area.x), static_cast<float>(b.area.y),
                      static_cast<float>(b.area.width), static_cast<float>(b.area.height)}});
            }
            banners_.push_back(banners);
        }
    }

    // What the player must see and reach: controls, labels and pictures. Backgrounds and overlays
    // (half the screen or more each way) and bare containers are not.
    static bool MustStayClear(const app::LaidOutWidget& w, const app::CanvasFit& fit) {
        const GameObject& go = *w.object;
        const bool seen = go.GetComponent<eng::Button>() || go.GetComponent<eng::Slider>() ||
                          go.GetComponent<eng::InputField>() || go.GetComponent<eng::Text>() ||
                          go.GetComponent<eng::Image>();
        if (!seen) return false;
        const bool backdrop = w.rect.w >= 960 * fit.scale && w.rect.h >= 540 * fit.scale;
        return !backdrop;
    }

    // Checks what is on screen now against every banner at every shape.
    void Check(const std::string& state) {
        SCOPED_TRACE(state);
        for (size_t s = 0; s < std::size(kShapes); ++s) {
            const auto widgets = app::UiLayout(kShapes[s].width, kHeight).Collect(engine());
            int checked = 0;
            for (const app::LaidOutWidget& w : widgets) {
                const app::CanvasFit fit = app::FitCanvas(*w.canvas, kShapes[s].width, kHeight);
                if (!MustStayClear(w, fit)) continue;
                ++checked;
                for (const Banner& b : banners_[s])
                    EXPECT_FALSE(Meet(w.rect, b.rect))
                        << w.object->path() << " meets banner " << b.slot << " at " << kShapes[s].name;
            }
            EXPECT_GT(checked, 0) << "nothing on screen at " << kShapes[s].name;
        }
    }

    Main_Menu& Menu() {
        Main_Menu* m = Main_Menu::instance.get();
        if (!m) throw std::runtime_error("no menu");
        return *m;
    }

    std::vector<std::vector<Banner>> banners_;  // per shape
};

TEST_F(BannerClearance, EveryMenuPanelAndOverlay) {
    ASSERT_TRUE(engine().LoadSceneNow(1));
    Frames(1);
    Main_Menu& menu = Menu();
    for (int panel = 0; panel < static_cast<int>(menu.MainMenuPanels.size()); ++panel) {
        menu.ActivateMainMenuPanelsFun(panel);
        Frames(1);
        Check("panel " + std::to_string(panel));
    }
    menu.ActivateMainMenuPanelsFun(9);
    menu.Vehicle_Selection(1);  // a truck not owned: price, Buy and the ad unlock
    Frames(1);
    Check("garage, a truck not owned");
    menu.ActivateMainMenuPanelsFun(8);
    for (const char* overlay :
         {"Settings", "ExitPrompt", "NotEnoughPoints", "LevelLoading", "AdsLoading", "LoadingPanel"}) {
        GameObject& go = Find(std::string("Canvas/") + overlay);
        go.SetActive(true);
        Frames(1);
        Check(overlay);
        go.SetActive(false);
    }
    // The ads layer's own countdown before a full-screen ad.
    GameObject& countdown = *AdsController::Instance->_LoadingAdStuff._Timer_Panel;
    countdown.SetActive(true);
    Check("ad countdown");
    countdown.SetActive(false);
    AlertMessage* alert = Find("Canvas/AlertDialog").GetComponent<AlertMessage>();
    ASSERT_TRUE(alert);
    alert->ShowAlert_YesNo(
        "Leave the game?", "Your progress is saved on this device. You can come back to it at any time.",
        [] {}, [] {});
    Frames(1);
    Check("alert, yes and no");
    alert->HideAlert();
    alert->ShowAlert_Ok("No name", "Type a name first.");
    Frames(1);
    Check("alert, okay");
}

TEST_F(BannerClearance, TheDrivingViewAndItsPanels) {
    EnterLevel(0);
    Frames(1);
    // The HUD with every button it can show: the rewarded ones and what they unlock.
    for (const char* b : {"HUD/ControlChange", "HUD/Horn1", "HUD/Horn2", "HUD/Horn3"})
        Find(b).SetActive(true);
    Check("driving");
    for (const char* panel :
         {"HUD/Complete_Panel", "HUD/Failed_Panel", "HUD/Pause_Panel", "HUD/LoadingADS"}) {
        GameObject& go = Find(panel);
        go.SetActive(true);
        Frames(1);
        Check(panel);
        go.SetActive(false);
    }
}

}  // namespace
