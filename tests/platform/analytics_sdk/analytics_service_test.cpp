// Level-play analytics: what is kept in memory, what lands in analytics.jsonl and how a torn
// line from a crash stays apart from the lines after it.
#include "platform/analytics_sdk/analytics_service.h"
#include "platform/device/diagnostics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"

using namespace eng;
using Params = AnalyticsParams;

namespace {

// Checks that logged events are the same in memory and in the JSON lines file, including after a
// restart, after a crash in the middle of a write, and with several threads logging at once.
// LogEvent adds to both places once Configure has named a folder, and to memory alone without one.
// Tests read memory through Events and the file through the fixture's helpers. The service is a
// single shared instance, so the fixture resets its folder, events, collection flag and time
// source around each test.
class AnalyticsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Service().Configure({});
        Service().Clear();
        Service().SetCollectionEnabled(true);
        // Each reading adds 1.5 to a start of 100, so with one reading per event the first three
        // are stamped 101.5, 103 and 104.5.
        Service().SetTimeSource([this] { return now_ += 1.5; });
    }
    void TearDown() override {
        Service().Configure({});
        Service().Clear();
        Service().SetCollectionEnabled(true);
        // The time source set in SetUp refers to this fixture, so it must be removed before the
        // fixture is destroyed.
        Service().SetTimeSource(nullptr);
    }
    static AnalyticsService& Service() { return AnalyticsService::Get(); }

    // Binary mode keeps the bytes as written. A missing file gives an empty string, the same as an
    // empty one.
    std::string ReadFile() const {
        std::ifstream in(dir_ / "analytics.jsonl", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // A final newline adds no extra entry, but a blank line in the middle counts as one and so
    // does an unfinished tail. That makes the number of lines a check on stray newlines.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        std::istringstream in(ReadFile());
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

    testing_support::TempDir dir_;
    double now_ = 100;
};

TEST_F(AnalyticsTest, KeepsEventsInOrderWithTheirParameters) {
    Service().LogEvent("level_start");
    Service().LogEvent("level_fail", "level", "3");
    // "level" appears twice with different values, which a map would merge or reorder.
    Service().LogEvent("Level Complete", Params{{"level", "3"}, {"stars", "2"}, {"level", "again"}});

    const auto events = Service().Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].name, "level_start");
    EXPECT_TRUE(events[0].params.empty());
    EXPECT_EQ(events[1].name, "level_fail");
    EXPECT_EQ(events[1].params, (Params{{"level", "3"}}));
    EXPECT_EQ(events[2].name, "Level Complete") << "names are kept exactly as given";
    EXPECT_EQ(events[2].params, (Params{{"level", "3"}, {"stars", "2"}, {"level", "again"}}))
        << "order and repeated names are kept";
    EXPECT_DOUBLE_EQ(events[0].time, 101.5);
    EXPECT_DOUBLE_EQ(events[2].time, 104.5);

    Service().Clear();
    EXPECT_TRUE(Service().Events().empty());
}

TEST_F(AnalyticsTest, CollectionFlagIsRecordedPerEvent) {
    Service().Configure(dir_.path());
    Service().LogEvent("a");
    // Turning collection off does not stop recording. The event is still kept in memory and in the
    // file, marked with the flag that held when it was logged.
    Service().SetCollectionEnabled(false);
    Service().LogEvent("b");
    Service().SetCollectionEnabled(true);
    Service().LogEvent("c");

    const auto events = Service().Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(events[0].collectionEnabled);
    EXPECT_FALSE(events[1].collectionEnabled);
    EXPECT_TRUE(events[2].collectionEnabled);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(lines[1])["collection"], false);
    EXPECT_EQ(nlohmann::json::parse(lines[2])["collection"], true);
}

TEST_F(AnalyticsTest, EachEventIsOneJsonLineMatchingMemory) {
    Service().Configure(dir_.path());
    Service().LogEvent("level_start", "level", "1");
    // The quote, newline and backslash have to be escaped. A raw newline would split this event
    // over two lines, and the line count would no longer match memory.
    Service().LogEvent("quote\"and\nnewline", Params{{"k\"", "v\\"}, {"empty", ""}});
    Service().LogEvent("plain");

    const std::string text = ReadFile();
    ASSERT_FALSE(text.empty());
    // The closing newline is what lets the next append start on a line of its own.
    EXPECT_EQ(text.back(), '\n');
    const auto lines = Lines();
    const auto events = Service().Events();
    ASSERT_EQ(lines.size(), events.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto j = nlohmann::json::parse(lines[i]);
        EXPECT_EQ(j["name"].get<std::string>(), events[i].name);
        EXPECT_DOUBLE_EQ(j["time"].get<double>(), events[i].time);
        EXPECT_EQ(j["collection"].get<bool>(), events[i].collectionEnabled);
        Params params;
        // Parameters are stored as an array of two-element arrays, not as an object, so their
        // order and repeated names survive the round trip.
        for (const auto& kv : j["params"]) {
            ASSERT_EQ(kv.size(), 2u);
            params.emplace_back(kv[0].get<std::string>(), kv[1].get<std::string>());
        }
        EXPECT_EQ(params, events[i].params) << "line " << i;
    }
}

