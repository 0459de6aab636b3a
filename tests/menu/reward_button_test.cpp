// Level reward locks: the overlay covers a locked level button, a rewarded ad opens it, and the
// flag tells the level outcome that the level was opened that way.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/admob_manager.h"
#include "ads/ads_controller.h"
#include "app/register_types.h"
#include "core/keys.h"
#include "menu/reward_button_lvls.h"
#include "platform/device/log.h"
#include "platform/device/platform.h"
#include "platform/engine/engine.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/widgets.h"
#include "support/temp_dir.h"

using namespace eng;

namespace {

// Each test gets a menu scene on a manual clock and a preferences store in a temporary folder of
// its own. The members are declared in the order they depend on each other: the engine is
// destroyed before its clock, and the store before the folder that holds its file.
class RewardLocks : public ::testing::Test {
  protected:
    RewardLocks() : engine(clock) {
        Platform::ResetToFakes();
        app::RegisterAllTypes();
        engine.CreateScene("Menu", 1);
        Log::Get().Clear();
        // The folder is new, so the store starts without a single key, which is what the tests
        // treat as a fresh install.
        store = std::make_unique<PrefsStore>(dir / "prefs.json");
        PlayerPrefs::Use(store.get());
        // The flag is static and outlives a test, so it is cleared here and again in the
        // destructor.
        Reward_Button_Lvls::IsFrom_Rewaded = false;
    }
    ~RewardLocks() override {
        Reward_Button_Lvls::IsFrom_Rewaded = false;
        // PlayerPrefs was given a bare pointer, so it must let go before the member `store` is
        // destroyed.
        PlayerPrefs::Use(nullptr);
    }

    // The clock moves before the step, so the step sees 1/60 s of new time. Tests call this after
    // making buttons, because the lock state is checked only once a frame has run.
    void Frame() {
        clock.Advance(1.0 / 60);
        engine.Step();
    }

    struct LevelButton {
        Button* button;
        GameObject* overlay;
        Reward_Button_Lvls* lock;
    };
    // A level button with its lock overlay as a child, as the level panel has them.
    LevelButton MakeLevelButton(int level) {
        GameObject& b = engine.CreateObject("Level_" + std::to_string(level));
        auto& button = b.AddComponent<Button>();
        GameObject& overlay = engine.CreateObject("Lock", &b.transform());
        // The overlay has a Button of its own. Tests press this one to ask for an ad; the parent's
        // button is the one that the lock makes interactable.
        overlay.AddComponent<Button>();
        auto& lock = overlay.AddComponent<Reward_Button_Lvls>();
        // The number must be set before the first Frame(), since it selects which stored key
        // decides this lock.
        lock.Btn_Num = level;
        return {&button, &overlay, &lock};
    }
    AdmobManager& AddFacade() {
        GameObject& go = engine.CreateObject("Ads");
        auto& manager = go.AddComponent<AdmobManager>();
        // The controller is wired to the manager by hand; the manager is returned so that tests
        // can read the requests it records.
        go.AddComponent<AdsController>()._admobManager = &manager;
        return manager;
    }

