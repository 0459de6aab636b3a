// The player's data folder as a whole session meets it: failures that must be seen (on stderr,
// in diagnostics.log, on screen, in the exit status), a second game on the same folder, a level
// that does not load, and the process being told to stop.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/admob_manager.h"
#include "app/draw_list_extraction.h"
#include "app/window.h"
#include "core/keys.h"
#include "frontend/game_screen.h"
#include "harness/autoplay.h"
#include "harness/script_runner.h"
#include "menu/main_menu.h"
#include "platform/device/diagnostics.h"
#include "platform/device/log.h"
#include "platform/prefs/durable_file.h"
#include "support/error_lines.h"
#include "support/game_fixture.h"
#include "support/small_mount.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Reads the file whole and unconverted; one that cannot be opened gives an empty string, not an
// error.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every test gets its own `dir_` from the base fixture and uses it, or a TempDir or small mount of
// its own, as the player's data folder. Most build a GameRuntime on it and then look at what was
// written, said or returned.
class SavedData : public testing_support::GameFixture {
  protected:
    // The initialized flag and the diagnostics are process-wide and outlive a test. Without the
    // resets, a `Contains` check could be met by an entry that an earlier test left.
    void SetUp() override {
        GameFixture::SetUp();
        AdmobManager::_isInitialized.reset();
        eng::Diagnostics::Get().Clear();
    }
    // Autoplay of one level on `dataDir`; the status the executable would exit with.
    int AutoplayOneLevel(const fs::path& dataDir, std::string& out) {
        // The runtime lives only as long as this call, so a caller may open another session on the
        // same folder afterwards, and what it then reads from disk is what the finished session
        // left.
        app::GameRuntime game(SessionOptions(dataDir));
        std::ostringstream text;
        app::Autoplay player(game, text);
        app::AutoplayOptions options;
        options.levels = {0};
        const int status = player.Run(options);
        out = text.str();
        return status;
    }
};

// Torn JSON is put in place before the session starts, because the preferences are read during
// start-up. The same error must then turn up in both places although the logger is off.
TEST_F(SavedData, ErrorsAboutThePlayersDataReachStderrAndTheFileWithTheLoggerOff) {
    testing_support::ExpectErrorLine("prefs: cannot read");
    std::ofstream(dir_ / "prefs.json") << "{torn";
    // The frame settings switch the game's logger off for the rest of the run.
    eng::Log::Get().SetEnabled(false);
    // Capturing has to begin before Start, which is where the error is printed.
    testing::internal::CaptureStderr();
    Start();
    const std::string err = testing::internal::GetCapturedStderr();
    // The logger is shared by the whole process, so it is switched back on for the tests that
    // follow.
    eng::Log::Get().SetEnabled(true);
    EXPECT_NE(err.find("prefs: cannot read " + (dir_ / "prefs.json").string()), std::string::npos) << err;
    const std::string file = ReadBytes(dir_ / "diagnostics.log");
    EXPECT_NE(file.find("prefs: cannot read"), std::string::npos) << file;
    // The last entry must be a finished line, so that the next session can append after it.
    EXPECT_EQ(file.back(), '\n');
}

TEST_F(SavedData, SomethingNotAFileInPlaceOfTheDiagnosticsFileIsSaidOnStderr) {
    testing_support::ExpectErrorLine("diagnostics.log was not a regular file");
    testing_support::ExpectErrorLine("prefs: cannot read");
    for (const char* what : {"fifo", "folder"}) {
        SCOPED_TRACE(what);
        // A new folder for each round, so the second kind of obstacle does not meet what the first
        // round left behind.
        TempDir dir;
        const fs::path file = dir / "diagnostics.log";
        // The two kinds fail differently: opening a FIFO for writing normally blocks until a
        // reader comes, which would hang the session, while a folder cannot be opened for writing
        // at all.
        if (std::string(what) == "fifo")
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        else
            fs::create_directory(file);
        // Gives the session an error to record, so that it needs the diagnostics file.
        std::ofstream(dir / "prefs.json") << "{torn";
        // Building the runtime is enough to read the preferences; no Boot is needed. The inner
        // braces end the session before the captured text is taken.
        testing::internal::CaptureStderr();
        { app::GameRuntime game(SessionOptions(dir.path())); }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("diagnostics: " + file.string() + " was not a regular file; moved it to"),
                  std::string::npos)
            << err;
        // symlink_status does not follow links, so a link to a regular file would not pass here.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        const std::string kept = ReadBytes(file);
        EXPECT_NE(kept.find("prefs: cannot read"), std::string::npos) << kept;
        EXPECT_NE(kept.find("was not a regular file"), std::string::npos) << kept;
    }
}

