#pragma once
// The menu scene's controller: which panel opens on entry, the generic buttons, the panels, the
// loading-overlay routines, links and quit; level choice and level locks; the vehicle browser
// with purchase, selection and the rewarded unlock.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/media/assets.h"
#include "platform/ui/widgets.h"

class Main_Menu : public eng::Component {
    ENG_COMPONENT(Main_Menu)
  public:
    // The most recently created menu (the profile steps drive its panels through it).
    static eng::Ref<Main_Menu> instance;

    bool Is_Level_locked = false;
    bool Is_Vehilces_Locked = false;
    eng::Ref<eng::GameObject> LoadingPanel;
    std::vector<eng::Ref<eng::GameObject>> MainMenuPanels;
    std::vector<eng::Ref<eng::GameObject>> Vehicles;
    std::vector<eng::Ref<eng::GameObject>> Vehicle_Spec;
    std::vector<eng::Ref<eng::Button>> levelbuttons;
    int Next_Level_Int = 0;
    int Selected_Car_No_Int = 0;
    eng::Ref<eng::GameObject> Not_Enough_Cashh_Panel;
    eng::Ref<eng::GameObject> Loading_Panel;
    eng::Ref<eng::GameObject> Ads_Loading_Panel;
    eng::Ref<eng::GameObject> Buy_Btn_AD;
    eng::Ref<eng::Text> Total_Points_Text;
    eng::Ref<eng::Text> Cars_Points_Text;
    eng::Ref<eng::Text> OWNED_Text;
    eng::Ref<eng::Button> buy_btn;
    eng::Ref<eng::Button> select_btn;
    std::vector<eng::Sprite> lvls_sprite;
    eng::Ref<eng::GameObject> CountryMain;
    eng::Ref<eng::GameObject> AvatarMain;
    eng::Ref<eng::GameObject> CompanyMain;
    eng::Ref<eng::GameObject> NameOfPlayer;
    eng::Ref<eng::GameObject> NameOfCompany;

    void Awake() override;
    // Menu entry.
    void Start() override;
    // The vehicle browser follows the balance and ownership.
    void Update() override;

    // --- panels, generic buttons, links, routines
    void Main_Menu_Buttons(std::string btn);
    void ActivateMainMenuPanelsFun(int PanelNo);
    void DeactivateAllMainMenuPanelFun();
    void OpenUrl(std::string Url);
    void Links(std::string link);
    void SHOWINTER();
    void SHOWloadInter();
    void SHOWload();
    void SHOWPANELWITHOUTINTER();
    void SHOWPANEL();
    eng::Routine INTER();
    eng::Routine loadInter();
    eng::Routine load();
    eng::Routine WITHOUTINTER();
    eng::Routine SHOWPANEL_();

    // --- levels
    void LevelSelect(int x);
    void Next_Scene();
    void Levels_Lock();

    // --- vehicles
    void Vehicle_Selection(int value);
    void BuyFun();
    void SelectFun();
    void Rewaded_Show_Vehicles();
    void Reward_Given_Vehicles();

  private:
    void InitialiseVehicleOwnership();
    // The ownership key of the vehicle at `index`; empty when there is no such vehicle.
    std::string OwnershipKey(int index) const;
    bool ShownIndexValid() const;
    // The shown vehicle's ownership key is set (any non-zero value counts).
    bool ShownVehicleOwned() const;
    // Shows the vehicle at `index` (within `Vehicles`) and its details.
    void Show(int index);
    void OpenOnConfirmedVehicle();
};

// An address the menu hands to the platform's link opener: http or https, a host, nothing that
// a handler could take for something else (no spaces or control characters).
bool IsWebAddress(std::string_view url);
