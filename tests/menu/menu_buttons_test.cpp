// The menu's generic buttons by name, its panel switches, links and quit.
#include "ads/ads_adp_rec.h"
#include "menu/alert_message.h"
#include "menu_rig.h"
#include "platform/device/platform.h"
#include "support/error_lines.h"

using namespace eng;

namespace {

// Drives the menu's named button handler, panel switches, link openers and the scene's own
// buttons, and checks what each leaves behind: ad calls, logged events, the active panel, opened
// links and quit calls. Platform effects land in fakes, which keep running totals for the whole
// test, while ads and events are drained by each take. A test therefore compares totals by
// difference or by a growing list, and drained records with just what happened since the last
// take. Taps on scene buttons also need a frame between them, since a panel takes one tap a frame.
class MenuButtons : public menu_test::MenuSession {
  protected:
    // The fakes go in before the menu is entered. Entering the menu makes ads, events and log
    // lines of its own, so these are thrown away last; otherwise the exact list comparisons in the
    // tests would start with leftovers.
    void SetUp() override {
        MenuSession::SetUp();
        fakes = std::make_unique<PlatformFakes>(Platform::ResetToFakes());
        WithAds();
        EnterMenu();
        TakeAds();
        TakeEvents();
        Log::Get().Clear();
    }
    std::unique_ptr<PlatformFakes> fakes;
};

struct NamedButton {
    const char* name;
    bool showsAdPanel;
    // Read from the trigger's isinter flag right after the press. The interstitial itself comes
    // later, so it is not in this row's expected ads.
    bool asksPanelInterstitial;
    // Null means the button must make no ad call at all, as with Yes.
    const char* banners;  // the banner pair step the button makes, straight or through the ad panel
    bool quits;
    std::vector<std::string> events;
};

// Calls the handler directly with each name, not through a scene button, so only the handler's own
// effects are seen. That is why the active panel must stay as it was.
TEST_F(MenuButtons, EachNameDoesItsActionAndLogsItsEvent) {
    const NamedButton buttons[] = {
        {"Yes", false, false, nullptr, true, {"USER CLICKED EXIT YES BUTTON"}},
        {"PLAY", true, false, "banners 2 3", false, {"USER CLICKED PLAY BUTTON"}},
        {"SELECT", true, true, "banners 2 3", false, {"USER CLICKED SELECT BUTTON"}},
        {"MODE1", true, false, "banners 2 3", false, {"USER CLICKED MODE1 BUTTON"}},
        {"MODE2", true, false, "banners 2 3", false, {"USER CLICKED MODE2 BUTTON"}},
        {"EXIT", false, false, "banners 2 3", false, {"USER CLICKED EXIT BUTTON"}},
        {"NO", false, false, "banners 0 1", false, {"USER CLICKED EXIT NO BUTTON"}},
        {"BACK", true, true, "banners 2 3", false, {"USER CLICKED BACK BUTTON"}},
    };
    Main_Menu& menu = Menu();
    auto* trigger = menu.Ads_Loading_Panel->GetComponent<ADS_ADP_REC>();
    ASSERT_NE(trigger, nullptr) << "the ad loading panel carries the ads layer's trigger";
    for (const NamedButton& b : buttons) {
        SCOPED_TRACE(b.name);
        // Clears what the row before left. SELECT, for example, sets isinter, and MODE1 right
        // after it expects false; without the reset MODE1 would fail for SELECT's flag.
        menu.Ads_Loading_Panel->SetActive(false);
        trigger->isinter = false;
        TakeAds();
        // The fake's count is never reset between rows. Yes comes first and brings it to 1, so the
        // later rows must show a difference of 0, not a count of 0.
        const int quitsBefore = fakes->app.quitCalls;
        const int panelBefore = ActivePanel();

        menu.Main_Menu_Buttons(b.name);

        EXPECT_EQ(menu.Ads_Loading_Panel->activeSelf(), b.showsAdPanel);
        EXPECT_EQ(trigger->isinter, b.asksPanelInterstitial);
        EXPECT_EQ(fakes->app.quitCalls - quitsBefore, b.quits ? 1 : 0);
        std::vector<std::string> ads = TakeAds();
        if (b.banners) {
            EXPECT_EQ(ads, (std::vector<std::string>{b.banners}));
        } else {
            EXPECT_EQ(ads, std::vector<std::string>{});
        }
        EXPECT_EQ(TakeEvents(), b.events);
        EXPECT_EQ(ActivePanel(), panelBefore) << "panel switches are the buttons' other bindings";
    }
}

// Near misses in case and spacing, the empty string and an unknown name must all do nothing.
// Nothing is reset between names, so an effect of one would still be there to fail the checks, and
// the single quit check at the end covers them all.
TEST_F(MenuButtons, NamesCompareExactly) {
    Main_Menu& menu = Menu();
    for (const char* name : {"yes", "YES", "Play", "play", "select", "Mode1", "mode2", "exit", "No", "no",
                             "Back", "back", " PLAY", "PLAY ", "", "Home"}) {
        SCOPED_TRACE(std::string("'") + name + "'");
        menu.Main_Menu_Buttons(name);
        EXPECT_FALSE(menu.Ads_Loading_Panel->activeSelf());
        EXPECT_TRUE(TakeAds().empty());
        EXPECT_TRUE(TakeEvents().empty());
    }
    EXPECT_EQ(fakes->app.quitCalls, 0);
}

TEST_F(MenuButtons, SelectAndBackAreFollowedByAnInterstitialPlayIsNot) {
    struct Case {
        const char* name;
        std::vector<std::string> ads;  // while the ad panel is up and as it closes
    };
    const Case cases[] = {
        {"SELECT", {"banners 2 3", "interstitial", "banners 0 1"}},
        {"BACK", {"banners 2 3", "interstitial", "banners 0 1"}},
        {"PLAY", {"banners 2 3", "banners 0 1"}},
        {"MODE2", {"banners 2 3", "banners 0 1"}},
    };
    Main_Menu& menu = Menu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        menu.Main_Menu_Buttons(c.name);
        // Waits in game time until the panel has closed, so the list holds the whole run in order:
        // SELECT gives the banner step at the press, the interstitial, then the closing banner
        // step, and PLAY gives the same without the middle entry.
        GameSeconds(2.5);  // the interstitial pauses the menu while it shows
        EXPECT_FALSE(menu.Ads_Loading_Panel->activeSelf()) << "the panel closes itself";
        EXPECT_EQ(TakeAds(), c.ads);
        TakeEvents();
    }
}

