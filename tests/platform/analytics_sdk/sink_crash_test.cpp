// analytics.jsonl when the game is killed in the middle of writing: every complete line still
// parses, at most the very last line before the restart is torn (the next run cuts it off), and
// what the next run writes comes out whole on lines of its own.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/analytics_sdk/analytics_service.h"
#include "platform/device/log.h"
#include "support/error_lines.h"
#include "support/temp_dir.h"

using namespace eng;

namespace {

std::vector<std::string> ReadLines(const std::filesystem::path& file, bool* endsWithNewline) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    *endsWithNewline = text.empty() || text.back() == '\n';
    std::vector<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        out.push_back(line);
    return out;
}

bool Parses(const std::string& line) {
    return nlohmann::json::accept(line) && nlohmann::json::parse(line).contains("name");
}

// Writes events until killed (or until the parent is gone, or a hard cap, so it never runs away).
[[noreturn]] void WriteForever(const std::filesystem::path& dir, pid_t parent) {
    Log::Get().SetEnabled(false);
    AnalyticsService& service = AnalyticsService::Get();
    service.Configure(dir);
    const std::string padding(700, 'x');  // long lines make a cut inside one more likely
    for (int i = 0; i < 200000; ++i) {
        service.LogEvent("adValue.CurrencyCode = USD", {{", adValue.Value = " + std::to_string(i), padding}});
        if (i % 256 == 0 && getppid() != parent) _exit(0);
    }
    _exit(3);
}

TEST(AnalyticsSinkCrash, AKillMidWriteLeavesAtMostOneTornLineAndLaterLinesWhole) {
    testing_support::TempDir dir;
    const auto file = dir / "analytics.jsonl";
    AnalyticsService::Get().Configure({});

    const pid_t parent = getpid();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) WriteForever(dir.path(), parent);

    // Let it get well into writing, then kill it without warning.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto written = [&file] {
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        return ec ? 0 : size;
    };
    while (written() < 512 * 1024 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer was still writing when killed";

    bool endsWhole = false;
    const auto before = ReadLines(file, &endsWhole);
    ASSERT_GT(before.size(), 100u);
    for (size_t i = 0; i + 1 < before.size(); ++i)
        ASSERT_TRUE(Parses(before[i])) << "line " << i;
    if (endsWhole) {
        EXPECT_TRUE(Parses(before.back()));
    }
    const size_t whole = endsWhole ? before.size() : before.size() - 1;
    for (size_t i = 0; i < whole; ++i) {
        EXPECT_EQ(nlohmann::json::parse(before[i])["params"][0][0], ", adValue.Value = " + std::to_string(i))
            << "one line per event, in order";
    }

    // The next run appends to the same file. A record the kill cut short is cut off at the open
    // (and said so), so the new lines never follow a torn one.
    if (!endsWhole) testing_support::ExpectErrorLine("cut it off");
    AnalyticsService::Get().Configure(dir.path());
    AnalyticsService::Get().LogEvent("after_restart_1");
    AnalyticsService::Get().LogEvent("after_restart_2", "level", "3");
    AnalyticsService::Get().Configure({});

    bool endsWholeAfter = false;
    const auto after = ReadLines(file, &endsWholeAfter);
    EXPECT_TRUE(endsWholeAfter);
    ASSERT_EQ(after.size(), whole + 2) << "only a torn tail goes; nothing is glued to it";
    for (size_t i = 0; i < whole; ++i) {
        EXPECT_EQ(after[i], before[i]) << "earlier lines are left as they were";
        EXPECT_TRUE(Parses(after[i])) << "line " << i;
    }
    EXPECT_EQ(nlohmann::json::parse(after[after.size() - 2])["name"], "after_restart_1");
    EXPECT_EQ(nlohmann::json::parse(after.back())["name"], "after_restart_2");
}

}  // namespace
