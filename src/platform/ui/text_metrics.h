#pragma once
// How wide a line of text is and how tall a line is, for wrapping labels and sizing boxes to
// their text. The game measures with DejaVu Sans through SDL2_ttf; where that font cannot be
// opened (a bare build machine) it falls back to a fixed metric, so layout stays deterministic.
// Characters DejaVu lacks are measured with the fonts the painter draws them with.
// Main thread only.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class TextMetrics {
  public:
    virtual ~TextMetrics() = default;
    // Advance width of one line of UTF-8 text (no line breaks) at `fontSize` pixels.
    virtual float Width(std::string_view utf8, int fontSize) = 0;
    // Distance from one line's top to the next line's top at `fontSize` pixels.
    virtual float LineHeight(int fontSize) = 0;
    // "DejaVu Sans" or "fallback", for logs and tests.
    virtual std::string Name() const = 0;

    // The installed metrics; on first use, the font metrics when the font opens, else the fallback.
    static TextMetrics& Get();
    // Replaces the metrics (tests pin the fallback); null goes back to the first-use choice.
    static void Install(std::unique_ptr<TextMetrics> metrics);
};

// Every code point half the font size wide, lines 1.25 font sizes apart: exact in binary, so
// tests can name the numbers.
class FallbackTextMetrics final : public TextMetrics {
  public:
    static constexpr float kAdvance = 0.5f;
    static constexpr float kLineHeight = 1.25f;

    float Width(std::string_view utf8, int fontSize) override;
    float LineHeight(int fontSize) override;
    std::string Name() const override { return "fallback"; }
};

// Where the game looks for DejaVu Sans, in order.
const std::vector<std::filesystem::path>& DejaVuSansPaths();
// Fonts asked, in order, for a character DejaVu Sans lacks (Japanese, emoji); missing ones are skipped.
const std::vector<std::filesystem::path>& FallbackFontPaths();
// Metrics from a TrueType font file; null when SDL2_ttf cannot start or the file does not open.
// `fallbacks` are asked for characters the font lacks (files that do not open are skipped).
std::unique_ptr<TextMetrics> OpenFontMetrics(const std::filesystem::path& fontFile,
                                             const std::vector<std::filesystem::path>& fallbacks = {});

// Number of UTF-8 code points (a stray byte counts as one).
size_t CodePointCount(std::string_view utf8);
// Byte length of the code point starting at `utf8[at]` (1 for a stray byte).
size_t CodePointLength(std::string_view utf8, size_t at);

// Breaks `text` into lines no wider than `maxWidth`: at '\n' always, at spaces where a line would
// grow too wide, and inside a word only when the word alone is too wide. The spaces at a break
// are dropped. `maxWidth` <= 0 means no width limit (only '\n' breaks). An empty text has no lines.
std::vector<std::string> WrapText(std::string_view text, float maxWidth, int fontSize, TextMetrics& metrics);

}  // namespace eng