TEST_F(SavedData, AnUnfinishedLastLineOfTheDiagnosticsFileIsCutOff) {
    testing_support::ExpectErrorLine("diagnostics.log ended in an unfinished line");
    testing_support::ExpectErrorLine("prefs: cannot read");
    // The first line is complete and must survive. The second has no newline and is the part to
    // cut: the 20 characters of the time, a space and "pre" make the 24 bytes reported below.
    std::ofstream(dir_ / "diagnostics.log") << "2026-01-01T00:00:00Z prefs: one\n2026-01-01T00:00:01Z pre";
    std::ofstream(dir_ / "prefs.json") << "{torn";
    { app::GameRuntime game(SessionOptions(dir_.path())); }
    const std::string kept = ReadBytes(dir_ / "diagnostics.log");
    std::istringstream lines(kept);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);)
        all.push_back(line);
    // Guards the indexing below, which would run past the end if fewer lines were kept.
    ASSERT_GE(all.size(), 3u) << kept;
    EXPECT_EQ(all[0], "2026-01-01T00:00:00Z prefs: one");
    // The order matters: the new error takes the place of the torn line, and the note about the
    // cut follows it.
    EXPECT_NE(all[1].find("prefs: cannot read"), std::string::npos) << kept;
    EXPECT_NE(all[2].find("ended in an unfinished line (24 bytes"), std::string::npos) << kept;
    EXPECT_EQ(kept.back(), '\n');
}

// The diagnostics file exists only when there was something to report, so its mere presence tells
// that a session had trouble.
TEST_F(SavedData, ASessionWithoutTroubleLeavesNoDiagnosticsFile) {
    std::string out;
    ASSERT_EQ(AutoplayOneLevel(dir_.path(), out), 0) << out;
    EXPECT_FALSE(fs::exists(dir_ / "diagnostics.log"));
}

TEST_F(SavedData, AReadOnlyDataFolderFailsAutoplayAndShowsTheNotice) {
    testing_support::ExpectErrorLine("Analytics: can't open");
    testing_support::ExpectErrorLine("Ads SDK: cannot save the consent status");
    testing_support::ExpectErrorLine("prefs: cannot save");
    // A read-only mount refuses writes even to root, which a folder's permission bits would not.
    // Where the mount cannot be made, the test is skipped.
    testing_support::SmallMount disk(256 * 1024);
    SKIP_WITHOUT_MOUNT(disk);
    ASSERT_TRUE(disk.MakeReadOnly());
    testing::internal::CaptureStderr();
    std::string out;
    const int status = AutoplayOneLevel(disk.path(), out);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, app::Autoplay::kNotSaved) << out;
    EXPECT_NE(out.find("autoplay: progress could not be saved: "), std::string::npos) << out;
    EXPECT_NE(err.find("prefs: cannot save"), std::string::npos) << err;

    // The autoplay session has ended by now, so a second one can open the same folder to show what
    // the player sees.
    app::GameRuntime game(SessionOptions(disk.path()));
    game.Boot();
    // Changes a value first, so that Save has something to write and runs into the failure.
    game.prefs().SetInt(keys::kPoints, 10);
    game.prefs().Save();
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the notice begins with these words; anywhere else gives npos.
    EXPECT_EQ(game.Notice().rfind("Progress cannot be saved: ", 0), 0u) << game.Notice();
}

// Unlike the read-only folder, a full one still lets the analytics file be opened: the failure
// comes at the write, hence "can't write" here and "can't open" there.
TEST_F(SavedData, AFullDiskFailsAutoplay) {
    testing_support::ExpectErrorLine("Ads SDK: cannot save the consent status");
    testing_support::ExpectErrorLine("Analytics: can't write");
    testing_support::ExpectErrorLine("prefs: cannot save");
    testing_support::SmallMount disk(256 * 1024);
    SKIP_WITHOUT_MOUNT(disk);
    disk.Fill();
    std::string out;
    EXPECT_EQ(AutoplayOneLevel(disk.path(), out), app::Autoplay::kNotSaved) << out;
}

