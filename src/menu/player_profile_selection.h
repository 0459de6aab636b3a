#pragma once
// The profile steps before the main panel: privacy and data consent, player name, avatar, company
// name and logo, country flag, then a summary that puts the profile on the main panel. Choices are
// kept in the preferences store and pre-selected at the next cold start; the names given before
// are back in their boxes.
#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/ui/widgets.h"

class Player_Profile_Selection : public eng::Component {
    ENG_COMPONENT(Player_Profile_Selection)
  public:
    // The most recently created wizard.
    static eng::Ref<Player_Profile_Selection> instance;

    // One selection marker per choice; each marker's parent carries the choice's image.
    std::vector<eng::Ref<eng::GameObject>> CountryFlag;
    std::vector<eng::Ref<eng::GameObject>> PlayerAvatar;
    std::vector<eng::Ref<eng::GameObject>> CompanyLogo;
    eng::Ref<eng::Text> PlayerName;
    eng::Ref<eng::Text> ComplanyName;
    // Summary images of the chosen flag, avatar and logo.
    eng::Ref<eng::GameObject> country;
    eng::Ref<eng::GameObject> player;
    eng::Ref<eng::GameObject> company;

    void Awake() override;
    void Start() override;

    void CountrySelect(int value);
    void PlayerSelect(int value);
    void CompanySelect(int value);

    void AcceptedPrivacy();
    void AcceptedData();
    void AcceptedPlayerName();
    void AcceptedAvatar();
    void AcceptedCompanyName();
    void AcceptedCompany();
    void acceptedflag();
    void Back_Avatar();
    void Back_flag();
    void Back_Company();
    void SaveProfile();
    // The stored names and choices on the main panel's profile card.
    void ShowProfileOnMainPanel();
};
