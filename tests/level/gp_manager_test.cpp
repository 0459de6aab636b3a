// The level's outcome: what a completion earns and stores, failure and pause, the panel buttons,
// the control-scheme cycle, the rewarded extras and the interstitials around the level.
#include <gtest/gtest.h>
#include <ostream>

#include <algorithm>
#include <climits>
#include <string>

#include "level_rig.h"
#include "support/error_lines.h"

using namespace eng;
using level_rig::LevelOptions;
using level_rig::LevelParts;
using level_rig::LevelRig;
using level_rig::PointsOf;

namespace {

// Each test stores its preferences, lets the rig build a level scene, runs a frame so that the
// manager starts, and then calls the manager's public methods as the game would. Results are read
// from the preferences, the panels, the event log, the time scale and the active scene. Scene 2 is
// the level and scene 1 the menu, and a scene change takes effect only at the end of a frame. The
// order of store, Enter, act and check matters, because whatever is stored or logged before Enter
// belongs to the starting state.
class Outcome : public LevelRig {
  protected:
    // The single frame after building runs the manager's start code, so its entry event is already
    // logged when the caller takes over. Tests that watch the start itself call BuildLevel and
    // Frame separately.
    LevelParts Enter(int level, int levelCount = 20) {
        LevelParts p = BuildLevel({.level = level, .levelCount = levelCount});
        Frame();
        return p;
    }
    static size_t Count(const std::vector<std::string>& v, const std::string& s) {
        return static_cast<size_t>(std::count(v.begin(), v.end(), s));
    }
};

// --- completion

struct CompletionRow {
    int level;
    int mode1, mode2;              // stored before
    int expectMode1, expectMode2;  // stored after
    // True exactly in the rows where one of the two counters rises. A completion that raises
    // neither leaves its changes in memory.
    bool flushed;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const CompletionRow& r, std::ostream* os) {
    *os << "level " << r.level << ", modes " << r.mode1 << "/" << r.mode2;
}

// The rows sit on both sides of the comparison that raises a counter. In the first mode, level 4
// with counter 5 gives 5 >= 5 and becomes 6, while level 9 with counter 11 gives 10 >= 11 and
// stays. The second mode counts from level 10, so level 12 is its third: counter 3 becomes 4, and
// counter 4 stays. The other mode's counter must not move in either case.
const CompletionRow kCompletions[] = {
    {0, 1, 1, 2, 1, true},                              // first completion of the first level
    {0, 5, 1, 5, 1, false},                             // a replay
    {4, 5, 1, 6, 1, true},    {9, 10, 1, 11, 1, true},  // last level of the first mode
    {9, 11, 1, 11, 1, false}, {10, 3, 1, 3, 2, true},   // first level of the second mode
    {12, 10, 3, 10, 4, true}, {12, 10, 4, 10, 4, false},
    {19, 1, 10, 1, 11, true},  // last level of the second mode
};

class Completion : public Outcome, public ::testing::WithParamInterface<CompletionRow> {};

// Checks the same completion three times over: in the live preferences, on the panel, and in a
// fresh read of the disk.
TEST_P(Completion, AwardsUnlocksAndRaisesTheModeCounter) {
    const CompletionRow& row = GetParam();
    PrefsStore& store = DiskPrefs();
    PlayerPrefs::SetInt(keys::kMode1, row.mode1);
    PlayerPrefs::SetInt(keys::kMode2, row.mode2);
    PlayerPrefs::SetInt(keys::kPoints, 500);
    // Level 19's completion unlocks index 20, which lies past the default scene of 20 levels, so
    // the scene is built larger.
    LevelParts p = Enter(row.level, 31);
    // Saving here empties the list of pending changes, so whatever is pending or on disk later
    // comes from Complete alone. The assertion below guards that starting point.
    store.Save();
    ASSERT_FALSE(store.HasPendingChanges());

    p.gp->Complete();

    const std::string next = keys::LevelLockKey(row.level + 1);
    const int award = PointsOf(row.level);
    EXPECT_EQ(PlayerPrefs::GetInt(next), 1);
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kPoints), 500 + award);
    // The two texts differ on purpose: the first shows this level's award, the second the whole
    // balance with the 500 already held.
    EXPECT_EQ(p.pointsText->text, std::to_string(award));
    EXPECT_EQ(p.totalPointsText->text, std::to_string(500 + award));
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kMode1), row.expectMode1);
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kMode2), row.expectMode2);
    EXPECT_TRUE(p.completePanel->activeSelf());
    EXPECT_TRUE(p.nextButton->activeSelf());
    EXPECT_EQ(EventNames().back(), "LEVEL COMPLETE FUNCTION CALLED");
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);  // the level runs on behind the panel

    // A raised counter must write everything through at once, leaving nothing pending. A replay
    // still changes the balance, so something has to be pending there.
    EXPECT_EQ(store.HasPendingChanges(), !row.flushed);
    PrefsStore disk = Reread();
    if (row.flushed) {
        EXPECT_EQ(disk.GetInt(next), 1);
        EXPECT_EQ(disk.GetInt(keys::kPoints), 500 + award);
        EXPECT_EQ(disk.GetInt(keys::kMode1), row.expectMode1);
        EXPECT_EQ(disk.GetInt(keys::kMode2), row.expectMode2);
    } else {
        // On a replay the unlock and the award exist only in memory: the disk still has the 500
        // from the earlier save and no key for the next level.
        EXPECT_FALSE(disk.HasKey(next));
        EXPECT_EQ(disk.GetInt(keys::kPoints), 500);
    }
}

