/*
 * Measures text for layout and breaks it into lines. WrapText asks a TextMetrics for widths, and
 * TextMetrics::Get supplies the shared one, chosen on first use: SDL2_ttf metrics from the first
 * DejaVu path that opens, else fixed proportions of the font size. The font metrics measure a
 * string in one go when the main font has all its characters, and otherwise add up glyph advances
 * across the fallback faces. Loops over UTF-8 step by CodePointLength, which returns 1 for broken
 * bytes, so they always advance.
 */
#include "platform/ui/text_metrics.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/device/log.h"

namespace eng {

namespace {

// Font sizes outside this range are clamped: a label of size 0 still measures as something.
constexpr int kMinFontSize = 1;
constexpr int kMaxFontSize = 512;

// Sizes are clamped before the font caches are searched, so sizes 0 and -5 share the entry of size
// 1.
int ClampSize(int fontSize) {
    return std::clamp(fontSize, kMinFontSize, kMaxFontSize);
}

// The code point starting at `utf8[at]` (a stray byte reads as U+FFFD).
uint32_t CodePointAt(std::string_view utf8, size_t at) {
    const size_t n = CodePointLength(utf8, at);
    const auto lead = static_cast<unsigned char>(utf8[at]);
    if (n == 1) return lead < 0x80 ? lead : 0xFFFDu;
    // The lead byte gives its low bits and each following byte adds six more: for C3 A9, 0xC3 &
    // 0x1F is 3, then 3 * 64 + 0x29 gives 0xE9.
    uint32_t cp = lead & (n == 2 ? 0x1Fu : n == 3 ? 0x0Fu : 0x07u);
    for (size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(utf8[at + k]) & 0x3Fu);
    return cp;
}

// A bitmap-only font (colour emoji) keeps its one strike whatever size it is opened at.
bool IsBitmapOnly(const std::filesystem::path& path, TTF_Font* opened, int pixelSize) {
    // Opening at double the size tells the two kinds apart: an outline font grows taller, a single
    // strike reports the same height. If the second open fails, the font counts as scalable and
    // the caller keeps its probe.
    TTF_Font* twice = TTF_OpenFont(path.c_str(), pixelSize * 2);
    if (!twice) return false;
    const bool same = TTF_FontHeight(twice) == TTF_FontHeight(opened);
    TTF_CloseFont(twice);
    return same;
}

// DejaVu Sans through SDL2_ttf, one opened font per pixel size.
class FontMetrics final : public TextMetrics {
  public:
    FontMetrics(std::filesystem::path file, std::vector<std::filesystem::path> fallbacks)
        : file_(std::move(file)), fallbackFiles_(std::move(fallbacks)) {}
    // Fonts have to be closed before TTF_Quit, which pairs with the TTF_Init made in
    // OpenFontMetrics.
    ~FontMetrics() override {
        for (auto& [size, font] : fonts_)
            TTF_CloseFont(font);
        for (auto& [size, faces] : faces_)
            for (const Face& f : faces)
                TTF_CloseFont(f.font);
        TTF_Quit();
    }
    // The maps hold raw handles that the destructor closes; a copy would close them a second time.
    FontMetrics(const FontMetrics&) = delete;
    FontMetrics& operator=(const FontMetrics&) = delete;

