#pragma once
// The level's outcome and the buttons around the driving view: completion (points and unlocks),
// failure, pause, the panel buttons, the control-scheme cycle, rewarded extras and the
// interstitials after hitching and on the way home.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/ui/widgets.h"

class GP_Manager : public eng::Component {
    ENG_COMPONENT(GP_Manager)
  public:
    static eng::Ref<GP_Manager> _Instance;

    eng::Ref<eng::GameObject> Complete_Panel;
    eng::Ref<eng::GameObject> Failed_Panel;
    eng::Ref<eng::GameObject> Pause_Panel;
    eng::Ref<eng::GameObject> Cntrl_btn_AD;
    eng::Ref<eng::GameObject> Cntrl_Btn;
    eng::Ref<eng::GameObject> Hornbtn;
    eng::Ref<eng::GameObject> Hornbtn2;
    eng::Ref<eng::GameObject> Hornbtn3;
    eng::Ref<eng::GameObject> Hornbtn1AD;
    eng::Ref<eng::GameObject> Hornbtn2AD;
    eng::Ref<eng::GameObject> Hornbtn3AD;
    eng::Ref<eng::GameObject> Nxt_Btn;
    eng::Ref<eng::GameObject> LoadingADS;
    int levelno_gp = 0;
    int Controler_GP = 3;
    int levelno_gpnxt = 0;
    std::vector<int> Total_Points;
    eng::Ref<eng::Text> points_text;
    eng::Ref<eng::Text> Total_Points_text;
    // On the failure panel: what ended the level.
    eng::Ref<eng::Text> Failed_Reason_Text;

    void Awake() override;
    void Start() override;

    void Complete();
    void Faild();
    // Fails the level saying why ("You hit a fatal rock."); Faild alone says only that it ended.
    void FaildBecause(const std::string& reason);
    void Paused();
    void GP_Buttons_Fun(std::string BTN);
    void control_change_GP();
    void Rewaded_Control_Show();
    void Rewaded_Horn1_Show();
    void Rewaded_Horn2_Show();
    void Rewaded_Horn3_Show();
    void Rewaded_Cntrol_Givn();
    void Rewaded_Horn1_Givn();
    void Rewaded_Horn2_Givn();
    void Rewaded_Horn3_Givn();
    void Showinter_Connect();

    // A failed level stays failed: no pause, no resume, no completion.
    bool failed() const { return failed_; }

  private:
    // The outcome panels end what was under way while the level ran: the overlay around the
    // interstitial after hitching goes, so the panel's buttons take the player's taps.
    void EndOverlays();

    bool failed_ = false;
    // Home, Restart or Next was chosen: the level is being left, nothing else is taken.
    bool leaving_ = false;
    // The panels' choice of this frame; a second press in it is not taken.
    eng::FrameLatch choice_;

    eng::Routine HomeRoutine();
    eng::Routine InterstitialAfterHitching();
    void AskReward(void (GP_Manager::*given)());
};