INSTANTIATE_TEST_SUITE_P(ModeCounters, Completion, ::testing::ValuesIn(kCompletions), [](const auto& tp) {
    const CompletionRow& r = tp.param;
    return "Level" + std::to_string(r.level) + "_Mode" + std::to_string(r.mode1) + "_" +
           std::to_string(r.mode2);
});

TEST_F(Outcome, AStoredLevelTheGameDoesNotHavePlaysAndPaysLevelZero) {
    // The expected text stops before the number, so one expectation serves all three stored
    // values.
    testing_support::ExpectErrorLine("Game_Manager: the game has no level ");
    // Valid levels are 0 to 19, so 20 and -1 are the nearest values outside on each side, and 25
    // lies further out.
    for (int stored : {25, 20, -1}) {
        SCOPED_TRACE(stored);
        PlayerPrefs::SetInt(keys::kPoints, 0);
        PlayerPrefs::SetInt(keys::kMode1, 1);
        // A scene with more levels than the game has: the stored number is mended all the same.
        LevelParts p = Enter(stored, 31);
        EXPECT_EQ(p.gp->levelno_gp, 0);
        EXPECT_EQ(p.gm->Level_Number, 0);
        p.gp->Complete();
        EXPECT_EQ(PlayerPrefs::GetInt(keys::LevelLockKey(1)), 1);
        // The unlock has to follow the mended level, not the stored one: a stored 25 must open
        // level 1 and never touch the key of level 26.
        EXPECT_FALSE(PlayerPrefs::HasKey(keys::LevelLockKey(stored + 1)));
        EXPECT_EQ(PlayerPrefs::GetInt(keys::kPoints), PointsOf(0));
        EXPECT_EQ(PlayerPrefs::GetInt(keys::kMode1), 2);
        // Loads the level scene afresh, so the next stored number is not tried in a scene that
        // still holds this round's level.
        engine.LoadSceneNow(2);
    }
}

// Level 0 with the counter at 5 gives 1 >= 5, which fails, so no counter rises and nothing is
// flushed, yet the award is still added.
TEST_F(Outcome, ReplayAwardsAgainWithoutFlushing) {
    PrefsStore& store = DiskPrefs();
    PlayerPrefs::SetInt(keys::kMode1, 5);
    PlayerPrefs::SetInt(keys::LevelLockKey(1), 1);
    LevelParts p = Enter(0);
    store.Save();
    p.gp->Complete();
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kPoints), PointsOf(0));
    EXPECT_EQ(PlayerPrefs::GetInt(keys::LevelLockKey(1)), 1);
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kMode1), 5);
    EXPECT_TRUE(store.HasPendingChanges());
    // No balance had been stored when Save ran, so the disk reads as 0 while the live balance
    // already holds the award.
    EXPECT_EQ(Reread().GetInt(keys::kPoints), 0);
}

// Complete has no guard against a second call: each call pays the award again. The balance text
// follows the running sum, while the award text keeps showing a single award.
TEST_F(Outcome, EveryCompletionAddsToTheBalance) {
    PlayerPrefs::SetInt(keys::kMode1, 1);
    LevelParts p = Enter(3);
    p.gp->Complete();
    p.gp->Complete();
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kPoints), 2 * PointsOf(3));
    EXPECT_EQ(p.totalPointsText->text, std::to_string(2 * PointsOf(3)));
    EXPECT_EQ(p.pointsText->text, std::to_string(PointsOf(3)));
}

