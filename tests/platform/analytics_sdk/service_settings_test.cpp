// What the service keeps besides events: the user property and session timeout, the counted
// warnings for names a live service would reject (the events still go out as sent), and Reset.
#include <gtest/gtest.h>
#include <ostream>

#include <chrono>
#include <string>

#include "platform/analytics_sdk/analytics_service.h"
#include "platform/device/log.h"

using namespace eng;

namespace {

// The service and the log are process-wide singletons, so what one test leaves in them would be
// seen by the next. Both are therefore cleared before and after each test.
class ServiceSettings : public ::testing::Test {
  protected:
    void SetUp() override {
        Service().Configure({});
        Service().Reset();
        // The warning tests count log lines, so the log has to be on and start empty, whatever ran
        // earlier in this process.
        Log::Get().SetEnabled(true);
        Log::Get().Clear();
    }
    void TearDown() override {
        Service().Reset();
        Log::Get().Clear();
    }
    static AnalyticsService& Service() { return AnalyticsService::Get(); }
    // Matches a phrase from the warning text, so unrelated log lines do not disturb the counts.
    // Rewording that message means changing it here too.
    static size_t WarningLines() { return Log::Get().Count("a live service would reject it"); }
};

// An unset property reads as nullopt rather than as an empty string. Reset drops the properties
// and puts the timeout back to its default, so 90 seconds does not outlive it.
TEST_F(ServiceSettings, UserPropertyAndSessionTimeout) {
    EXPECT_EQ(Service().UserProperty(AnalyticsService::kSignUpMethod), std::nullopt);
    Service().SetUserProperty(AnalyticsService::kSignUpMethod, "Google");
    Service().SetUserProperty("favourite_truck", "red");
    Service().SetUserProperty("favourite_truck", "blue");
    EXPECT_EQ(Service().UserProperty(AnalyticsService::kSignUpMethod), "Google");
    EXPECT_EQ(Service().UserProperty("favourite_truck"), "blue") << "the latest value holds";

    Service().SetSessionTimeoutDuration(std::chrono::seconds(90));
    EXPECT_EQ(Service().SessionTimeoutDuration(), std::chrono::seconds(90));

    Service().Reset();
    EXPECT_EQ(Service().UserProperty(AnalyticsService::kSignUpMethod), std::nullopt);
    EXPECT_EQ(Service().SessionTimeoutDuration(), AnalyticsService::kDefaultSessionTimeout);
}

// One event to send and the number of its texts that draw a warning each time it is sent.
struct NameRow {
    const char* label;
    std::string eventName;
    std::string paramName;  // empty: no parameter
    std::string paramValue;
    size_t warnings;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const NameRow& r, std::ostream* os) {
    *os << r.label;
}

// Exactly at the longest accepted name; one more letter is rejected. Must stay above kNames, which
// is built from it: objects in one file are initialized from top to bottom.
const std::string k40(40, 'a');

// The rows sit on both sides of each limit: names of 40 and 41 characters, parameter values of 100
// and 101. A text counts once however many rules it breaks, so paid_event gives 2, one for the
// event name and one for the parameter name. Its value has commas and spaces but is short, and
// adds nothing.
const NameRow kNames[] = {
    {"plain", "level_start", "", "", 0},
    {"mixed_case", "User_Entered_GamePlay", "", "", 0},
    {"forty_long", k40, "", "", 0},
    {"forty_one_long", k40 + "b", "", "", 1},
    {"spaces", "LEVEL COMPLETE FUNCTION CALLED", "", "", 1},
    {"punctuation", "adValue.CurrencyCode", "", "", 1},
    {"leading_digit", "1st_level", "", "", 1},
    {"empty", "", "", "", 1},
    {"good_parameter", "ad_paid", "value", std::string(100, 'v'), 0},
    {"long_value", "ad_paid", "value", std::string(101, 'v'), 1},
    {"paid_event", "adValue.CurrencyCode = USD", ", adValue.Value = 750",
     ", Formate = AppOpen, _AppOpen AdId = x", 2},
};

class NameRules : public ServiceSettings, public ::testing::WithParamInterface<NameRow> {};

// Three sends separate the two tallies: paid_event ends with 3 * 2 = 6 counted warnings but only 2
// log lines.
TEST_P(NameRules, RejectableNamesAreSentAsGivenWithACountedWarning) {
    const NameRow& row = GetParam();
    // A row without a parameter must send an empty list. A parameter with an empty name would be
    // one more text to check.
    const AnalyticsParams params =
        row.paramName.empty() ? AnalyticsParams{} : AnalyticsParams{{row.paramName, row.paramValue}};
    for (int i = 0; i < 3; ++i)
        Service().LogEvent(row.eventName, params);

    const auto events = Service().Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].name, row.eventName) << "recorded exactly as sent";
    EXPECT_EQ(events[2].params, params);
    EXPECT_EQ(Service().NameWarnings(), 3 * row.warnings) << "every send counts";
    EXPECT_EQ(WarningLines(), row.warnings) << "each offending text is written to the log once";
}

// The labels become part of the test names, so they have to be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Names, NameRules, ::testing::ValuesIn(kNames),
                         [](const auto& p) { return std::string(p.param.label); });

// The count without an argument is the sum over all texts, here 2 + 1 = 3, while the log holds one
// line for each of the two different texts.
TEST_F(ServiceSettings, WarningsAreCountedPerTextAndClearedWithTheEvents) {
    Service().LogEvent("USER CLICKED HOME BUTTON");
    Service().LogEvent("USER CLICKED HOME BUTTON");
    Service().LogEvent("USER CLICKED NEXT BUTTON");
    Service().LogEvent("fine_name");
    EXPECT_EQ(Service().NameWarnings("USER CLICKED HOME BUTTON"), 2u);
    EXPECT_EQ(Service().NameWarnings("USER CLICKED NEXT BUTTON"), 1u);
    EXPECT_EQ(Service().NameWarnings("fine_name"), 0u);
    EXPECT_EQ(Service().NameWarnings(), 3u);
    EXPECT_EQ(WarningLines(), 2u);
    EXPECT_TRUE(Log::Get().Contains("\"USER CLICKED HOME BUTTON\" has spaces"));

    // Clear also forgets which texts were already reported. The log itself is not cleared here, so
    // the repeated name takes it from 2 lines to 3.
    Service().Clear();
    EXPECT_EQ(Service().NameWarnings(), 0u);
    Service().LogEvent("USER CLICKED HOME BUTTON");
    EXPECT_EQ(WarningLines(), 3u) << "after Clear the name is reported again";
}

// The number inside the parameter name makes each text new, so reporting once per text would not
// hold the log back. With five texts over the cap, the last five are counted and recorded but not
// logged.
TEST_F(ServiceSettings, EverChangingTextsAreOnlyCountedPastTheCap) {
    const size_t n = AnalyticsService::kMaxReportedTexts + 5;
    for (size_t i = 0; i < n; ++i)
        Service().LogEvent("ad_paid", ", adValue.Value = " + std::to_string(i), "v");
    EXPECT_EQ(Service().NameWarnings(), n);
    EXPECT_EQ(WarningLines(), AnalyticsService::kMaxReportedTexts);
    EXPECT_EQ(Service().Events().size(), n) << "every event is still recorded";
}

}  // namespace
