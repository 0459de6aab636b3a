// The vehicle browser: ownership at menu entry, browsing, the per-frame display, buying with
// points, selecting, and the rewarded unlock.
#include <climits>
#include <filesystem>
#include <map>
#include <optional>

#include "level/game_manager.h"
#include "level/vehicle_parts.h"
#include "menu_rig.h"
#include "support/error_lines.h"

using namespace eng;

namespace {

// Drives the vehicle browser of the real menu scene and checks what each action leaves in the live
// preferences, on disk and on screen. The fixture starts a session but loads no scene, so a test
// can first seed points and ownership keys and then call EnterMenu, whose first frame reads them
// and fills in the missing ones. Tests then step the selection, act on it by handler or button,
// and run a frame where the display has to follow. Durable and HasPendingChanges tell a flushed
// write from one that is only in memory.
class MenuVehicles : public menu_test::MenuSession {
  protected:
    void SetUp() override {
        MenuSession::SetUp();
        WithAds();
    }
    // Gives each case of a loop an empty save. The running game is dropped before its preferences
    // file is removed, and the new session starts after that.
    void Reset() {
        game_.reset();
        std::filesystem::remove(dir_.path() / "prefs.json");
        Start();
    }
    // Steps the browser forward until it shows `index`.
    void BrowseTo(int index) {
        Main_Menu& menu = Menu();
        // Ends only for an index in the list. Stepping forward wraps, so every vehicle is reached
        // from any start: from 3 to 1 it goes 4, 0, 1.
        while (menu.Selected_Car_No_Int != index)
            menu.Vehicle_Selection(1);
    }
    // Index of the one active vehicle and the one active details display (-1 none, -2 several).
    static int ActiveOf(const std::vector<Ref<GameObject>>& list) {
        int found = -1;
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i]->activeSelf()) continue;
            // A second active entry ends the search at once, so an expected index also proves that
            // the previously shown entry was switched off.
            if (found != -1) return -2;
            found = static_cast<int>(i);
        }
        return found;
    }
};

// The map keys are bare vehicle names, to which the test adds "IsUnlock"; only "Vehicle_no" is
// stored as written. An empty vehicleNo means that the key must not exist after entry.
struct OwnershipCase {
    const char* name;
    bool locked;
    std::map<std::string, int> before;
    std::map<std::string, int> after;
    std::optional<int> vehicleNo;
};

// Entry fills in missing ownership keys, with 0 when vehicles are locked and 1 when they are not,
// and keeps stored values such as Titan's 2. Rover is the exception: it becomes 1 even over a
// stored 0. A missing vehicle number is written as 0 only in the locked case.
TEST_F(MenuVehicles, OwnershipIsInitialisedAtEntryAndExistingKeysAreKept) {
    const OwnershipCase cases[] = {
        {"locked, fresh install",
         true,
         {},
         {{"Rover", 1}, {"Bison", 0}, {"Titan", 0}, {"Atlas", 0}, {"Goliath", 0}},
         0},
        {"not locked, fresh install",
         false,
         {},
         {{"Rover", 1}, {"Bison", 1}, {"Titan", 1}, {"Atlas", 1}, {"Goliath", 1}},
         {}},
        {"locked, earlier purchases",
         true,
         {{"Rover", 0}, {"Bison", 1}, {"Titan", 2}, {"Vehicle_no", 3}},
         {{"Rover", 1}, {"Bison", 1}, {"Titan", 2}, {"Atlas", 0}, {"Goliath", 0}},
         3},
        {"not locked, earlier keys",
         false,
         {{"Atlas", 0}, {"Bison", 1}},
         {{"Rover", 1}, {"Bison", 1}, {"Titan", 1}, {"Atlas", 0}, {"Goliath", 1}},
         {}},
    };
    for (const OwnershipCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        for (const auto& [k, v] : c.before)
            PlayerPrefs::SetInt(k == "Vehicle_no" ? k : k + "IsUnlock", v);
        // Loads the scene without its first frame, because the entry code that runs there reads
        // the lock flag set on the next line.
        Main_Menu& menu = EnterMenu(false);
        menu.Is_Vehilces_Locked = c.locked;
        Frames(1);
        PrefsStore disk = Durable();
        for (const auto& [name, owned] : c.after) {
            SCOPED_TRACE(name);
            EXPECT_EQ(PlayerPrefs::GetInt(name + "IsUnlock"), owned);
            EXPECT_EQ(disk.GetInt(name + "IsUnlock"), owned) << "flushed";
        }
        EXPECT_EQ(PlayerPrefs::HasKey(keys::kVehicleNo), c.vehicleNo.has_value());
        if (c.vehicleNo) {
            EXPECT_EQ(PlayerPrefs::GetInt(keys::kVehicleNo), *c.vehicleNo);
        }
    }
}