// ActivePanel gives -1 when no panel is active. An index with no panel must log an error and leave
// it at -1.
TEST_F(MenuButtons, PanelSwitchLeavesExactlyOnePanelActive) {
    testing_support::ExpectErrorLine("Main_Menu: there is no menu panel 99");
    Main_Menu& menu = Menu();
    // Goes up and down the indexes and comes back to 8, so a panel that was switched off is also
    // shown to open again.
    for (int i : {0, 8, 12, 3, 8}) {
        menu.ActivateMainMenuPanelsFun(i);
        EXPECT_EQ(ActivePanel(), i);
    }
    menu.DeactivateAllMainMenuPanelFun();
    EXPECT_EQ(ActivePanel(), -1);
    menu.ActivateMainMenuPanelsFun(99);
    EXPECT_EQ(ActivePanel(), -1);
    EXPECT_TRUE(Log::Get().Contains("no menu panel 99"));
}

// Every address goes through both OpenUrl and Links, which must agree. The scheme may be in
// capitals, but another scheme, a missing host, a space, a line break or a leading character
// before the scheme is refused.
TEST_F(MenuButtons, LinksOpenOnlyWebAddresses) {
    testing_support::ExpectErrorLine("Main_Menu.OpenUrl: refused to open");
    testing_support::ExpectErrorLine("Main_Menu.Links: refused to open");
    struct Case {
        std::string url;
        bool opens;
    };
    const Case cases[] = {
        {"https://truckgame.example/privacy-policy", true},
        {"http://truckgame.example/", true},
        {"HTTPS://truckgame.example/terms?lang=en#top", true},
        {"ftp://truckgame.example/file", false},
        {"mailto:support@truckgame.example", false},
        {"market://details?id=truckgame", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"-https://truckgame.example", false},
        {"https://", false},
        {"https:///path", false},
        {"https://truckgame.example/a b", false},
        {std::string("https://truckgame.example/\nrm -rf"), false},
        {"truckgame.example", false},
        {"", false},
    };
    Main_Menu& menu = Menu();
    // Grows alongside the fake's own list, which is not cleared. An accepted address is added
    // twice, once per route, so the three accepted rows end with six entries, and a refused one
    // must leave the list unchanged.
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        for (bool viaLinks : {false, true}) {
            SCOPED_TRACE(c.url + (viaLinks ? " (Links)" : " (OpenUrl)"));
            // Without this, a refusal logged by the call before would count as this call's own.
            Log::Get().Clear();
            if (viaLinks)
                menu.Links(c.url);
            else
                menu.OpenUrl(c.url);
            if (c.opens) expected.push_back(c.url);
            EXPECT_EQ(fakes->links.opened, expected);
            bool refused = false;
            for (const LogLine& l : Log::Get().Lines())
                refused |= l.level == LogLevel::Error && l.text.find("refused to open") != std::string::npos;
            // Checked both ways: a refusal must be logged as an error, and an address that opens
            // must not log one.
            EXPECT_EQ(refused, !c.opens);
        }
    }
}

