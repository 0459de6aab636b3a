// The analytics handler: ad events wait for initialisation while game events go straight to the
// service, what initialisation sets on the service and writes as debug lines, the group form, and
// what a second handler does.
#include "services/firebase_analytics_handler.h"

#include <gtest/gtest.h>
#include <ostream>

#include <chrono>
#include <optional>

#include "services/analytics_events.h"
#include "services_rig.h"
#include "support/error_lines.h"

using namespace eng;
namespace ev = analytics_events;

namespace {

// Puts a handler component on the rig's engine and reads back what reached the shared analytics
// service and the log. Make creates the component on a fresh object in the current scene, and
// SendAll pushes the same three calls through it, so a test can compare the results before and
// after InitializeFirebase_Analytics. That call is what opens the handler's own road to the
// service. Events sent straight to Service() need no such step, and the tests use them as the
// contrast.
class Handler : public services_rig::ServicesRig {
  protected:
    FirebaseAnalyticsHandler& Make() { return Object("Services").AddComponent<FirebaseAnalyticsHandler>(); }
    static AnalyticsService& Service() { return AnalyticsService::Get(); }
    // Covers three shapes of call: a name with one parameter, a name alone, and a group with one
    // pair. After initialisation they must arrive as three events in this order, which the callers
    // check by index.
    static void SendAll(FirebaseAnalyticsHandler& h) {
        const ev::AdEvent paid = ev::RewardedPaid("USD", 750, "unit-1");
        h.LogFirebaseEvent(paid.name, paid.parameterName, paid.parameterValue);
        h.LogFirebaseEvent("plain_ad_event");
        h.LogFirebaseEvent_Group("grouped", 1, {"a"}, {"1"});
    }
};

TEST_F(Handler, AdEventsBeforeInitialisationAreDroppedWhileGameEventsGoOut) {
    FirebaseAnalyticsHandler& h = Make();
    EXPECT_EQ(FirebaseAnalyticsHandler::Instance.get(), &h);

    SendAll(h);
    EXPECT_TRUE(Log::Get().Lines().empty()) << "dropped without a message";
    Service().LogEvent(ev::kLevelComplete);  // the game's own road, at the same moment
    EXPECT_EQ(EventNames(), std::vector<std::string>{ev::kLevelComplete});

    h.InitializeFirebase_Analytics();
    // Drops the level event logged above. Left in, it would be events[0] and the count below would
    // be 4 instead of 3.
    Service().Clear();
    SendAll(h);
    const auto events = Service().Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].name, "adValue.CurrencyCode = USD");
    // The ad event carries a single pair: the currency is in the event name, the amount 750 is in
    // the parameter's name, and the format and unit share its value.
    EXPECT_EQ(
        events[0].params,
        (AnalyticsParams{{", adValue.Value = 750", ", Formate = Rewarded video, Rewarded Ad Id = unit-1"}}));
    EXPECT_EQ(events[1].name, "plain_ad_event");
    EXPECT_TRUE(events[1].params.empty());
    EXPECT_EQ(events[2].params, (AnalyticsParams{{"a", "1"}}));
}

TEST_F(Handler, InitialisationSetsTheServiceUp) {
    // Both settings start away from what initialisation should leave, off and 5 minutes, so the
    // checks for on and 30 minutes cannot pass on values that were already there.
    Service().SetCollectionEnabled(false);
    Service().SetSessionTimeoutDuration(std::chrono::minutes(5));
    FirebaseAnalyticsHandler& h = Make();

    h.InitializeFirebase_Analytics();
    EXPECT_TRUE(h.isInitialized);
    EXPECT_TRUE(Service().CollectionEnabled());
    EXPECT_EQ(Service().UserProperty(AnalyticsService::kSignUpMethod), std::optional<std::string>("Google"));
    EXPECT_EQ(Service().SessionTimeoutDuration(), std::chrono::minutes(30));
}

struct DebugRow {
    const char* label;
    bool facade;
    bool debugMode;
    bool linesWritten;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const DebugRow& r, std::ostream* os) {
    *os << r.label;
}

class InitialisationDebugLines : public Handler, public ::testing::WithParamInterface<DebugRow> {};