    float Width(std::string_view utf8, int fontSize) override {
        if (utf8.empty()) return 0;
        TTF_Font* font = Font(fontSize);
        if (!font) return fallback_.Width(utf8, fontSize);
        // One missing character is enough to leave the quick path, so the scan stops at the first.
        bool mainOnly = true;
        for (size_t at = 0; at < utf8.size() && mainOnly; at += CodePointLength(utf8, at))
            mainOnly = TTF_GlyphIsProvided32(font, CodePointAt(utf8, at)) != 0;
        if (mainOnly) {
            int w = 0, h = 0;
            // SDL2_ttf takes a null-terminated string, which a string_view does not promise, hence
            // the copy.
            const std::string text(utf8);
            if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return fallback_.Width(utf8, fontSize);
            return static_cast<float>(w);
        }
        // Mixed faces: the pen advances as the painter moves it.
        float pen = 0;
        uint32_t previous = 0;
        for (size_t at = 0; at < utf8.size(); at += CodePointLength(utf8, at)) {
            const uint32_t cp = CodePointAt(utf8, at);
            const Face f = FaceFor(font, fontSize, cp);
            // Kerning is a table inside one font, so it counts only when the main font draws this
            // character and also has the previous one. The first character has no previous one and
            // gets none.
            if (previous && f.font == font && TTF_GlyphIsProvided32(font, previous))
                pen += static_cast<float>(TTF_GetFontKerningSizeGlyphs32(font, previous, cp));
            previous = cp;
            int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
            // Rounding happens per glyph, not on the sum: an advance of 121 at scale 0.2 is 24.2
            // and counts as 24, so ten of them make 240, not 242.
            if (TTF_GlyphMetrics32(f.font, cp, &minx, &maxx, &miny, &maxy, &advance) == 0)
                pen += std::round(static_cast<float>(advance) * f.scale);
        }
        return pen;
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
    // The map owns the returned font, so callers must not close it. A failed open is not
    // remembered: the next call for that size tries again, and callers have to handle null.
    TTF_Font* Font(int fontSize) {
        const int size = ClampSize(fontSize);
        auto it = fonts_.find(size);
        if (it != fonts_.end()) return it->second;
        TTF_Font* font = TTF_OpenFont(file_.c_str(), size);
        if (font) fonts_.emplace(size, font);
        return font;
    }

    struct Face {
        TTF_Font* font = nullptr;
        float scale = 1;  // a bitmap-only face (colour emoji) has one strike, scaled to the line
    };
    // Same choice as the painter's: the main font when it has the character, else the first
    // fallback that has it, else the main font's missing-character box.
    Face FaceFor(TTF_Font* main, int fontSize, uint32_t cp) {
        // The fallback faces for a size are opened once, the first time a character outside the
        // main font is measured at that size.
        const int size = ClampSize(fontSize);
        auto it = faces_.find(size);
        if (it == faces_.end()) {
            std::vector<Face> faces;
            for (const auto& path : fallbackFiles_) {
                std::error_code ec;
                if (!std::filesystem::is_regular_file(path, ec)) continue;
                TTF_Font* probe = TTF_OpenFont(path.c_str(), size);
                if (!probe) continue;
                Face f{probe, 1};
                if (IsBitmapOnly(path, probe, size)) {
                    // The probe gives way to a font opened at size 0, whose glyphs are then scaled
                    // to the main font's height: a strike 100 high beside a main font 20 high gets
                    // scale 0.2.
                    TTF_CloseFont(probe);
                    f.font = TTF_OpenFont(path.c_str(), 0);
                    if (!f.font) continue;
                    f.scale =
                        static_cast<float>(TTF_FontHeight(main)) / static_cast<float>(TTF_FontHeight(f.font));
                }
                faces.push_back(f);
            }
            // An empty list is stored too, so fallback files that are absent are not looked for
            // again at this size.
            it = faces_.emplace(size, std::move(faces)).first;
        }
        for (const Face& f : it->second)
            if (TTF_GlyphIsProvided32(f.font, cp)) return f;
        return {main, 1};
    }

    std::filesystem::path file_;
    std::vector<std::filesystem::path> fallbackFiles_;
    std::map<int, TTF_Font*> fonts_;
    // Holds fallback faces only; the main font stays in fonts_, so the destructor closes no handle
    // twice.
    std::map<int, std::vector<Face>> faces_;
    FallbackTextMetrics fallback_;
};

std::unique_ptr<TextMetrics> ChooseDefault() {
    for (const auto& path : DejaVuSansPaths()) {
        if (auto m = OpenFontMetrics(path, FallbackFontPaths())) return m;
    }
    Log::Get().Info("Text is measured with the fallback metric: DejaVu Sans was not found");
    return std::make_unique<FallbackTextMetrics>();
}

// A function-local static is built on first call, so Get and Install do not depend on the order in
// which globals are set up.
std::unique_ptr<TextMetrics>& Slot() {
    static std::unique_ptr<TextMetrics> metrics;
    return metrics;
}

}  // namespace

// The reference lasts until the next Install, which destroys the object behind it, so fetch it
// anew rather than store it.
TextMetrics& TextMetrics::Get() {
    auto& slot = Slot();
    if (!slot) slot = ChooseDefault();
    return *slot;
}

void TextMetrics::Install(std::unique_ptr<TextMetrics> metrics) {
    Slot() = std::move(metrics);
}

// Four characters at size 16 are 4 * 0.5 * 16 = 32 wide.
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

const std::vector<std::filesystem::path>& FallbackFontPaths() {
    static const std::vector<std::filesystem::path> paths = {
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
    };
    return paths;
}

std::unique_ptr<TextMetrics> OpenFontMetrics(const std::filesystem::path& fontFile,
                                             const std::vector<std::filesystem::path>& fallbacks) {
    std::error_code ec;
    // The error_code overload reports a bad path as false instead of throwing.
    if (!std::filesystem::is_regular_file(fontFile, ec)) return nullptr;
    if (TTF_Init() != 0) return nullptr;
    // From here the metrics own one TTF_Init and give it back when they go.
    auto metrics = std::make_unique<FontMetrics>(fontFile, fallbacks);
    // Returning here destroys `metrics`, whose destructor calls TTF_Quit, so a file that is not a
    // font leaves the TTF_Init count balanced.
    if (!metrics->Ready()) return nullptr;
    return metrics;
}

// `at` must be below the text's size. The lead byte proposes a length, and the text's end and the
// following bytes must bear it out, otherwise the answer is 1. Bytes 0x80 to 0xC1 and those above
// 0xF4 cannot start a sequence and also give 1.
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

// Fills each line greedily, word by word. With the fallback metric at size 10 a character is 5
// wide, so "ab cd" in a width of 20 first holds "ab" (10), finds "ab cd" (25) too wide, and yields
// "ab" and "cd".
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
            // `<=` lets an empty paragraph, or the end after a trailing space, give one last empty
            // word. So an empty paragraph still becomes an empty line, and "a\n" gives two lines.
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
                    // The test for an empty line puts at least one code point on each line, even
                    // in a box narrower than a single character, so the loop cannot stall.
                    if (!line.empty() && !fits(grown)) {
                        lines.push_back(line);
                        line = word.substr(i, n);
                    } else {
                        line = std::move(grown);
                    }
                    i += n;
                }
            }
            // The last piece of a broken word is still in `line` when the next word comes, so that
            // word may join it: "abcdef gh" at 5 a character in a width of 25 gives "abcde" and "f
            // gh".
            lines.push_back(line);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace eng