TEST_F(SavedData, ADataFolderThatIsAFileIsSaidAtOnce) {
    testing_support::ExpectErrorLine("is not a folder; progress cannot be saved");
    testing_support::ExpectErrorLine("Analytics: can't open");
    testing_support::ExpectErrorLine("Ads SDK: cannot save the consent status");
    testing_support::ExpectErrorLine("prefs: cannot save");
    // A regular file takes the name that the session is given as its data folder, so nothing can
    // be created beneath it.
    std::ofstream(dir_ / "truckgame") << "not a folder";
    std::string out;
    EXPECT_EQ(AutoplayOneLevel(dir_ / "truckgame", out), app::Autoplay::kNotSaved) << out;
    EXPECT_NE(out.find("not a folder"), std::string::npos) << out;
    // Still there after the session has gone, since the diagnostics belong to the process and not
    // to the runtime.
    EXPECT_TRUE(eng::Diagnostics::Get().Contains("data folder: "));
}

TEST_F(SavedData, ADataFolderThatIsALinkToNothingPlaysUnsavedWithTheNotice) {
    testing_support::ExpectErrorLine("is a link to");
    testing_support::ExpectErrorLine("Analytics: can't open");
    testing_support::ExpectErrorLine("prefs: cannot save");
    // The link's target is never created, so the link exists while the folder behind it does not.
    fs::create_symlink(dir_ / "unmounted", dir_ / "truckgame");
    app::GameRuntime game(SessionOptions(dir_ / "truckgame"));
    // The broken link must not stop the game from starting; only saving is lost.
    ASSERT_TRUE(game.Boot());
    game.prefs().SetInt(keys::kPoints, 10);
    game.prefs().Save();
    EXPECT_NE(game.Notice().find("Progress cannot be saved: "), std::string::npos) << game.Notice();
    EXPECT_NE(game.Notice().find("truckgame is a link to"), std::string::npos) << game.Notice();
    // The session must not follow the link and make the folder itself.
    EXPECT_FALSE(fs::exists(dir_ / "unmounted"));
}

