#pragma once
// Every analytics event the game sends, in one place. Dashboards and funnels are keyed on these exact
// texts, spaces and capitals included: changing one splits its history in two. Game events carry no
// parameters; the ad events carry one text parameter whose name and value hold the details.
// The number after each one is its place (1 to 36) in the event list the reports are built from.
#include <cstdint>
#include <string>

namespace analytics_events {

// --- gameplay (GP_Manager)
inline constexpr char kUserEnteredGamePlay[] = "User_Entered_GamePlay";                // 1
inline constexpr char kLevelComplete[] = "LEVEL COMPLETE FUNCTION CALLED";             // 2
inline constexpr char kLevelFailed[] = "LEVEL FAILED FUNCTION CALLED";                 // 3
inline constexpr char kLevelPaused[] = "LEVEL PAUSED FUNCTION CALLED";                 // 4
inline constexpr char kClickedHome[] = "USER CLICKED HOME BUTTON";                     // 5
inline constexpr char kClickedRestart[] = "USER CLICKED RESTART BUTTON";               // 6
inline constexpr char kClickedResume[] = "USER CLICKED RESUME BUTTON";                 // 7
inline constexpr char kClickedNext[] = "USER CLICKED NEXT BUTTON";                     // 8
inline constexpr char kClickedControlChange[] = "USER CLICKED CONTROL CHANGE BUTTON";  // 9

// --- main menu (Main_Menu)
inline constexpr char kUserEnteredMainMenu[] = "User_Entered_MainMenu";  // 10
// 11: a level was chosen; `level` as handed to the level choice, in plain decimal.
inline std::string ClickedLevel(int level) {
    return "USER CLICKED LEVEL " + std::to_string(level) + " NUMBER";
}
inline constexpr char kClickedPlay[] = "USER CLICKED PLAY BUTTON";               // 12
inline constexpr char kClickedSelect[] = "USER CLICKED SELECT BUTTON";           // 13
inline constexpr char kClickedMode1[] = "USER CLICKED MODE1 BUTTON";             // 14
inline constexpr char kClickedMode2[] = "USER CLICKED MODE2 BUTTON";             // 15
inline constexpr char kClickedBack[] = "USER CLICKED BACK BUTTON";               // 16
inline constexpr char kClickedExit[] = "USER CLICKED EXIT BUTTON";               // 17
inline constexpr char kClickedExitNo[] = "USER CLICKED EXIT NO BUTTON";          // 18
inline constexpr char kClickedExitYes[] = "USER CLICKED EXIT YES BUTTON";        // 19
inline constexpr char kClickedBuyVehicle[] = "USER CLICKED BUY VEHICLE BUTTON";  // 20

// --- profile wizard (Player_Profile_Selection)
inline constexpr char kAcceptedPrivacyPolicy[] = "USER Accepted PrivacyPolicy";     // 21
inline constexpr char kAcceptedDataPermission[] = "USER Accepted Data Permission";  // 22
inline constexpr char kInputName[] = "USER Input His Name";                         // 23
inline constexpr char kSelectAvatar[] = "USER Select His Avatar";                   // 24
inline constexpr char kInputCompanyName[] = "USER Input Company Name";              // 25
inline constexpr char kSelectCompanyLogo[] = "USER Select Company Logo";            // 26
inline constexpr char kSelectFlag[] = "USER Select Flag of His Country";            // 27
inline constexpr char kBackToSelectAvatar[] = "USER Go Back To Select Avatar";      // 28
inline constexpr char kBackToSelectFlag[] = "USER Go Back To Select Flag";          // 29
inline constexpr char kBackToSelectCompany[] = "USER Go Back To Select Company";    // 30
inline constexpr char kSaveProfileData[] = "USER Save His Profile Data";            // 31

// --- ad events (the ad unit manager, through FirebaseAnalyticsHandler::LogFirebaseEvent)

// An event with its one parameter, exactly as it leaves the game (leading commas and spaces included).
struct AdEvent {
    std::string name;
    std::string parameterName;
    std::string parameterValue;
    bool operator==(const AdEvent&) const = default;
};

// The ads SDK's ad value cut to its low 32 bits and read as signed: 2^32 + 1 gives 1, and a value
// with bit 31 set comes out negative. The reports have always been keyed on this number.
inline int32_t AdValueLow32(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

inline constexpr char kPaidNamePrefix[] = "adValue.CurrencyCode = ";
inline constexpr char kPaidParameterPrefix[] = ", adValue.Value = ";
inline constexpr char kAppOpenPaidLabel[] = ", Formate = AppOpen, _AppOpen AdId = ";                 // 32
inline constexpr char kInterstitialPaidLabel[] = ", Formate = Interstitial, Interstitial Ad Id = ";  // 33
inline constexpr char kRewardedPaidLabel[] = ", Formate = Rewarded video, Rewarded Ad Id = ";        // 34
inline constexpr char kRewardedInterstitialPaidLabel[] =
    ", Formate = RewardedInterstitial, RewardedInterstitial Ad Id = ";                     // 35
inline constexpr char kAdActionShow[] = "Ad Action = Show";                                // 36
inline constexpr char kRewardedInterstitialType[] = ", Ad Type = RewardedInterstitial";    // 36
inline constexpr char kRewardedInterstitialIdLabel[] = ", RewardedInterstitial Ad Id = ";  // 36

// A paid event: `value` is the SDK's ad value as it hands it (micro-units), `label` one of the four
// paid labels above and `unitId` the ad unit id of the slot that earned it.
inline AdEvent PaidEvent(const std::string& currencyCode, int64_t value, const char* label,
                         const std::string& unitId) {
    return {kPaidNamePrefix + currencyCode, kPaidParameterPrefix + std::to_string(AdValueLow32(value)),
            label + unitId};
}

inline AdEvent AppOpenPaid(const std::string& currencyCode, int64_t value, const std::string& unitId) {
    return PaidEvent(currencyCode, value, kAppOpenPaidLabel, unitId);  // 32
}
inline AdEvent InterstitialPaid(const std::string& currencyCode, int64_t value, const std::string& unitId) {
    return PaidEvent(currencyCode, value, kInterstitialPaidLabel, unitId);  // 33
}
inline AdEvent RewardedPaid(const std::string& currencyCode, int64_t value, const std::string& unitId) {
    return PaidEvent(currencyCode, value, kRewardedPaidLabel, unitId);  // 34
}
inline AdEvent RewardedInterstitialPaid(const std::string& currencyCode, int64_t value,
                                        const std::string& unitId) {
    return PaidEvent(currencyCode, value, kRewardedInterstitialPaidLabel, unitId);  // 35
}
// 36: a rewarded interstitial starts to show.
inline AdEvent RewardedInterstitialShow(const std::string& unitId) {
    return {kAdActionShow, kRewardedInterstitialType, kRewardedInterstitialIdLabel + unitId};
}

// What the ad unit manager writes through its PrintStatus when the SDK's paid callback has no value.
inline constexpr char kAdValueMissing[] = "AdValue is null in OnAdPaid callback.";

}  // namespace analytics_events
