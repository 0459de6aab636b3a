// The diagnostics channel passes no raw bytes on: a line quoting a file cannot drive the terminal
// it is read on or break the diagnostics file into pieces.
#include <gtest/gtest.h>

#include <string>

#include "platform/device/diagnostics.h"
#include "support/error_lines.h"

namespace {

using eng::Diagnostics;

// Diagnostics is a process-wide singleton. Its stderr output is off while these tests feed it odd
// bytes, and is switched on again for whatever runs next.
class DiagnosticsLines : public ::testing::Test {
  protected:
    void SetUp() override {
        Diagnostics::Get().Clear();
        Diagnostics::Get().SetStderr(false);
    }
    void TearDown() override {
        Diagnostics::Get().SetStderr(true);
        Diagnostics::Get().Clear();
    }
    // Returns the line as the channel stored it, after escaping and cutting.
    static std::string Said(const std::string& text) {
        Diagnostics::Get().Error(text);
        return Diagnostics::Get().Lines().back();
    }
};

TEST_F(DiagnosticsLines, BytesThatAreNotPrintableTextAreEscaped) {
    const struct {
        std::string raw, said;
    } cases[] = {
        {"scene: \x1b[2J", "scene: \\x1b[2J"},
        {"line\nbreak\r", "line\\x0abreak\\x0d"},
        {"bad \xff\xfe", "bad \\xff\\xfe"},
        {"C1 \xc2\x9b", "C1 \\xc2\\x9b"},
        {"kept: Caf\xc3\xa9 \xf0\x9f\x9a\x9a /tmp/d\xc3\xbcr",
         "kept: Caf\xc3\xa9 \xf0\x9f\x9a\x9a /tmp/d\xc3\xbcr"},
    };
    for (const auto& c : cases) {
        testing_support::ExpectErrorLine(c.said);
        EXPECT_EQ(Said(c.raw), c.said);
    }
}

TEST_F(DiagnosticsLines, ALineIsCutShortAtItsLimit) {
    testing_support::ExpectErrorLine("prefs: nnnn");
    const std::string said = Said("prefs: " + std::string(1 << 20, 'n'));
    EXPECT_LT(said.size(), Diagnostics::kMaxLineBytes + 40);
    EXPECT_NE(said.find("... (1048583 bytes)"), std::string::npos) << said.substr(said.size() - 40);
}

// Quote is stricter than a plain line: it escapes the valid UTF-8 \xc3\xa9 too. The second
// argument limits how many bytes of content are shown, here 4 of 100.
TEST_F(DiagnosticsLines, QuotedContentIsPrintableAsciiAndShort) {
    EXPECT_EQ(Diagnostics::Quote("Na\"me\\\x01\xc3\xa9"), "\"Na\\\"me\\\\\\x01\\xc3\\xa9\"");
    EXPECT_EQ(Diagnostics::Quote(std::string(100, 'k'), 4), "\"kkkk\"... (100 bytes)");
}

// A line for whoever started the game: on stderr in the same form and escaping as an error, but not
// kept and not an error line of the log (the error-line watch would fail this test if it were).
TEST_F(DiagnosticsLines, ATellingReachesOnlyStderrEscaped) {
    Diagnostics::Get().SetStderr(true);
    testing::internal::CaptureStderr();
    Diagnostics::Get().Tell("--levels: \x1b[2J 3-x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "truckgame: --levels: \\x1b[2J 3-x\n");
    EXPECT_TRUE(Diagnostics::Get().Lines().empty());

    Diagnostics::Get().SetStderr(false);
    testing::internal::CaptureStderr();
    Diagnostics::Get().Tell("kept quiet");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