TEST_F(SavedData, ASecondGameOnTheSameFolderIsRefused) {
    // The pipe carries one byte from the child once it has tried for the lock, so the parent does
    // not race it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        // Another game: holds the folder until it is stopped.
        auto lock = eng::durable::FolderLock::Acquire(dir_.path());
        // An 'n' makes the parent's check fail at once, rather than letting the refusal below fail
        // for an unclear reason.
        const char c = lock.lock ? 'y' : 'n';
        if (::write(ready[1], &c, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has reported, so the lock is already held when the next session is
    // tried.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_THROW(app::GameRuntime game(SessionOptions(dir_.path())), app::DataFolderBusy);
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // SIGKILL gives the child no chance to clean up, and waitpid makes sure it is gone. The folder
    // must then be free again: a lock may not outlive its process.
    EXPECT_NO_THROW(app::GameRuntime game(SessionOptions(dir_.path())));
}

TEST_F(SavedData, ALevelThatFailsToLoadShowsANoticeAndReturnsToTheMenu) {
    testing_support::ExpectErrorLine("Scene 'Game_Play' couldn't be loaded");
    TempDir gameData;
    // Works on a copy, because the test damages a scene and the source tree's data must stay as it
    // is.
    fs::copy(fs::path(TRUCK_SOURCE_DIR) / "data", gameData.path(), fs::copy_options::recursive);
    const fs::path scene = gameData / "scenes" / "game_play.json";
    nlohmann::json doc = nlohmann::json::parse(ReadBytes(scene));
    bool broken = false;
    for (auto& object : doc["objects"]) {
        auto components = object.find("components");
        if (components == object.end()) continue;
        for (auto& component : *components)
            if (component["type"] == "Game_Manager") {
                // A bare number is not accepted as an entry of this list, and the diagnostics
                // checked below name exactly this field.
                component["fields"]["Levels"][0] = 5;
                broken = true;
            }
    }
    // Without this check, a scene in which no Game_Manager was found would be played undamaged.
    ASSERT_TRUE(broken);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the runtime reads the scene.
    std::ofstream(scene) << doc.dump();

    app::RuntimeOptions options = SessionOptions(dir_.path());
    options.gameData = gameData.path();
    app::GameRuntime game(options);
    std::string noticeSeen;
    // Keeps the first notice shown in any frame, since a notice is cleared after a while and could
    // be gone once PlayLevel returns.
    game.AddFrameObserver([&] {
        if (noticeSeen.empty()) noticeSeen = game.Notice();
    });
    std::ostringstream out;
    app::Autoplay player(game, out);
    ASSERT_TRUE(player.ColdStart()) << out.str();
    const app::LevelReport report = player.PlayLevel(0, 0);
    EXPECT_EQ(report.outcome, "not-loaded");
    EXPECT_EQ(noticeSeen, "The level could not be loaded; back to the menu");
    ASSERT_TRUE(game.engine().activeScene());
    EXPECT_EQ(game.engine().activeScene()->buildIndex(), 1);
    ASSERT_TRUE(Main_Menu::instance);
    EXPECT_TRUE(Main_Menu::instance->MainMenuPanels[8]->activeInHierarchy())
        << "the main panel, not the loading one";
    EXPECT_TRUE(eng::Diagnostics::Get().Contains("game_play.json: Game_Manager: Game_Manager.Levels[0]"));
    // The notice goes after a while; nothing is wrong with saving.
    game.Advance(app::GameRuntime::kNoticeSeconds);
    EXPECT_EQ(game.Notice(), "");
}

// Level 3 cut short made level 0 unplayable too: now it costs only level 3, which says so.
TEST_F(SavedData, ALevelFileThatDoesNotReadCostsOnlyThatLevel) {
    testing_support::ExpectErrorLine("levels/level_03.json: (top level): not valid JSON");
    // The empty level's first frame, before the game goes back to the menu.
    testing_support::AllowErrorLine("no checkpoints for level 3");
    TempDir gameData;
    fs::copy(fs::path(TRUCK_SOURCE_DIR) / "data", gameData.path(), fs::copy_options::recursive);
    const fs::path level = gameData / "levels" / "level_03.json";
    const std::string whole = ReadBytes(level);
    // The text was read in full before the truncation. Keeping the first half, 500 bytes of 1000
    // for example, leaves the JSON's brackets unclosed.
    std::ofstream(level, std::ios::trunc) << whole.substr(0, whole.size() / 2);
    {
        // The saved values must be on disk before the runtime is built; the braces close the
        // stream in time.
        std::ofstream prefs(dir_ / "prefs.json");
        prefs << R"({"format":1,"values":{"Mode1":{"int":10},"Level1":{"int":1},"Level2":{"int":1},)"
              << R"("Level3":{"int":1},"Level4":{"int":1}}})";
    }
    app::RuntimeOptions options = SessionOptions(dir_.path());
    options.gameData = gameData.path();
    app::GameRuntime game(options);
    std::string noticeSeen;
    game.AddFrameObserver([&] {
        if (noticeSeen.empty()) noticeSeen = game.Notice();
    });
    std::ostringstream out;
    app::Autoplay player(game, out);
    app::AutoplayOptions levels;
    // The damaged level goes first, so level 0 has to be played by the same session after the
    // failure.
    levels.levels = {3, 0};
    // One level that did not load fails the whole run, even though the other completes.
    EXPECT_NE(player.Run(levels), 0);
    EXPECT_NE(out.str().find("level 3: not-loaded"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("level 0: complete"), std::string::npos) << out.str();
    EXPECT_EQ(noticeSeen, "The level could not be loaded; back to the menu");
    EXPECT_TRUE(
        eng::Diagnostics::Get().Contains("'Levels/level_03' is left empty, the rest of the scene loads"));
}

// Runs a headless session in a child that changes a preference and then idles between frames
// (no time passes, so the store's own delayed write never comes) until a signal arrives.
pid_t StartIdleSession(const app::RuntimeOptions& options, int& readyFd) {
    // Gives back the child's id, or -1 when the pipe or the fork fails. On success the caller owns
    // `readyFd`, must close it, and must end and reap the child.
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        app::GameRuntime game(options);
        game.Boot();
        // Deliberately without Save: the value can reach the disk only through the way the session
        // stops.
        game.prefs().SetInt(keys::kPoints, 4321);
        // Sent after the change, so a signal that waits for this byte cannot arrive before there
        // is something to save.
        if (::write(ready[1], "r", 1) != 1) ::_exit(1);
        // The loop has no end of its own; the process leaves it only through the session's
        // handling of the signal.
        for (;;)
            game.FrameFor(0);
    }
    ::close(ready[1]);
    readyFd = ready[0];
    return child;
}

TEST_F(SavedData, AHeadlessRunSavesWhenToldToStop) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        // A new folder per signal, so a value saved in an earlier round cannot pass for this
        // one's.
        TempDir data;
        int ready = -1;
        const pid_t child = StartIdleSession(SessionOptions(data.path()), ready);
        ASSERT_GT(child, 0);
        char c = 0;
        // If the child dies early, its end of the pipe closes and the read returns 0 instead of
        // blocking forever.
        ASSERT_EQ(::read(ready, &c, 1), 1);
        ::close(ready);
        ::kill(child, sig);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of stopping";
        // The shell's convention for a stop by signal: 143 for SIGTERM (15), 129 for SIGHUP (1)
        // and 130 for SIGINT (2). The process exits by itself, though, after saving.
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
        // A new store reads the file from disk, so this sees what the child really wrote.
        EXPECT_EQ(eng::PrefsStore(data / "prefs.json").GetInt(keys::kPoints), 4321);
    }
}