// Every stored count a completion adds to stays at the end of the stored range instead of wrapping.
TEST_F(Outcome, ACompletionNeverWrapsAStoredCount) {
    struct Case {
        const char* name;
        int level;
        const char* key;
        int before, after;
    };
    // The first balance is 47 below INT_MAX, so an award above 47 would wrap without the cap. The
    // second mode's count at INT_MAX stays because level 15 gives 6 >= INT_MAX, which fails.
    // INT_MIN shows that the counter goes up by one rather than jumping to the level's number, and
    // that the comparison copes with a negative count.
    const Case cases[] = {
        {"balance", 0, keys::kPoints, 2147483600, INT_MAX},
        {"balance at the top", 12, keys::kPoints, INT_MAX, INT_MAX},
        {"second mode's unlock count", 15, keys::kMode2, INT_MAX, INT_MAX},
        {"first mode's unlock count", 4, keys::kMode1, INT_MIN, INT_MIN + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.LoadSceneNow(2);
        PlayerPrefs::SetInt(keys::kPoints, 0);
        PlayerPrefs::SetInt(keys::kMode1, 1);
        PlayerPrefs::SetInt(keys::kMode2, 1);
        // Written last, because the key under test is one of the three just given a default and
        // the case's value has to win.
        PlayerPrefs::SetInt(c.key, c.before);
        LevelParts p = Enter(c.level);
        p.gp->Complete();
        EXPECT_EQ(PlayerPrefs::GetInt(c.key), c.after);
        // Only the balance has a text on the panel; the unlock counts are checked in the
        // preferences alone.
        if (std::string(c.key) == keys::kPoints) {
            EXPECT_EQ(p.totalPointsText->text, std::to_string(c.after));
        }
    }
}

// A level opened by a rewarded ad still shows the panel and logs the event, but writes nothing: no
// award, no unlock, no counter, and no Next button to move on with.
TEST_F(Outcome, RewardedLevelEarnsAndStoresNothing) {
    PrefsStore& store = DiskPrefs();
    PlayerPrefs::SetInt(keys::kMode1, 1);
    PlayerPrefs::SetInt(keys::kPoints, 70);
    LevelParts p = Enter(0);
    store.Save();
    // Set after the level has started, so Complete has to look at these shared static fields when
    // it runs rather than at a copy taken at the start.
    Reward_Button_Lvls::IsFrom_Rewaded = true;
    Reward_Button_Lvls::Rewaded_Level = 0;  // the ad opened this level's lock
    p.gp->Complete();
    EXPECT_FALSE(PlayerPrefs::HasKey(keys::LevelLockKey(1)));
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kPoints), 70);
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kMode1), 1);
    EXPECT_FALSE(store.HasPendingChanges());
    EXPECT_EQ(p.pointsText->text, "");
    EXPECT_FALSE(p.nextButton->activeSelf());
    EXPECT_TRUE(p.completePanel->activeSelf());
    EXPECT_EQ(EventNames().back(), "LEVEL COMPLETE FUNCTION CALLED");
}

// The ad on level 5's lock, then level 1 finished: level 1 earns and unlocks as ever.
TEST_F(Outcome, ARewardedUnlockVoidsOnlyTheLevelItOpened) {
    PlayerPrefs::SetInt(keys::kMode1, 2);
    PlayerPrefs::SetInt(keys::kPoints, 70);
    Reward_Button_Lvls::IsFrom_Rewaded = true;
    Reward_Button_Lvls::Rewaded_Level = 5;
    // The reward flag is on, but it names level 5 while level 1 is played. Both the flag and the
    // level number must match before an award is withheld.
    LevelParts p = Enter(1);
    p.gp->Complete();
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kPoints), 70 + PointsOf(1));
    EXPECT_EQ(PlayerPrefs::GetInt(keys::LevelLockKey(2)), 1);
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kMode1), 3);
    EXPECT_TRUE(p.nextButton->activeSelf());
}

TEST_F(Outcome, LevelWithoutPointsAwardsNothingAndSaysSo) {
    testing_support::ExpectErrorLine("GP_Manager: no points for level 7; awarding 0");
    PlayerPrefs::SetInt(keys::kMode1, 9);
    PlayerPrefs::SetInt(keys::kPoints, 40);
    LevelParts p = Enter(7);
    // Leaves entries 0 to 2, so level 7 has no award to look up. The completion must carry on with
    // 0, still opening level 8, and report the gap in a single error line.
    p.gp->Total_Points.resize(3);
    const size_t before = ErrorLines();
    p.gp->Complete();
    EXPECT_EQ(ErrorLines(), before + 1);
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kPoints), 40);
    EXPECT_EQ(p.pointsText->text, "0");
    EXPECT_EQ(p.totalPointsText->text, "40");
    EXPECT_EQ(PlayerPrefs::GetInt(keys::LevelLockKey(8)), 1);
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kMode1), 9);  // 8 >= 9 does not hold
    EXPECT_TRUE(p.completePanel->activeSelf());
}