TEST_F(MenuVehicles, BrowsingWrapsAroundBothWays) {
    struct Case {
        int from, step, to;
    };
    // A step that leaves the range 0 to 4 lands on the opposite end and drops the rest of the
    // step: 4 by 3 gives 0, not 2, and 0 by -3 gives 4, not 2.
    const Case cases[] = {{0, -1, 4}, {4, 1, 0}, {4, 3, 0}, {0, -3, 4}, {2, 1, 3}, {1, 2, 3}, {3, -2, 1}};
    Main_Menu& menu = EnterMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.step));
        BrowseTo(c.from);
        PlayerPrefs::Save();
        menu.Vehicle_Selection(c.step);
        EXPECT_EQ(menu.Selected_Car_No_Int, c.to);
        EXPECT_EQ(ActiveOf(menu.Vehicles), c.to);
        EXPECT_EQ(ActiveOf(menu.Vehicle_Spec), c.to);
        EXPECT_EQ(PlayerPrefs::GetInt(keys::kVehicleNo), 0) << "browsing chooses nothing";
    }
}

TEST_F(MenuVehicles, AnIndexOutsideTheListIsNotSteppedButWrapped) {
    Main_Menu& menu = EnterMenu();
    // The index is about to be changed directly, without a browsing step, so the vehicle and
    // details now shown are switched off by hand.
    menu.Vehicles[0]->SetActive(false);
    menu.Vehicle_Spec[0]->SetActive(false);
    menu.Selected_Car_No_Int = 7;
    menu.Vehicle_Selection(-1);
    EXPECT_EQ(menu.Selected_Car_No_Int, 0) << "past the last: back to the first, the step is not added";
    // The same from below: -5 becomes the last index, 4. Had the step been added after the wrap,
    // this case would end at 0 and the one above at 4.
    menu.Selected_Car_No_Int = -5;
    menu.Vehicles[0]->SetActive(false);
    menu.Vehicle_Selection(1);
    EXPECT_EQ(menu.Selected_Car_No_Int, 4);
    EXPECT_EQ(ActiveOf(menu.Vehicles), 4);
}

// Browse to a truck not owned, leave, restart, confirm the first truck: the level plays what was
// shown and confirmed, and the garage opens on it.
TEST_F(MenuVehicles, TheLevelSpawnsTheConfirmedTruckNeverOneOnlyBrowsed) {
    Main_Menu& menu = EnterMenu();
    menu.ActivateMainMenuPanelsFun(9);
    for (int i = 0; i < 4; ++i) {
        PressPanel("Garage/Next");  // on to Goliath, not owned
        Frames(1);
    }
    ASSERT_EQ(menu.Selected_Car_No_Int, 4);
    PressPanel("Garage/Back");
    // Unlike Reset, this keeps the preferences file, so the second session starts from what the
    // first one saved.
    game_.reset();  // quit
    Start();
    Main_Menu& again = EnterMenu();
    EXPECT_EQ(again.Selected_Car_No_Int, 0);
    again.SelectFun();
    again.LevelSelect(0);
    // Gives the level time to load. The two asserts that follow stop the test before Game_Manager
    // is used if the scene did not change.
    Seconds(3.1);
    ASSERT_EQ(SceneManager::ActiveSceneName(), "Game_Play");
    ASSERT_TRUE(Game_Manager::_Instance);
    EXPECT_EQ(Game_Manager::_Instance->Vehicle_Number, 0);
    EXPECT_EQ(Game_Manager::_Instance->Vehicle_Selected->name(), "Rover");
}

