// The truckgame executable as a player starts it: exit statuses, what it says on stderr, and
// which folder a session keeps the player's data in. Each run gets its own home, data and
// temporary folders and no display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

// POSIX leaves it to the program to declare this variable. Run copies the test's own environment
// from it.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The status stays -1 when the program could not be started. An exit status is 0 to 255, so no
// finished run can be mistaken for that.
struct Result {
    int status = -1;
    std::string out, err;
    // Lines come without their newline, and a last line that lacks one still counts. Empty stderr
    // gives an empty list, so a size of 1 means exactly one line was written.
    std::vector<std::string> errLines() const {
        std::vector<std::string> lines;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

// A file that cannot be opened reads as an empty string, so it shows up in the caller's checks on
// the text and not here.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Everything a run can touch by default lies under one temporary folder: Run points the child's
// home, data and temporary folders there and starts it there. The tests then judge a run by its
// status, its two output texts and the files it left.
class Executable : public ::testing::Test {
  protected:
    fs::path home() const { return dir_ / "home"; }
    fs::path xdg() const { return dir_ / "xdg"; }
    fs::path tmp() const { return dir_ / "tmp"; }
    // The folders start out empty, so whatever a test finds in them afterwards was put there by
    // the program.
    void SetUp() override {
        for (const auto& d : {home(), xdg(), tmp()})
            fs::create_directories(d);
    }

    // Runs truckgame with `args` in the test's folder, without a display.
    Result Run(const std::vector<std::string>& args) {
        // The counter gives each run in this process its own output files, so a test that runs the
        // program several times overwrites none. Both names take the same number, as only the
        // second use raises it: out0 and err0, then out1 and err1.
        static int runs = 0;
        const fs::path out = dir_ / ("out" + std::to_string(runs));
        const fs::path err = dir_ / ("err" + std::to_string(runs++));
        std::vector<std::string> env;
        // The environment is an array of "NAME=value" strings ended by a null pointer. It is
        // copied with the variables below left out, so the settings of the person running the
        // tests do not reach the program.
        for (char** e = environ; *e; ++e) {
            std::string v = *e;
            // The equals sign is part of each prefix, so "HOME=" does not catch a longer name that
            // starts with HOME. A match empties the string, and empty strings are not copied.
            // HOME, XDG_DATA_HOME and TMPDIR are set anew below; the others stay unset.
            for (const char* drop : {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "HOME=",
                                     "XDG_DATA_HOME=", "TMPDIR=", "TRUCKGAME_DATA="})
                if (v.rfind(drop, 0) == 0) v.clear();
            if (!v.empty()) env.push_back(v);
        }
        env.push_back("HOME=" + home().string());
        env.push_back("XDG_DATA_HOME=" + xdg().string());
        env.push_back("TMPDIR=" + tmp().string());
        // By convention the first argument is the program itself; it is also the path that
        // posix_spawn starts below.
        std::vector<std::string> argv{TRUCKGAME_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        // These arrays point into the strings of argv and env, so neither vector may be changed
        // once the pointers are taken. Both arrays must end in a null pointer, which is how
        // posix_spawn finds their length.
        std::vector<char*> cargv, cenv;
        for (auto& a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);
        for (auto& e : env)
            cenv.push_back(e.data());
        cenv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        // With /dev/null as its standard input the program reads end of file at once and cannot
        // wait on the terminal of the test run.
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        // Output goes to files rather than pipes, so a program that writes a lot never blocks
        // waiting for the test to read.
        posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The program starts in the test's folder, so a relative argument such as boot.txt is
        // found there and a file written by relative name lands there. The file actions run in the
        // child in the order they were added; the test's own working folder does not change.
        posix_spawn_file_actions_addchdir_np(&files, dir_.path().c_str());
        pid_t pid = 0;
        Result r;
        // posix_spawn returns the error number itself, with 0 for success. It takes a path and
        // does not search PATH.
        int spawned = posix_spawn(&pid, cargv[0], &files, nullptr, cargv.data(), cenv.data());
        posix_spawn_file_actions_destroy(&files);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << cargv[0];
            return r;
        }
        int ws = 0;
        // Waits for the program to end, so the output files are complete when they are read below.
        // There is no time limit: a program that never exits holds up the test.
        waitpid(pid, &ws, 0);
        // Death by a signal is told the way a shell does it, as 128 plus the signal's number: a
        // segmentation fault, signal 11, gives 139. A crash therefore cannot pass for status 0 or
        // 2.
        r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        return r;
    }

    // Nothing of the game in the player's own data folder, nor in the folder it was started in.
    void ExpectPlayerDataUntouched() {
        // Three places are looked at: the data folder named by XDG_DATA_HOME, the home folder's
        // .local, where that data goes by default when the variable is unset, and the folder the
        // program was started in.
        EXPECT_FALSE(fs::exists(xdg() / "truckgame"));
        EXPECT_FALSE(fs::exists(home() / ".local"));
        EXPECT_FALSE(fs::exists(dir_ / "prefs.json"));
    }

    testing_support::TempDir dir_;
};

struct MistakeCase {
    std::vector<std::string> args;
    std::vector<std::string> says;  // pieces of the one line: what was wrong and what is accepted
};

// GoogleTest finds this by its name and parameter type and uses it to show a failing case as a
// command line instead of raw bytes. The quotes keep an empty argument or the space in " 4"
// visible.
void PrintTo(const MistakeCase& c, std::ostream* os) {
    *os << "truckgame";
    for (const auto& a : c.args)
        *os << " '" << a << "'";
}

class CommandLineMistake : public Executable, public ::testing::WithParamInterface<MistakeCase> {};

TEST_P(CommandLineMistake, IsOneLineNamingItAndTheAcceptedValuesWithStatus2) {
    // The arguments are copied because the parameter is const and the placeholder has to be
    // replaced.
    std::vector<std::string> args = GetParam().args;
    // "DATA" stands for a folder inside the test's own directory. The cases are built before any
    // fixture exists, so they cannot name the real path themselves.
    for (auto& a : args)
        if (a == "DATA") a = (dir_ / "data").string();
    const Result r = Run(args);
    EXPECT_EQ(r.status, 2);
    const auto lines = r.errLines();
    // Stops here on any other count, as the checks below read lines[0].
    ASSERT_EQ(lines.size(), 1u) << r.err;
    // Searching backwards from position 0 matches only at the very start, so the line must begin
    // with the program's name.
    EXPECT_EQ(lines[0].rfind("truckgame: ", 0), 0u) << lines[0];
    EXPECT_LE(lines[0].size(), 140u) << lines[0];
    for (const auto& piece : GetParam().says)
        EXPECT_NE(lines[0].find(piece), std::string::npos)
            << "\"" << piece << "\" missing from: " << lines[0];
    // A mistake is told on stderr only, so a caller who reads stdout gets nothing that looks like
    // a result.
    EXPECT_EQ(r.out, "");
    ExpectPlayerDataUntouched();
}

// Options appear both before and after the command, as both orders must be checked. The level
// cases each break one rule: "5-2" runs backwards, "3,20" mixes a valid level with one past 19,
// "1,,2" has an empty item and " 4" a leading space. The upper bound for --seed is 2 to the power
// 64, minus 1.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, CommandLineMistake,
    ::testing::Values(
        MistakeCase{{"drive"}, {"unknown command \"drive\"", "play, autoplay or script"}},
        MistakeCase{{"--seed", "3", "drive"}, {"unknown command \"drive\"", "play, autoplay or script"}},
        MistakeCase{{}, {"no command", "play, autoplay or script"}},
        MistakeCase{{"autoplay", "--bogus"}, {"--bogus", "truckgame autoplay --help"}},
        MistakeCase{{"script"}, {"FILE", "truckgame script --help"}},
        // The garage's five vehicles and what the player owns are checked once the menu is up.
        MistakeCase{{"--data-dir", "DATA", "autoplay", "--vehicle", "99"}, {"--vehicle", "\"99\"", "0 to 4"}},
        MistakeCase{{"--data-dir", "DATA", "autoplay", "--vehicle", "5"}, {"--vehicle", "\"5\"", "0 to 4"}},
        MistakeCase{{"--data-dir", "DATA", "autoplay", "--vehicle", "2"},
                    {"--vehicle", "\"2\"", "not own", "owned vehicle (0)"}},
        MistakeCase{{"autoplay", "--vehicle", "-1"}, {"--vehicle", "\"-1\"", "vehicle number"}},
        MistakeCase{{"autoplay", "--fps", "0"}, {"--fps", "\"0\"", "1 to 1000"}},
        MistakeCase{{"autoplay", "--fps", "nan"}, {"--fps", "\"nan\"", "1 to 1000"}},
        MistakeCase{{"--fps", "inf", "script", "x.txt"}, {"--fps", "\"inf\"", "1 to 1000"}},
        MistakeCase{{"autoplay", "--levels", "5-2"}, {"--levels", "\"5-2\"", "backwards", "0 to 19"}},
        MistakeCase{{"autoplay", "--levels", "3,20"}, {"--levels", "no level 20", "0 to 19"}},
        MistakeCase{{"autoplay", "--levels", "1,,2"}, {"--levels", "\"1,,2\"", "0 to 19"}},
        MistakeCase{{"autoplay", "--levels", " 4"}, {"--levels", "0 to 19"}},
        MistakeCase{{"play", "--width", "5"}, {"--width", "\"5\"", "320 to 7680"}},
        MistakeCase{{"play", "--height", "tall"}, {"--height", "\"tall\"", "240 to 4320"}},
        MistakeCase{{"play", "--quit-after", "0"}, {"--quit-after", "\"0\"", "seconds above 0"}},
        MistakeCase{{"play", "--quit-after", "nan"}, {"--quit-after", "\"nan\"", "seconds above 0"}},
        MistakeCase{{"autoplay", "--screenshots", "DATA", "--every", "-5"},
                    {"--every", "\"-5\"", "seconds above 0"}},
        MistakeCase{{"autoplay", "--every", "5"}, {"--every", "--screenshots"}},
        MistakeCase{{"autoplay", "--seed", "-1"}, {"--seed", "\"-1\"", "0 to 18446744073709551615"}},
        MistakeCase{{"autoplay", "--seed", "1.5"}, {"--seed", "\"1.5\""}},
        MistakeCase{{"--data-dir", "", "script", "x.txt"}, {"--data-dir", "\"\"", "folder name"}},
        MistakeCase{{"--game-data", "", "autoplay"}, {"--game-data", "\"\"", "folder name"}},
        MistakeCase{{"autoplay", "--screenshots", ""}, {"--screenshots", "\"\"", "folder name"}},
        MistakeCase{{"--device", "ram=99999999999", "autoplay"},
                    {"--device", "ram=99999999999", "0 to 1048576"}},
        MistakeCase{{"--device", "refresh=-60", "autoplay"}, {"--device", "refresh=-60", "0 to 1000"}},
        MistakeCase{{"--ads", "fill=nan", "autoplay"}, {"--ads", "fill=nan", "0 to 1"}},
        MistakeCase{{"--ads", "watch=inf", "script", "x.txt"}, {"--ads", "watch=inf", "seconds"}}));

// A headless session of each kind keeps its data in a fresh folder it names on stderr.
class HeadlessSession : public Executable, public ::testing::WithParamInterface<std::vector<std::string>> {};

// The folder is removed at the end (1,177 of them piled up on one machine), unless asked to keep it.
TEST_P(HeadlessSession, UsesAFreshTemporaryDataFolderAndSaysWhich) {
    // Only the script command reads this file; it is named without a folder because Run starts the
    // program here.
    std::ofstream(dir_ / "boot.txt") << "boot\nadvance 3\n";
    // Both runs share one temporary folder. The first must clean up after itself and the second
    // must not, which is what the count at the end of the test relies on.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "--keep-data" : "");
        std::vector<std::string> args = GetParam();
        // The option goes in front of the command word, so it works the same way for all three
        // commands.
        if (keep) args.insert(args.begin(), "--keep-data");
        const Result r = Run(args);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        std::smatch m;
        // The group captures the folder's path, which must lie in the TMPDIR given to the run. Its
        // name ends in exactly six letters or digits, as the space after the group has to follow
        // them.
        const std::regex said("truckgame: player data in (" + tmp().string() + "/truckgame-[A-Za-z0-9]{6}) ");
        ASSERT_TRUE(std::regex_search(r.err, m, said)) << r.err;
        const fs::path folder = m[1].str();
        if (keep) {
            // The file shows that the session really wrote to the folder it named, and that it did
            // not merely print a name.
            EXPECT_TRUE(fs::exists(folder / "prefs.json")) << folder;
            EXPECT_NE(r.err.find("kept the session's player data in " + folder.string()), std::string::npos)
                << r.err;
        } else {
            EXPECT_FALSE(fs::exists(folder)) << folder;
            EXPECT_NE(r.err.find("removed at the end unless --keep-data"), std::string::npos) << r.err;
        }
        ExpectPlayerDataUntouched();
    }
    // A default-made directory_iterator is the end, so the distance is the number of entries: none
    // from the first run and one from the second.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp()), fs::directory_iterator()), 1) << "the kept one";
}

