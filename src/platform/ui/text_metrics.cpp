/*
 * Measures text and breaks it into lines that fit a box. TextMetrics::Get hands out one shared
 * object held in Slot, made on first use by trying the font paths in turn and ending at fixed
 * arithmetic. The font metrics open a pixel size when it is first asked for and keep it; when a
 * size cannot be opened they answer from their own fallback. WrapText takes its widths from the
 * metrics passed in and cuts long words with CodePointLength, the same step the fallback width
 * counts with.
 */
#include "platform/ui/text_metrics.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <map>

#include "platform/device/log.h"

namespace eng {

namespace {

// Font sizes outside this range are clamped: a label of size 0 still measures as something.
constexpr int kMinFontSize = 1;
constexpr int kMaxFontSize = 512;

// Both metrics clamp through here, so a size means the same in either: 0 measures as 1 and 600 as
// 512.
int ClampSize(int fontSize) {
    return std::clamp(fontSize, kMinFontSize, kMaxFontSize);
}

// DejaVu Sans through SDL2_ttf, one opened font per pixel size.
class FontMetrics final : public TextMetrics {
  public:
    explicit FontMetrics(std::filesystem::path file) : file_(std::move(file)) {}
    // Fonts must be closed while SDL2_ttf is still running, so TTF_Quit comes last. It pairs with
    // the TTF_Init in OpenFontMetrics.
    ~FontMetrics() override {
        for (auto& [size, font] : fonts_)
            TTF_CloseFont(font);
        TTF_Quit();
    }
    // A copy would close the same fonts and call TTF_Quit a second time.
    FontMetrics(const FontMetrics&) = delete;
    FontMetrics& operator=(const FontMetrics&) = delete;

    float Width(std::string_view utf8, int fontSize) override {
        if (utf8.empty()) return 0;
        TTF_Font* font = Font(fontSize);
        if (!font) return fallback_.Width(utf8, fontSize);
        int w = 0, h = 0;
        // A string_view need not end in a zero byte, which SDL2_ttf relies on, hence the copy.
        const std::string text(utf8);
        if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return fallback_.Width(utf8, fontSize);
        return static_cast<float>(w);
    }
    float LineHeight(int fontSize) override {
        TTF_Font* font = Font(fontSize);
        if (!font) return fallback_.LineHeight(fontSize);
        return static_cast<float>(TTF_FontLineSkip(font));
    }
    std::string Name() const override { return "DejaVu Sans"; }

    // Opens the first size, so a file that is not a font is found out at once.
    bool Ready() { return Font(14) != nullptr; }

  private:
    TTF_Font* Font(int fontSize) {
        const int size = ClampSize(fontSize);
        auto it = fonts_.find(size);
        if (it != fonts_.end()) return it->second;
        TTF_Font* font = TTF_OpenFont(file_.c_str(), size);
        // Only a font that opened is kept; after a failure the next call for that size tries
        // again.
        if (font) fonts_.emplace(size, font);
        return font;
    }

