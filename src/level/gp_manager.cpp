/*
 * Decides how a level ends and answers the buttons around it. Awake fixes the level number, which
 * Complete then uses for the award, the unlock key and the mode's progress count. Pausing and
 * failing both stop game time, and failure sets a flag that blocks later completion, pause and
 * resume. Leaving through Home, Restart or Next sets a second flag that shuts out further presses.
 * Rewarded buttons ask for an ad and give way to the real control in its callback.
 */
#include "level/gp_manager.h"

#include "ads/ads_controller.h"
#include "core/ads_hooks.h"
#include "core/keys.h"
#include "core/shared_flags.h"
#include "core/stored_counts.h"
#include "level/game_manager.h"
#include "platform/analytics_sdk/analytics_service.h"
#include "platform/device/log.h"
#include "platform/engine/engine.h"
#include "platform/prefs/prefs_store.h"
#include "platform/vehicle/vehicle_input.h"
#include "services/analytics_events.h"

using namespace eng;

Ref<GP_Manager> GP_Manager::_Instance;

void GP_Manager::Describe(TypeBuilder<GP_Manager>& t) {
    t.classField("_Instance", &GP_Manager::_Instance);
    t.field("Complete_Panel", &GP_Manager::Complete_Panel)
        .field("Failed_Panel", &GP_Manager::Failed_Panel)
        .field("Pause_Panel", &GP_Manager::Pause_Panel)
        .field("Cntrl_btn_AD", &GP_Manager::Cntrl_btn_AD)
        .field("Cntrl_Btn", &GP_Manager::Cntrl_Btn)
        .field("Hornbtn", &GP_Manager::Hornbtn)
        .field("Hornbtn2", &GP_Manager::Hornbtn2)
        .field("Hornbtn3", &GP_Manager::Hornbtn3)
        .field("Hornbtn1AD", &GP_Manager::Hornbtn1AD)
        .field("Hornbtn2AD", &GP_Manager::Hornbtn2AD)
        .field("Hornbtn3AD", &GP_Manager::Hornbtn3AD)
        .field("Nxt_Btn", &GP_Manager::Nxt_Btn)
        .field("LoadingADS", &GP_Manager::LoadingADS)
        .field("levelno_gp", &GP_Manager::levelno_gp)
        .field("Controler_GP", &GP_Manager::Controler_GP)
        .field("levelno_gpnxt", &GP_Manager::levelno_gpnxt)
        .field("Total_Points", &GP_Manager::Total_Points)
        .field("points_text", &GP_Manager::points_text)
        .field("Total_Points_text", &GP_Manager::Total_Points_text)
        .field("Failed_Reason_Text", &GP_Manager::Failed_Reason_Text)
        .op("Complete", &GP_Manager::Complete)
        .op("Faild", &GP_Manager::Faild)
        .op("Paused", &GP_Manager::Paused)
        .op("GP_Buttons_Fun", &GP_Manager::GP_Buttons_Fun)
        .op("control_change_GP", &GP_Manager::control_change_GP)
        .op("Rewaded_Control_Show", &GP_Manager::Rewaded_Control_Show)
        .op("Rewaded_Horn1_Show", &GP_Manager::Rewaded_Horn1_Show)
        .op("Rewaded_Horn2_Show", &GP_Manager::Rewaded_Horn2_Show)
        .op("Rewaded_Horn3_Show", &GP_Manager::Rewaded_Horn3_Show)
        .op("Rewaded_Cntrol_Givn", &GP_Manager::Rewaded_Cntrol_Givn)
        .op("Rewaded_Horn1_Givn", &GP_Manager::Rewaded_Horn1_Givn)
        .op("Rewaded_Horn2_Givn", &GP_Manager::Rewaded_Horn2_Givn)
        .op("Rewaded_Horn3_Givn", &GP_Manager::Rewaded_Horn3_Givn)
        .op("Showinter_Connect", &GP_Manager::Showinter_Connect)
        .op("HomeRoutine", &GP_Manager::HomeRoutine)
        .op("InterstitialAfterHitching", &GP_Manager::InterstitialAfterHitching);
}

namespace {
void Track(const std::string& name) {
    AnalyticsService::Get().LogEvent(name);
}

void Activate(const Ref<GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}
}  // namespace

