// Clicks, taps and typing on the shipped menu and gameplay scenes, through the input state the
// window fills: buttons run their bindings only when they can be pressed and only when let go over
// them, whatever is drawn on top (a loading overlay, an ad, a banner) takes the click instead, the
// brake pedal holds while a finger does, sliders follow the drag and the name box takes the typing.
#include "frontend/pointer_router.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/keys.h"
#include "frontend/ad_overlay.h"
#include "frontend/ui_layout.h"
#include "level/game_manager.h"
#include "menu/main_menu.h"
#include "menu/player_profile_selection.h"
#include "platform/ads_sdk/mobile_ads.h"
#include "platform/device/platform.h"
#include "platform/engine/time.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/prefs_store.h"
#include "platform/vehicle/orbit_camera.h"
#include "support/game_fixture.h"

namespace {

using app::Point;
using app::ScreenRect;

constexpr int kW = 1920, kH = 1080;

class PointerRouterTest : public testing_support::GameFixture {
  protected:
    static eng::InputState& In() { return eng::Platform::Input(); }
    // One window frame: the router reads the input, then the engine steps (and rolls the input over).
    void Frame() {
        router_.Update(In(), engine(), kW, kH);
        Frames(1);
    }
    ScreenRect RectOf(const eng::GameObject& go) { return ScreenRectOf(go, kW, kH); }
    Point CentreOf(const eng::GameObject& go) {
        const ScreenRect r = RectOf(go);
        return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    }
    static eng::Vector3 InputAt(Point p) { return {p.x, static_cast<float>(kH) - p.y, 0}; }
    static void MouseTo(Point p) { In().SetMousePosition(InputAt(p)); }
    void Click(Point p) {
        MouseTo(p);
        In().SetMouseButton(0, true);
        Frame();
        In().SetMouseButton(0, false);
        Frame();
    }
    void Click(const eng::GameObject& go) { Click(CentreOf(go)); }

    // The menu as a cold start after the splash shows it: the first profile step.
    void EnterMenu() {
        Start();
        eng::PlayerPrefs::SetInt(keys::kSplash, 1);
        ASSERT_TRUE(engine().LoadSceneNow(1));
        Frames(1);
    }
    eng::GameObject& MenuPanel(const std::string& path) { return Find("Canvas/Panels/" + path); }

