#pragma once
// Error lines about the player's data, the scene files and the platform, kept apart from the game's
// logger: the game may switch that off (its frame settings do), but these lines always reach stderr,
// the file the runtime attaches (diagnostics.log in the data folder) and the game's logger while it
// is on.
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Length of the well-formed UTF-8 sequence at text[at] (1 for ASCII); 0 when the bytes there are
// not one (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF, cut short).
size_t Utf8SequenceAt(std::string_view text, size_t at);

class Diagnostics {
  public:
    // Lines kept in memory for tests and scripted sessions; older ones are dropped.
    static constexpr size_t kMaxLines = 200;

    static Diagnostics& Get();

    // Bytes that are not printable text (control bytes, ill-formed UTF-8) are written as \xNN and
    // a line longer than kMaxLineBytes is cut short, whatever the text quotes.
    void Error(std::string_view text);
    // A line for whoever started the game (a mistake on the command line, where a session keeps its
    // data, a machine that cannot draw pictures or play sound): to stderr only, in the same form and
    // with the same escaping as Error, neither kept nor logged. Every line the game writes to stderr
    // goes through one of the two.
    void Tell(std::string_view text);

    static constexpr size_t kMaxLineBytes = 2000;
    static constexpr size_t kMaxQuoteBytes = 60;
    // Something read from a file, fit to quote in a line: in double quotes, every byte that is not
    // printable ASCII (and " and \) escaped, at most `maxBytes` of it, then "..." and its size.
    static std::string Quote(std::string_view raw, size_t maxBytes = kMaxQuoteBytes);
    // A message that may carry file content (a reader's error): control bytes and ill-formed
    // UTF-8 escaped, cut to `maxBytes`.
    static std::string Bounded(std::string_view text, size_t maxBytes = 300);

    // Where lines are appended besides stderr; null detaches it. Called with the mutex released.
    using FileSink = std::function<void(std::string_view line)>;
    void SetFile(FileSink sink);
    // Tests that provoke many errors can keep stderr quiet; the game never does.
    void SetStderr(bool on);

    std::vector<std::string> Lines() const;
    bool Contains(std::string_view text) const;
    size_t Count(std::string_view text) const;
    void Clear();

  private:
    Diagnostics() = default;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    FileSink file_;
    bool stderr_ = true;
};

}  // namespace eng