// --- failure and pause

TEST_F(Outcome, FailureShowsThePanelAndStopsTime) {
    LevelParts p = Enter(2);
    // Called without a cause, so the panel falls back to its neutral sentence. That sentence then
    // counts as the first cause, and the later FaildBecause cannot replace it.
    p.gp->Faild();
    EXPECT_TRUE(p.failedPanel->activeSelf());
    EXPECT_EQ(p.failReason->text, "The level has ended.") << "no cause given: no cause made up";
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    EXPECT_EQ(EventNames().back(), "LEVEL FAILED FUNCTION CALLED");
    EXPECT_EQ(PlayerPrefs::Current().Keys().size(), 2u);  // only the choices the menu stored
    // Reported again: shown and logged again, with the first cause kept.
    p.gp->FaildBecause("You hit a fatal rock.");
    EXPECT_EQ(p.failReason->text, "The level has ended.");
    EXPECT_EQ(CountEvent("LEVEL FAILED FUNCTION CALLED"), 2u);
    EXPECT_TRUE(p.failedPanel->activeSelf());
}

// Completion leaves time running, so the vehicle can still fail afterwards. The failure is
// accepted, stops time and leaves the completion panel up. The reverse order is refused, as
// AFailedLevelStaysFailed shows.
TEST_F(Outcome, FailureOverACompletedLevelShowsBothPanels) {
    LevelParts p = Enter(2);
    p.gp->Complete();
    p.gp->Faild();
    EXPECT_TRUE(p.completePanel->activeSelf());
    EXPECT_TRUE(p.failedPanel->activeSelf());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
}

TEST_F(Outcome, AFailedLevelStaysFailed) {
    PlayerPrefs::SetInt(keys::kMode1, 1);
    LevelParts p = Enter(2);
    p.gp->Faild();
    // Counted after the failure's own event, so an equal count later proves that the refused calls
    // did not even log.
    const size_t events = EventNames().size();
    // No pause, no resume, no completion: nothing pays for a failed level.
    p.gp->Paused();
    p.gp->GP_Buttons_Fun("Resume");
    p.gp->Complete();
    EXPECT_FALSE(p.pausePanel->activeSelf());
    EXPECT_FALSE(p.completePanel->activeSelf());
    EXPECT_TRUE(p.failedPanel->activeSelf());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    EXPECT_FALSE(PlayerPrefs::HasKey(keys::LevelLockKey(3)));
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kPoints), 0);
    EXPECT_EQ(EventNames().size(), events);
    // Its own choices still work.
    p.gp->GP_Buttons_Fun("Restart");
    EXPECT_EQ(EventNames().back(), "USER CLICKED RESTART BUTTON");
}

// Failing has to take the pause panel down itself, because Resume is refused once the level has
// failed and could no longer do it.
TEST_F(Outcome, APausedLevelThatFailsIsNoLongerPaused) {
    LevelParts p = Enter(2);
    p.gp->Paused();
    p.gp->Faild();
    EXPECT_FALSE(p.pausePanel->activeSelf());
    EXPECT_TRUE(p.failedPanel->activeSelf());
}

TEST_F(Outcome, FailureTakesDownTheLoadingOverlayForGood) {
    LevelParts p = Enter(2);
    p.gp->Showinter_Connect();
    // Half a second into the overlay's three, so its routine is still waiting when the failure
    // arrives.
    Frame(0.5);
    ASSERT_TRUE(p.gp->LoadingADS->activeSelf());
    p.gp->Faild();
    EXPECT_FALSE(p.gp->LoadingADS->activeSelf());
    // Restarted later (here by hand): the old overlay routine does not come back.
    Time::setTimeScale(1);
    // These 5 s of game time would carry a surviving routine past both its 1.5 s and its 3 s mark.
    Frames(20, 0.25);
    EXPECT_FALSE(p.gp->LoadingADS->activeSelf());
}

struct TwoPressRow {
    const char* first;
    const char* second;
    int scene;      // loaded at the end of the frame
    // 1 when Next was taken. 0 is also what a missing key reads as, so it stands for Next not
    // having been taken.
    int nextLevel;  // "Next_Level" afterwards
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const TwoPressRow& r, std::ostream* os) {
    *os << r.first << " then " << r.second;
}

class TwoPresses : public Outcome, public ::testing::WithParamInterface<TwoPressRow> {};