    app::PointerRouter router_;
};

// --- menu ----------------------------------------------------------------------------------------

TEST_F(PointerRouterTest, AMenuButtonRunsItsBindingsButNotThroughTheLoadingOverlayAboveIt) {
    EnterMenu();
    eng::GameObject& privacy = MenuPanel("PrivacyPolicy");
    eng::GameObject& data = MenuPanel("DataPermission");
    ASSERT_TRUE(privacy.activeSelf());

    Click(Find("Canvas/Panels/PrivacyPolicy/Accept"));
    EXPECT_FALSE(privacy.activeSelf());
    ASSERT_TRUE(data.activeSelf());
    // The step's loading overlay covers the screen for a moment: the next button is under it.
    ASSERT_TRUE(Find("Canvas/LoadingPanel").activeInHierarchy());
    Click(Find("Canvas/Panels/DataPermission/Accept"));
    EXPECT_TRUE(data.activeSelf()) << "the click went through the overlay";

    Seconds(2.5);
    ASSERT_FALSE(Find("Canvas/LoadingPanel").activeInHierarchy());
    Click(Find("Canvas/Panels/DataPermission/Accept"));
    EXPECT_FALSE(data.activeSelf());
    EXPECT_TRUE(MenuPanel("PlayerName").activeSelf());
}

TEST_F(PointerRouterTest, TextTypedIntoTheFocusedNameBoxLandsInItsLabel) {
    EnterMenu();
    Main_Menu::instance->ActivateMainMenuPanelsFun(2);
    Frames(1);
    eng::GameObject& box = MenuPanel("PlayerName/NameInput");
    auto& label = *Find("Canvas/Panels/PlayerName/NameInput/Text").GetComponent<eng::Text>();
    eng::GameObject& hint = MenuPanel("PlayerName/NameInput/Placeholder");

    In().AppendText("x");  // nothing has the focus yet
    Frame();
    EXPECT_EQ(label.text, "");
    EXPECT_FALSE(router_.WantsTextInput());

    Click(box);
    ASSERT_TRUE(router_.WantsTextInput());
    In().AppendText("An");
    Frame();
    In().AppendText("n\xC3\xA9");
    Frame();
    EXPECT_EQ(label.text, "Ann\xC3\xA9");
    EXPECT_FALSE(hint.activeSelf());
    In().SetKey(eng::Key::Backspace, true);
    Frame();
    In().SetKey(eng::Key::Backspace, false);
    EXPECT_EQ(label.text, "Ann") << "one keypress takes off one character, both of its bytes";

    // Enter ends the typing; what is typed after it goes nowhere.
    In().SetKey(eng::Key::Return, true);
    Frame();
    In().SetKey(eng::Key::Return, false);
    EXPECT_FALSE(router_.WantsTextInput());
    In().AppendText("y");
    Frame();
    EXPECT_EQ(label.text, "Ann");

    // A click on what takes no clicks (the panel's title) drops the focus too.
    Click(box);
    ASSERT_TRUE(router_.WantsTextInput());
    Click(MenuPanel("PlayerName/Title"));
    EXPECT_FALSE(router_.WantsTextInput());

    // The profile step reads what was typed.
    Click(MenuPanel("PlayerName/Next"));
    EXPECT_TRUE(MenuPanel("Avatar").activeSelf());
    EXPECT_EQ(Player_Profile_Selection::instance->PlayerName->text, "Ann");
}

TEST_F(PointerRouterTest, ASliderFollowsTheDragFromWhereItWasPressed) {
    EnterMenu();
    eng::GameObject& settings = Find("Canvas/Settings");
    settings.SetActive(true);
    Frames(1);
    eng::GameObject& music = Find("Canvas/Settings/Music");
    auto& slider = *music.GetComponent<eng::Slider>();
    const ScreenRect r = RectOf(music);
    const float cy = r.y + r.h * 0.5f;

    MouseTo({r.x + 1, cy});
    In().SetMouseButton(0, true);
    Frame();
    EXPECT_FLOAT_EQ(slider.value(), 0) << "pressed at the track's left end";
    MouseTo({r.x + r.w * 0.5f, cy});
    Frame();
    EXPECT_NEAR(slider.value(), 0.5f, 0.01f);
    // Dragged past the end and off the slider it still follows, up to its limit.
    MouseTo({r.Right() + 200, cy + 300});
    Frame();
    EXPECT_FLOAT_EQ(slider.value(), 1);
    In().SetMouseButton(0, false);
    Frame();
    MouseTo({r.x + 1, cy});
    Frame();
    EXPECT_FLOAT_EQ(slider.value(), 1) << "let go, moving the mouse changes nothing";
}

TEST_F(PointerRouterTest, TheExitPromptTakesEveryTapUntilItIsAnswered) {
    EnterMenu();
    Main_Menu::instance->ActivateMainMenuPanelsFun(8);
    Frames(1);
    eng::GameObject& prompt = Find("Canvas/ExitPrompt");
    eng::GameObject& settings = Find("Canvas/Settings");
    Click(MenuPanel("MainPanel/Exit"));
    ASSERT_TRUE(prompt.activeSelf());
    // The main panel's buttons beside the prompt do nothing while it asks.
    Click(MenuPanel("MainPanel/Settings"));
    Click(MenuPanel("MainPanel/Exit"));
    EXPECT_FALSE(settings.activeSelf());
    Click(Find("Canvas/ExitPrompt/No"));
    EXPECT_FALSE(prompt.activeSelf());
    Click(MenuPanel("MainPanel/Settings"));
    EXPECT_TRUE(settings.activeSelf()) << "answered, the panel takes taps again";
}

TEST_F(PointerRouterTest, ASliderThatGoesAwayUnderTheFingerLetsGoOfIt) {
    EnterMenu();
    eng::GameObject& settings = Find("Canvas/Settings");
    settings.SetActive(true);
    Frames(1);
    eng::GameObject& music = Find("Canvas/Settings/Music");
    auto& slider = *music.GetComponent<eng::Slider>();
    const ScreenRect r = RectOf(music);
    const float cy = r.y + r.h * 0.5f;
    MouseTo({r.x + r.w * 0.5f, cy});
    In().SetMouseButton(0, true);
    Frame();
    ASSERT_NEAR(slider.value(), 0.5f, 0.01f);
    const float stored = eng::PlayerPrefs::GetFloat(keys::kBackgroundPref);

    settings.SetActive(false);  // closed (another finger on Close) while the slider is held
    MouseTo({r.x + 1, cy});
    Frame();
    settings.SetActive(true);  // and opened again, the finger still down
    Frames(1);
    MouseTo({r.x + r.w * 0.9f, cy});
    Frame();
    EXPECT_NEAR(slider.value(), 0.5f, 0.01f) << "the hidden slider followed the finger";
    EXPECT_FLOAT_EQ(eng::PlayerPrefs::GetFloat(keys::kBackgroundPref), stored);
    In().SetMouseButton(0, false);
    Frame();
}

// --- gameplay ------------------------------------------------------------------------------------

class GameplayPointer : public PointerRouterTest {
  protected:
    void SetUp() override {
        PointerRouterTest::SetUp();
        EnterLevel(1);
        // The window tells the ad network its size.
        Net().settings().screen.widthPx = kW;
        Net().settings().screen.heightPx = kH;
    }
    static eng::ads::AdNetwork& Net() { return eng::ads::AdNetwork::Get(); }
    eng::GameObject& PauseButton() { return Find("HUD/PauseButton"); }
    eng::GameObject& PausePanel() { return Find("HUD/Pause_Panel"); }
    eng::Rigidbody& Truck() {
        return *Game_Manager::_Instance->Vehicle_Selected->GetComponent<eng::Rigidbody>();
    }
};

TEST_F(GameplayPointer, ThePauseButtonPausesOnlyWhenLetGoOverIt) {
    // Pressed on it, dragged off and let go: no press.
    MouseTo(CentreOf(PauseButton()));
    In().SetMouseButton(0, true);
    Frame();
    MouseTo({100, 500});
    Frame();
    In().SetMouseButton(0, false);
    Frame();
    EXPECT_FALSE(PausePanel().activeSelf());

    // A click that goes down and up between two frames still counts.
    MouseTo(CentreOf(PauseButton()));
    In().SetMouseButton(0, true);
    In().SetMouseButton(0, false);
    Frame();
    ASSERT_TRUE(PausePanel().activeSelf());
    EXPECT_EQ(eng::Time::timeScale(), 0);

    Click(Find("HUD/Pause_Panel/Resume"));
    EXPECT_FALSE(PausePanel().activeSelf());
    EXPECT_EQ(eng::Time::timeScale(), 1);
}

TEST_F(GameplayPointer, ADragOnTheWorldTurnsTheDrivingCameraAndADragFromAButtonDoesNot) {
    eng::OrbitCamera* orbit = eng::OrbitCamera::Find();
    ASSERT_NE(orbit, nullptr);
    const Point world{kW * 0.5f, kH * 0.55f};
    ASSERT_EQ(app::HitWidget(app::UiLayout(kW, kH).Collect(engine()), world), nullptr)
        << "nothing drawn there";
    const float yaw = orbit->orbitX, pitch = orbit->orbitY;
    auto drag = [&](Point from, Point to) {
        MouseTo(from);
        In().SetMouseButton(0, true);
        Frame();
        MouseTo(to);
        Frame();
        In().SetMouseButton(0, false);
        Frame();
    };
    // A quarter of the screen to the right and a little down: a quarter turn of half a turn.
    drag(world, {world.x + kW * 0.25f, world.y + 60});
    EXPECT_NEAR(orbit->orbitX - yaw, 45.0f, 0.5f);
    EXPECT_GT(orbit->orbitY, pitch);
    // Far up: the camera tips only as far as its limits.
    drag(world, {world.x, 0});
    EXPECT_GE(orbit->orbitY, orbit->minOrbitY);
    // From the pause button the drag belongs to the button.
    const float held = orbit->orbitX;
    drag(CentreOf(PauseButton()), world);
    EXPECT_EQ(orbit->orbitX, held);
    EXPECT_FALSE(PausePanel().activeSelf());
}

TEST_F(GameplayPointer, LosingTheFocusWhileHoldingAButtonDoesNotPressIt) {
    MouseTo(CentreOf(PauseButton()));
    In().SetMouseButton(0, true);
    Frame();
    // The window loses the focus: the router lets go first, then every held input is released.
    router_.CancelAll(engine(), kW, kH);
    In().ReleaseAll();
    Frame();
    Frame();
    EXPECT_FALSE(PausePanel().activeSelf());
    // The next real click works as ever.
    Click(PauseButton());
    EXPECT_TRUE(PausePanel().activeSelf());
}

TEST_F(GameplayPointer, AButtonThatCannotBePressedTakesTheClickAndDoesNothing) {
    PauseButton().GetComponent<eng::Button>()->interactable = false;
    Click(PauseButton());
    EXPECT_FALSE(PausePanel().activeSelf());
    EXPECT_EQ(eng::Time::timeScale(), 1);
    // Nothing else heard it either: no other button is beneath.
    PauseButton().GetComponent<eng::Button>()->interactable = true;
    Click(PauseButton());
    EXPECT_TRUE(PausePanel().activeSelf());
}

TEST_F(GameplayPointer, TheBrakeHoldsWhileOneFingerIsOnItAndAnotherFingerStillTaps) {
    In().SetTouchDrivesPointer(true);
    const Point brake = CentreOf(Find("Rovo_convas/BrakeButton"));
    In().TouchBegan(0, InputAt(brake));
    Frame();
    EXPECT_EQ(Truck().drag, 5.0f) << "the pedal went down";

    // A second finger taps pause while the first one stays on the brake.
    In().TouchBegan(1, InputAt(CentreOf(PauseButton())));
    Frame();
    In().TouchEnded(1, InputAt(CentreOf(PauseButton())));
    Frame();
    EXPECT_TRUE(PausePanel().activeSelf());
    EXPECT_EQ(Truck().drag, 5.0f);

    // The first finger slides off the pedal: it stays down until lifted.
    In().TouchMoved(0, InputAt({brake.x - 300, brake.y}));
    Frame();
    EXPECT_EQ(Truck().drag, 5.0f);
    In().TouchEnded(0, InputAt({brake.x - 300, brake.y}));
    Frame();
    EXPECT_EQ(Truck().drag, 0.05f) << "the pedal came up";
}

TEST_F(GameplayPointer, ACancelledFingerLetsGoOfThePedalWithoutClicking) {
    In().SetTouchDrivesPointer(true);
    In().TouchBegan(0, InputAt(CentreOf(Find("Rovo_convas/BrakeButton"))));
    Frame();
    ASSERT_EQ(Truck().drag, 5.0f);
    In().ReleaseAll();  // the window lost the focus
    Frame();
    EXPECT_EQ(Truck().drag, 0.05f);

    In().TouchBegan(0, InputAt(CentreOf(PauseButton())));
    Frame();
    In().TouchCanceled(0);
    Frame();
    EXPECT_FALSE(PausePanel().activeSelf());
}

TEST_F(GameplayPointer, AFullScreenAdTakesEveryClickAndItsCloseControlClosesItOnlyOnceShown) {
    Net().settings().headlessViewer = false;  // the player closes it
    eng::ads::MobileAds::SetRaiseAdEventsOnMainThread(true);
    std::unique_ptr<eng::ads::InterstitialAd> ad;
    eng::ads::InterstitialAd::Load(
        eng::ads::kTestInterstitialUnitId, eng::ads::AdRequest{},
        [&](std::unique_ptr<eng::ads::InterstitialAd> loaded, auto) { ad = std::move(loaded); });
    Seconds(1);
    ASSERT_TRUE(ad);
    bool closed = false;
    ad->OnAdFullScreenContentClosed += [&] { closed = true; };
    ad->Show();
    Frames(2);
    auto screen = Net().Screen();
    ASSERT_TRUE(screen.fullScreen);
    const ScreenRect close = app::FromAdPixels(screen.fullScreen->closeButton, screen, kW, kH);
    const Point onClose{close.x + close.w * 0.5f, close.y + close.h * 0.5f};
    ASSERT_TRUE(RectOf(PauseButton()).Contains(onClose.x, onClose.y)) << "the pause button lies beneath";

    // Before the close control shows, a click there (or anywhere) does nothing at all.
    Click(onClose);
    Click(Find("Rovo_convas/Gear_R"));
    Frames(10);
    EXPECT_TRUE(Net().Screen().fullScreen);
    EXPECT_FALSE(PausePanel().activeSelf());

    Seconds(app::kAdCloseDelaySeconds);
    ASSERT_TRUE(app::AdCloseControlVisible(*Net().Screen().fullScreen));
    Click(onClose);
    for (int i = 0; i < 60 && !closed; ++i)
        Frames(1);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(Net().Screen().fullScreen);
    EXPECT_FALSE(PausePanel().activeSelf()) << "the click closed the ad and went no further";
    EXPECT_EQ(eng::Time::timeScale(), 1);

    // With the ad gone the same spot is the pause button again.
    Click(onClose);
    EXPECT_TRUE(PausePanel().activeSelf());
}

TEST_F(GameplayPointer, ABannerTakesTheClicksOnIt) {
    eng::ads::BannerView banner(eng::ads::kTestBannerUnitId, eng::ads::AdSize::Banner(),
                                eng::ads::AdPosition::TopRight);
    banner.LoadAd(eng::ads::AdRequest{});
    Seconds(1);
    const auto screen = Net().Screen();
    ASSERT_EQ(screen.banners.size(), 1u);
    const ScreenRect area = app::FromAdPixels(screen.banners[0].area, screen, kW, kH);
    const Point pause = CentreOf(PauseButton());
    ASSERT_TRUE(area.Contains(pause.x, pause.y)) << "the banner covers the pause button";

    Click(pause);
    EXPECT_FALSE(PausePanel().activeSelf());
    banner.Hide();
    Frames(1);
    Click(pause);
    EXPECT_TRUE(PausePanel().activeSelf());
    banner.Destroy();
}

}  // namespace