    std::filesystem::path file_;
    std::map<int, TTF_Font*> fonts_;
    FallbackTextMetrics fallback_;
};

std::unique_ptr<TextMetrics> ChooseDefault() {
    for (const auto& path : DejaVuSansPaths()) {
        if (auto m = OpenFontMetrics(path)) return m;
    }
    Log::Get().Info("Text is measured with the fallback metric: DejaVu Sans was not found");
    return std::make_unique<FallbackTextMetrics>();
}

std::unique_ptr<TextMetrics>& Slot() {
    static std::unique_ptr<TextMetrics> metrics;
    return metrics;
}

}  // namespace

TextMetrics& TextMetrics::Get() {
    auto& slot = Slot();
    // Also runs after Install(null), which empties the slot. Install destroys the old object, so a
    // reference from an earlier Get must not be kept across it.
    if (!slot) slot = ChooseDefault();
    return *slot;
}

void TextMetrics::Install(std::unique_ptr<TextMetrics> metrics) {
    Slot() = std::move(metrics);
}

// Three code points at size 20 give 3 * 0.5 * 20 = 30, however many bytes they take.
float FallbackTextMetrics::Width(std::string_view utf8, int fontSize) {
    return static_cast<float>(CodePointCount(utf8)) * kAdvance * static_cast<float>(ClampSize(fontSize));
}

float FallbackTextMetrics::LineHeight(int fontSize) {
    return kLineHeight * static_cast<float>(ClampSize(fontSize));
}

const std::vector<std::filesystem::path>& DejaVuSansPaths() {
    static const std::vector<std::filesystem::path> paths = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/TTF/DejaVuSans.ttf",
        "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    };
    return paths;
}

std::unique_ptr<TextMetrics> OpenFontMetrics(const std::filesystem::path& fontFile) {
    // With an error code, a path that cannot be examined reads as "not a file" instead of
    // throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fontFile, ec)) return nullptr;
    if (TTF_Init() != 0) return nullptr;
    // From here the metrics own one TTF_Init and give it back when they go.
    auto metrics = std::make_unique<FontMetrics>(fontFile);
    // On failure the unique_ptr destroys the metrics, and their destructor gives back the TTF_Init
    // above.
    if (!metrics->Ready()) return nullptr;
    return metrics;
}

// `at` must be inside the text. The lead byte gives the length and the bytes after it must look
// like 10xxxxxx, else the result is 1, so a caller that adds the result still moves forward. C3 A9
// gives 2; C3 followed by a letter gives 1.
size_t CodePointLength(std::string_view utf8, size_t at) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    size_t n = 1;
    if (lead >= 0xF0 && lead <= 0xF4)
        n = 4;
    else if (lead >= 0xE0)
        n = lead <= 0xEF ? 3 : 1;
    else if (lead >= 0xC2)
        n = 2;
    if (at + n > utf8.size()) return 1;
    for (size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(utf8[at + k]) & 0xC0) != 0x80) return 1;
    }
    return n;
}

size_t CodePointCount(std::string_view utf8) {
    size_t count = 0;
    for (size_t i = 0; i < utf8.size(); i += CodePointLength(utf8, i))
        ++count;
    return count;
}

// Each line takes words for as long as they fit. With the fallback metric at size 10 a code point
// is 5 wide, so in a box of 25 "ab cd ef" becomes "ab cd" (exactly 25) and "ef".
std::vector<std::string> WrapText(std::string_view text, float maxWidth, int fontSize, TextMetrics& metrics) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    auto fits = [&](const std::string& s) { return metrics.Width(s, fontSize) <= maxWidth; };

    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        const std::string_view paragraph =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (maxWidth <= 0) {
            lines.emplace_back(paragraph);
        } else {
            std::string line;
            bool lineStarted = false;
            size_t wordStart = 0;
            // The <= lets an empty paragraph run once with an empty word, so a blank line in the
            // text stays a line.
            while (wordStart <= paragraph.size()) {
                size_t wordEnd = paragraph.find(' ', wordStart);
                if (wordEnd == std::string_view::npos) wordEnd = paragraph.size();
                const std::string word(paragraph.substr(wordStart, wordEnd - wordStart));
                wordStart = wordEnd + 1;

                std::string candidate = lineStarted ? line + " " + word : word;
                if (fits(candidate)) {
                    line = std::move(candidate);
                    lineStarted = true;
                    continue;
                }
                // Before the first word there is no line to finish, and pushing one would add a
                // blank line.
                if (lineStarted) lines.push_back(line);
                line.clear();
                lineStarted = true;
                if (fits(word)) {
                    line = word;
                    continue;
                }
                // A word wider than the box on its own: break it between code points, at least one
                // code point a line.
                for (size_t i = 0; i < word.size();) {
                    const size_t n = CodePointLength(word, i);
                    std::string grown = line + word.substr(i, n);
                    // An empty line takes its code point even when that is too wide, otherwise a
                    // very narrow box would produce blank lines. The tail of the word stays in
                    // `line`, so the next word can still join it.
                    if (!line.empty() && !fits(grown)) {
                        lines.push_back(line);
                        line = word.substr(i, n);
                    } else {
                        line = std::move(grown);
                    }
                    i += n;
                }
            }
            lines.push_back(line);
        }
        // Checked after the paragraph is stored, so a text ending in '\n' gets a last, empty line.
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace eng