// Both presses come before any frame runs, so the first has not yet changed the scene when the
// second arrives. The manager itself must refuse the second, which shows in its event never being
// logged.
TEST_P(TwoPresses, TheFirstPressInAFrameDecides) {
    const TwoPressRow& row = GetParam();
    LevelParts p = Enter(4);
    p.gp->Complete();
    p.gp->GP_Buttons_Fun(row.first);
    p.gp->GP_Buttons_Fun(row.second);
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kNextLevel), row.nextLevel);
    EXPECT_EQ(CountEvent(std::string("USER CLICKED ") + row.second + " BUTTON"), 0u);
    Frames(8, 0.25);  // past the 1.5 s of the home routine
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), row.scene);
}

// Home and Next both end in scene 1, so in the last row only the flag staying 0 tells that Home
// won.
INSTANTIATE_TEST_SUITE_P(Panel, TwoPresses,
                         ::testing::Values(TwoPressRow{"Next", "Restart", 1, 1},
                                           TwoPressRow{"Restart", "Next", 2, 0},
                                           TwoPressRow{"Home", "Next", 1, 0}),
                         [](const auto& tp) { return std::string(tp.param.first) + tp.param.second; });

TEST_F(Outcome, OnceTheLevelIsLeftNothingElseIsTaken) {
    LevelParts p = Enter(4);
    p.gp->Paused();
    p.gp->GP_Buttons_Fun("Home");
    Frame();
    // A later frame: Resume or Restart do not undo the way home.
    p.gp->GP_Buttons_Fun("Resume");
    p.gp->GP_Buttons_Fun("Restart");
    // Time is still stopped because Resume was refused. The way home completes regardless, since
    // its wait runs in real time: 8 frames of 0.25 s are 2 s, past the 1.5 s it needs.
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(p.pausePanel->activeSelf());
    Frames(8, 0.25);
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 1);
}

TEST_F(Outcome, ResumeThenPauseAgainInALaterFrame) {
    LevelParts p = Enter(4);
    p.gp->Paused();
    p.gp->GP_Buttons_Fun("Resume");
    p.gp->GP_Buttons_Fun("Home");  // same frame: not taken
    // Home switches this camera off at once, so finding it on proves that the press was dropped.
    // Resume uses up the frame's one press although it does not leave the level.
    EXPECT_TRUE(p.rovoCamera->activeSelf());
    // A new frame makes the buttons available again; without it the second Resume would be refused
    // like Home was.
    Frame();
    p.gp->Paused();
    p.gp->GP_Buttons_Fun("Resume");
    EXPECT_FALSE(p.pausePanel->activeSelf());
    EXPECT_EQ(CountEvent("USER CLICKED RESUME BUTTON"), 2u);
}

TEST_F(Outcome, PauseAndResume) {
    LevelParts p = Enter(2);
    p.gp->Paused();
    EXPECT_TRUE(p.pausePanel->activeSelf());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    EXPECT_EQ(EventNames().back(), "LEVEL PAUSED FUNCTION CALLED");
    p.gp->GP_Buttons_Fun("Resume");
    EXPECT_FALSE(p.pausePanel->activeSelf());
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(EventNames().back(), "USER CLICKED RESUME BUTTON");
}

// --- panel buttons

TEST_F(Outcome, StartLogsTheEntryAndShowsTheNormalBanners) {
    AdmobManager& ads = AddFacade();
    BuildLevel({.level = 1});
    // Drops whatever was requested while the scene was being built, so the list holds only what
    // the start code asks for.
    ads.requests.clear();
    Frame();
    EXPECT_EQ(CountEvent("User_Entered_GamePlay"), 1u);
    // Every banner hidden first, then the normal layout.
    const std::vector<std::string>& r = ads.requests;
    ASSERT_GE(r.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(r.end() - 2, r.end()),
              (std::vector<std::string>{"banner show 0", "banner show 1"}));
    // The bound is written as i + 2 < size so that the unsigned size is never subtracted from.
    // Searching backwards from position 0 is a prefix test, so each request before the last two
    // must be a hide.
    for (size_t i = 0; i + 2 < r.size(); ++i)
        EXPECT_EQ(r[i].rfind("banner hide ", 0), 0u) << r[i];
}

TEST_F(Outcome, StartWithoutFacadeOnlyLogsTheEntry) {
    LevelParts p = BuildLevel({.level = 1});
    Frame();
    // Compares the whole list, so a second event at the start would fail the test as surely as a
    // missing one.
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"User_Entered_GamePlay"}));
    EXPECT_EQ(GP_Manager::_Instance.get(), p.gp);
}

