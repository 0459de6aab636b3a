// What the data folder can hold besides the game's own files: a full disk, planted links and
// FIFOs, folders, huge files, a second game. None of it may cost the player a saved file, write
// outside the folder or stop the game.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "platform/prefs/durable_file.h"
#include "support/small_mount.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace durable = eng::durable;
using testing_support::SmallMount;
using testing_support::TempDir;

// Goes straight to the file, not through the durable code, so a test can plant any content it
// likes, torn lines included.
void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be opened reads as an empty string, so an empty result alone does not prove
// that the file exists.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Looks at the folder's direct entries only. The name must start with the prefix, so
// "analytics.jsonl" also counts "analytics.jsonl.1".
size_t EntriesWith(const fs::path& dir, const std::string& prefix) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
    return n;
}

// Runs `fn` on its own thread; false when it has not returned within a few seconds (it blocked).
template <class Fn>
bool ReturnsSoon(Fn fn) {
    // The async policy forces a real thread. A deferred task would not start until waited on, and
    // wait_for would report deferred, not ready.
    auto done = std::async(std::launch::async, std::move(fn));
    return done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
}

TEST(DurableFile, FullDiskLeavesTheOldFileWholeAndNoTemporary) {
    SmallMount disk(64 * 1024);
    SKIP_WITHOUT_MOUNT(disk);
    const fs::path file = disk / "ads_consent.json";
    std::string error;
    // Written while there is still room, so the failing writes below have an old file to spoil.
    ASSERT_TRUE(durable::WriteFileAtomically(file, "{\"consentStatus\":\"Obtained\"}\n", error)) << error;
    disk.Fill();
    // Repeated so that temporaries left behind by failed attempts would pile up and be found by
    // the count at the end.
    for (int attempt = 0; attempt < 10; ++attempt) {
        EXPECT_FALSE(durable::WriteFileAtomically(file, std::string(8192, 'x'), error));
        // Part of the system's own text for a full disk, so the cause has to reach the caller's
        // error string.
        EXPECT_NE(error.find("No space"), std::string::npos) << error;
    }
    EXPECT_EQ(ReadBytes(file), "{\"consentStatus\":\"Obtained\"}\n");
    EXPECT_EQ(EntriesWith(disk.path(), "ads_consent.json.tmp"), 0u);
}

TEST(DurableFile, ReadOnlyFolderFailsTheWriteAndSaysWhy) {
    SmallMount disk(64 * 1024);
    SKIP_WITHOUT_MOUNT(disk);
    // A read-only mount refuses writes even to root, whom permission bits would not stop.
    ASSERT_TRUE(disk.MakeReadOnly());
    std::string error;
    EXPECT_FALSE(durable::WriteFileAtomically(disk / "prefs.json", "{}", error));
    EXPECT_NE(error.find("Read-only"), std::string::npos) << error;
}

TEST(DurableFile, APlantedLinkAtTheTemporaryNameIsNeverWrittenThrough) {
    TempDir data, outside;
    const fs::path victim = outside / "victim.txt";
    WriteBytes(victim, "keep me");
    // The old fixed temporary name, and a few guesses at the new ones.
    fs::create_symlink(victim, data / "ads_consent.json.tmp");
    // Names already taken by links must neither be followed nor make the write fail.
    for (const char* guess : {"ads_consent.json.tmp-000000", "ads_consent.json.tmp-XXXXXX"})
        fs::create_symlink(victim, data / guess);
    std::string error;
    ASSERT_TRUE(durable::WriteFileAtomically(data / "ads_consent.json", "new", error)) << error;
    EXPECT_EQ(ReadBytes(victim), "keep me");
    EXPECT_EQ(ReadBytes(data / "ads_consent.json"), "new");
    // Reading the content back would also work through a link, so the final name is checked to be
    // no link itself.
    EXPECT_FALSE(fs::is_symlink(data / "ads_consent.json"));
}