void GP_Manager::Awake() {
    // This overwrites whatever the scene data put in the two fields. Level 9 is followed by 10,
    // the first level of the second mode.
    levelno_gp = PlayedLevelNumber();
    levelno_gpnxt = levelno_gp + 1;
}

void GP_Manager::Start() {
    if (!_Instance) _Instance = this;
    Track(analytics_events::kUserEnteredGamePlay);
    if (AdsController::Instance) {
        AdsController::Instance->HideAllBanners_Admob();
        AdsController::Instance->ShowBannerAd_Admob(0);
        AdsController::Instance->ShowBannerAd_Admob(1);
    }
}

void GP_Manager::EndOverlays() {
    // The name has to match the one given to StartCoroutine in Showinter_Connect. A stopped
    // routine no longer hides its own overlay, so the next line does that. If it was still in its
    // first wait, its interstitial is not requested.
    StopCoroutine("InterstitialAfterHitching");
    Activate(LoadingADS, false);
}

void GP_Manager::Complete() {
    if (failed_) {
        Log::Get().Info("GP_Manager: the level has failed; no completion");
        return;
    }
    EndOverlays();
    // A level played without award still shows the completion panel and logs the event, but gets
    // no Next button, unlock, points or progress.
    if (Reward_Button_Lvls_Shared::PlaysWithoutAward(levelno_gp)) {
        Activate(Nxt_Btn, false);
    } else {
        PlayerPrefs::SetInt(keys::LevelLockKey(levelno_gpnxt), 1);
        int award = 0;
        // The points table may be shorter than the level count. A missing entry awards 0, while
        // the unlock and the progress still go ahead.
        if (levelno_gp >= 0 && static_cast<size_t>(levelno_gp) < Total_Points.size()) {
            award = Total_Points[static_cast<size_t>(levelno_gp)];
        } else {
            Log::Get().Error("GP_Manager: no points for level " + std::to_string(levelno_gp) +
                             "; awarding 0");
        }
        if (points_text) points_text->text = std::to_string(award);
        const int balance = stored_counts::AddTo(keys::kPoints, award);
        if (Total_Points_text) Total_Points_text->text = std::to_string(balance);
        // Each mode counts its own levels: 0-9 raise "Mode1", 10-19 raise "Mode2".
        const int n = levelno_gp;
        if (n >= 0 && n <= 9) {
            // Progress rises when the finished level is at or past the stored count, so replaying
            // an earlier one adds nothing. With 4 stored, finishing level 3 gives 4 >= 4 and
            // raises it to 5, while level 2 gives 3 and leaves it.
            if (n + 1 >= PlayerPrefs::GetInt(keys::kMode1)) {
                stored_counts::AddTo(keys::kMode1, 1);
                PlayerPrefs::Save();
            }
        } else if (n >= 10 && n <= 19) {
            // The second mode counts from its own first level, hence the 10: with 3 stored, level
            // 12 gives 13 >= 13 and counts. The saturating sum keeps a huge stored value from
            // overflowing.
            if (n + 1 >= stored_counts::SaturatingAdd(PlayerPrefs::GetInt(keys::kMode2), 10)) {
                stored_counts::AddTo(keys::kMode2, 1);
                PlayerPrefs::Save();
            }
        }
    }
    Activate(Complete_Panel, true);
    Track(analytics_events::kLevelComplete);
}

void GP_Manager::Faild() {
    FaildBecause("");
}

void GP_Manager::FaildBecause(const std::string& reason) {
    // The first cause stays: a second report in the same moment does not rename it.
    if (Failed_Reason_Text && !failed_)
        Failed_Reason_Text->text = reason.empty() ? "The level has ended." : reason;
    // Set after the text above, which reads the flag to tell a first report from a later one.
    failed_ = true;
    EndOverlays();
    // A failed level is not paused: the failure panel is the one choice left.
    Activate(Pause_Panel, false);
    Activate(Failed_Panel, true);
    Time::setTimeScale(0);
    Track(analytics_events::kLevelFailed);
}

void GP_Manager::Paused() {
    if (failed_ || leaving_) return;
    Activate(Pause_Panel, true);
    Time::setTimeScale(0);
    Track(analytics_events::kLevelPaused);
}

