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

class Diagnostics {
  public:
    // Lines kept in memory for tests and scripted sessions; older ones are dropped.
    static constexpr size_t kMaxLines = 200;

    static Diagnostics& Get();

    void Error(std::string_view text);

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