TEST_F(MenuVehicles, TheGarageOpensOnTheConfirmedTruck) {
    // SelectFun confirms only a vehicle whose key is exactly 1, so Titan has to be owned before it
    // can be chosen.
    PlayerPrefs::SetInt("TitanIsUnlock", 1);
    Main_Menu& menu = EnterMenu();
    BrowseTo(2);
    menu.SelectFun();
    EXPECT_EQ(Durable().GetInt(keys::kVehicleNo), 2) << "confirmed and flushed";
    EXPECT_EQ(Durable().GetInt(keys::kCarno), 2);
    BrowseTo(3);  // looked at, not confirmed
    game_.reset();
    Start();
    Main_Menu& again = EnterMenu();
    EXPECT_EQ(again.Selected_Car_No_Int, 2);
    EXPECT_EQ(ActiveOf(again.Vehicles), 2);
    EXPECT_EQ(ActiveOf(again.Vehicle_Spec), 2);
}

// The select button and owned mark never show together with the buy button, price and ad button.
// Ownership alone decides: 750 points would pay for Bison at 400, yet its display has the same
// form as that of Atlas at 1500. The price text is filled in even while hidden, as with Titan's
// 900.
TEST_F(MenuVehicles, TheBrowserShowsBalancePriceAndOwnershipEveryFrame) {
    Main_Menu& menu = EnterMenu();
    PlayerPrefs::SetInt(keys::kPoints, 750);
    PlayerPrefs::SetInt("TitanIsUnlock", 2);  // any non-zero value shows as owned
    struct Case {
        int index;
        bool owned;
        const char* price;
    };
    const Case cases[] = {
        {0, true, "0"}, {1, false, "400"}, {2, true, "900"}, {3, false, "1500"}, {4, false, "2200"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        BrowseTo(c.index);
        // Texts and buttons are refreshed by the frame, not by the browsing step.
        Frames(1);
        EXPECT_EQ(menu.Total_Points_Text->text, "750");
        EXPECT_EQ(menu.Cars_Points_Text->text, c.price);
        EXPECT_EQ(menu.select_btn->gameObject().activeSelf(), c.owned);
        EXPECT_EQ(menu.OWNED_Text->gameObject().activeSelf(), c.owned);
        EXPECT_EQ(menu.buy_btn->gameObject().activeSelf(), !c.owned);
        EXPECT_EQ(menu.Cars_Points_Text->gameObject().activeSelf(), !c.owned);
        EXPECT_EQ(menu.Buy_Btn_AD->activeSelf(), !c.owned);
    }
}

TEST_F(MenuVehicles, BuyingNeedsEnoughPoints) {
    struct Case {
        int points;
        bool buys;
        int left;
    };
    // A balance equal to the price is enough: 400 buys and leaves 0, while 399 is refused and
    // stays untouched.
    const Case cases[] = {{399, false, 399}, {400, true, 0}, {1000, true, 600}, {0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        Reset();
        PlayerPrefs::SetInt(keys::kPoints, c.points);
        Main_Menu& menu = EnterMenu();
        TakeEvents();
        BrowseTo(1);  // Bison, 400 points
        ASSERT_EQ(menu.Vehicles[1]->GetComponent<VehicleProperty>()->Price, 400);
        // Flushes what seeding and menu entry wrote, so that the pending-changes check below
        // speaks for BuyFun alone.
        PlayerPrefs::Save();

        menu.BuyFun();

        EXPECT_EQ(menu.Not_Enough_Cashh_Panel->activeSelf(), !c.buys);
        EXPECT_EQ(PlayerPrefs::GetInt("BisonIsUnlock"), c.buys ? 1 : 0);
        EXPECT_EQ(PlayerPrefs::GetInt(keys::kPoints), c.left);
        EXPECT_FALSE(Prefs().HasPendingChanges()) << (c.buys ? "both writes flushed" : "nothing written");
        // The event records the press, so a refused purchase logs it as well.
        EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"USER CLICKED BUY VEHICLE BUTTON"}));
        Frames(1);
        EXPECT_EQ(menu.select_btn->gameObject().activeSelf(), c.buys)
            << "the display follows on the next frame";
    }
}