TEST_F(SavedData, TheWindowSavesWhenItsTerminalCloses) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    app::RuntimeOptions options = SessionOptions(dir_.path());
    const int readyFd = ready[1];
    // Set before the fork, so the child inherits it. It runs inside the window session and marks
    // the moment when a signal has something to save.
    options.onSceneBuilt = [readyFd](eng::Scene&) {
        // The hook may run for several scenes, but the parent waits for one byte only.
        static bool told = false;
        if (told) return;
        told = true;
        eng::PlayerPrefs::SetInt(keys::kPoints, 4321);
        if (::write(readyFd, "r", 1) != 1) ::_exit(1);
    };
    const pid_t child = ::fork();
    if (child == 0) {
        // The offscreen driver gives the window an OpenGL ES context through EGL, as a desktop would.
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        app::WindowOptions window;
        window.width = 320;
        window.height = 240;
        std::string error;
        // On SIGHUP the window closes in the ordinary way and this returns Played, so the child
        // exits with 0, where a headless run gives 129.
        const auto result = app::PlayInWindow(options, window, error);
        ::_exit(result == app::WindowResult::Played ? 0 : 5);
    }
    // Only the child writes from here on: a child that could not open its window ends the read.
    ::close(ready[1]);
    char c = 0;
    const bool started = ::read(ready[0], &c, 1) == 1;
    // Signals only a session that reported itself; one that ended early is still reaped below, and
    // its status explains the failure.
    if (started) ::kill(child, SIGHUP);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of closing";
    ASSERT_TRUE(started) << "the window session ended before its scene was built, status "
                         << WEXITSTATUS(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(eng::PrefsStore(dir_ / "prefs.json").GetInt(keys::kPoints), 4321);
}

TEST_F(SavedData, TheScriptRunnerKeepsTheStartUpErrorsForKeepLog) {
    testing_support::ExpectErrorLine("prefs: cannot read");
    std::ofstream(dir_ / "prefs.json") << "{torn";
    // The error arises while the session starts, and the script must still find it in the log
    // after boot.
    std::istringstream script("keep-log\nboot\nexpect log \"prefs: cannot read\"\n");
    std::ostringstream out, err;
    EXPECT_EQ(app::RunScript(script, "t.txt", SessionOptions(dir_.path()), out, err), 0) << err.str();
}

TEST_F(SavedData, TheAdUnitManagersRequestsKeepOnlyTheLastFewHundred) {
    AdmobManager manager;
    // Records three times the limit. With a limit of 100, say, entries 0 to 299 go in and 200 to
    // 299 remain: the oldest are dropped and the order is kept.
    for (size_t i = 0; i < AdmobManager::kMaxRequests * 3; ++i)
        manager.RecordRequest("banner show " + std::to_string(i));
    ASSERT_EQ(manager.requests.size(), AdmobManager::kMaxRequests);
    EXPECT_EQ(manager.requests.back(), "banner show " + std::to_string(AdmobManager::kMaxRequests * 3 - 1));
    EXPECT_EQ(manager.requests.front(), "banner show " + std::to_string(AdmobManager::kMaxRequests * 2));
}

TEST(WindowNotice, IsDrawnOverEverythingAtTheTop) {
    std::string error;
    auto painter = app::Painter::Offscreen(640, 360, error);
    ASSERT_TRUE(painter) << error;
    eng::ManualClock clock;
    eng::Engine engine(clock);
    // An empty scene, so that nothing but the notice can change the pixel that is compared.
    engine.CreateScene("Empty");
    app::GameScreen screen(app::MakeWorldSource());
    screen.Draw(*painter, engine);
    // The middle of the 640-pixel width, close to the edge where the notice appears.
    const eng::Color before = painter->ReadPixel(320, 3);
    screen.SetNotice("Progress cannot be saved: disk full");
    screen.Draw(*painter, engine);
    const eng::Color with = painter->ReadPixel(320, 3);
    EXPECT_GT(with.r, 0.4f);
    EXPECT_LT(with.g, 0.2f);
    // The same thresholds must fail without a notice, or finding red above would prove nothing.
    EXPECT_FALSE(before.r > 0.4f && before.g < 0.2f);
    screen.SetNotice("");
    screen.Draw(*painter, engine);
    // An empty notice removes the bar on the next draw.
    EXPECT_FALSE(painter->ReadPixel(320, 3).r > 0.4f && painter->ReadPixel(320, 3).g < 0.2f);
}

}  // namespace
