// The analytics record in the player's data folder: never written through a planted link or into
// a FIFO, rotated before it grows without end, its folder owner-only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>

#include "platform/analytics_sdk/analytics_service.h"
#include "platform/device/diagnostics.h"
#include "support/error_lines.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using eng::AnalyticsService;

// Reads the whole file without changing a byte. A file that cannot be opened comes back as an
// empty string, so a search in it finds nothing.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The service is one object shared by the whole process, so each test resets it on both sides.
// TearDown runs before `dir_` is destroyed, so the service is pointed away from the folder before
// the folder goes.
class AnalyticsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Service().Configure({});
        Service().Clear();
        Service().SetTimeSource([] { return 1.0; });
        // Diagnostics are shared too; clearing them lets a test count only the lines it caused
        // itself.
        eng::Diagnostics::Get().Clear();
    }
    void TearDown() override {
        Service().Configure({});
        Service().Clear();
        Service().SetTimeSource(nullptr);
    }
    static AnalyticsService& Service() { return AnalyticsService::Get(); }
    testing_support::TempDir dir_;
};

TEST_F(AnalyticsFileTest, ALinkInPlaceOfTheRecordIsNeverAppendedThrough) {
    // Announced before the service opens the record, because an error line that was not expected
    // fails the test.
    testing_support::ExpectErrorLine("analytics.jsonl was not a regular file");
    testing_support::TempDir outside;
    std::ofstream(outside / "victim") << "precious\n";
    // The link's target lies outside the data folder, so anything written through the link would
    // show up in the victim file.
    fs::create_symlink(outside / "victim", dir_ / "analytics.jsonl");
    Service().Configure(dir_.path());
    Service().LogEvent("Level_Start");
    EXPECT_EQ(ReadBytes(outside / "victim"), "precious\n");
    // symlink_status looks at the entry itself. A plain status call would follow the link and
    // report the victim, a regular file, even if the link were still there.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / "analytics.jsonl")));
    EXPECT_NE(ReadBytes(dir_ / "analytics.jsonl").find("Level_Start"), std::string::npos);
    EXPECT_EQ(eng::Diagnostics::Get().Count("was not a regular file"), 1u);
}

TEST_F(AnalyticsFileTest, AFifoInPlaceOfTheRecordNeverBlocksTheGame) {
    testing_support::ExpectErrorLine("analytics.jsonl was not a regular file");
    // Nothing has the FIFO open for reading, so a plain blocking open for writing would wait on
    // it.
    ASSERT_EQ(::mkfifo((dir_ / "analytics.jsonl").c_str(), 0600), 0);
    // About 62 levels' worth of events used to fill the pipe and stop the game for good.
    auto run = std::async(std::launch::async, [this] {
        Service().Configure(dir_.path());
        for (int i = 0; i < 3000; ++i)
            Service().LogEvent("Level_Complete", "level", std::to_string(i));
    });
    // The logging runs on a second thread so that this one can give up after ten seconds.
    ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "logging blocked";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / "analytics.jsonl")));
}

TEST_F(AnalyticsFileTest, TheRecordRotatesAtItsLimitKeepingOnePreviousFile) {
    Service().Configure(dir_.path());
    const std::string value(90, 'v');
    size_t written = 0;
    // Enough for the record to fill up two and a half times.
    while (written < AnalyticsService::kMaxFileBytes * 5 / 2) {
        Service().LogEvent("Ad_Paid", "value", value);
        // 150 bytes is an estimate for one line: the 90 of the value plus the fields around it.
        // The file's own size could not steer the loop, as it drops back at each rotation.
        written += 150;
    }
    const auto current = fs::file_size(dir_ / "analytics.jsonl");
    const auto previous = fs::file_size(dir_ / "analytics.jsonl.1");
    EXPECT_LE(current, AnalyticsService::kMaxFileBytes);
    EXPECT_LE(previous, AnalyticsService::kMaxFileBytes);
    // The previous file must be nearly full, which shows that rotation waits for the limit and
    // does not come early.
    EXPECT_GT(previous, AnalyticsService::kMaxFileBytes - 1000);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir_.path())) {
        (void)e;
        ++files;
    }
    // Two and a half fills mean two rotations, so the first record has been replaced and not kept
    // under a third name.
    EXPECT_EQ(files, 2u);
    // Each file starts on a whole line.
    EXPECT_EQ(ReadBytes(dir_ / "analytics.jsonl").front(), '{');
    EXPECT_EQ(ReadBytes(dir_ / "analytics.jsonl.1").front(), '{');
}

// Found at every start, a folder there used to end the record for the session at its first rotation.
TEST_F(AnalyticsFileTest, AFolderAtThePreviousRecordsNameDoesNotStopTheRecord) {
    testing_support::ExpectErrorLine("analytics.jsonl.1 was not a regular file; moved it to");
    fs::create_directory(dir_ / "analytics.jsonl.1");
    Service().Configure(dir_.path());
    const std::string value(90, 'v');
    // One and a half fills pass the limit once, so the rotation needs the name that the folder had
    // taken.
    for (size_t written = 0; written < AnalyticsService::kMaxFileBytes * 3 / 2; written += 150)
        Service().LogEvent("Ad_Paid", "value", value);
    // A name not used in the loop, so finding it proves that writing went on after the rotation.
    Service().LogEvent("Level_Complete");
    EXPECT_NE(ReadBytes(dir_ / "analytics.jsonl").find("Level_Complete"), std::string::npos);
    EXPECT_GT(fs::file_size(dir_ / "analytics.jsonl.1"), AnalyticsService::kMaxFileBytes - 1000);
    EXPECT_FALSE(eng::Diagnostics::Get().Contains("can't write"));
}

// A record the game never writes at that size is set aside unread, never emptied.
TEST_F(AnalyticsFileTest, ARecordBeyondItsCapIsSetAsideWhenOpened) {
    testing_support::ExpectErrorLine("the record grows to; moved it to");
    { std::ofstream(dir_ / "analytics.jsonl") << "no line break"; }
    // 4 GiB, or 4294967296 bytes; the ull suffix is needed because the shift would overflow an
    // int.
    fs::resize_file(dir_ / "analytics.jsonl", 4ull << 30);
    Service().Configure(dir_.path());
    Service().LogEvent("Level_Start");
    EXPECT_LT(fs::file_size(dir_ / "analytics.jsonl"), 1000u);
    size_t aside = 0;
    // Counts a file only if its name begins with the prefix and it still has all 4 GiB; the
    // comparison adds 1 or 0, so a shortened copy would not count.
    for (const auto& e : fs::directory_iterator(dir_.path()))
        if (e.path().filename().string().rfind("analytics.jsonl.too-large-", 0) == 0)
            aside += fs::file_size(e.path()) == (4ull << 30);
    EXPECT_EQ(aside, 1u);
}

TEST_F(AnalyticsFileTest, TheDataFolderItCreatesIsOwnerOnly) {
    // Under this mask a folder made with mode 0777 would come out as 0755, so 0700 has to be asked
    // for by the service. The mask belongs to the whole process and is put back right after.
    const mode_t old = ::umask(0022);
    Service().Configure(dir_ / "truckgame");
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "truckgame").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
