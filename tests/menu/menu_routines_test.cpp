// The five loading-overlay routines: their steps, waits and banner pairs, and overlapping runs on
// the one loading panel.
#include <cmath>
#include <functional>
#include <sstream>

#include "menu_rig.h"

using namespace eng;

namespace {

class MenuRoutines : public menu_test::MenuSession {
  protected:
    void SetUp() override {
        MenuSession::SetUp();
        WithAds();
        EnterMenu();
        TakeAds();
    }

    // Calls `start`, runs frames for `seconds` and notes, in game seconds since the start (tenths),
    // every change of the loading panel and every ad request: "0.0 loading on", "1.0 interstitial"...
    // `at` calls more code at the given times.
    std::vector<std::string> Watch(const std::function<void()>& start, double seconds,
                                   const std::vector<std::pair<double, std::function<void()>>>& at = {}) {
        std::vector<std::string> out;
        GameObject& loading = *Menu().LoadingPanel;
        const double t0 = engine().time().time;
        bool wasOn = loading.activeSelf();
        size_t next = 0;
        start();
        auto note = [&](double t) {
            std::ostringstream when;
            when.setf(std::ios::fixed);
            when.precision(1);
            when << std::floor((t - t0) * 10 + 1e-3) / 10;
            if (loading.activeSelf() != wasOn) {
                wasOn = loading.activeSelf();
                out.push_back(when.str() + (wasOn ? " loading on" : " loading off"));
            }
            for (const std::string& a : TakeAds())
                out.push_back(when.str() + " " + a);
        };
        note(t0);
        while (engine().time().time - t0 < seconds) {
            Frames(1);
            note(engine().time().time);
            while (next < at.size() && engine().time().time - t0 >= at[next].first) {
                at[next++].second();
                note(engine().time().time);
            }
        }
        return out;
    }
};

struct RoutineCase {
    const char* starter;
    std::vector<std::string> timeline;
};

TEST_F(MenuRoutines, EachRoutineRunsItsStepsOnTime) {
    const RoutineCase cases[] = {
        {"SHOWINTER",
         {"0.0 loading on", "0.0 banners 2 3", "1.0 interstitial", "2.0 loading off", "2.0 banners 0 1"}},
        {"SHOWloadInter", {"0.0 loading on", "1.0 interstitial", "2.0 loading off"}},
        {"SHOWload", {"0.0 loading on", "2.0 loading off"}},
        // Starts on the next frame; the panel layout stays after the overlay closes.
        {"SHOWPANELWITHOUTINTER", {"0.0 loading on", "0.0 banners 2 3", "1.0 loading off"}},
        {"SHOWPANEL", {"0.0 loading on", "0.0 banners 2 3", "1.3 loading off", "1.3 banners 0 1"}},
    };
    const TypeInfo& type = TypeRegistry::Get().Ensure<Main_Menu>();
    for (const RoutineCase& c : cases) {
        SCOPED_TRACE(c.starter);
        EXPECT_EQ(Watch([&] { type.Op(c.starter)->call(Menu(), Arg{}); }, 4), c.timeline);
    }
}

TEST_F(MenuRoutines, TheTwoPanelRoutinesWaitForALaterFrame) {
    Main_Menu& menu = Menu();
    menu.SHOWPANEL();
    menu.SHOWPANELWITHOUTINTER();
    EXPECT_FALSE(menu.LoadingPanel->activeSelf());
    EXPECT_TRUE(TakeAds().empty());
    Frames(1);
    EXPECT_TRUE(menu.LoadingPanel->activeSelf());
    EXPECT_EQ(TakeAds(), (std::vector<std::string>{"banners 2 3", "banners 2 3"}));

    menu.SHOWINTER();
    EXPECT_EQ(TakeAds(), (std::vector<std::string>{"banners 2 3"})) << "the others start at once";
}

TEST_F(MenuRoutines, OverlappingRunsInterleaveOnTheOnePanel) {
    Main_Menu& menu = Menu();
    // A second routine started while the first waits does not stop it: the first closes the
    // panel under the second, which still requests its ad and restores the banners later.
    EXPECT_EQ(Watch([&] { menu.SHOWload(); }, 4, {{1.5, [&] { menu.SHOWINTER(); }}}),
              (std::vector<std::string>{"0.0 loading on", "1.5 banners 2 3", "2.0 loading off",
                                        "2.5 interstitial", "3.5 banners 0 1"}));

    EXPECT_EQ(Watch(
                  [&] {
                      menu.SHOWINTER();
                      menu.SHOWINTER();
                  },
                  3),
              (std::vector<std::string>{"0.0 loading on", "0.0 banners 2 3", "0.0 banners 2 3",
                                        "1.0 interstitial", "1.0 interstitial", "2.0 loading off",
                                        "2.0 banners 0 1", "2.0 banners 0 1"}));
}

TEST_F(MenuRoutines, RoutinesWaitInGameTime) {
    Main_Menu& menu = Menu();
    menu.SHOWINTER();
    TakeAds();
    engine().time().timeScale = 0;
    Seconds(5);
    EXPECT_TRUE(menu.LoadingPanel->activeSelf());
    EXPECT_TRUE(TakeAds().empty());
    engine().time().timeScale = 1;
    GameSeconds(2.1);  // the interstitial pauses the menu while it shows
    EXPECT_FALSE(menu.LoadingPanel->activeSelf());
}

TEST_F(MenuRoutines, WithoutAFacadeTheOverlayStillOpensAndCloses) {
    game_.reset();
    Start();
    Main_Menu& menu = EnterMenu();
    menu.SHOWINTER();
    EXPECT_TRUE(menu.LoadingPanel->activeSelf());
    Seconds(1.9);
    EXPECT_TRUE(menu.LoadingPanel->activeSelf());
    Seconds(0.2);
    EXPECT_FALSE(menu.LoadingPanel->activeSelf());
}

}  // namespace
