// Tests that must fail: run by CTest one at a time, each expected to fail (or pass) as its name
// says, to show the watch on error lines catches what it should.
#include <gtest/gtest.h>

#include "platform/device/log.h"
#include "support/error_lines.h"

namespace {

TEST(ErrorLineProbe, UndeclaredLineFails) {
    eng::Log::Get().Error("Routine Honk is not a routine of RtRunner");
}

TEST(ErrorLineProbe, UndeclaredLineWhileTheLoggerIsOffFails) {
    eng::Log::Get().SetEnabled(false);
    eng::Log::Get().Error(
        "Scheduled call Toot of IvHorn on 'Horn' has no operation without argument of that name");
    eng::Log::Get().SetEnabled(true);
}

TEST(ErrorLineProbe, DeclaredLineThatNeverComesFails) {
    testing_support::ExpectErrorLine("no screen");
}

TEST(ErrorLineProbe, DeclaredLinePasses) {
    testing_support::ExpectErrorLine("no screen");
    eng::Log::Get().Error("Engine system failed: no screen");
    eng::Log::Get().Info("an info line is never a failure");
}

TEST(ErrorLineProbe, AllowedLineMayStayAway) {
    testing_support::AllowErrorLine("no screen");
}

TEST(ErrorLineProbe, LevelEntryDiagnosticsPass) {
    eng::Log::Get().Error("Game_Manager: level 3");
    eng::Log::Get().Error("Game_Manager: vehicle Rover (Transform)");
    eng::Log::Get().Error("Game_Manager: start point Start_3 (Transform)");
}

TEST(ErrorLineProbe, LevelFallbackIsNoDiagnosticAndFails) {
    eng::Log::Get().Error("Game_Manager: no level 25 in the scene (20 entries); using 0");
}

}  // namespace
