/*
 * Walks the player through a chain of menu panels and keeps the choices made on the way in
 * PlayerPrefs. The three Select methods store an index as soon as a choice is made, while the two
 * typed names are stored later, in acceptedflag. Start puts the stored markers and names back, and
 * ShowProfileOnMainPanel reads the same keys to fill the menu's profile card. Panel changes go
 * through Main_Menu::instance; without a menu the steps still store and track, but no panel
 * changes.
 */
#include "menu/player_profile_selection.h"

#include "core/keys.h"
#include "menu/main_menu.h"
#include "platform/analytics_sdk/analytics_service.h"
#include "platform/prefs/prefs_store.h"
#include "services/analytics_events.h"

using namespace eng;

Ref<Player_Profile_Selection> Player_Profile_Selection::instance;

// ShowProfileOnMainPanel is left out of the registered operations, since Start and SaveProfile
// call it directly.
void Player_Profile_Selection::Describe(TypeBuilder<Player_Profile_Selection>& t) {
    t.classField("instance", &Player_Profile_Selection::instance);
    t.field("CountryFlag", &Player_Profile_Selection::CountryFlag)
        .field("PlayerAvatar", &Player_Profile_Selection::PlayerAvatar)
        .field("CompanyLogo", &Player_Profile_Selection::CompanyLogo)
        .field("PlayerName", &Player_Profile_Selection::PlayerName)
        .field("ComplanyName", &Player_Profile_Selection::ComplanyName)
        .field("country", &Player_Profile_Selection::country)
        .field("player", &Player_Profile_Selection::player)
        .field("company", &Player_Profile_Selection::company)
        .op("CountrySelect", &Player_Profile_Selection::CountrySelect)
        .op("PlayerSelect", &Player_Profile_Selection::PlayerSelect)
        .op("CompanySelect", &Player_Profile_Selection::CompanySelect)
        .op("AcceptedPrivacy", &Player_Profile_Selection::AcceptedPrivacy)
        .op("AcceptedData", &Player_Profile_Selection::AcceptedData)
        .op("AcceptedPlayerName", &Player_Profile_Selection::AcceptedPlayerName)
        .op("AcceptedAvatar", &Player_Profile_Selection::AcceptedAvatar)
        .op("AcceptedCompanyName", &Player_Profile_Selection::AcceptedCompanyName)
        .op("AcceptedCompany", &Player_Profile_Selection::AcceptedCompany)
        .op("acceptedflag", &Player_Profile_Selection::acceptedflag)
        .op("Back_Avatar", &Player_Profile_Selection::Back_Avatar)
        .op("Back_flag", &Player_Profile_Selection::Back_flag)
        .op("Back_Company", &Player_Profile_Selection::Back_Company)
        .op("SaveProfile", &Player_Profile_Selection::SaveProfile);
}

namespace {

void Track(const std::string& name) {
    AnalyticsService::Get().LogEvent(name);
}

using Group = std::vector<Ref<GameObject>>;

// Exactly the marker at the stored index shows; none when the index lies outside the group.
void ShowMarker(const Group& group, int index) {
    // All markers go off first, so a marker lit by an earlier choice does not stay on beside the
    // new one.
    for (const auto& marker : group) {
        if (marker) marker->SetActive(false);
    }
    // The sign is tested before the cast, because a negative index would turn into a huge size_t.
    // With 5 markers, index 4 lights the last one and index 5 lights none.
    if (index >= 0 && static_cast<size_t>(index) < group.size() && group[static_cast<size_t>(index)])
        group[static_cast<size_t>(index)]->SetActive(true);
}

// The sprite of the image on the chosen marker's parent; copied onto `target`'s image when there
// is one, otherwise the target keeps what it shows.
void CopyChoiceImage(const Group& group, int index, const Ref<GameObject>& target) {
    if (!target || index < 0 || static_cast<size_t>(index) >= group.size()) return;
    const Ref<GameObject>& marker = group[static_cast<size_t>(index)];
    if (!marker) return;
    // The picture belongs to the marker's parent, so it can be read whether or not the marker
    // itself is active.
    const Transform* parent = marker->transform().parent();
    const Image* source = parent ? parent->gameObject().GetComponent<Image>() : nullptr;
    Image* image = target->GetComponent<Image>();
    // Nothing is written unless source, sprite and target image all exist, so a missing piece
    // never blanks the target.
    if (!source || !source->sprite || !image) return;
    image->sprite = source->sprite;
}

// Writes the text even when it is empty, unlike PutBackName, which leaves the box alone in that
// case.
void SetLabel(const Ref<GameObject>& go, const std::string& text) {
    if (!go) return;
    if (Text* label = go->GetComponent<Text>()) label->text = text;
}

void PutBackName(const Ref<Text>& box, const std::string& stored) {
    if (box && !stored.empty()) box->text = stored;
}

// The menu's panel and routine steps; skipped when no menu runs.
void Panel(int index) {
    if (Main_Menu::instance) Main_Menu::instance->ActivateMainMenuPanelsFun(index);
}
void ShowInter() {
    if (Main_Menu::instance) Main_Menu::instance->SHOWINTER();
}
void ShowLoadInter() {
    if (Main_Menu::instance) Main_Menu::instance->SHOWloadInter();
}
void ShowPanel() {
    if (Main_Menu::instance) Main_Menu::instance->SHOWPANEL();
}

}  // namespace

void Player_Profile_Selection::Awake() {
    instance = this;
}

