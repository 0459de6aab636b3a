// The window's input path under a full-screen ad: SDL's events through the ad gate into the click
// routing and the driving controls, as the window runs them each frame. Keys held, Escape, typing
// and a finger on a pedal reach the game before the ad; under it none of them does, and its close
// control still works; once it has gone the game hears the player again.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/window.h"
#include "core/keys.h"
#include "frontend/ad_overlay.h"
#include "frontend/driving_controls.h"
#include "frontend/pointer_router.h"
#include "level/game_manager.h"
#include "menu/main_menu.h"
#include "platform/ads_sdk/ad_network.h"
#include "platform/ads_sdk/mobile_ads.h"
#include "platform/device/platform.h"
#include "platform/device/sdl_input.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/vehicle_input.h"
#include "support/game_fixture.h"

namespace {

constexpr int kW = 1280, kH = 720;

SDL_Event KeyEvent(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    return e;
}

SDL_Event TextEvent(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    return e;
}

SDL_Event MouseEvent(app::Point p, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(p.x);
    e.button.y = static_cast<int>(p.y);
    return e;
}

class UnderAnAd : public testing_support::GameFixture {
  protected:
    static eng::ads::AdNetwork& Net() { return eng::ads::AdNetwork::Get(); }
    void Prepare() {
        Net().settings().screen.widthPx = kW;
        Net().settings().screen.heightPx = kH;
        feeder_.SetScreenSize(kW, kH);
        eng::ads::MobileAds::SetRaiseAdEventsOnMainThread(true);
    }
    // One window frame: the gate follows the ads, the events go where it says, the clicks and the
    // driving controls read the frame's input, then the engine steps.
    void Frame(const std::vector<SDL_Event>& events = {}) {
        eng::InputState& game = eng::Platform::Input();
        gate_.Follow(app::AdsCoverGame(Net().Screen()), game);
        for (const SDL_Event& e : events)
            feeder_.Consume(e, gate_.Input(game));
        router_.Update(gate_.Input(game), engine(), kW, kH);
        controls_.Update(game, engine(), kW, kH);
        Frames(1);
    }
    void Tap(SDL_Keycode key) {
        Frame({KeyEvent(key, true)});
        Frame({KeyEvent(key, false)});
    }
    void Click(app::Point p) {
        Frame({MouseEvent(p, true)});
        Frame({MouseEvent(p, false)});
    }
    app::Point CentreOf(const eng::GameObject& go) {
        const app::ScreenRect r = ScreenRectOf(go, kW, kH);
        return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    }
    // An interstitial of the SDK on screen, closed by the player (or, with the headless viewer,
    // after its watch time).
    void ShowInterstitial(bool playerCloses) {
        Net().settings().headlessViewer = !playerCloses;
        eng::ads::InterstitialAd::Load(
            eng::ads::kTestInterstitialUnitId, eng::ads::AdRequest{},
            [this](std::unique_ptr<eng::ads::InterstitialAd> loaded, auto) { ad_ = std::move(loaded); });
        Seconds(1);
        ASSERT_TRUE(ad_);
        ad_->Show();
        for (int i = 0; i < 10 && !Net().FullScreenShowing(); ++i)
            Frames(1);
        ASSERT_TRUE(Net().FullScreenShowing());
    }
    void WindowSeconds(double seconds) {
        const double end = game().clock().Now() + seconds;
        while (game().clock().Now() < end)
            Frame();
    }