TEST_F(AnalyticsTest, AppendsAcrossRestartsAndCutsATornTailOff) {
    {
        std::ofstream out(dir_ / "analytics.jsonl", std::ios::binary);
        out << R"({"time":1,"name":"old","params":[],"collection":true})"
            << "\n"
            << R"({"time":2,"name":"cut sh)";  // the game died in the middle of this write
    }
    // The notice about the torn record is raised inside Configure, so older diagnostics have to be
    // cleared before that call.
    eng::Diagnostics::Get().Clear();
    Service().Configure(dir_.path());
    // The unfinished text `{"time":2,"name":"cut sh` is 24 bytes long. Configure cuts it off, so
    // the first new event directly follows the newline after "old".
    EXPECT_EQ(eng::Diagnostics::Get().Count("ended in an unfinished record (24 bytes"), 1u);
    Service().LogEvent("after_crash", "level", "4");
    Service().LogEvent("next");

    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(lines[0])["name"], "old");
    EXPECT_EQ(nlohmann::json::parse(lines[1])["name"], "after_crash");
    EXPECT_EQ(nlohmann::json::parse(lines[2])["name"], "next");
    EXPECT_EQ(ReadFile().find("\n\n"), std::string::npos) << "no blank line before later events";
}

TEST_F(AnalyticsTest, ACleanFileGetsNoExtraNewline) {
    Service().Configure(dir_.path());
    Service().LogEvent("first");
    Service().Configure(dir_.path());  // as after a restart
    Service().LogEvent("second");
    const auto lines = Lines();
    // The file already ended in a newline, so reopening it has nothing to repair. An added newline
    // would show up here as a third, blank line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(lines[1])["name"], "second");
}

TEST_F(AnalyticsTest, MemoryOnlyWritesNoFile) {
    Service().Configure(dir_.path());
    // An empty path detaches the service from the folder it was just given, and later events go to
    // memory only.
    Service().Configure({});
    Service().LogEvent("nowhere");
    EXPECT_TRUE(Service().filePath().empty());
    EXPECT_EQ(ReadFile(), "") << "only opening the file may create it; nothing is written to it";
    EXPECT_EQ(Service().Events().size(), 1u);
}

TEST_F(AnalyticsTest, CreatesAMissingDataFolder) {
    // Neither "a" nor "b" exists yet, so two levels have to be created.
    Service().Configure(dir_ / "a" / "b");
    Service().LogEvent("deep");
    std::ifstream in(dir_ / "a" / "b" / "analytics.jsonl");
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(nlohmann::json::parse(line)["name"], "deep");
}

TEST_F(AnalyticsTest, ThreadsNeverInterleaveLines) {
    // The fixture's time source changes now_ on each reading, so it is taken out before four
    // threads start logging.
    Service().SetTimeSource(nullptr);
    Service().Configure(dir_.path());
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i)
                AnalyticsService::Get().LogEvent("tick", "who", std::to_string(t) + ":" + std::to_string(i));
        });
    }
    // All threads must have finished before the file and the events are read.
    for (auto& th : threads)
        th.join();

    const auto lines = Lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kEach));
    // Holds the next number expected from each thread. For "2:17", t is 2 and next[2] must be 17,
    // then becomes 18. Lines from different threads may come in any order, but a lost, repeated or
    // swapped line within one thread breaks the count.
    std::vector<int> next(kThreads, 0);
    for (const auto& line : lines) {
        const auto j = nlohmann::json::parse(line);  // throws on a mixed-up line
        const std::string who = j["params"][0][1];
        const int t = std::stoi(who.substr(0, who.find(':')));
        EXPECT_EQ(std::stoi(who.substr(who.find(':') + 1)), next[t]++)
            << "each thread's events stay in order";
    }
    // This check needs the memory limit to be at least 800 events, since a lower one would drop
    // the oldest.
    EXPECT_EQ(Service().Events().size(), static_cast<size_t>(kThreads * kEach));
}

TEST_F(AnalyticsTest, MemoryKeepsOnlyTheNewestEvents) {
    const size_t extra = 5;
    for (size_t i = 0; i < AnalyticsService::kMaxEventsInMemory + extra; ++i)
        Service().LogEvent("e", "i", std::to_string(i));
    const auto events = Service().Events();
    ASSERT_EQ(events.size(), AnalyticsService::kMaxEventsInMemory);
    // The events numbered 0 to 4 have been pushed out, so the oldest one left is "5". The newest
    // carries the limit plus 4, because numbering starts at 0.
    EXPECT_EQ(events.front().params[0].second, std::to_string(extra));
    EXPECT_EQ(events.back().params[0].second,
              std::to_string(AnalyticsService::kMaxEventsInMemory + extra - 1));
}

}  // namespace