void Player_Profile_Selection::Start() {
    // The markers are lit straight from the stored indices; an index outside its group leaves that
    // group unlit.
    ShowMarker(CountryFlag, PlayerPrefs::GetInt(keys::kCountryFlag));
    ShowMarker(PlayerAvatar, PlayerPrefs::GetInt(keys::kPlayerAvatar));
    ShowMarker(CompanyLogo, PlayerPrefs::GetInt(keys::kCompanyLogo));
    // Every cold start goes through these steps again: a returning player finds the names given
    // before in the boxes, so pressing on keeps them instead of storing empty ones.
    PutBackName(PlayerName, PlayerPrefs::GetString(keys::kName));
    PutBackName(ComplanyName, PlayerPrefs::GetString(keys::kCompany));
    // The main panel's card shows the saved profile however the menu was entered (Home from a
    // level, a level that failed to load), not only after the steps' Save.
    if (PlayerPrefs::HasKey(keys::kName) || PlayerPrefs::HasKey(keys::kCompany)) ShowProfileOnMainPanel();
}

// Stores first and lights the marker from the stored value, so the marker shows the same index
// that acceptedflag will read. The value is stored unchecked; one outside the group just leaves no
// marker lit.
void Player_Profile_Selection::CountrySelect(int value) {
    PlayerPrefs::SetInt(keys::kCountryFlag, value);
    ShowMarker(CountryFlag, PlayerPrefs::GetInt(keys::kCountryFlag));
}

// A later choice overwrites the stored index at once, so there is no separate step that confirms
// the avatar.
void Player_Profile_Selection::PlayerSelect(int value) {
    PlayerPrefs::SetInt(keys::kPlayerAvatar, value);
    ShowMarker(PlayerAvatar, PlayerPrefs::GetInt(keys::kPlayerAvatar));
}

void Player_Profile_Selection::CompanySelect(int value) {
    PlayerPrefs::SetInt(keys::kCompanyLogo, value);
    ShowMarker(CompanyLogo, PlayerPrefs::GetInt(keys::kCompanyLogo));
}

// The one step that runs the menu's SHOWloadInter routine; the later ones use SHOWINTER or
// SHOWPANEL.
void Player_Profile_Selection::AcceptedPrivacy() {
    Panel(1);
    ShowLoadInter();
    Track(analytics_events::kAcceptedPrivacyPolicy);
}

void Player_Profile_Selection::AcceptedData() {
    Panel(2);
    ShowPanel();
    Track(analytics_events::kAcceptedDataPermission);
}

// The typed name is not stored here: it stays in its text box until acceptedflag reads it, so the
// box must keep its text until then.
void Player_Profile_Selection::AcceptedPlayerName() {
    Panel(3);
    ShowInter();
    Track(analytics_events::kInputName);
}

void Player_Profile_Selection::AcceptedAvatar() {
    ShowPanel();
    Panel(4);
    Track(analytics_events::kSelectAvatar);
}

// As with the player name, the company name is only in its box after this step and reaches the
// store in acceptedflag.
void Player_Profile_Selection::AcceptedCompanyName() {
    Panel(5);
    ShowInter();
    Track(analytics_events::kInputCompanyName);
}

void Player_Profile_Selection::AcceptedCompany() {
    ShowPanel();
    Panel(6);
    Track(analytics_events::kSelectCompanyLogo);
}

// Ends the choosing: fills the summary images from the stored indices, stores both names and opens
// the summary panel.
void Player_Profile_Selection::acceptedflag() {
    CopyChoiceImage(CountryFlag, PlayerPrefs::GetInt(keys::kCountryFlag), country);
    CopyChoiceImage(PlayerAvatar, PlayerPrefs::GetInt(keys::kPlayerAvatar), player);
    CopyChoiceImage(CompanyLogo, PlayerPrefs::GetInt(keys::kCompanyLogo), company);
    // A missing text box stores an empty string, which replaces any name stored earlier.
    PlayerPrefs::SetString(keys::kName, PlayerName ? PlayerName->text : std::string());
    PlayerPrefs::SetString(keys::kCompany, ComplanyName ? ComplanyName->text : std::string());
    Track(analytics_events::kSelectFlag);
    // The summary images are already in place when panel 7 is activated.
    Panel(7);
    ShowInter();
}

// Returns to panel 3, the one AcceptedPlayerName opens. Going back clears nothing, so the stored
// choices still apply.
void Player_Profile_Selection::Back_Avatar() {
    Panel(3);
    ShowInter();
    Track(analytics_events::kBackToSelectAvatar);
}

void Player_Profile_Selection::Back_flag() {
    Panel(5);
    ShowInter();
    Track(analytics_events::kBackToSelectFlag);
}

void Player_Profile_Selection::Back_Company() {
    Panel(6);
    ShowInter();
    Track(analytics_events::kBackToSelectCompany);
}

// Reads the store and not the text boxes, so the card comes out the same after the steps and on a
// later menu entry. Without a running menu it does nothing.
void Player_Profile_Selection::ShowProfileOnMainPanel() {
    Main_Menu* menu = Main_Menu::instance.get();
    if (!menu) return;
    CopyChoiceImage(CountryFlag, PlayerPrefs::GetInt(keys::kCountryFlag), menu->CountryMain);
    CopyChoiceImage(PlayerAvatar, PlayerPrefs::GetInt(keys::kPlayerAvatar), menu->AvatarMain);
    CopyChoiceImage(CompanyLogo, PlayerPrefs::GetInt(keys::kCompanyLogo), menu->CompanyMain);
    SetLabel(menu->NameOfPlayer, PlayerPrefs::GetString(keys::kName));
    SetLabel(menu->NameOfCompany, PlayerPrefs::GetString(keys::kCompany));
}

// Writes nothing to the store itself. The Select methods and acceptedflag must have run before,
// because the card is filled from what they stored.
void Player_Profile_Selection::SaveProfile() {
    ShowProfileOnMainPanel();
    Panel(8);
    ShowInter();
    Track(analytics_events::kSaveProfileData);
}
