// Text labels laid out in their rectangles: word wrap, cut or overflowing lines, preferred sizes,
// with the fixed fallback metric and with the game's font.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ui/text_metrics.h"
#include "ui_test_util.h"

using namespace eng;
using ui_test::UiFixture;

namespace {

// One text, the width it has to fit and the lines expected; a width of 0 means no limit.
struct WrapCase {
    const char* name;
    std::string text;
    float width;
    std::vector<std::string> lines;
};

// Fallback metric at size 10: every code point is 5 wide, so 50 holds ten.
TEST(WrapText, BreaksAtSpacesNewlinesAndInsideTooLongWords) {
    // Ten code points fill the width of 50 exactly and stay on one line; "hello world" would need
    // 55 and breaks, losing the space at the break. Empty text gives no line at all, but a
    // trailing newline gives an empty last one. A width of 3 is less than one character, yet each
    // line still takes one, or wrapping would never get to the end.
    const WrapCase cases[] = {
        {"empty", "", 50, {}},
        {"one word", "hello", 50, {"hello"}},
        {"exact fit", "abcde fghi", 50, {"abcde fghi"}},
        {"two words", "hello world", 50, {"hello", "world"}},
        {"greedy", "aa bb cc dd", 50, {"aa bb cc", "dd"}},
        {"long word", "abcdefghijklmnop", 50, {"abcdefghij", "klmnop"}},
        {"long word after a short one", "x abcdefghijklmno", 50, {"x", "abcdefghij", "klmno"}},
        {"newlines", "one\ntwo", 50, {"one", "two"}},
        {"blank line", "a\n\nb", 50, {"a", "", "b"}},
        {"trailing newline", "end\n", 50, {"end", ""}},
        {"code points, not bytes",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         50,
         {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
        {"no width limit", "hello world", 0, {"hello world"}},
        {"narrower than one character", "abc", 3, {"a", "b", "c"}},
    };
    FallbackTextMetrics metrics;
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WrapText(c.text, c.width, 10, metrics), c.lines);
    }
}

TEST(WrapText, FallbackMetricIsFixed) {
    FallbackTextMetrics m;
    // Each code point is half the font size wide, so 3 * 10 = 30, and the two bytes of the next
    // text count once. A line is 1.25 times the size high.
    EXPECT_EQ(m.Width("abc", 20), 30);
    EXPECT_EQ(m.Width("\xC3\xA9", 20), 10);
    EXPECT_EQ(m.LineHeight(20), 25);
    EXPECT_EQ(CodePointCount("a\xF0\x9F\x9A\x9A\xFF"), 3u) << "a stray byte counts as one";
}

// A label whose numbers can be worked out by hand. At size 10 its 17 characters wrap at 50 into
// three lines of 12.5, 37.5 in all, while the rectangle is only 30 high.
class TextLayout : public UiFixture {
  protected:
    void SetUp() override {
        // Runs first, because the object below is created in the engine of the base fixture.
        UiFixture::SetUp();
        TextMetrics::Install(std::make_unique<FallbackTextMetrics>());
        GameObject& go = engine_.CreateObject("Label");
        rect = &go.AddComponent<RectTransform>();
        rect->sizeDelta = {50, 30, 0};
        label = &go.AddComponent<Text>();
        label->fontSize = 10;
        label->text = "hello world again";
    }
    // The installed metric is global; without this the fixed widths would carry over into tests
    // that measure with the real font.
    void TearDown() override { TextMetrics::Install(nullptr); }
    RectTransform* rect = nullptr;
    Text* label = nullptr;
};

TEST_F(TextLayout, WrapsAtTheRectangleWidthAndMeasuresItsHeight) {
    EXPECT_EQ(label->Lines(), (std::vector<std::string>{"hello", "world", "again"}));
    // All three lines count, including the one that does not fit in the height of 30.
    EXPECT_FLOAT_EQ(label->preferredHeight(), 3 * 12.5f);
    // The width of the text unwrapped, so it does not depend on the rectangle. The 85 set below is
    // exactly this width.
    EXPECT_FLOAT_EQ(label->preferredWidth(), 17 * 5.0f);
    rect->sizeDelta.x = 85;
    EXPECT_EQ(label->Lines().size(), 1u) << "measured at the width it has now";
    EXPECT_FLOAT_EQ(label->preferredHeight(), 12.5f);
}

TEST_F(TextLayout, LinesBelowTheRectangleAreCutUnlessTheyMayOverflow) {
    // 30 / 12.5 is 2.4, and a line that fits only in part is left out.
    EXPECT_EQ(label->VisibleLines(), (std::vector<std::string>{"hello", "world"}));
    label->overflow = true;
    EXPECT_EQ(label->VisibleLines().size(), 3u);
    rect->sizeDelta.y = 37.5f;
    label->overflow = false;
    EXPECT_EQ(label->VisibleLines().size(), 3u) << "an exact fit is not cut";
}

TEST_F(TextLayout, WithoutWrapOnlyNewlinesBreak) {
    label->wrap = false;
    label->text = "hello world foo\nbar";
    EXPECT_EQ(label->Lines(), (std::vector<std::string>{"hello world foo", "bar"}));
    // The longest line decides; the three characters of "bar" play no part.
    EXPECT_FLOAT_EQ(label->preferredWidth(), 15 * 5.0f);
}

TEST_F(TextLayout, LineSpacingScalesTheHeightAndEmptyTextNeedsNone) {
    label->lineSpacing = 2;
    // Double spacing turns 12.5 into 25 for each line, the last one included.
    EXPECT_FLOAT_EQ(label->preferredHeight(), 3 * 25.0f);
    label->text.clear();
    EXPECT_FLOAT_EQ(label->preferredHeight(), 0);
    EXPECT_TRUE(label->Lines().empty());
}

TEST_F(UiFixture, TextLayoutFieldsComeFromSceneData) {
    // The three layout values differ from those of a fresh Text, which wraps, does not overflow
    // and has a spacing of 1, so a field that was not loaded would show.
    Load(R"({"objects": [{"name": "L", "components": [{"type": "Text", "fields":
        {"text": "x", "wrap": false, "overflow": true, "lineSpacing": 1.5}}]}]})");
    const Text& t = Get<Text>("L");
    EXPECT_FALSE(t.wrap);
    EXPECT_TRUE(t.overflow);
    EXPECT_FLOAT_EQ(t.lineSpacing, 1.5f);
}

