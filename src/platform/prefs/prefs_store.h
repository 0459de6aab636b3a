#pragma once
// The preferences store: everything the player keeps between runs (progress, unlocks, points,
// profile, sound settings) as a flat map of text keys to one typed value each.
//
// On disk it is one JSON file, every value tagged with its type:
//   {"format":1,"values":{"level":{"int":3},"Name":{"text":"Ann"},"Background_Pref":{"float":0.5}}}
// Floats are written as the exact double of the float, so they read back bit for bit; the
// non-finite ones are written as the texts "inf", "-inf" and "nan". Text that is not valid UTF-8
// is written with U+FFFD in place of the bad bytes (JSON cannot hold raw bytes).
//
// Writes are atomic: a crash at any moment leaves the previous or the new file, never a mix.
// A file that cannot be read (or is larger than kMaxFileBytes, or is not a regular file) is moved
// aside unread (never deleted) and the store starts empty. Entries that do not read are dropped
// one by one, the rest kept, and the original moved aside. A file of a newer format is moved aside
// untouched for the newer game to find.
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace eng {

enum class PrefType { Int, Float, Text };
using PrefValue = std::variant<int, float, std::string>;

// What the text of a preferences file reads as. The store's start-up acts on it; the fuzz target
// feeds it anything.
struct PrefsFileRead {
    enum class Outcome {
        Whole,        // every entry read as written
        SomeDropped,  // some entries kept (see dropped, mended, recovered); the file must be set aside
        Unreadable,   // nothing of it can be kept
        Newer,        // a format of a newer game: left untouched
    };
    Outcome outcome = Outcome::Unreadable;
    std::map<std::string, PrefValue> values;
    // Entries left out, each a quoted key (or a description) and why.
    std::vector<std::string> dropped;
    // Entries kept whose text had bytes that are not valid UTF-8 or JSON (now U+FFFD).
    std::vector<std::string> mended;
    // The file is not valid JSON and its entries were read one by one; `problem` says why.
    bool recovered = false;
    std::string problem;
};
PrefsFileRead ReadPrefsText(const std::string& bytes);
// The file's text for `values`; ReadPrefsText reads it back as Whole, bit for bit.
std::string WritePrefsText(const std::map<std::string, PrefValue>& values);

class PrefsStore {
  public:
    // Seconds after the last change before pending changes are written by Tick.
    static constexpr double kWriteDelay = 1.0;
    // Far above anything the game writes (a few kilobytes); a bigger file is not ours.
    static constexpr size_t kMaxFileBytes = 8u << 20;
    // The file's own fields besides its entries, at most.
    static constexpr size_t kFileFrame = 64;

    // A store kept in memory only: nothing is read or written to disk.
    PrefsStore();
    // Loads `file` if it exists; the file (and its folder) are created on the first write.
    explicit PrefsStore(std::filesystem::path file);
    // Writes pending changes, as quitting does.
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    // Absent keys, and keys holding another type, read as 0, 0.0f and "".
    int GetInt(const std::string& key) const;
    float GetFloat(const std::string& key) const;
    std::string GetString(const std::string& key) const;

    // Writing a key with another type replaces its type. Writing the value it already
    // holds is not a change. A write that would make the file larger than kMaxFileBytes is
    // refused with a diagnostic: the key keeps what it held.
    void SetInt(const std::string& key, int v);
    void SetFloat(const std::string& key, float v);
    void SetString(const std::string& key, const std::string& v);

    bool HasKey(const std::string& key) const;
    std::optional<PrefType> TypeOf(const std::string& key) const;
    // All keys, sorted.
    std::vector<std::string> Keys() const;

    // Makes every write so far durable. Does nothing when nothing changed since the last
    // durable write. A failed write is logged and kept pending.
    void Save();
    // Called once a frame with real seconds since start; writes pending changes about
    // kWriteDelay seconds after the last change.
    void Tick(double realSeconds);
    void OnBackground();
    void OnQuit();

    bool HasPendingChanges() const;
    // Why progress is not being saved (the last write failed, or the file on disk must not be
    // replaced); empty while saving works.
    std::string SaveProblem() const;
    // Empty for a memory-only store.
    const std::filesystem::path& File() const;

  private:
    using Value = PrefValue;

    void Set(const std::string& key, Value v);
    void Load();
    void SaveLocked();

    mutable std::mutex mutex_;
    std::filesystem::path file_;
    std::map<std::string, Value> values_;
    // At least the size of the file values_ make (see EntryBytes), kept under kMaxFileBytes.
    size_t fileBytes_ = kFileFrame;
    bool pending_ = false;
    // A file we could not read and could not move aside: never write over it.
    bool writeBlocked_ = false;
    // Set after a failed write so a full disk logs once, not every second.
    bool lastWriteFailed_ = false;
    std::string saveProblem_;
    std::optional<double> lastTick_;
    // When the last change happened, on the Tick clock; empty until a Tick has seen it.
    std::optional<double> changedAt_;
};

// The game's access to the current store: `PlayerPrefs::GetInt("level")`.
class PlayerPrefs {
  public:
    // Non-owning. nullptr switches to a fresh in-memory store that never touches disk.
    // References from Current() are valid until the next Use.
    static void Use(PrefsStore* store);
    static PrefsStore& Current();

    static int GetInt(const std::string& key) { return Current().GetInt(key); }
    static float GetFloat(const std::string& key) { return Current().GetFloat(key); }
    static std::string GetString(const std::string& key) { return Current().GetString(key); }
    static void SetInt(const std::string& key, int v) { Current().SetInt(key, v); }
    static void SetFloat(const std::string& key, float v) { Current().SetFloat(key, v); }
    static void SetString(const std::string& key, const std::string& v) { Current().SetString(key, v); }
    static bool HasKey(const std::string& key) { return Current().HasKey(key); }
    static void Save() { Current().Save(); }
};

}  // namespace eng