TEST(DurableFile, ReadingRefusesWhatIsNotARegularFile) {
    TempDir dir, outside;
    // The target is a perfectly readable file, so a failure on link.json can only come from
    // refusing the link.
    WriteBytes(outside / "target.json", "{\"secret\":1}");
    fs::create_symlink(outside / "target.json", dir / "link.json");
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here; hence the
    // time limit around the read.
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.json");
    const struct {
        const char* name;
        const char* says;
    } cases[] = {{"link.json", "link"}, {"fifo.json", "special file"}, {"folder.json", "folder"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start with the wrong answer: the read has to clear the old bytes and set
        // Failed, not just leave them alone.
        std::string bytes = "stale", error;
        durable::ReadResult result = durable::ReadResult::Ok;
        ASSERT_TRUE(ReturnsSoon([&] { result = durable::ReadFile(dir / c.name, bytes, error); }))
            << "reading blocked";
        EXPECT_EQ(result, durable::ReadResult::Failed);
        EXPECT_TRUE(bytes.empty());
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(DurableFile, AFileOverTheCapIsLeftUnread) {
    TempDir dir;
    WriteBytes(dir / "big", std::string(1001, 'b'));
    WriteBytes(dir / "fits", std::string(1000, 'f'));
    std::string bytes, error;
    // The cap is inclusive: 1001 bytes against 1000 is refused, exactly 1000 is read in full.
    EXPECT_EQ(durable::ReadFile(dir / "big", bytes, error, 1000), durable::ReadResult::Failed);
    EXPECT_TRUE(bytes.empty());
    // The error gives the file's real size, not only the cap.
    EXPECT_NE(error.find("1001 bytes"), std::string::npos) << error;
    EXPECT_EQ(durable::ReadFile(dir / "fits", bytes, error, 1000), durable::ReadResult::Ok);
    EXPECT_EQ(bytes.size(), 1000u);
}

TEST(DurableFile, FoldersAreCreatedOwnerOnly) {
    TempDir dir;
    // Under umask 0022 a folder made with the usual 0777 would come out as 0755, so 0700 below
    // shows that the mode was asked for. The umask belongs to the whole process and is put back
    // right after the call.
    const mode_t old = ::umask(0022);
    std::string error;
    EXPECT_TRUE(durable::EnsureFolder(dir / "a" / "b", error)) << error;
    ::umask(old);
    // The parent made along the way must be as private as the folder that was asked for.
    for (const fs::path& p : {dir / "a", dir / "a" / "b"}) {
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        // The mask drops the file type bits that st_mode also carries.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
    }
    WriteBytes(dir / "file", "x");
    EXPECT_FALSE(durable::EnsureFolder(dir / "file", error));
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
}

// A link to nothing looks missing to stat and present to mkdir; asking again went round for ever.
TEST(DurableFile, ALinkToNothingOnTheFoldersPathIsRefusedNotFollowed) {
    TempDir dir;
    fs::create_symlink(dir / "gone", dir / "dangling");
    // Two links that point at each other, so the path never resolves to anything.
    fs::create_symlink(dir / "loop-b", dir / "loop-a");
    fs::create_symlink(dir / "loop-a", dir / "loop-b");
    fs::create_directory(dir / "real");
    fs::create_symlink(dir / "real", dir / "to-real");
    struct Case {
        fs::path folder;
        const char* says;  // empty: made
    };
    // A link is refused both as the last part of the path and in the middle of it, while one that
    // leads to a real folder is accepted.
    const Case cases[] = {
        {dir / "dangling", "dangling is a link to"},
        {dir / "dangling" / "sub" / "data", "dangling is a link to"},
        {dir / "loop-a" / "data", "loop-a"},
        {dir / "to-real" / "data", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        std::string error;
        const bool made = durable::EnsureFolder(c.folder, error);
        EXPECT_EQ(made, *c.says == '\0') << error;
        // An empty text is found in any string, so for the last case this check always passes and
        // the one above does the work.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        std::string writeError;
        // Writing must agree with EnsureFolder: it fails where the folder was refused and works
        // where it was made.
        EXPECT_EQ(durable::WriteFileAtomically(c.folder / "prefs.json", "{}", writeError), made)
            << writeError;
    }
    // Had the dangling link been followed, its missing target would now exist.
    EXPECT_FALSE(fs::exists(dir / "gone"));
    EXPECT_TRUE(fs::is_directory(dir / "real" / "data"));
}

TEST(AppendFile, ALinkOrFifoInPlaceOfTheRecordIsMovedAsideAndANewFileStarted) {
    TempDir dir, outside;
    WriteBytes(outside / "victim", "untouched");
    fs::create_symlink(outside / "victim", dir / "linked.jsonl");
    ASSERT_EQ(::mkfifo((dir / "fifo.jsonl").c_str(), 0600), 0);
    for (const char* name : {"linked.jsonl", "fifo.jsonl"}) {
        SCOPED_TRACE(name);
        // A new record for each name, so what was moved aside for one does not carry over to the
        // other.
        durable::AppendFile record;
        std::string error;
        bool opened = false;
        // A FIFO nobody reads would fill up after 64 KB and block every later write.
        ASSERT_TRUE(ReturnsSoon([&] {
            opened = record.Open(dir / name, 0, error);
            // opened also carries the result of each append, so the loop stops at the first
            // failure and the check after it covers both steps.
            for (int i = 0; opened && i < 2000; ++i)
                opened = record.Append(std::string(100, 'e') + "\n", error);
        })) << "appending blocked";
        ASSERT_TRUE(opened) << error;
        EXPECT_FALSE(record.MovedAside().empty());
        // symlink_status does not follow links, so a link still standing at this name would fail
        // here.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name)));
        // Each line is 100 characters and a break: 2000 of them make 202000 bytes, well past what
        // the FIFO would hold. All of it stays in one file, as a limit of 0 means no rotation.
        EXPECT_EQ(fs::file_size(dir / name), 2000u * 101u);
        EXPECT_EQ(EntriesWith(dir.path(), std::string(name) + ".not-a-file-"), 1u);
    }
    EXPECT_EQ(ReadBytes(outside / "victim"), "untouched");
}

// A 4 GiB record with no line break was read through from its end and then cut to nothing.
TEST(AppendFile, ARecordBeyondItsCapIsSetAsideAtOnceUnreadAndWhole) {
    TempDir dir;
    const fs::path file = dir / "diagnostics.log";
    { std::ofstream(file) << "a planted record with no line break"; }
    fs::resize_file(file, 4ull << 30);  // sparse: no disk needed
    durable::AppendFile record;
    std::string error;
    bool opened = false;
    ASSERT_TRUE(ReturnsSoon([&] { opened = record.Open(file, 256 * 1024, error); }));
    ASSERT_TRUE(opened) << error;
    ASSERT_FALSE(record.MovedAside().empty());
    // 262144 is the limit of 256 * 1024 given to Open, quoted in the reason.
    EXPECT_NE(record.MovedAsideWhy().find("more than the 262144"), std::string::npos)
        << record.MovedAsideWhy();
    // The full length survives under the new name, so the file was renamed and not trimmed.
    EXPECT_EQ(fs::file_size(record.MovedAside()), 4ull << 30);
    // Nothing is cut although the planted text had no line break: the record is now a new, empty
    // file.
    EXPECT_EQ(record.CutTornTail(), 0u);
    ASSERT_TRUE(record.Append("next\n", error)) << error;
    EXPECT_EQ(ReadBytes(file), "next\n");

    // At its cap it is the game's own: kept and appended to.
    TempDir other;
    // 999 characters and the break make exactly 1000 bytes, the limit used below.
    const std::string full = std::string(999, 'f') + "\n";
    WriteBytes(other / "diagnostics.log", full);
    // The same object is opened a second time, and MovedAside must then be empty again and not
    // still name the first file.
    ASSERT_TRUE(record.Open(other / "diagnostics.log", 1000, error)) << error;
    EXPECT_TRUE(record.MovedAside().empty());
    ASSERT_TRUE(record.Append("next\n", error)) << error;
    // 5 more bytes would make 1005, over the limit, so the full file is first rotated to .1 with
    // its content unchanged.
    EXPECT_EQ(ReadBytes(other / "diagnostics.log.1"), full);
}

TEST(AppendFile, ARecordLongerThanTheFileMayHoldIsRefused) {
    TempDir dir;
    durable::AppendFile record;
    std::string error;
    ASSERT_TRUE(record.Open(dir / "analytics.jsonl", 1000, error)) << error;
    ASSERT_TRUE(record.Append("one\n", error)) << error;
    // 1001 bytes would not fit even in an empty file, so rotating first could not help.
    EXPECT_FALSE(record.Append(std::string(1000, 'x') + "\n", error));
    EXPECT_NE(error.find("more than the 1000"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(dir / "analytics.jsonl"), "one\n");
    // The refusal comes before any rotation: the line already written stays in place and no
    // previous file appears.
    EXPECT_FALSE(fs::exists(dir / "analytics.jsonl.1"));
}

// Appending through a second name wrote into another file of the player's and cut its last line.
TEST(AppendFile, AHardLinkInPlaceOfTheRecordIsMovedAsideAndTheOtherFileUntouched) {
    TempDir dir, outside;
    // The last line has no break on purpose: if the shared file were treated as the record,
    // cutting its torn tail would show up here.
    WriteBytes(outside / "notes.txt", "first line\nlast line without a break");
    fs::create_hard_link(outside / "notes.txt", dir / "analytics.jsonl");
    durable::AppendFile record;
    std::string error;
    ASSERT_TRUE(record.Open(dir / "analytics.jsonl", 0, error)) << error;
    EXPECT_NE(record.MovedAsideWhy().find("hard link"), std::string::npos) << record.MovedAsideWhy();
    // 0 because the file being appended to is a new one, not the one with the unfinished line.
    EXPECT_EQ(record.CutTornTail(), 0u);
    ASSERT_TRUE(record.Append("event\n", error)) << error;
    EXPECT_EQ(ReadBytes(outside / "notes.txt"), "first line\nlast line without a break");
    EXPECT_EQ(ReadBytes(dir / "analytics.jsonl"), "event\n");
    EXPECT_EQ(fs::hard_link_count(outside / "notes.txt"), 2u);  // the other name is kept aside
}

// A folder at the previous record's name failed the rename, and every later record was dropped.
TEST(AppendFile, AFolderAtThePreviousRecordsNameDoesNotStopTheRecord) {
    TempDir dir;
    const fs::path file = dir / "analytics.jsonl";
    // The folder is not empty, so a plain rmdir could not clear it out of the way either.
    fs::create_directories(dir / "analytics.jsonl.1" / "inside");
    durable::AppendFile record;
    std::string error;
    ASSERT_TRUE(record.Open(file, 1000, error)) << error;
    const std::string line = std::string(99, 'a') + "\n";
    std::vector<std::string> notices;
    for (int i = 0; i < 35; ++i) {
        ASSERT_TRUE(record.Append(line, error)) << i << ": " << error;
        // Asked after every append, so a notice given twice would be collected twice.
        if (auto notice = record.TakeNotice(); !notice.empty()) notices.push_back(notice);
    }
    // Appends 11, 21 and 31 rotate the file. Only the first meets the folder; the other two
    // replace an ordinary previous file and have nothing to report.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("analytics.jsonl.1 was not a regular file; moved it to"), std::string::npos)
        << notices[0];
    // 35 lines of 100 bytes are 3500: three full files of 1000 were rotated out and 500 bytes
    // remain.
    EXPECT_EQ(fs::file_size(file), 500u);
    EXPECT_EQ(fs::file_size(dir / "analytics.jsonl.1"), 1000u);
    EXPECT_EQ(EntriesWith(dir.path(), "analytics.jsonl.1.not-a-file-"), 1u);
}

TEST(AppendFile, PastItsLimitTheRecordRotatesKeepingOnePreviousFile) {
    TempDir dir;
    const fs::path file = dir / "analytics.jsonl";
    durable::AppendFile record;
    std::string error;
    ASSERT_TRUE(record.Open(file, 1000, error)) << error;
    const std::string line = std::string(99, 'a') + "\n";
    for (int i = 0; i < 35; ++i)
        ASSERT_TRUE(record.Append(line, error)) << error;
    // 35 lines of 100 bytes with 10 to a file: three rotations, the last full file kept.
    EXPECT_EQ(fs::file_size(file), 500u);
    EXPECT_EQ(fs::file_size(dir / "analytics.jsonl.1"), 1000u);
    // The current file and .1, nothing else: older files are replaced, not numbered onwards.
    EXPECT_EQ(EntriesWith(dir.path(), "analytics.jsonl"), 2u);
}

TEST(AppendFile, AFullDiskFailsTheAppendAndLeavesOnlyWholeLines) {
    SmallMount disk(64 * 1024);
    SKIP_WITHOUT_MOUNT(disk);
    const fs::path file = disk / "analytics.jsonl";
    // 334 bytes with the break. That does not divide evenly into 4096-byte blocks, so the space is
    // likely to run out in the middle of a line.
    const std::string line = std::string(333, 'z') + "\n";
    // Takes up 16 KiB so that deleting it later makes room again without touching the record.
    WriteBytes(disk / "spare", std::string(16 * 1024, 's'));
    bool failed = false;
    {
        durable::AppendFile record;
        std::string error;
        ASSERT_TRUE(record.Open(file, 0, error)) << error;
        // 2000 lines would need 668000 bytes, far more than the 64 KiB disk, so the loop ends by
        // failing.
        for (int i = 0; i < 2000 && !failed; ++i)
            failed = !record.Append(line, error);
        ASSERT_TRUE(failed);
        EXPECT_FALSE(error.empty());
        // The part of the line that got out is taken back.
        EXPECT_FALSE(record.EndsTorn());
    }
    const std::string kept = ReadBytes(file);
    // An ASSERT because back() on an empty string is undefined, and because an empty file would
    // pass the whole-lines check.
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.size() % line.size(), 0u) << kept.size();
    EXPECT_EQ(kept.back(), '\n');
    // With room again the next run appends whole lines after them.
    fs::remove(disk / "spare");
    durable::AppendFile record;
    std::string error;
    ASSERT_TRUE(record.Open(file, 0, error)) << error;
    // The failed append already took its partial line back, so the next open finds nothing to cut.
    EXPECT_EQ(record.CutTornTail(), 0u);
    ASSERT_TRUE(record.Append(line, error)) << error;
    EXPECT_EQ(fs::file_size(file), kept.size() + line.size());
}

TEST(AppendFile, AnUnfinishedLastLineIsCutOffWhenOpened) {
    const std::string longTail(5000, 'y');  // longer than one look back from the end
    struct Case {
        // The file's content before Open and what must be left of it afterwards.
        std::string before, after;
    };
    // A tail after a good line, a file that is nothing but a tail, a very long tail, a whole file
    // and an empty one.
    const Case cases[] = {
        {"{\"a\":1}\n{\"collection\":true,\"name\"", "{\"a\":1}\n"},
        {"{\"collection\":true,\"name\"", ""},
        {"one\n" + longTail, "one\n"},
        {"one\ntwo\n", "one\ntwo\n"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.substr(0, 40));
        TempDir dir;
        const fs::path file = dir / "analytics.jsonl";
        WriteBytes(file, c.before);
        durable::AppendFile record;
        std::string error;
        ASSERT_TRUE(record.Open(file, 0, error)) << error;
        // The return value is the number of bytes removed: the first case goes from 33 bytes to 8,
        // so 25, and the long tail from 5004 to 4, so 5000.
        EXPECT_EQ(record.CutTornTail(), c.before.size() - c.after.size());
        EXPECT_TRUE(record.TailProblem().empty()) << record.TailProblem();
        ASSERT_TRUE(record.Append("next\n", error)) << error;
        // The new line starts right after the last whole one and is not glued to the remains of
        // the old.
        EXPECT_EQ(ReadBytes(file), c.after + "next\n");
    }
}

TEST(FolderLock, ASecondProcessIsToldTheFolderIsBusy) {
    TempDir dir;
    auto first = durable::FolderLock::Acquire(dir.path());
    ASSERT_TRUE(first.lock) << first.error;
    // The same process shares its lock (several sessions in one test process).
    auto again = durable::FolderLock::Acquire(dir.path());
    EXPECT_TRUE(again.lock);
    // The same lock object, not a second one, so the folder stays locked until both holders let
    // go.
    EXPECT_EQ(again.lock, first.lock);

    // Tries the lock from a child process and returns its exit code: 0 when it got the lock, 3
    // when the folder was busy, 1 for any other failure.
    auto childStatus = [&] {
        pid_t pid = ::fork();
        // The child leaves through _exit, so the parent's destructors do not run in it; otherwise
        // TempDir could remove the folder that the parent still uses.
        if (pid == 0) {
            // A fresh open of the folder in another process is another holder.
            auto mine = durable::FolderLock::Acquire(dir.path());
            ::_exit(mine.lock ? 0 : mine.busy ? 3 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // -1 stands for a child that did not exit normally, so a crash matches neither expected
        // code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // The forked child starts with a copy of the parent's memory, the held lock included, and must
    // still be told busy and not be handed the shared lock.
    EXPECT_EQ(childStatus(), 3);
    // Both pointers have to go: with one of them left, the lock would still be held and the child
    // would get 3 again.
    first.lock.reset();
    again.lock.reset();
    EXPECT_EQ(childStatus(), 0) << "the lock goes with the last holder";
}

}  // namespace