TEST_F(MenuVehicles, APurchaseNeverWrapsTheBalance) {
    PlayerPrefs::SetInt(keys::kPoints, INT_MAX - 50);
    Main_Menu& menu = EnterMenu();
    BrowseTo(1);
    // Taking away a price of -100 adds 100: INT_MAX - 50 would pass the int limit by 50, so the
    // balance has to stop at INT_MAX.
    menu.Vehicles[1]->GetComponent<VehicleProperty>()->Price = -100;  // scene data that pays the buyer
    menu.BuyFun();
    EXPECT_EQ(PlayerPrefs::GetInt("BisonIsUnlock"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kPoints), INT_MAX);
}

// Unlock counts from any save open the level buttons without wrapping.
TEST_F(MenuVehicles, AnyStoredUnlockCountOpensTheLevelButtonsSafely) {
    // Announces the error line that the negative counts, INT_MIN and -1, bring about.
    testing_support::ExpectErrorLine("which no count can be; it reads as 0");
    for (int count : {INT_MIN, -1, 0, INT_MAX}) {
        SCOPED_TRACE(count);
        Reset();
        Main_Menu& menu = EnterMenu();
        PlayerPrefs::SetInt(keys::kMode1, count);
        PlayerPrefs::SetInt(keys::kMode2, count);
        // All buttons are closed first, so one found open below was opened by Levels_Lock.
        for (const auto& b : menu.levelbuttons)
            b->interactable = false;
        menu.Levels_Lock();
        // Button 9 needs a count above 9, and button 19 is held to the same limit. INT_MAX
        // therefore opens both, while 0 and the negative counts leave both closed.
        EXPECT_EQ(menu.levelbuttons[9]->interactable, count > 9);
        EXPECT_EQ(menu.levelbuttons[19]->interactable, count > 9);
    }
}

TEST_F(MenuVehicles, LeavingTheGarageTakesTheNotEnoughPointsMessageAlong) {
    PlayerPrefs::SetInt(keys::kPoints, 10);
    Main_Menu& menu = EnterMenu();
    menu.ActivateMainMenuPanelsFun(9);
    PressPanel("Garage/Next");  // Bison, 400 points
    Frames(1);
    PressPanel("Garage/Buy");
    ASSERT_TRUE(menu.Not_Enough_Cashh_Panel->activeSelf());
    Frames(1);
    PressPanel("Garage/Back");  // beside the message, in the left column
    EXPECT_EQ(ActivePanel(), 8);
    EXPECT_FALSE(menu.Not_Enough_Cashh_Panel->activeSelf()) << "it would cover PLAY on the main panel";
}