INSTANTIATE_TEST_SUITE_P(EveryKind, HeadlessSession,
                         ::testing::Values(std::vector<std::string>{"script", "boot.txt"},
                                           std::vector<std::string>{"autoplay", "--levels", "0"},
                                           std::vector<std::string>{"play", "--quit-after", "5"}));

TEST_F(Executable, AHeadlessSessionKeepsItsDataWhereDataDirSays) {
    std::ofstream(dir_ / "boot.txt") << "boot\nadvance 3\n";
    const Result r = Run({"--data-dir", (dir_ / "mine").string(), "script", "boot.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "mine" / "prefs.json"));
    // The notice is for folders the program picks itself. With --data-dir it must neither print
    // one nor, as the next check shows, create a temporary folder.
    EXPECT_EQ(r.err.find("player data in"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(tmp()));
    ExpectPlayerDataUntouched();
}

TEST_F(Executable, ADataDirThatCannotBeAFolderIsRefusedWithStatus2) {
    std::ofstream(dir_ / "boot.txt") << "boot\n";
    // The link's target is never created, so the link exists but leads nowhere, like a link to a
    // drive that is not mounted.
    fs::create_symlink(dir_ / "unmounted", dir_ / "dangling");
    std::ofstream(dir_ / "a-file") << "x";
    // The second folder lies below the broken link, and the message must still name the link, as
    // that is what the player has to put right.
    const std::vector<std::pair<fs::path, std::string>> folders = {
        {dir_ / "dangling", "dangling is a link to"},
        {dir_ / "dangling" / "truckgame", "dangling is a link to"},
        {dir_ / "a-file", "a-file is not a folder"},
    };
    // Each folder is tried with both commands, so the refusal cannot depend on which kind of
    // session was asked for.
    for (const auto& [folder, says] : folders)
        for (const auto& command : {std::vector<std::string>{"script", "boot.txt"},
                                    std::vector<std::string>{"autoplay", "--levels", "0"}}) {
            SCOPED_TRACE(folder.string() + " " + command[0]);
            std::vector<std::string> args{"--data-dir", folder.string()};
            args.insert(args.end(), command.begin(), command.end());
            const Result r = Run(args);
            EXPECT_EQ(r.status, 2) << r.err;
            ASSERT_EQ(r.errLines().size(), 1u) << r.err;
            EXPECT_NE(r.err.find("truckgame: --data-dir: "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        }
    // The refused runs must not have made the link's target either, which creating the folder
    // through the link could have done.
    EXPECT_FALSE(fs::exists(dir_ / "unmounted"));
}

TEST_F(Executable, PlayWithoutADisplayStopsAtQuitAfter) {
    // Level 0 takes the autopilot over half a minute: a minute of session stops it in the second level.
    const Result r = Run({"play", "--quit-after", "60"});
    // Running out of session time is a normal end, so the status is 0 even though most levels were
    // never played.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("level 0: complete"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("level 1: stopped"), std::string::npos) << r.out;
    // Stopped while the level loaded: no time or lives are told for a level nobody drove.
    EXPECT_EQ(r.out.find("lives 0"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("level 2:"), std::string::npos) << r.out;
    // No levels were named, so the total is all 20. Level 0 is the one completed; level 1 was cut
    // off and does not count.
    EXPECT_NE(r.out.find("autoplay: stopped after 60.0 s of the session; 1 of 20 levels completed"),
              std::string::npos)
        << r.out;
}

// The README's headless examples, as written there and in that order, each succeed.
TEST_F(Executable, TheReadmeHeadlessExamplesRunInOrder) {
    // The README is read from the source tree, so a changed example is tested as soon as it is
    // written.
    const std::string readme = ReadFile(fs::path(TRUCK_SOURCE_DIR) / "README.md");
    const auto section = readme.find("## Running the game headless");
    ASSERT_NE(section, std::string::npos);
    // The search starts at the heading, so shell blocks earlier in the README are passed over and
    // the first one after it is used.
    const auto begin = readme.find("```sh\n", section);
    // The opening fence with its "sh" and newline is 6 characters long. Searching from behind it
    // finds the closing fence and not the opening one again, and the block's length leaves out the
    // same 6.
    const auto end = readme.find("```", begin + 6);
    ASSERT_NE(end, std::string::npos);
    std::istringstream block(readme.substr(begin + 6, end - begin - 6));
    int examples = 0;
    for (std::string line; std::getline(block, line);) {
        // Cuts a trailing comment off the example. Without a "#" the search gives npos, and substr
        // then keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> args;
        // Words are split at white space only. Quotes are not understood, so an example with a
        // quoted argument would reach the program in pieces.
        for (std::string w; words >> w;)
            args.push_back(w);
        // Blank lines and lines that hold only a comment leave no words and are not counted as
        // examples.
        if (args.empty()) continue;
        // Every example must start with this path. The word is then dropped, because Run puts the
        // executable under test in its place.
        ASSERT_EQ(args[0], "build/release/truckgame") << line;
        args.erase(args.begin());
        // The README's paths count from the source tree, while Run starts the program in the
        // test's folder, so arguments under data/ are made absolute. Other relative paths stay as
        // they are and land in the test's folder, where later examples can find them.
        for (auto& a : args)
            if (a.rfind("data/", 0) == 0) a = std::string(TRUCK_SOURCE_DIR) + "/" + a;
        const Result r = Run(args);
        EXPECT_EQ(r.status, 0) << line << "\n" << r.out << r.err;
        ++examples;
    }
    // Keeps the test from passing on a block that was emptied or cut short, as the loop alone
    // would accept having nothing to run.
    EXPECT_GE(examples, 3);
    ExpectPlayerDataUntouched();
}

}  // namespace