TEST_F(Outcome, HomeWaitsRealTimeEvenWhilePaused) {
    AdmobManager& ads = AddFacade();
    LevelParts p = Enter(4);
    p.gp->Paused();
    ads.requests.clear();
    p.gp->GP_Buttons_Fun("Home");
    EXPECT_FALSE(p.rovoCamera->activeSelf());
    EXPECT_EQ(ads.requests, (std::vector<std::string>{"interstitial 0"}));
    EXPECT_EQ(EventNames().back(), "USER CLICKED HOME BUTTON");
    Frames(5, 0.25);  // 1.25 s
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 2);
    Frame(0.25);
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 1);
}

// The delay does not depend on an ad being shown: with no ad manager in the scene the camera goes
// off and the menu loads at the same 1.5 s.
TEST_F(Outcome, HomeWithoutFacadeStillGoesHome) {
    LevelParts p = Enter(4);
    p.gp->GP_Buttons_Fun("Home");
    EXPECT_FALSE(p.rovoCamera->activeSelf());
    Frames(5, 0.25);
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 2);
    Frame(0.25);
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 1);
}

TEST_F(Outcome, RestartReloadsTheLevelAndLeavesTheTimeScale) {
    LevelParts p = Enter(4);
    // Follows the manager without keeping it alive, so it turns false when the reload destroys the
    // object. It is still true right after the press, because the load waits for the end of the
    // frame.
    Ref<GP_Manager> gp = p.gp;
    p.gp->Faild();
    const int loads = engine.sceneLoadCount();
    p.gp->GP_Buttons_Fun("Restart");
    EXPECT_EQ(EventNames().back(), "USER CLICKED RESTART BUTTON");
    EXPECT_TRUE(gp);
    Frame();
    EXPECT_FALSE(gp);
    EXPECT_EQ(engine.sceneLoadCount(), loads + 1);
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 2);
    // Restart does not set time running again: the 0 left by the failure outlives the reload, so
    // the next start of the level has to deal with it.
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
}

TEST_F(Outcome, NextStoresAndFlushesTheFlagThenLoadsTheMenu) {
    PrefsStore& store = DiskPrefs();
    LevelParts p = Enter(4);
    p.gp->GP_Buttons_Fun("Next");
    EXPECT_EQ(PlayerPrefs::GetInt(keys::kNextLevel), 1);
    // The flag must be on disk before the scene changes; nothing may still be pending when the
    // press returns.
    EXPECT_FALSE(store.HasPendingChanges());
    EXPECT_EQ(Reread().GetInt(keys::kNextLevel), 1);
    EXPECT_EQ(EventNames().back(), "USER CLICKED NEXT BUTTON");
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 2);
    Frame();
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 1);
}

TEST_F(Outcome, ButtonNamesAreExact) {
    AdmobManager& ads = AddFacade();
    LevelParts p = Enter(4);
    p.gp->Paused();
    ads.requests.clear();
    const size_t events = EventNames().size();
    const int loads = engine.sceneLoadCount();
    // Wrong case, a trailing space and an empty name each miss. The match is exact, and an unknown
    // name is ignored without a log entry, a request or a stored key.
    for (const char* name : {"home", "HOME", "Home ", "restart", "resume", "next", ""})
        p.gp->GP_Buttons_Fun(name);
    EXPECT_EQ(EventNames().size(), events);
    EXPECT_TRUE(ads.requests.empty());
    EXPECT_TRUE(p.rovoCamera->activeSelf());
    EXPECT_TRUE(p.pausePanel->activeSelf());
    EXPECT_FALSE(PlayerPrefs::HasKey(keys::kNextLevel));
    // 2.5 s of frames, enough for a wrongly accepted Home to finish its 1.5 s wait and show up as
    // an extra scene load.
    Frames(10, 0.25);
    EXPECT_EQ(engine.sceneLoadCount(), loads);
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 2);
}

struct ButtonEventRow {
    const char* button;
    const char* event;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const ButtonEventRow& r, std::ostream* os) {
    *os << r.button << " -> " << r.event;
}

class ButtonEvents : public Outcome, public ::testing::WithParamInterface<ButtonEventRow> {};

TEST_P(ButtonEvents, EachButtonLogsItsEventOnce) {
    LevelParts p = Enter(1);
    // Resume is pressed here on a level that was never paused, and it still logs its event.
    p.gp->GP_Buttons_Fun(GetParam().button);
    EXPECT_EQ(EventNames().back(), GetParam().event);
    EXPECT_EQ(CountEvent(GetParam().event), 1u);
}