// A desktop with nothing to open links with: the alert says where the policy is.
TEST_F(MenuButtons, WithNoLinkOpenerThePrivacyButtonSaysWhereThePolicyIs) {
    testing_support::ExpectErrorLine(
        "OpenURL: the system could not open https://truckgame.example/privacy-policy");
    // Set before the press, so the opening fails and the handler has to fall back to the alert.
    fakes->links.noOpener = true;
    Main_Menu& menu = Menu();
    menu.ActivateMainMenuPanelsFun(0);
    PressPanel("PrivacyPolicy/PrivacyPolicyLink");
    ASSERT_TRUE(AlertMessage::Instance);
    EXPECT_TRUE(AlertMessage::Instance->alertPanel->activeSelf());
    // The alert must hold the full address, since the player can then only read it and type it
    // elsewhere.
    EXPECT_NE(AlertMessage::Instance->messageText->text.find("https://truckgame.example/privacy-policy"),
              std::string::npos)
        << AlertMessage::Instance->messageText->text;
    EXPECT_TRUE(AlertMessage::Instance->okayButton->gameObject().activeSelf());
}

TEST_F(MenuButtons, ThePrivacyButtonsOpenThePrivacyPage) {
    Main_Menu& menu = Menu();
    menu.ActivateMainMenuPanelsFun(0);
    PressPanel("PrivacyPolicy/PrivacyPolicyLink");
    Frames(1);  // a panel opened after a tap takes taps from the next frame on
    menu.ActivateMainMenuPanelsFun(8);
    PressPanel("MainPanel/Privacy");
    Frames(1);  // a second tap: the panel takes one a frame
    PressPanel("MainPanel/MoreGames");
    // Stops here on a wrong count, because the lines below index the list. Entries 0 and 1 come
    // from the two privacy buttons and must match; entry 2 is from MoreGames and need only be a
    // web address.
    ASSERT_EQ(fakes->links.opened.size(), 3u);
    EXPECT_EQ(fakes->links.opened[0], fakes->links.opened[1]);
    EXPECT_NE(fakes->links.opened[0].find("privacy"), std::string::npos);
    for (const std::string& url : fakes->links.opened)
        EXPECT_TRUE(IsWebAddress(url)) << url;
}

// Goes through Exit, No, Exit, Yes on the scene's own buttons. Ads are taken after the first two
// taps, but events are left to pile up, so the last check sees all four in order.
TEST_F(MenuButtons, ExitPromptBindings) {
    Main_Menu& menu = Menu();
    menu.ActivateMainMenuPanelsFun(8);
    PressPanel("MainPanel/Exit");
    EXPECT_TRUE(Ui("ExitPrompt").activeSelf());
    EXPECT_EQ(TakeAds(), (std::vector<std::string>{"banners 2 3"}));
    Frames(1);  // the prompt is seen before it is answered
    Press(Ui("ExitPrompt/No"));
    EXPECT_FALSE(Ui("ExitPrompt").activeSelf());
    EXPECT_EQ(TakeAds(), (std::vector<std::string>{"banners 0 1"}));
    Frames(1);  // the player's next tap: the main panel takes one a frame
    PressPanel("MainPanel/Exit");
    Frames(1);  // the prompt is seen before its Yes is tapped
    Press(Ui("ExitPrompt/Yes"));
    EXPECT_EQ(fakes->app.quitCalls, 1);
    EXPECT_EQ(TakeEvents(),
              (std::vector<std::string>{"USER CLICKED EXIT BUTTON", "USER CLICKED EXIT NO BUTTON",
                                        "USER CLICKED EXIT BUTTON", "USER CLICKED EXIT YES BUTTON"}));
}

TEST_F(MenuButtons, NavigationBindingsOpenThePanelsInTurn) {
    Main_Menu& menu = Menu();
    menu.ActivateMainMenuPanelsFun(8);
    struct Step {
        const char* button;
        int panel;
        const char* event;
    };
    // The rows form one chain: each button sits on the panel the row before opened, starting from
    // the main panel at 8 and ending back there. Moving or dropping a row breaks those after it.
    const Step steps[] = {
        {"MainPanel/Play", 9, "USER CLICKED PLAY BUTTON"},
        {"Garage/Select", 10, "USER CLICKED SELECT BUTTON"},
        {"Modes/Mode1", 11, "USER CLICKED MODE1 BUTTON"},
        {"Mode1Levels/Back", 10, "USER CLICKED BACK BUTTON"},
        {"Modes/Mode2", 12, "USER CLICKED MODE2 BUTTON"},
        {"Mode2Levels/Back", 10, "USER CLICKED BACK BUTTON"},
        {"Modes/Back", 9, "USER CLICKED BACK BUTTON"},
        {"Garage/Back", 8, "USER CLICKED BACK BUTTON"},
    };
    Frames(1);  // the browser shows the select button for the owned first vehicle
    for (const Step& s : steps) {
        SCOPED_TRACE(s.button);
        PressPanel(s.button);
        EXPECT_EQ(ActivePanel(), s.panel);
        EXPECT_TRUE(menu.Ads_Loading_Panel->activeSelf());
        EXPECT_EQ(TakeEvents(), (std::vector<std::string>{s.event}));
        // Hidden by hand, so the next row's check proves that its own button brought the ad panel
        // up. The frame after it lets the newly opened panel take a tap.
        menu.Ads_Loading_Panel->SetActive(false);
        Frames(1);
    }
}

}  // namespace