    eng::SdlInputFeeder feeder_;
    app::AdInputGate gate_;
    app::PointerRouter router_;
    app::DrivingControls controls_;
    std::unique_ptr<eng::ads::InterstitialAd> ad_;
};

TEST_F(UnderAnAd, KeysAndEscapeAreTheAdsAndItsCloseControlStillCloses) {
    EnterLevel(1);
    Prepare();
    eng::GameObject& pausePanel = Find("HUD/Pause_Panel");
    Frame({KeyEvent(SDLK_UP, true)});
    ASSERT_EQ(eng::VehicleInput::Get().throttle, 1) << "the held key drives before the ad";

    ShowInterstitial(true);
    Frame();
    EXPECT_EQ(eng::VehicleInput::Get().throttle, 0) << "the key held into the ad drives no more";
    EXPECT_FALSE(eng::Platform::Input().GetKey(eng::Key::UpArrow));
    Tap(SDLK_ESCAPE);
    Tap(SDLK_AC_BACK);
    Frame({KeyEvent(SDLK_w, true)});
    EXPECT_EQ(eng::VehicleInput::Get().throttle, 0);
    EXPECT_FALSE(pausePanel.activeSelf()) << "Escape under the ad does not pause the level";
    Frame({KeyEvent(SDLK_w, false)});

    // The close control, once shown, takes the player's click through the same path.
    WindowSeconds(app::kAdCloseDelaySeconds);
    const auto screen = Net().Screen();
    ASSERT_TRUE(screen.fullScreen);
    const app::ScreenRect close = app::FromAdPixels(screen.fullScreen->closeButton, screen, kW, kH);
    Click({close.x + close.w * 0.5f, close.y + close.h * 0.5f});
    for (int i = 0; i < 10 && Net().FullScreenShowing(); ++i)
        Frame();
    ASSERT_FALSE(Net().FullScreenShowing());
    EXPECT_FALSE(pausePanel.activeSelf()) << "the click closed the ad and went no further";

    // The player is heard again.
    Tap(SDLK_ESCAPE);
    EXPECT_TRUE(pausePanel.activeSelf());
}

TEST_F(UnderAnAd, APedalHeldWhenTheAdComesUpIsLetGo) {
    EnterLevel(1);
    Prepare();
    eng::Rigidbody& truck = *Game_Manager::_Instance->Vehicle_Selected->GetComponent<eng::Rigidbody>();
    const app::Point brake = CentreOf(Find("Rovo_convas/BrakeButton"));
    Frame({MouseEvent(brake, true)});
    ASSERT_EQ(truck.drag, 5.0f) << "the brake pedal is down";

    ShowInterstitial(true);
    Frame();
    EXPECT_EQ(truck.drag, 0.05f) << "the pedal came up with the ad";
    EXPECT_EQ(eng::VehicleInput::Get().brake, 0);
    Frame({MouseEvent(brake, false)});
    EXPECT_EQ(truck.drag, 0.05f);
}

TEST_F(UnderAnAd, TypingUnderTheAdDoesNotReachTheNameBox) {
    Start();
    eng::PlayerPrefs::SetInt(keys::kSplash, 1);
    ASSERT_TRUE(engine().LoadSceneNow(1));
    Prepare();
    Frames(1);
    Main_Menu::instance->ActivateMainMenuPanelsFun(2);
    Frames(1);
    auto& label = *Find("Canvas/Panels/PlayerName/NameInput/Text").GetComponent<eng::Text>();
    Click(CentreOf(Find("Canvas/Panels/PlayerName/NameInput")));
    ASSERT_TRUE(router_.WantsTextInput());
    Frame({TextEvent("An")});
    ASSERT_EQ(label.text, "An");

    ShowInterstitial(false);
    Frame({TextEvent("xyz")});
    Tap(SDLK_BACKSPACE);
    Tap(SDLK_RETURN);
    EXPECT_EQ(label.text, "An");
    EXPECT_FALSE(router_.WantsTextInput()) << "no text input while the ad is up";

    // The viewer closes it; the box still has the focus and takes the typing again.
    WindowSeconds(Net().settings().For(eng::ads::AdFormat::Interstitial).watchSeconds);
    ASSERT_FALSE(Net().FullScreenShowing());
    EXPECT_TRUE(router_.WantsTextInput());
    Frame({TextEvent("n")});
    EXPECT_EQ(label.text, "Ann");
}

}  // namespace
