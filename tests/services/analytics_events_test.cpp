// The event texts that are built, not fixed: the level choice and the ad events with their one
// parameter, down to the low-32-bit cut of the ad value.
#include "services/analytics_events.h"

#include <gtest/gtest.h>
#include <ostream>

#include <cstdint>
#include <functional>
#include <string>

namespace ev = analytics_events;

namespace {

TEST(AnalyticsEvents, LevelChoiceWritesThePlainNumber) {
    EXPECT_EQ(ev::ClickedLevel(7), "USER CLICKED LEVEL 7 NUMBER");
    EXPECT_EQ(ev::ClickedLevel(0), "USER CLICKED LEVEL 0 NUMBER");
    EXPECT_EQ(ev::ClickedLevel(19), "USER CLICKED LEVEL 19 NUMBER");
}

struct CutRow {
    int64_t value;
    int32_t expected;
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const CutRow& r, std::ostream* os) {
    *os << r.value;
}

const CutRow kCuts[] = {
    {750, 750},
    {0, 0},
    {(int64_t{1} << 32) + 1, 1},
    {int64_t{1} << 32, 0},
    {int64_t{1} << 31, INT32_MIN},  // bit 31 set: negative
    {0xFFFFFFFFLL, -1},
    {(int64_t{5} << 32) | 0x80000010LL, static_cast<int32_t>(0x80000010u)},
    {INT32_MAX, INT32_MAX},
    {-1, -1},
    {-(int64_t{1} << 32) + 42, 42},
};

class LowBits : public ::testing::TestWithParam<CutRow> {};

TEST_P(LowBits, TheValueIsCutToItsLow32BitsReadAsSigned) {
    const CutRow& row = GetParam();
    EXPECT_EQ(ev::AdValueLow32(row.value), row.expected);
    EXPECT_EQ(ev::InterstitialPaid("USD", row.value, "u").parameterName,
              ", adValue.Value = " + std::to_string(row.expected));
}

INSTANTIATE_TEST_SUITE_P(Values, LowBits, ::testing::ValuesIn(kCuts));

struct PaidRow {
    const char* format;
    std::function<ev::AdEvent(const std::string&, int64_t, const std::string&)> build;
    std::string value;  // for currency "USD", 750 and unit "unit-7"
};
// Test names print the row by what it is, not its bytes.
void PrintTo(const PaidRow& r, std::ostream* os) {
    *os << r.format;
}

const PaidRow kPaid[] = {
    {"AppOpen", ev::AppOpenPaid, ", Formate = AppOpen, _AppOpen AdId = unit-7"},
    {"Interstitial", ev::InterstitialPaid, ", Formate = Interstitial, Interstitial Ad Id = unit-7"},
    {"Rewarded", ev::RewardedPaid, ", Formate = Rewarded video, Rewarded Ad Id = unit-7"},
    {"RewardedInterstitial", ev::RewardedInterstitialPaid,
     ", Formate = RewardedInterstitial, RewardedInterstitial Ad Id = unit-7"},
};

class PaidEvents : public ::testing::TestWithParam<PaidRow> {};

TEST_P(PaidEvents, CarryCurrencyValueAndUnitExactly) {
    const PaidRow& row = GetParam();
    const ev::AdEvent e = row.build("USD", 750, "unit-7");
    EXPECT_EQ(e.name, "adValue.CurrencyCode = USD");
    EXPECT_EQ(e.parameterName, ", adValue.Value = 750");
    EXPECT_EQ(e.parameterValue, row.value);

    const ev::AdEvent other = row.build("EUR", (int64_t{1} << 32) + 1, "");
    EXPECT_EQ(other.name, "adValue.CurrencyCode = EUR");
    EXPECT_EQ(other.parameterName, ", adValue.Value = 1");
    EXPECT_EQ(other.parameterValue + "unit-7", row.value) << "the unit id is the last part";
}

INSTANTIATE_TEST_SUITE_P(Formats, PaidEvents, ::testing::ValuesIn(kPaid),
                         [](const auto& p) { return std::string(p.param.format); });

TEST(AnalyticsEvents, RewardedInterstitialShow) {
    EXPECT_EQ(ev::RewardedInterstitialShow("ca-unit/42"),
              (ev::AdEvent{"Ad Action = Show", ", Ad Type = RewardedInterstitial",
                           ", RewardedInterstitial Ad Id = ca-unit/42"}));
}

}  // namespace