INSTANTIATE_TEST_SUITE_P(Panel, ButtonEvents,
                         ::testing::Values(ButtonEventRow{"Home", "USER CLICKED HOME BUTTON"},
                                           ButtonEventRow{"Restart", "USER CLICKED RESTART BUTTON"},
                                           ButtonEventRow{"Resume", "USER CLICKED RESUME BUTTON"},
                                           ButtonEventRow{"Next", "USER CLICKED NEXT BUTTON"}),
                         [](const auto& tp) { return std::string(tp.param.button); });

// --- control scheme

TEST_F(Outcome, ControlChangeCyclesTwoOneZero) {
    // Set before the level starts, because the manager takes its cycle position from the current
    // scheme at the start, as the check on Controler_GP shows.
    VehicleControls::SetMobileControlScheme(3);
    LevelParts p = Enter(1);
    EXPECT_EQ(p.gp->Controler_GP, 3);
    // A press sets the scheme one below the position it starts from: 3 gives 2, then 1, then 0.
    // Position 0 does nothing, as the next test shows, so the third press must send the position
    // back to the top instead of leaving it at 0, and the fourth gives 2 again.
    const int expected[] = {2, 1, 0, 2, 1, 0};
    for (int i = 0; i < 6; ++i) {
        p.gp->control_change_GP();
        EXPECT_EQ(VehicleControls::MobileControlScheme(), expected[i]) << "press " << i + 1;
        EXPECT_EQ(CountEvent("USER CLICKED CONTROL CHANGE BUTTON"), static_cast<size_t>(i + 1));
    }
}

TEST_F(Outcome, ControlChangeOutOfTheCycleOnlyLogs) {
    VehicleControls::SetMobileControlScheme(3);
    LevelParts p = Enter(1);
    // 0 and 4 lie just outside the positions 1 to 3, and -2 further out. For these the press is
    // logged, but neither the position nor the scheme moves.
    for (int position : {0, 4, -2}) {
        p.gp->Controler_GP = position;
        p.gp->control_change_GP();
        EXPECT_EQ(p.gp->Controler_GP, position);
        EXPECT_EQ(VehicleControls::MobileControlScheme(), 3);
    }
    EXPECT_EQ(CountEvent("USER CLICKED CONTROL CHANGE BUTTON"), 3u);
}

// --- rewarded extras

struct ExtraRow {
    const char* name;
    // The two halves of one extra: show asks for the ad, given is what runs once the reward is
    // earned. Keeping them as member pointers lets one test body serve all four buttons.
    void (GP_Manager::*show)();
    void (GP_Manager::*given)();
    int slot;  // -1: the control-change button, else the horn index
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const ExtraRow& r, std::ostream* os) {
    *os << r.name;
}

class RewardedExtras : public Outcome, public ::testing::WithParamInterface<ExtraRow> {
  protected:
    GameObject* Locked(const LevelParts& p) const {
        // The sign test comes first because the cast would turn -1 into a huge index.
        return GetParam().slot < 0 ? p.controlAd : p.hornAd[static_cast<size_t>(GetParam().slot)];
    }
    GameObject* Real(const LevelParts& p) const {
        return GetParam().slot < 0 ? p.controlBtn : p.horn[static_cast<size_t>(GetParam().slot)];
    }
    // Every locked and real button other than this row's pair.
    std::vector<GameObject*> Others(const LevelParts& p) const {
        std::vector<GameObject*> out = {p.controlAd, p.controlBtn, p.hornAd[0], p.horn[0],
                                        p.hornAd[1], p.horn[1],    p.hornAd[2], p.horn[2]};
        // Removes by value, so the row's own pair drops out of the eight and six buttons remain.
        std::erase(out, Locked(p));
        std::erase(out, Real(p));
        return out;
    }
};

TEST_P(RewardedExtras, AskingKeepsTheLockUntilTheRewardArrives) {
    AdmobManager& ads = AddFacade();
    LevelParts p = Enter(1);
    ads.requests.clear();
    (p.gp->*GetParam().show)();
    EXPECT_EQ(ads.requests, (std::vector<std::string>{"rewarded 0"}));
    // The ad is only requested here and no reward is ever reported, so the button must stay locked
    // however many frames pass.
    Frames(10);
    EXPECT_TRUE(Locked(p)->activeSelf());
    EXPECT_FALSE(Real(p)->activeSelf());
}