void GP_Manager::GP_Buttons_Fun(std::string BTN) {
    if (BTN != "Home" && BTN != "Restart" && BTN != "Resume" && BTN != "Next") return;
    // The first press in a frame decides, and once the level is being left nothing else is taken:
    // a Restart in the same frame as Next would load the level again with "Next_Level" set.
    if (leaving_ || choice_.TakenThisFrame()) return;
    // Refused before the choice is taken, so Restart or Home pressed in the same frame still
    // counts.
    if (BTN == "Resume" && failed_) return;
    choice_.Take();
    leaving_ = BTN != "Resume";
    if (BTN == "Home") {
        if (Game_Manager* gm = Game_Manager::_Instance.get()) Activate(gm->rovo_camera, false);
        if (AdsController::Instance) AdsController::Instance->ShowInterstitialAd_Admob();
        StartCoroutine(HomeRoutine(), "HomeRoutine");
        Track(analytics_events::kClickedHome);
    } else if (BTN == "Restart") {
        SceneManager::LoadScene(2);
        Track(analytics_events::kClickedRestart);
    } else if (BTN == "Resume") {
        Time::setTimeScale(1);
        Activate(Pause_Panel, false);
        Track(analytics_events::kClickedResume);
    } else if (BTN == "Next") {
        SceneManager::LoadScene(1);
        PlayerPrefs::SetInt(keys::kNextLevel, 1);
        PlayerPrefs::Save();
        Track(analytics_events::kClickedNext);
    }
}

Routine GP_Manager::HomeRoutine() {
    // Counted in real time because Home can be pressed from a panel that has set the time scale to
    // 0, where a game-time wait would not end.
    co_await WaitForSecondsRealtime{1.5};
    SceneManager::LoadScene(1);
}

void GP_Manager::control_change_GP() {
    int c = Controler_GP - 1;
    // Controler_GP runs from 1 to 3, and c, one less, is the scheme handed over. From the default
    // 3 the presses set schemes 2, 1, 0 and then 2 again. Another value changes neither field nor
    // scheme, though the click is still logged.
    if (c >= 0 && c <= 2) {
        static const int kNext[] = {3, 1, 2};
        Controler_GP = kNext[c];
        VehicleControls::SetMobileControlScheme(c);
    }
    Track(analytics_events::kClickedControlChange);
}

// Takes the grant as a member pointer so the four rewarded buttons share one path. The callback
// holds a Ref and looks it up when it runs, because the scene may have gone while the ad was
// showing; then nothing is granted. With no ads controller the request ends here.
void GP_Manager::AskReward(void (GP_Manager::*given)()) {
    if (!AdsController::Instance) return;
    Ref<GP_Manager> self = this;
    AdsController::Instance->ShowRewardedAd_Admob([self, given] {
        if (GP_Manager* gp = self.get()) (gp->*given)();
    });
}

void GP_Manager::Rewaded_Control_Show() {
    AskReward(&GP_Manager::Rewaded_Cntrol_Givn);
}
void GP_Manager::Rewaded_Horn1_Show() {
    AskReward(&GP_Manager::Rewaded_Horn1_Givn);
}
void GP_Manager::Rewaded_Horn2_Show() {
    AskReward(&GP_Manager::Rewaded_Horn2_Givn);
}
void GP_Manager::Rewaded_Horn3_Show() {
    AskReward(&GP_Manager::Rewaded_Horn3_Givn);
}

void GP_Manager::Rewaded_Cntrol_Givn() {
    Activate(Cntrl_Btn, true);
    Activate(Cntrl_btn_AD, false);
}
void GP_Manager::Rewaded_Horn1_Givn() {
    Activate(Hornbtn, true);
    Activate(Hornbtn1AD, false);
}
void GP_Manager::Rewaded_Horn2_Givn() {
    Activate(Hornbtn2, true);
    Activate(Hornbtn2AD, false);
}
void GP_Manager::Rewaded_Horn3_Givn() {
    Activate(Hornbtn3, true);
    Activate(Hornbtn3AD, false);
}

void GP_Manager::Showinter_Connect() {
    StartCoroutine(InterstitialAfterHitching(), "InterstitialAfterHitching");
}

Routine GP_Manager::InterstitialAfterHitching() {
    const core::FullScreenFlow flow;
    Activate(LoadingADS, true);
    // These waits run in game time, so a stopped clock holds the overlay up. That is why a failure
    // ends the routine through EndOverlays.
    co_await WaitForSeconds{1.5};
    if (AdsController::Instance) AdsController::Instance->ShowInterstitialAd_Admob();
    co_await WaitForSeconds{1.5};
    Activate(LoadingADS, false);
}