TEST_P(InitialisationDebugLines, AreWrittenOnlyWithTheFacadeInDebugMode) {
    const DebugRow& row = GetParam();
    // The facade has to exist before initialisation runs, because the debug lines are written
    // during that call. Without one, debugMode in the row is not used.
    if (row.facade) Facade(row.debugMode);
    Make().InitializeFirebase_Analytics();

    // Only Info lines are compared, as a whole list, so a missing line, an extra one or a changed
    // order each fail the test.
    std::vector<std::string> info;
    for (const auto& l : Log::Get().Lines())
        if (l.level == LogLevel::Info) info.push_back(l.text);
    if (row.linesWritten) {
        EXPECT_EQ(info, (std::vector<std::string>{"Enabling data collection.", "Set user properties."}));
    } else {
        EXPECT_TRUE(info.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Facade, InitialisationDebugLines,
                         ::testing::Values(DebugRow{"none", false, false, false},
                                           DebugRow{"quiet", true, false, false},
                                           DebugRow{"debug", true, true, true}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST_F(Handler, GroupFormBuildsItsParametersInOrder) {
    FirebaseAnalyticsHandler& h = Make();
    h.InitializeFirebase_Analytics();

    // Four names and four values with a total of 3: pairs 0 to 2 are sent and "ignored"/"extra" is
    // left out, so surplus entries are no error.
    h.LogFirebaseEvent_Group("ad_summary", 3, {"format", "unit", "value", "ignored"},
                             {"Rewarded", "unit-2", "750", "extra"});
    // A total of 0 with empty arrays is valid and still sends the event, just without parameters.
    h.LogFirebaseEvent_Group("no_parameters", 0, {}, {});
    const auto events = Service().Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "ad_summary");
    EXPECT_EQ(events[0].params,
              (AnalyticsParams{{"format", "Rewarded"}, {"unit", "unit-2"}, {"value", "750"}}))
        << "the first totalParameters pairs, name i with value i";
    EXPECT_EQ(events[1].name, "no_parameters");
    EXPECT_TRUE(events[1].params.empty());
}

// One group call whose total does not fit its arrays. The label becomes the test's name.
struct ShortRow {
    const char* label;
    int total;
    std::vector<std::string> names, values;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const ShortRow& r, std::ostream* os) {
    *os << r.label;
}

class GroupShortOfEntries : public Handler, public ::testing::WithParamInterface<ShortRow> {};

TEST_P(GroupShortOfEntries, SendsNothingAndSaysSo) {
    testing_support::ExpectErrorLine("LogFirebaseEvent_Group: \"short\" wants");
    const ShortRow& row = GetParam();
    FirebaseAnalyticsHandler& h = Make();
    h.InitializeFirebase_Analytics();
    // Clears what start-up may have logged, so the single error line counted below comes from the
    // group call.
    Log::Get().Clear();
    h.LogFirebaseEvent_Group("short", row.total, row.names, row.values);
    EXPECT_TRUE(Service().Events().empty());
    EXPECT_EQ(ErrorLines(), 1u);
    EXPECT_TRUE(Log::Get().Contains("\"short\""));
}

// With a total of 2, one name or one value too few is enough to refuse the call. In the last row
// the arrays hold an entry each, but -1 is refused as a total.
INSTANTIATE_TEST_SUITE_P(Arrays, GroupShortOfEntries,
                         ::testing::Values(ShortRow{"names", 2, {"a"}, {"1", "2"}},
                                           ShortRow{"values", 2, {"a", "b"}, {"1"}},
                                           ShortRow{"negative", -1, {"a"}, {"1"}}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST_F(Handler, ASecondHandlerRemovesOnlyItself) {
    FirebaseAnalyticsHandler& first = Make();
    GameObject& other = Object("Later");
    // A bystander component: it shows that the duplicate handler takes away itself and not the
    // object it sits on.
    auto& keep = other.AddComponent<AudioSource>();
    other.AddComponent<FirebaseAnalyticsHandler>();
    engine_.Step();  // destroys go at the end of the frame

    EXPECT_EQ(FirebaseAnalyticsHandler::Instance.get(), &first);
    EXPECT_EQ(other.GetComponent<FirebaseAnalyticsHandler>(), nullptr);
    EXPECT_FALSE(other.destroyQueued());
    EXPECT_EQ(other.GetComponent<AudioSource>(), &keep) << "the object and its other components stay";
    EXPECT_EQ(scene_->FindPath("Later"), &other);
}

}  // namespace