// BuyFun goes by the stored key and not by the buttons, which change only on the next frame. The
// second of two taps thus finds Bison already owned, and 1000 points become 600, not 200. Any
// non-zero key counts as owned here, and ownership is looked at before the balance.
TEST_F(MenuVehicles, AVehicleIsPaidForOnce) {
    struct Case {
        const char* name;
        int owned;   // Bison's ownership key before the taps
        int points;  // balance before
        int taps;    // Buy presses in one frame
        int left;
    };
    const Case cases[] = {
        {"two taps in one frame", 0, 1000, 2, 600},
        {"a vehicle already owned", 1, 1000, 1, 1000},
        {"owned with a key of 2", 2, 1000, 1, 1000},
        {"owned, with too few points", 1, 100, 1, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        PlayerPrefs::SetInt(keys::kPoints, c.points);
        PlayerPrefs::SetInt("BisonIsUnlock", c.owned);
        Main_Menu& menu = EnterMenu();
        menu.ActivateMainMenuPanelsFun(9);
        BrowseTo(1);  // Bison, 400 points
        Frames(1);
        TakeAds();
        for (int i = 0; i < c.taps; ++i)
            menu.BuyFun();  // the button's binding, as often as it is tapped before the next frame
        menu.Rewaded_Show_Vehicles();

        EXPECT_EQ(PlayerPrefs::GetInt(keys::kPoints), c.left);
        EXPECT_NE(PlayerPrefs::GetInt("BisonIsUnlock"), 0);
        EXPECT_FALSE(menu.Not_Enough_Cashh_Panel->activeSelf()) << "an owned vehicle needs no points";
        EXPECT_TRUE(TakeAds().empty()) << "no ad to watch for a vehicle the player has";
    }
}

// Confirming is stricter than the display: a key of 2 shows as owned in the browser, but SelectFun
// stores nothing for it.
TEST_F(MenuVehicles, SelectingConfirmsOnlyAVehicleOwnedWithExactlyOne) {
    struct Case {
        int key;
        bool confirms;
    };
    for (const Case c : {Case{1, true}, Case{2, false}, Case{0, false}}) {
        SCOPED_TRACE(c.key);
        Reset();
        PlayerPrefs::SetInt("AtlasIsUnlock", c.key);
        Main_Menu& menu = EnterMenu();
        BrowseTo(3);
        // Leaves nothing pending, so in the refused cases any unsaved change would have to come
        // from SelectFun.
        PlayerPrefs::Save();
        menu.SelectFun();
        EXPECT_EQ(PlayerPrefs::HasKey(keys::kCarno), c.confirms);
        if (c.confirms) {
            EXPECT_EQ(Durable().GetInt(keys::kCarno), 3);
        } else {
            EXPECT_FALSE(Prefs().HasPendingChanges());
        }
    }
}

TEST_F(MenuVehicles, ARewardedUnlockPaysTheVehicleShownWhenTheRewardArrives) {
    Main_Menu& menu = EnterMenu();
    TakeAds();
    BrowseTo(2);
    menu.Rewaded_Show_Vehicles();
    EXPECT_EQ(TakeAds(), (std::vector<std::string>{"rewarded"}));
    EXPECT_EQ(PlayerPrefs::GetInt("TitanIsUnlock"), 0) << "nothing is paid before the ad pays out";
    menu.Vehicle_Selection(1);  // the player browses on while the ad runs

    // Called directly in place of a finished ad. The reward goes to the selection of this moment,
    // 3 (Atlas), and not to 2 (Titan), for which the ad was requested.
    menu.Reward_Given_Vehicles();

    EXPECT_EQ(PlayerPrefs::GetInt("TitanIsUnlock"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("AtlasIsUnlock"), 1);
    EXPECT_EQ(Durable().GetInt("AtlasIsUnlock"), 1);
}

TEST_F(MenuVehicles, TheRewardedUnlockButtonAsksForAnAd) {
    Main_Menu& menu = EnterMenu();
    menu.ActivateMainMenuPanelsFun(9);
    BrowseTo(4);
    Seconds(6);  // the button waits for a rewarded ad to be ready
    // Drops requests made during entry and the wait, so the list below holds only what the tap
    // asked for.
    TakeAds();
    PressPanel("Garage/BuyAd");
    EXPECT_EQ(TakeAds(), (std::vector<std::string>{"rewarded"}));
}

}  // namespace