TEST_P(RewardedExtras, TheRewardSwapsOnlyItsOwnButton) {
    LevelParts p = Enter(1);
    // Records how the other six buttons stand rather than assuming it, so the test holds for any
    // starting layout and catches a reward wired to the wrong button.
    std::vector<bool> before;
    for (GameObject* go : Others(p))
        before.push_back(go->activeSelf());
    (p.gp->*GetParam().given)();
    EXPECT_FALSE(Locked(p)->activeSelf());
    EXPECT_TRUE(Real(p)->activeSelf());
    std::vector<bool> after;
    for (GameObject* go : Others(p))
        after.push_back(go->activeSelf());
    EXPECT_EQ(after, before);
}

TEST_P(RewardedExtras, WithoutFacadeAskingDoesNothing) {
    LevelParts p = Enter(1);
    const size_t lines = Log::Get().Lines().size();
    (p.gp->*GetParam().show)();
    Frames(5);
    EXPECT_TRUE(Locked(p)->activeSelf());
    EXPECT_FALSE(Real(p)->activeSelf());
    // Silent as well as harmless: asking with no ad manager may not add a single log line.
    EXPECT_EQ(Log::Get().Lines().size(), lines);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, RewardedExtras,
    ::testing::Values(ExtraRow{"Control", &GP_Manager::Rewaded_Control_Show, &GP_Manager::Rewaded_Cntrol_Givn,
                               -1},
                      ExtraRow{"Horn1", &GP_Manager::Rewaded_Horn1_Show, &GP_Manager::Rewaded_Horn1_Givn, 0},
                      ExtraRow{"Horn2", &GP_Manager::Rewaded_Horn2_Show, &GP_Manager::Rewaded_Horn2_Givn, 1},
                      ExtraRow{"Horn3", &GP_Manager::Rewaded_Horn3_Show, &GP_Manager::Rewaded_Horn3_Givn, 2}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The unlock lives only in the scene's buttons and is not stored, so a rebuilt level starts with
// the locked horn again and the reward has to be earned anew.
TEST_F(Outcome, AnUnlockedHornIsLockedAgainAfterRestart) {
    LevelParts p = Enter(1);
    p.gp->Rewaded_Horn1_Givn();
    p.gp->GP_Buttons_Fun("Restart");
    Frame();
    LevelParts again = Enter(1);
    EXPECT_TRUE(again.hornAd[0]->activeSelf());
    EXPECT_FALSE(again.horn[0]->activeSelf());
}

// --- interstitial after hitching

TEST_F(Outcome, HitchingInterstitialSitsBehindTheOverlay) {
    // The overlay goes up at the call, the ad is requested at 1.5 s, and the overlay comes down at
    // 3 s. In frames of 0.25 s that is the 6th and the 12th, and each mark is checked one frame
    // before and on it.
    AdmobManager& ads = AddFacade();
    LevelParts p = Enter(1);
    ads.requests.clear();
    p.gp->Showinter_Connect();
    EXPECT_TRUE(p.loadingAds->activeSelf());
    Frames(5, 0.25);  // 1.25 s
    EXPECT_TRUE(ads.requests.empty());
    Frame(0.25);  // 1.5 s
    EXPECT_EQ(ads.requests, (std::vector<std::string>{"interstitial 0"}));
    Frames(5, 0.25);  // 2.75 s
    EXPECT_TRUE(p.loadingAds->activeSelf());
    Frame(0.25);  // 3 s
    EXPECT_FALSE(p.loadingAds->activeSelf());
    EXPECT_EQ(Count(ads.requests, "interstitial 0"), 1u);
}

// With nothing to request, the overlay keeps its full length: still up after 11 frames, 2.75 s,
// and gone after the 12th.
TEST_F(Outcome, HitchingOverlayShowsThreeSecondsWithoutFacade) {
    LevelParts p = Enter(1);
    p.gp->Showinter_Connect();
    EXPECT_TRUE(p.loadingAds->activeSelf());
    Frames(11, 0.25);
    EXPECT_TRUE(p.loadingAds->activeSelf());
    Frame(0.25);
    EXPECT_FALSE(p.loadingAds->activeSelf());
}

TEST_F(Outcome, HitchingOverlayWaitsInGameTime) {
    LevelParts p = Enter(1);
    p.gp->Showinter_Connect();
    p.gp->Paused();
    // 5 s pass while paused, well over the overlay's 3 s, yet it stays because its waits count
    // game time, unlike the Home wait. The pause came before any of it had run, so the full 3 s,
    // 12 frames, are still due after Resume.
    Frames(20, 0.25);
    EXPECT_TRUE(p.loadingAds->activeSelf());
    p.gp->GP_Buttons_Fun("Resume");
    Frames(12, 0.25);
    EXPECT_FALSE(p.loadingAds->activeSelf());
}

}  // namespace
