/*
 * Checks how the preferences store keeps values in memory and when it brings them to disk. Set
 * calls change memory and mark the store as pending; Save, a late enough Tick, leaving for the
 * background, quitting or destruction writes the file, and a reopened store then shows what really
 * arrived. Time enters only through Tick, so the delay tests need no waiting. PlayerPrefs is a
 * static front that forwards to whichever store was last handed to it, so a test that sets one has
 * to take it away again before that store dies.
 */
#include "platform/prefs/prefs_store.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "prefs_test_util.h"

namespace {

using eng::PlayerPrefs;
using eng::PrefsStore;
using eng::PrefType;
using prefs_test::ErrorLines;
using prefs_test::FolderEntries;
using PrefsStoreTest = prefs_test::PrefsTest;

TEST_F(PrefsStoreTest, AbsentKeysAndOtherTypesReadAsZeroValues) {
    PrefsStore store(file_);
    EXPECT_EQ(store.GetInt("level"), 0);
    EXPECT_EQ(store.GetFloat("Background_Pref"), 0.0f);
    EXPECT_EQ(store.GetString("Name"), "");
    EXPECT_FALSE(store.HasKey("level"));
    EXPECT_FALSE(store.TypeOf("level").has_value());

    store.SetInt("Points", 250);
    store.SetFloat("Sound_Effect_Pref", 0.75f);
    store.SetString("Company", "Haul Co");
    // A value is never converted: asking for the float of an int 250 gives 0.0, the same as for an
    // absent key. TypeOf and HasKey are the ways to tell the two apart.
    EXPECT_EQ(store.GetFloat("Points"), 0.0f);
    EXPECT_EQ(store.GetString("Points"), "");
    EXPECT_EQ(store.GetInt("Sound_Effect_Pref"), 0);
    EXPECT_EQ(store.GetInt("Company"), 0);
    EXPECT_EQ(store.GetFloat("Company"), 0.0f);
    EXPECT_FALSE(std::filesystem::exists(file_))
        << "a fresh install creates no file before a write is flushed";
}

TEST_F(PrefsStoreTest, ValuesReadBackExactlyAfterRestart) {
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so the
    // direct form would be a wider type.
    const int ints[] = {0, 1, -1, 2147483647, -2147483647 - 1};
    // Covers both zeros, the ends of the range, a denormal, a fraction with no exact form and both
    // infinities, for which JSON has no number.
    const float floats[] = {0.1f,
                            1e-30f,
                            -0.0f,
                            0.0f,
                            FLT_MAX,
                            -FLT_MAX,
                            FLT_MIN,
                            std::numeric_limits<float>::denorm_min(),
                            1.0f / 3.0f,
                            16777216.0f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    // The last text holds a zero byte; its explicit length of 10 keeps the part after it, which a
    // plain C string would lose.
    const std::string texts[] = {"",
                                 "say \"hi\" to 'them'",
                                 "line one\nline two\r\n\ttabbed",
                                 "C:\\saves\\{x}",
                                 "Zo\u00eb \u6771\u4eac \U0001F69A",
                                 std::string("nul\0inside", 10)};
    {
        PrefsStore store(file_);
        for (size_t i = 0; i < std::size(ints); ++i)
            store.SetInt("i" + std::to_string(i), ints[i]);
        for (size_t i = 0; i < std::size(floats); ++i)
            store.SetFloat("f" + std::to_string(i), floats[i]);
        for (size_t i = 0; i < std::size(texts); ++i)
            store.SetString("t" + std::to_string(i), texts[i]);
        // NaN stays out of the table because it equals nothing, itself included; it is checked
        // with isnan after loading.
        store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store.Save();
        EXPECT_FALSE(store.HasPendingChanges());
    }
    auto loaded = Reopen();
    for (size_t i = 0; i < std::size(ints); ++i) {
        EXPECT_EQ(loaded->GetInt("i" + std::to_string(i)), ints[i]);
        EXPECT_EQ(loaded->TypeOf("i" + std::to_string(i)), PrefType::Int);
    }
    for (size_t i = 0; i < std::size(floats); ++i) {
        float back = loaded->GetFloat("f" + std::to_string(i));
        // Compares bits because -0.0f == 0.0f is true, so a lost sign would slip through an
        // ordinary comparison.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(floats[i]))
            << "float " << floats[i] << " came back as " << back;
        EXPECT_EQ(loaded->TypeOf("f" + std::to_string(i)), PrefType::Float);
    }
    EXPECT_TRUE(std::isnan(loaded->GetFloat("nan")));
    for (size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(loaded->GetString("t" + std::to_string(i)), texts[i]);
        EXPECT_EQ(loaded->TypeOf("t" + std::to_string(i)), PrefType::Text);
    }
    EXPECT_EQ(ErrorLines(), 0u);
}

TEST_F(PrefsStoreTest, InvalidUtf8TextIsSavedWithoutCrashing) {
    // Two bytes that are never valid in UTF-8, then a lead byte with nothing after it. The key
    // below carries an overlong form, so names are tested as well as texts.
    const std::string badName = "Ann\xff\xfe \xc3";
    const std::string badKey = "key\xc0\xaf";
    {
        PrefsStore store(file_);
        store.SetString("Name", badName);
        store.SetInt(badKey, 7);
        store.SetString("Company", "fine");
        EXPECT_NO_THROW(store.Save());
        EXPECT_FALSE(store.HasPendingChanges());
        // Whatever is replaced for the file must not change the copy in memory.
        EXPECT_EQ(store.GetString("Name"), badName) << "the running game keeps what it was given";
    }
    auto loaded = Reopen();
    EXPECT_EQ(ErrorLines(), 0u) << "the written file must stay readable";
    // Nothing was set aside on loading, so the store accepts its own output.
    EXPECT_EQ(FolderEntries(dir_.path()), std::vector<std::string>{"prefs.json"});
    EXPECT_EQ(loaded->GetString("Company"), "fine");
    EXPECT_EQ(loaded->TypeOf("Name"), PrefType::Text);
    // Only the intact start is compared; how the bad bytes were replaced is left open here.
    EXPECT_EQ(loaded->GetString("Name").substr(0, 3), "Ann");
    // The entry with the broken key still counts: its name may have changed, but it was not
    // dropped.
    EXPECT_EQ(loaded->Keys().size(), 3u);
}

TEST_F(PrefsStoreTest, WritingAnotherTypeReplacesTheType) {
    {
        PrefsStore store(file_);
        store.SetInt("Carno", 7);
        // A key has one slot whatever the type, so the text pushes out the int instead of standing
        // beside it.
        store.SetString("Carno", "seven");
        EXPECT_EQ(store.TypeOf("Carno"), PrefType::Text);
        EXPECT_EQ(store.GetInt("Carno"), 0);
        EXPECT_EQ(store.GetString("Carno"), "seven");
        store.SetFloat("Carno", 0.5f);
        store.Save();
    }
    auto loaded = Reopen();
    EXPECT_EQ(loaded->TypeOf("Carno"), PrefType::Float);
    EXPECT_EQ(loaded->GetFloat("Carno"), 0.5f);
    EXPECT_EQ(loaded->GetString("Carno"), "");
    // Three writes under three types leave a single entry in the file, the last one.
    EXPECT_EQ(loaded->Keys(), std::vector<std::string>{"Carno"});
}

TEST_F(PrefsStoreTest, KeysAreCaseSensitive) {
    {
        PrefsStore store(file_);
        store.SetInt("level", 3);
        store.SetInt("Level0", 1);
        store.SetString("Name", "Ann");
        EXPECT_FALSE(store.HasKey("Level"));
        EXPECT_FALSE(store.HasKey("LEVEL"));
        EXPECT_FALSE(store.HasKey("level0"));
        EXPECT_EQ(store.GetString("name"), "");
        store.Save();
    }
    auto loaded = Reopen();
    // The order is by byte value, so capitals come first: 'L' and 'N' sort before 'l'.
    EXPECT_EQ(loaded->Keys(), (std::vector<std::string>{"Level0", "Name", "level"}));
    EXPECT_EQ(loaded->GetInt("level"), 3);
    EXPECT_EQ(loaded->GetInt("Level0"), 1);
}

TEST_F(PrefsStoreTest, FacadeForwardsToTheCurrentStore) {
    {
        PrefsStore store(file_);
        // The front gets a plain pointer to a local object and does not own it, so it must be
        // detached before the block ends.
        PlayerPrefs::Use(&store);
        PlayerPrefs::SetInt("level", 4);
        PlayerPrefs::SetString("Name", "Ann");
        EXPECT_EQ(store.GetInt("level"), 4);
        EXPECT_TRUE(PlayerPrefs::HasKey("Name"));
        PlayerPrefs::Save();
        EXPECT_FALSE(store.HasPendingChanges());

        // Without a store the game still runs, on memory only.
        PlayerPrefs::Use(nullptr);
        EXPECT_FALSE(PlayerPrefs::HasKey("level"));
        // With no store set, values live in a fallback without a file path: they read back, Save
        // writes nothing, and the real store does not see them.
        PlayerPrefs::SetInt("Points", 9);
        PlayerPrefs::Save();
        EXPECT_EQ(PlayerPrefs::GetInt("Points"), 9);
        EXPECT_TRUE(PlayerPrefs::Current().File().empty());
        EXPECT_FALSE(store.HasKey("Points"));
    }
    EXPECT_EQ(FolderEntries(dir_.path()), std::vector<std::string>{"prefs.json"});
    auto loaded = Reopen();
    EXPECT_EQ(loaded->GetInt("level"), 4);
    EXPECT_FALSE(loaded->HasKey("Points"));
}

// Writes that the game never flushes itself (profile, sound, "Splash") must still reach disk.
TEST_F(PrefsStoreTest, TickWritesAboutOneSecondAfterTheChange) {
    PrefsStore store(file_);
    // Gives the store its first time. SetInt takes none, so the change counts from the latest
    // tick, 10.0; counted from the next one, 10.5, it would not be due at 11.1.
    store.Tick(10.0);
    store.SetInt("Splash", 1);
    store.Tick(10.5);
    EXPECT_FALSE(OnDisk("Splash"));
    EXPECT_TRUE(store.HasPendingChanges());
    store.Tick(11.1);
    EXPECT_TRUE(OnDisk("Splash"));
    EXPECT_FALSE(store.HasPendingChanges());
}

TEST_F(PrefsStoreTest, ALaterChangeRestartsTheDelay) {
    PrefsStore store(file_);
    store.Tick(10.0);
    store.SetInt("CountryFlag", 2);
    store.Tick(10.8);
    store.SetInt("PlayerAvatar", 5);
    store.Tick(11.5);  // 1.5 s after the first change, 0.7 s after the last
    EXPECT_FALSE(OnDisk("CountryFlag"));
    // Now 1.1 seconds have passed since the last change, and a single write carries both values.
    store.Tick(11.9);
    auto loaded = Reopen();
    EXPECT_EQ(loaded->GetInt("CountryFlag"), 2);
    EXPECT_EQ(loaded->GetInt("PlayerAvatar"), 5);
}

TEST_F(PrefsStoreTest, AChangeBeforeTheFirstFrameWaitsFromThatFrame) {
    PrefsStore store(file_);
    store.SetFloat("Background_Pref", 1.0f);
    // No time was known when the value was set, so the delay starts here. Measured from zero, the
    // change would look 100 seconds old and be written at once.
    store.Tick(100.0);
    store.Tick(100.5);
    EXPECT_FALSE(OnDisk("Background_Pref"));
    store.Tick(101.1);
    EXPECT_TRUE(OnDisk("Background_Pref"));
}

TEST_F(PrefsStoreTest, PendingChangesAreWrittenWhenTheAppLeaves) {
    const struct {
        const char* name;
        // Takes the owning pointer by reference so that the destruction case can reset it; the
        // others just call through it.
        std::function<void(std::unique_ptr<PrefsStore>&)> leave;
    } cases[] = {
        {"background", [](auto& s) { s->OnBackground(); }},
        {"quit", [](auto& s) { s->OnQuit(); }},
        {"destruction", [](auto& s) { s.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one path, so the file of the previous case has to go, or the check below
        // would find it.
        std::filesystem::remove(file_);
        auto store = std::make_unique<PrefsStore>(file_);
        store->Tick(0.0);
        store->SetInt("Vehicle_no", 2);
        store->SetString("Name", c.name);
        // Only 0.1 seconds after the change, so the timed write is not due. The absent file below
        // proves that leaving is what writes it.
        store->Tick(0.1);
        ASSERT_FALSE(std::filesystem::exists(file_));
        c.leave(store);
        auto loaded = Reopen();
        EXPECT_EQ(loaded->GetInt("Vehicle_no"), 2);
        EXPECT_EQ(loaded->GetString("Name"), c.name);
    }
}

}  // namespace