    testing_support::TempDir dir;
    std::unique_ptr<PrefsStore> store;
    ManualClock clock;
    Engine engine;
};

TEST_F(RewardLocks, FreshInstallOpensOnlyTheFirstLevelOfEachMode) {
    std::vector<LevelButton> buttons;
    for (int level = 0; level < 20; ++level)
        buttons.push_back(MakeLevelButton(level));
    Frame();
    for (int level = 0; level < 20; ++level) {
        // Levels 0 and 10 of the 20 are the first of their modes, so a mode spans ten numbers.
        const bool open = level == 0 || level == 10;
        const LevelButton& b = buttons[static_cast<size_t>(level)];
        EXPECT_EQ(b.overlay->activeSelf(), !open) << level;
        EXPECT_EQ(b.button->interactable, open) << level;
    }
    EXPECT_EQ(PlayerPrefs::GetInt(keys::LevelLockKey(0)), 1);
    EXPECT_EQ(PlayerPrefs::GetInt(keys::LevelLockKey(10)), 1);
    // The two unlocks are set in the store but not yet saved to its file.
    EXPECT_TRUE(store->HasPendingChanges());
}

TEST_F(RewardLocks, AStoredUnlockOpensTheButton) {
    PlayerPrefs::SetInt(keys::LevelLockKey(5), 1);
    PlayerPrefs::SetInt(keys::LevelLockKey(6), 7);  // any value but 0 is open
    LevelButton five = MakeLevelButton(5);
    LevelButton six = MakeLevelButton(6);
    LevelButton seven = MakeLevelButton(7);
    Frame();
    EXPECT_FALSE(five.overlay->activeSelf());
    EXPECT_TRUE(five.button->interactable);
    EXPECT_FALSE(six.overlay->activeSelf());
    EXPECT_TRUE(seven.overlay->activeSelf());
    EXPECT_FALSE(seven.button->interactable);
}

TEST_F(RewardLocks, TheRewardOpensTheLevelWithoutFlushing) {
    LevelButton b = MakeLevelButton(4);
    Frame();
    // Saving first leaves nothing pending, so the pending change found below can only come from
    // the reward.
    store->Save();
    b.lock->Reward_Lvl_ShowGiven();
    EXPECT_TRUE(b.button->interactable);
    EXPECT_FALSE(b.overlay->activeSelf());
    EXPECT_TRUE(Reward_Button_Lvls::IsFrom_Rewaded);
    EXPECT_EQ(Reward_Button_Lvls::Rewaded_Level, 4) << "only the level the ad opened plays without award";
    EXPECT_EQ(PlayerPrefs::GetInt(keys::LevelLockKey(4)), 1);
    EXPECT_TRUE(store->HasPendingChanges());
    // A second store on the same file sees only what was saved, so the missing key shows that the
    // unlock is still in memory.
    EXPECT_FALSE(PrefsStore(dir / "prefs.json").HasKey(keys::LevelLockKey(4)));
}

TEST_F(RewardLocks, TheNextOverlayStartClearsTheFlag) {
    LevelButton b = MakeLevelButton(4);
    Frame();
    b.lock->Reward_Lvl_ShowGiven();
    ASSERT_TRUE(Reward_Button_Lvls::IsFrom_Rewaded);
    // Level 8 is another level altogether: the flag is shared, so starting its overlay clears what
    // level 4 had set.
    MakeLevelButton(8);
    Frame();
    EXPECT_FALSE(Reward_Button_Lvls::IsFrom_Rewaded);
}

TEST_F(RewardLocks, ClickAsksForARewardedAdAndWaitsForThePayout) {
    AdmobManager& ads = AddFacade();
    LevelButton b = MakeLevelButton(3);
    Frame();
    // Requests made while starting up are dropped, so the comparison below sees just what the
    // click caused.
    ads.requests.clear();
    b.overlay->GetComponent<Button>()->Press();
    EXPECT_EQ(ads.requests, (std::vector<std::string>{"rewarded 0"}));
    Frame();
    // The stand-in never pays out: the lock stays.
    EXPECT_TRUE(b.overlay->activeSelf());
    EXPECT_FALSE(b.button->interactable);
    EXPECT_FALSE(Reward_Button_Lvls::IsFrom_Rewaded);
    EXPECT_FALSE(PlayerPrefs::HasKey(keys::LevelLockKey(3)));
}

TEST_F(RewardLocks, AnOpenLevelCostsNoAd) {
    AdmobManager& ads = AddFacade();
    LevelButton b = MakeLevelButton(3);
    Frame();
    b.lock->Reward_Lvl_ShowGiven();  // the first tap's ad paid out
    ads.requests.clear();
    // Called directly, because the payout has already hidden the overlay and its button.
    b.lock->Reward_Lvl_Show();  // a second tap of that frame
    EXPECT_TRUE(ads.requests.empty());
}

TEST_F(RewardLocks, WithoutFacadeTheClickDoesNothing) {
    LevelButton b = MakeLevelButton(3);
    Frame();
    // Counted after the first frame, so lines logged during start-up do not blur the check that
    // neither the click nor the direct call logs anything.
    const size_t lines = Log::Get().Lines().size();
    b.overlay->GetComponent<Button>()->Press();
    b.lock->Reward_Lvl_Show();
    Frame();
    EXPECT_TRUE(b.overlay->activeSelf());
    EXPECT_FALSE(b.button->interactable);
    EXPECT_FALSE(Reward_Button_Lvls::IsFrom_Rewaded);
    EXPECT_EQ(Log::Get().Lines().size(), lines);
}

}  // namespace