// --- the game's font -------------------------------------------------------------------------

class GameFont : public ::testing::Test {
  protected:
    void SetUp() override {
        TextMetrics::Install(nullptr);
        // A skip in SetUp also keeps the test body from running, so the tests below can rely on
        // this font.
        if (TextMetrics::Get().Name() != "DejaVu Sans") GTEST_SKIP() << "DejaVu Sans is not installed here";
    }
};

TEST_F(GameFont, MeasuresProportionally) {
    TextMetrics& m = TextMetrics::Get();
    // Only relations and wide bounds are checked here, not exact widths.
    EXPECT_GT(m.Width("WWWW", 20), m.Width("iiii", 20));
    EXPECT_GT(m.Width("abc", 40), m.Width("abc", 20));
    EXPECT_EQ(m.Width("", 20), 0);
    EXPECT_GT(m.LineHeight(20), 20);
    EXPECT_LT(m.LineHeight(20), 40);
    EXPECT_EQ(m.Width("same text", 20), m.Width("same text", 20));
}

TEST_F(GameFont, WrappedLinesFitAndKeepEveryWord) {
    TextMetrics& m = TextMetrics::Get();
    const std::string text = "The quick brown fox jumps over the lazy dog while the truck waits at the depot";
    const std::vector<std::string> lines = WrapText(text, 200, 20, m);
    EXPECT_GT(lines.size(), 2u);
    std::string joined;
    for (const std::string& l : lines) {
        EXPECT_LE(m.Width(l, 20), 200) << l;
        // Puts back the one space that each break removed. The result equals the text only if no
        // word was lost, split or moved.
        joined += (joined.empty() ? "" : " ") + l;
    }
    EXPECT_EQ(joined, text);
}

TEST(FontMetrics, AFileThatIsNoFontGivesNoMetrics) {
    testing_support::TempDir dir;
    EXPECT_EQ(OpenFontMetrics(dir.path() / "missing.ttf"), nullptr);
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // file is opened as a font.
    std::ofstream(dir.path() / "bad.ttf") << "not a font";
    EXPECT_EQ(OpenFontMetrics(dir.path() / "bad.ttf"), nullptr);
}

// Characters DejaVu lacks are measured with the fallback fonts the painter draws them with; without
// those fonts (or with broken ones) text still measures with DejaVu alone.
TEST_F(GameFont, JapaneseIsMeasuredWithTheFallbackFonts) {
    std::filesystem::path dejavu;
    // Keeps the first path that exists; once dejavu is set, later ones are passed over.
    for (const auto& p : DejaVuSansPaths())
        if (std::filesystem::exists(p) && dejavu.empty()) dejavu = p;
    for (const auto& f : FallbackFontPaths())
        if (!std::filesystem::exists(f)) GTEST_SKIP() << f << " is not installed here";
    const std::string japan = "\u65E5\u672C";  // two ideographs, each a square wide
    auto chain = OpenFontMetrics(dejavu, FallbackFontPaths());
    auto bare = OpenFontMetrics(dejavu);
    ASSERT_TRUE(chain && bare);
    // Two squares at size 40 make 80, with a little tolerance for the font's own spacing.
    EXPECT_NEAR(chain->Width(japan, 40), 80, 4);
    EXPECT_NE(chain->Width(japan, 40), bare->Width(japan, 40));
    EXPECT_EQ(chain->Width("Truck 42", 40), bare->Width("Truck 42", 40)) << "latin text measures as before";

    testing_support::TempDir dir;
    std::ofstream(dir.path() / "bad.ttc") << "not a font";
    // Neither a missing nor a broken fallback font may make opening fail. The widths below must
    // then equal those of DejaVu alone, even for characters it lacks.
    auto missing = OpenFontMetrics(dejavu, {dir.path() / "missing.ttc", dir.path() / "bad.ttc"});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->Width(japan + "\U0001F69A", 40), bare->Width(japan + "\U0001F69A", 40));
}

}  // namespace
