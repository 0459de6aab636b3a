// The dependency check: it answers off the main thread, the answer arrives through the engine's
// main-thread queue at the start of a frame, the answer is a setting, and dropping the check
// cancels an answer still on its way.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/analytics_sdk/analytics_service.h"
#include "platform/engine/engine.h"

using namespace eng;

namespace {

class DependencyCheckTest : public ::testing::Test {
  protected:
    void SetUp() override { Service().Reset(); }
    void TearDown() override { Service().Reset(); }
    static AnalyticsService& Service() { return AnalyticsService::Get(); }

    // A check whose answer is stored with the thread it arrived on.
    std::unique_ptr<DependencyCheck> Start() {
        return Service().CheckAndFixDependenciesAsync(engine_, [this](DependencyStatus s) {
            answers_.push_back(s);
            answerThreads_.push_back(std::this_thread::get_id());
        });
    }

    ManualClock clock_;
    Engine engine_{clock_};
    std::vector<DependencyStatus> answers_;
    std::vector<std::thread::id> answerThreads_;
};

TEST_F(DependencyCheckTest, AnswersOffTheMainThreadAndContinuesOnItAtTheNextFrame) {
    auto check = Start();
    Service().WaitForDependencyChecks();
    EXPECT_TRUE(answers_.empty()) << "the answer waits for the main thread's queue";
    EXPECT_FALSE(check->answered());
    EXPECT_NE(Service().LastDependencyCheckThread(), engine_.mainThreadId())
        << "the check itself runs elsewhere";
    EXPECT_NE(Service().LastDependencyCheckThread(), std::thread::id());

    engine_.Step();
    ASSERT_EQ(answers_.size(), 1u);
    EXPECT_EQ(answers_[0], DependencyStatus::Available) << "the default answer";
    EXPECT_EQ(answerThreads_[0], engine_.mainThreadId());
    EXPECT_TRUE(check->answered());

    engine_.RunFrames(3);
    EXPECT_EQ(answers_.size(), 1u) << "one answer per check";
    EXPECT_EQ(Service().DependencyChecksStarted(), 1);
}

// Without waiting for the worker: the answer still comes at the very next frame, never a later
// one, so a session that counts frames replays the same way however the threads were scheduled.
TEST_F(DependencyCheckTest, TheAnswerFrameDoesNotDependOnTheWorkersTiming) {
    for (int run = 0; run < 50; ++run) {
        answers_.clear();
        auto check = Start();
        EXPECT_TRUE(answers_.empty());
        engine_.Step();
        ASSERT_EQ(answers_.size(), 1u) << "run " << run;
        EXPECT_TRUE(check->answered());
    }
}

class CheckAnswers : public DependencyCheckTest, public ::testing::WithParamInterface<DependencyStatus> {};

TEST_P(CheckAnswers, TheSettingIsWhatTheCheckAnswers) {
    Service().SetDependencyCheckResult(GetParam());
    auto check = Start();
    Service().WaitForDependencyChecks();
    engine_.Step();
    ASSERT_EQ(answers_.size(), 1u);
    EXPECT_EQ(answers_[0], GetParam());
}

INSTANTIATE_TEST_SUITE_P(EveryStatus, CheckAnswers,
                         ::testing::Values(DependencyStatus::Available, DependencyStatus::UnavailableMissing,
                                           DependencyStatus::UnavailableUpdateRequired,
                                           DependencyStatus::UnavailableUpdating,
                                           DependencyStatus::UnavailableDisabled,
                                           DependencyStatus::UnavailablePermission,
                                           DependencyStatus::UnavailableOther),
                         [](const auto& p) { return std::string(DependencyStatusName(p.param)); });

TEST_F(DependencyCheckTest, ADroppedCheckNeverAnswers) {
    auto check = Start();
    check.reset();  // waits for the thread; its answer may already sit in the queue
    engine_.RunFrames(2);
    EXPECT_TRUE(answers_.empty());
    EXPECT_EQ(Service().DependencyChecksStarted(), 1);
}

TEST_F(DependencyCheckTest, ChecksStartedAreCountedUntilReset) {
    auto a = Start();
    auto b = Start();
    Service().WaitForDependencyChecks();
    engine_.Step();
    EXPECT_EQ(answers_.size(), 2u);
    EXPECT_EQ(Service().DependencyChecksStarted(), 2);

    Service().SetDependencyCheckResult(DependencyStatus::UnavailableDisabled);
    Service().Reset();
    EXPECT_EQ(Service().DependencyChecksStarted(), 0);
    EXPECT_EQ(Service().DependencyCheckResult(), DependencyStatus::Available);
}

TEST(DependencyStatusNames, EachStatusHasItsOwnNameThatReadsBack) {
    std::vector<std::string_view> seen;
    for (int i = 0; i <= static_cast<int>(DependencyStatus::UnavailableOther); ++i) {
        const auto s = static_cast<DependencyStatus>(i);
        const std::string_view name = DependencyStatusName(s);
        EXPECT_EQ(ParseDependencyStatus(name), std::optional(s)) << name;
        for (auto other : seen)
            EXPECT_NE(other, name);
        seen.push_back(name);
    }
    EXPECT_EQ(DependencyStatusName(DependencyStatus::Available), "Available");
    EXPECT_EQ(ParseDependencyStatus("available"), std::nullopt) << "names are exact";
    EXPECT_EQ(ParseDependencyStatus(""), std::nullopt);
}

}  // namespace
