/*
 * Checks what PrefsStore does with its file on disk: who may read it, when it is rewritten, and
 * what survives when its bytes are damaged, too big or of another format. The damage tests write
 * exact bytes, construct a store on that path, and then compare the entries it holds, the copy set
 * aside under a tagged name and the error lines in the shared log. Loading happens in the
 * constructor, so the log has to be cleared before the store is built. A second store on the same
 * path shows what a save really put on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "platform/device/diagnostics.h"
#include "platform/prefs/durable_file.h"
#include "platform/prefs/prefs_store.h"
#include "prefs_test_util.h"
#include "support/error_lines.h"

namespace {

namespace fs = std::filesystem;
using eng::PrefsStore;
using prefs_test::ErrorLines;
using prefs_test::FolderEntries;
using PrefsFileTest = prefs_test::PrefsTest;

void WriteBytes(const fs::path& file, const std::string& bytes) {
    // Binary and trunc together make the file hold exactly these bytes, with no trace of longer
    // earlier content.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // The explicit size lets NUL bytes through; the "garbage" case both starts and ends with one.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string without a failure, so callers first check
// that the file is there.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned Mode(const fs::path& p) {
    // Zeroed, so that after a failed stat the result is 0 and not whatever was on the stack.
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    // Drops the file type and the setuid, setgid and sticky bits: a regular file with st_mode
    // 0100600 gives 0600.
    return st.st_mode & 0777;
}

// Tells whether a file was written between two looks. Replacing it by rename normally shows in the
// inode, writing in place in the modification time, so comparing both covers either way of saving.
struct FileId {
    ino_t inode;
    timespec mtime;
    bool operator==(const FileId& o) const {
        // Two saves in one test easily fall in the same second, so the nanoseconds have to be
        // compared too.
        return inode == o.inode && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

FileId IdOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return {st.st_ino, st.st_mtim};
}

// Finds only copies tagged "unreadable"; those tagged "bad-entries" or "newer-format" do not
// match. The directory order is unspecified, so callers index the result only when it holds one
// file and otherwise compare contents as a set.
std::vector<fs::path> AsideFiles(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("prefs.json.unreadable-", 0) == 0) found.push_back(e.path());
    return found;
}

TEST_F(PrefsFileTest, SaveFolderAndFileAreOwnerOnly) {
    // Neither "data" nor "truck" exists yet, so the save has to create both levels, and both are
    // checked for their mode.
    const fs::path nested = dir_ / "data" / "truck" / "prefs.json";
    {
        PrefsStore store(nested);
        store.SetInt("Points", 10);
        store.Save();
    }
    EXPECT_EQ(Mode(nested), 0600u);
    EXPECT_EQ(Mode(dir_ / "data" / "truck"), 0700u);
    EXPECT_EQ(Mode(dir_ / "data"), 0700u);

    // A file left readable by others is replaced by an owner-only one on the next save.
    ::chmod(nested.c_str(), 0644);
    PrefsStore store(nested);
    // Must differ from the stored 10: setting an equal value is no change, so Save would leave the
    // file alone and its mode would stay 0644.
    store.SetInt("Points", 11);
    store.Save();
    EXPECT_EQ(Mode(nested), 0600u);
    EXPECT_EQ(PrefsStore(nested).GetInt("Points"), 11);
}

TEST_F(PrefsFileTest, SaveWithoutChangesDoesNotRewriteTheFile) {
    PrefsStore store(file_);
    store.SetInt("Mode1", 1);
    store.SetFloat("Background_Pref", 1.0f);
    store.Save();
    // Every later look is compared with this one, taken after the only save that had something to
    // write.
    const FileId first = IdOf(file_);

    store.Save();
    EXPECT_EQ(IdOf(file_), first) << "second save";
    store.SetInt("Mode1", 1);
    store.SetFloat("Background_Pref", 1.0f);
    EXPECT_FALSE(store.HasPendingChanges()) << "writing the stored value again is no change";
    store.Save();
    store.OnQuit();
    EXPECT_EQ(IdOf(file_), first) << "same values written again";
    {
        // Loading must not count as a change: neither Save, nor the two Ticks, nor the end of this
        // store may touch the file.
        PrefsStore reopened(file_);
        reopened.Save();
        reopened.Tick(0.0);
        reopened.Tick(5.0);
    }
    EXPECT_EQ(IdOf(file_), first) << "load and quit";

    store.SetInt("Mode1", 2);
    store.Save();
    // The counter-check: it proves that FileId can see a rewrite at all, without which the
    // equalities above would mean little.
    EXPECT_FALSE(IdOf(file_) == first) << "a real change is written";
}

TEST_F(PrefsFileTest, UnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
    testing_support::ExpectErrorLine("prefs: cannot read");
    // Whole files from which no entry can be kept. The length 9 in "garbage" counts the NULs at
    // both ends; without it the string would stop at its first byte and repeat the "empty" case.
    // Format 0 belongs here, while a format above the current one gets a tag of its own.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"garbage", std::string("\x00\x01\xfftruck\x00", 9)},
        {"empty", ""},
        {"cut short in its first entry", R"({"format":1,"values":{"level":{"int":)"},
        {"not an object", R"([1,2,3])"},
        {"no values", R"({"format":1})"},
        {"values not an object", R"({"format":1,"values":[]})"},
        {"unknown format", R"({"format":0,"values":{}})"},
        {"format as text", R"({"format":"1","values":{}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that the count of files set aside starts from zero.
        testing_support::TempDir dir;
        const fs::path file = dir / "prefs.json";
        WriteBytes(file, c.bytes);
        eng::Log::Get().Clear();

        PrefsStore store(file);
        EXPECT_TRUE(store.Keys().empty());
        // The broken file is moved away, not copied, which leaves its path free for the next save.
        EXPECT_FALSE(fs::exists(file));
        const auto aside = AsideFiles(dir.path());
        // An assertion that ends the test, because aside[0] below would be out of bounds on an
        // empty list.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadBytes(aside[0]), c.bytes);
        ASSERT_EQ(ErrorLines(), 1u);
        EXPECT_TRUE(eng::Log::Get().Contains(file.string()));
        EXPECT_TRUE(eng::Log::Get().Contains(aside[0].string()));

        // The game goes on with a new file; the kept one is left alone.
        store.SetInt("level", 1);
        store.Save();
        EXPECT_EQ(PrefsStore(file).GetInt("level"), 1);
        EXPECT_EQ(ReadBytes(aside[0]), c.bytes);
        // Still the one line from loading: neither the save nor the reopening store reported
        // anything.
        EXPECT_EQ(ErrorLines(), 1u);
    }
}

// The general form of AsideFiles. The tag is matched from the start of the name up to its closing
// dash, so a longer tag beginning with the same letters is not counted.
std::vector<fs::path> FilesTagged(const fs::path& dir, const std::string& tag) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("prefs.json." + tag + "-", 0) == 0) found.push_back(e.path());
    return found;
}

TEST_F(PrefsFileTest, OneBadEntryDropsOnlyThatEntry) {
    testing_support::ExpectErrorLine("dropped 1 entry that does not read");
    // Bad values for the entry "Odd". 2147483648 is one above the largest 32-bit int; 1e300 fits a
    // double but not a float, whose limit is about 3.4e38; 1e999 and the 400 digits exceed even a
    // double. These must cost their own entry and not fail the whole parse.
    const struct {
        const char* name;
        std::string entry;
    } cases[] = {
        {"int as text", R"({"int":"3"})"},
        {"int too large", R"({"int":2147483648})"},
        {"int with fraction", R"({"int":1.5})"},
        {"float as bool", R"({"float":true})"},
        {"float beyond range", R"({"float":1e300})"},
        {"float beyond a double", R"({"float":1e999})"},
        {"int beyond a double", R"({"int":-1e999})"},
        {"int of 400 digits", "{\"int\":" + std::string(400, '9') + "}"},
        {"text as number", R"({"text":5})"},
        {"untyped value", "3"},
        {"unknown type", R"({"long":3})"},
        {"two types", R"({"int":3,"text":"3"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const fs::path file = dir / "prefs.json";
        // The bad entry stands between good ones, so the reader has to carry on after it to find
        // "Name" and "Background_Pref".
        const std::string bytes = std::string(R"({"format":1,"values":{"Points":{"int":1200},"Odd":)") +
                                  c.entry + R"(,"Name":{"text":"Ann"},"Background_Pref":{"float":0.5}}})";
        WriteBytes(file, bytes);
        eng::Log::Get().Clear();

        PrefsStore store(file);
        // Keys are expected sorted by name, not in file order, which is Points, Name,
        // Background_Pref.
        EXPECT_EQ(store.Keys(), (std::vector<std::string>{"Background_Pref", "Name", "Points"}));
        EXPECT_EQ(store.GetInt("Points"), 1200);
        EXPECT_EQ(store.GetString("Name"), "Ann");
        ASSERT_EQ(ErrorLines(), 1u);
        EXPECT_TRUE(eng::Log::Get().Contains("\"Odd\""));
        const auto aside = FilesTagged(dir.path(), "bad-entries");
        ASSERT_EQ(aside.size(), 1u);
        // The copy holds the complete file, so the dropped entry can still be found there.
        EXPECT_EQ(ReadBytes(aside[0]), bytes);
        // What read is written back without being asked.
        EXPECT_TRUE(store.HasPendingChanges());
        // Once saved, the file no longer holds "Odd"; the store opened on it next adds no error
        // line, so the loss is reported once and not at each start.
        store.Save();
        EXPECT_EQ(PrefsStore(file).Keys(), store.Keys());
        EXPECT_EQ(ErrorLines(), 1u);
    }
}

// The file as the store writes it: a few entries of each type.
std::map<std::string, eng::PrefValue> SomeEntries(int n) {
    // The number in each key keeps the keys distinct, so the map has exactly n entries. For n = 41
    // that is 14 ints, 14 floats and 13 texts.
    std::map<std::string, eng::PrefValue> values;
    for (int i = 0; i < n; ++i) {
        // The type of the right-hand side picks the alternative held by the PrefValue: int here,
        // float and string below.
        if (i % 3 == 0) values["level" + std::to_string(i)] = i * 7;
        // Multiples of 0.25 are exact in binary and short in decimal (Vol1 is 0.25, Vol4 is 1), so
        // a bitwise comparison after a trip through text is fair.
        if (i % 3 == 1) values["Vol" + std::to_string(i)] = 0.25f * static_cast<float>(i);
        if (i % 3 == 2) values["Name" + std::to_string(i)] = "Ann " + std::to_string(i);
    }
    return values;
}

// Changes the first match only. A pattern that is not found fails the test; otherwise a new layout
// in WritePrefsText would leave the text undamaged and the case would test nothing.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Originals found in `read` with the same value (floats bit for bit).
size_t OriginalsKept(const std::map<std::string, eng::PrefValue>& original, const eng::PrefsFileRead& read) {
    size_t n = 0;
    for (const auto& [key, value] : original) {
        auto it = read.values.find(key);
        // The alternatives are compared first, because std::get<float> below throws if the entry
        // came back as another type.
        if (it == read.values.end() || it->second.index() != value.index()) continue;
        if (const float* f = std::get_if<float>(&value))
            n += std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(it->second));
        else
            n += it->second == value;
    }
    return n;
}

TEST_F(PrefsFileTest, AFileThatIsNotJsonKeepsEveryEntryThatReads) {
    testing_support::ExpectErrorLine("read entry by entry");
    // Values are seven times the number in the key, so the damage below can be placed: "int": 42
    // is level6 and "int": 21 is level3, which comes before the 210 of level30 in key order.
    const auto original = SomeEntries(41);
    const std::string whole = eng::WritePrefsText(original);
    // Damage to punctuation or to the frame around the entries loses nothing; damage inside a key
    // or value loses that entry. The cut at rfind + 8 keeps "int": and one digit, so a number such
    // as 63 would look like 6 and must not be kept as if it were whole.
    const struct {
        const char* name;
        std::string bytes;
        size_t lost;  // entries of the original not kept
    } cases[] = {
        {"a trailing comma in one entry", Replaced(whole, "\"int\": 42", "\"int\": 42,"), 0},
        {"a comma lost between entries", Replaced(whole, "},\n    \"level12\"", "}\n    \"level12\""), 0},
        {"a quote lost in one key", Replaced(whole, "\"level12\":", "\"level12:"), 1},
        {"a quote lost in one text", Replaced(whole, "\"Ann 5\"", "\"Ann 5"), 1},
        {"a byte in a number", Replaced(whole, "\"int\": 21", "\"int\": 2\x01"), 1},
        {"the file's first brace gone", whole.substr(1), 0},
        {"cut short in its last entry", whole.substr(0, whole.rfind("\"int\"") + 8), 1},
        {"format and values lost", Replaced(whole, "\"format\": 1,\n  \"values\": {", ""), 0},
        {"values renamed", Replaced(whole, "\"values\"", "\"valves\""), 0},
        {"format not a number", Replaced(whole, "\"format\": 1", "\"format\": \"1\""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const fs::path file = dir / "prefs.json";
        WriteBytes(file, c.bytes);
        eng::Log::Get().Clear();

        PrefsStore store(file);
        // The same bytes are read once more without the store, because OriginalsKept needs the
        // values and the outcome, not only the keys.
        const eng::PrefsFileRead read = eng::ReadPrefsText(c.bytes);
        EXPECT_TRUE(read.recovered);
        // An exact count, so keeping more than expected fails as well: a damaged value must not
        // pass for the original.
        EXPECT_EQ(OriginalsKept(original, read), original.size() - c.lost);
        // Compared with what was read and not with the original, since a broken key could come
        // back under another name.
        EXPECT_EQ(store.Keys().size(), read.values.size());
        ASSERT_EQ(ErrorLines(), 1u);
        EXPECT_TRUE(eng::Log::Get().Contains("kept " + std::to_string(read.values.size()) + " entries"));
        const auto aside = FilesTagged(dir.path(), "bad-entries");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadBytes(aside[0]), c.bytes);
        // What read is written back as a whole file.
        store.Save();
        // Whole means the rewritten file needs no recovery, so the next start is an ordinary one.
        EXPECT_EQ(eng::ReadPrefsText(ReadBytes(file)).outcome, eng::PrefsFileRead::Outcome::Whole);
        EXPECT_EQ(PrefsStore(file).Keys(), store.Keys());
        EXPECT_EQ(ErrorLines(), 1u);
    }
}

TEST_F(PrefsFileTest, ABrokenFileOfANewerFormatIsStillLeftForTheNewerGame) {
    // The text is broken by the double comma and the missing braces, yet the format number in
    // front of the damage still reads as 2. That alone decides: even the legible "Points" is not
    // taken over.
    const std::string bytes = "{\n  \"format\": 2,\n  \"values\": {\n    \"Points\": {\n      \"int\": 5,,\n";
    const auto read = eng::ReadPrefsText(bytes);
    EXPECT_EQ(read.outcome, eng::PrefsFileRead::Outcome::Newer);
    EXPECT_TRUE(read.values.empty());
}

// One byte changed anywhere costs at most the entry it is in, unless it changes what the file
// says its format is (then it is not ours to read).
TEST_F(PrefsFileTest, OneByteChangedAnywhereCostsAtMostOneEntry) {
    const auto original = SomeEntries(12);
    const std::string whole = eng::WritePrefsText(original);
    const std::string formatDigit = "\"format\": 1";
    // The position of the digit itself: find gives the start of the 11-character pattern, and
    // adding 10 leads to its last character.
    const size_t formatAt = whole.find(formatDigit) + formatDigit.size() - 1;
    size_t tried = 0;
    for (size_t i = 0; i < whole.size(); ++i)
        for (const char b : {'\0', '"', ',', '{', '}', ':', 'x', '\n', '\xff', ' ', '\\', '9'}) {
            // Writing the byte that is already there would be no damage.
            if (whole[i] == b) continue;
            std::string bytes = whole;
            bytes[i] = b;
            const auto read = eng::ReadPrefsText(bytes);
            ++tried;
            // Said to be of a newer format (a digit added) or of one never written (a digit
            // changed): not ours to read.
            if (read.outcome == eng::PrefsFileRead::Outcome::Newer) continue;
            // Excused at this one position only; an unreadable result from any other byte goes on
            // to the check below and fails there.
            if (i == formatAt && read.outcome == eng::PrefsFileRead::Outcome::Unreadable) continue;
            // At least 11 of the 12 entries; a changed space or line break may well cost none.
            EXPECT_GE(OriginalsKept(original, read), original.size() - 1)
                << "byte " << i << " made " << static_cast<int>(b) << ":\n"
                << bytes;
        }
    // Guards against a loop that hardly ran, for instance because the written text came out nearly
    // empty.
    EXPECT_GT(tried, 1000u);
}

TEST_F(PrefsFileTest, TextThatDoesNotReadIsMendedAndEveryEntryKept) {
    testing_support::ExpectErrorLine("mended text that was not valid UTF-8");
    // U+FFFD, the replacement character, in UTF-8.
    const std::string fffd = "\xEF\xBF\xBD";
    // Each byte that does not belong to a valid sequence becomes one replacement character, so the
    // two bytes of an overlong form give two. A lone surrogate escape gives one for all its six
    // characters, and \q loses only its backslash. A raw tab is not valid JSON but is kept as it
    // is.
    const struct {
        const char* name;
        std::string stored;  // between the quotes of the "Name" text in the file
        std::string reads;
    } cases[] = {
        {"bytes that are not UTF-8", "\xff\xfe", fffd + fffd},
        {"one Latin-1 letter", "Bj\xf6rn", "Bj" + fffd + "rn"},
        {"overlong form", "a\xc0\xaf", "a" + fffd + fffd},
        {"cut-short sequence", "ab\xe2\x82", "ab" + fffd + fffd},
        {"lone surrogate escape", R"(\ud800x)", fffd + "x"},
        {"raw control byte", "a\tb", "a\tb"},
        {"escape of nothing", R"(\q)", fffd + "q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const fs::path file = dir / "prefs.json";
        const std::string bytes = R"({"format":1,"values":{"Points":{"int":777},"Name":{"text":")" +
                                  c.stored + R"("},"Company":{"text":"Caf\u00e9 \ud83d\ude9a"}}})";
        WriteBytes(file, bytes);
        eng::Log::Get().Clear();

        PrefsStore store(file);
        EXPECT_EQ(store.GetInt("Points"), 777);
        EXPECT_EQ(store.GetString("Name"), c.reads);
        EXPECT_EQ(store.GetString("Company"), "Caf\xC3\xA9 \xF0\x9F\x9A\x9A");
        ASSERT_EQ(ErrorLines(), 1u);
        EXPECT_TRUE(eng::Log::Get().Contains("mended"));
        EXPECT_TRUE(eng::Log::Get().Contains("\"Name\""));
        EXPECT_FALSE(eng::Log::Get().Contains("empty preferences"));
        const auto aside = FilesTagged(dir.path(), "bad-entries");
        ASSERT_EQ(aside.size(), 1u);
        // The raw bytes survive only in this copy, since the save below writes the mended text.
        EXPECT_EQ(ReadBytes(aside[0]), bytes);
        store.Save();
        EXPECT_EQ(PrefsStore(file).GetString("Name"), c.reads);
    }
}

// A diagnostic quoting what a file holds must not pass its bytes on raw: no control byte (a
// terminal escape), nothing that is not UTF-8, and no megabyte-long line.
TEST_F(PrefsFileTest, DiagnosticsQuoteFileContentEscapedAndShort) {
    testing_support::ExpectErrorLine("dropped 1 entry that does not read");
    testing_support::ExpectErrorLine("prefs: cannot read");
    // An escape sequence that clears a terminal, then far more text than a line should carry, then
    // a byte that is never valid in UTF-8.
    const std::string longKey = "\x1b[2J" + std::string(10000, 'k') + "\xff";
    // In the first case the escape byte must appear spelled out as the four characters \x1b. The
    // second file breaks off inside its only text, so no entry can be kept and the error quotes
    // the file itself.
    const struct {
        const char* name;
        std::string bytes;
        std::string quoted;  // must be in the line
    } cases[] = {
        {"odd key", R"({"format":1,"values":{"Points":{"int":1},")" + longKey + R"(":{"long":3}}})",
         "\"\\x1b[2Jkkk"},
        {"unreadable file",
         "{\"format\":1,\"values\":{\"Name\":{\"text\":\"\x1b]0;" + std::string(100000, 'n'), "]0;nnn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        WriteBytes(dir / "prefs.json", c.bytes);
        eng::Diagnostics::Get().Clear();
        PrefsStore store(dir / "prefs.json");
        const auto lines = eng::Diagnostics::Get().Lines();
        ASSERT_EQ(lines.size(), 1u);
        const std::string& line = lines[0];
        EXPECT_NE(line.find(c.quoted), std::string::npos) << line;
        EXPECT_LT(line.size(), 1000u);
        for (size_t i = 0; i < line.size(); ++i) {
            // Where char is signed, 0xFF would be -1; the cast makes the range check work on 0 to
            // 255. Only printable ASCII passes, 0x20 to 0x7E.
            const auto b = static_cast<unsigned char>(line[i]);
            ASSERT_TRUE(b >= 0x20 && b < 0x7F) << "byte " << i << " of " << line;
        }
    }
}

TEST_F(PrefsFileTest, AFileOfANewerFormatIsKeptAsideUntouched) {
    testing_support::ExpectErrorLine("prefs: cannot read");
    // The entry uses a type this format lacks and a number beyond 32 bits. It must not be reported
    // as one bad entry: the format number settles the matter first.
    const std::string bytes = R"({"format":2,"values":{"Points":{"int64":99999999999}}})";
    WriteBytes(file_, bytes);
    PrefsStore store(file_);
    EXPECT_TRUE(store.Keys().empty());
    EXPECT_TRUE(eng::Log::Get().Contains("newer version"));
    const auto aside = FilesTagged(dir_.path(), "newer-format");
    ASSERT_EQ(aside.size(), 1u);
    store.SetInt("Points", 5);
    store.Save();
    // The later save writes a new file at the old path and leaves the newer game's data as it was.
    EXPECT_EQ(ReadBytes(aside[0]), bytes);
    EXPECT_EQ(PrefsStore(file_).GetInt("Points"), 5);
}

TEST_F(PrefsFileTest, AFileOverTheSizeCapIsSetAsideUnread) {
    testing_support::ExpectErrorLine("prefs: cannot read");
    // A valid file, only too big: the store must not even parse it.
    std::string bytes = R"({"format":1,"values":{"Name":{"text":")";
    // The filler alone is as long as the cap, so the few bytes of JSON around it push the file
    // just over.
    bytes += std::string(PrefsStore::kMaxFileBytes, 'n');
    bytes += R"("}}})";
    WriteBytes(file_, bytes);
    PrefsStore store(file_);
    EXPECT_TRUE(store.Keys().empty());
    EXPECT_TRUE(eng::Log::Get().Contains("left unread"));
    const auto aside = FilesTagged(dir_.path(), "unreadable");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fs::file_size(aside[0]), bytes.size());
}

// The store never writes what the next start would set aside as too large.
TEST_F(PrefsFileTest, AWriteThatWouldBreakTheSizeCapIsRefusedAndTheStoredValueStays) {
    testing_support::ExpectErrorLine("prefs: refused to store \"Name\"");
    testing_support::ExpectErrorLine("prefs: refused to store \"Company\"");
    {
        PrefsStore store(file_);
        store.SetInt("Points", 1200);
        store.SetString("Name", "Ann");
        store.Save();
        eng::Log::Get().Clear();
        // 9 MiB, which has to be more than kMaxFileBytes for this test to see a refusal.
        store.SetString("Name", std::string(9u << 20, 'n'));
        EXPECT_EQ(store.GetString("Name"), "Ann");
        EXPECT_EQ(ErrorLines(), 1u);
        EXPECT_TRUE(eng::Log::Get().Contains("it keeps its stored value"));
        // A refused value must not mark the store as changed, or a later save would run with
        // nothing new to write.
        EXPECT_FALSE(store.HasPendingChanges());
        store.SetString("Company", std::string(9u << 20, 'c'));
        // There is no older value to fall back on here, so the key must not appear at all, not
        // even with an empty text.
        EXPECT_FALSE(store.HasKey("Company"));
        EXPECT_FALSE(store.HasPendingChanges());
    }
    PrefsStore again(file_);
    EXPECT_EQ(again.GetInt("Points"), 1200);
    EXPECT_EQ(again.GetString("Name"), "Ann");
}

TEST_F(PrefsFileTest, WhatTheStoreAcceptsUpToTheCapReadsBackWhole) {
    testing_support::AllowErrorLine("prefs: refused to store");
    // Text escaped in the file (a quote takes two bytes, a control byte six) counts as written.
    for (const char fill : {'n', '"', '\x01'})
        for (const size_t under : {size_t{0}, size_t{80}}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(fill)) + " " + std::to_string(under));
            testing_support::TempDir dir;
            const fs::path file = dir / "prefs.json";
            const size_t width = fill == 'n' ? 1 : fill == '"' ? 2 : 6;
            // Sized by its escaped length. With under = 0 the text practically fills the cap by
            // itself, leaving no room for the braces and the other entries; 80 leaves a little
            // room for them.
            const std::string big((PrefsStore::kMaxFileBytes - under) / width, fill);
            {
                PrefsStore store(file);
                // Numbers with long written forms, so that a size estimate too short for them
                // would show up as a file over the cap.
                store.SetInt("Points", -2147483647);
                store.SetFloat("Background_Pref", -1.17549435e-38f);
                store.SetString("Name", big);
                store.Save();
                // Refusing is a correct answer as well. The checks below concern only what the
                // store accepted.
                if (!store.HasKey("Name")) continue;
            }
            EXPECT_LE(fs::file_size(file), PrefsStore::kMaxFileBytes);
            PrefsStore again(file);
            EXPECT_EQ(again.GetString("Name").size(), big.size());
            EXPECT_EQ(again.GetInt("Points"), -2147483647);
        }
}

TEST_F(PrefsFileTest, ALinkOrFifoInPlaceOfTheFileIsSetAsideWithoutBlocking) {
    testing_support::ExpectErrorLine("prefs: cannot read");
    // The link's target lies in another folder, so it cannot be mistaken for a file set aside, and
    // its content can be checked at the end.
    testing_support::TempDir outside;
    WriteBytes(outside / "elsewhere.json", R"({"format":1,"values":{"Points":{"int":7}}})");
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "fifo" : "link");
        testing_support::TempDir dir;
        const fs::path file = dir / "prefs.json";
        if (fifo)
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        else
            fs::create_symlink(outside / "elsewhere.json", file);
        // Opening a FIFO for reading would wait for a writer forever: this must come back at once.
        PrefsStore store(file);
        EXPECT_TRUE(store.Keys().empty()) << "nothing is read through a link";
        // The link or FIFO itself is renamed, which frees the path for a regular file.
        ASSERT_EQ(FilesTagged(dir.path(), "unreadable").size(), 1u);
        store.SetInt("level", 2);
        store.Save();
        // symlink_status does not follow links; status would also report a regular file for a link
        // that points to one.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    }
    // Had the save written through the link, the entry "level" would have ended up here.
    EXPECT_EQ(ReadBytes(outside / "elsewhere.json"), R"({"format":1,"values":{"Points":{"int":7}}})");
}

TEST_F(PrefsFileTest, RepeatedUnreadableFilesAreAllKept) {
    testing_support::ExpectErrorLine("prefs: cannot read");
    // Different contents, compared as a set: if two copies got the same name, one would overwrite
    // the other and be missing below.
    const std::set<std::string> broken = {"first broken save", "second broken save", "third broken save"};
    for (const auto& bytes : broken) {
        WriteBytes(file_, bytes);
        // Constructing the store is enough to move the file aside, so each round can write to the
        // same path again.
        PrefsStore store(file_);
    }
    std::set<std::string> kept;
    for (const auto& p : AsideFiles(dir_.path()))
        kept.insert(ReadBytes(p));
    EXPECT_EQ(kept, broken);
    // One line for each start, added up because the log is not cleared between rounds.
    EXPECT_EQ(ErrorLines(), 3u);
}

// A save that breaks at every start keeps the newest few copies, not one per start for ever.
TEST_F(PrefsFileTest, FilesSetAsideArePrunedToTheNewestFew) {
    testing_support::ExpectErrorLine("prefs: cannot read");
    std::vector<std::string> broken;
    for (int i = 0; i < 8; ++i) {
        broken.push_back("broken save " + std::to_string(i));
        WriteBytes(file_, broken.back());
        PrefsStore store(file_);
    }
    std::set<std::string> kept;
    for (const auto& p : AsideFiles(dir_.path()))
        kept.insert(ReadBytes(p));
    // The last kKeptAside contents: if that were 3, saves 5, 6 and 7 would remain. The eight
    // starts follow each other within moments, so telling old from new must not depend on whole
    // seconds.
    EXPECT_EQ(kept, std::set<std::string>(broken.end() - eng::durable::kKeptAside, broken.end()));
    // Another kind of file set aside counts on its own.
    WriteBytes(file_, R"({"format":9,"values":{}})");
    PrefsStore newer(file_);
    EXPECT_EQ(FilesTagged(dir_.path(), "newer-format").size(), 1u);
    // Pruning counts each tag separately, so the newer-format copy has not pushed out an
    // unreadable one.
    EXPECT_EQ(AsideFiles(dir_.path()).size(), eng::durable::kKeptAside);
}

TEST_F(PrefsFileTest, MissingFileIsAFreshInstall) {
    PrefsStore store(file_);
    EXPECT_TRUE(store.Keys().empty());
    EXPECT_EQ(ErrorLines(), 0u);
    // Opening a store creates nothing on disk while there is nothing to save.
    EXPECT_TRUE(FolderEntries(dir_.path()).empty());
}

}  // namespace
