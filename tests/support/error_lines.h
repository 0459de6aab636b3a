#pragma once
// Every test fails on an error line of the game's log that it did not declare: a hook that throws,
// a mistyped call or routine name, an SDK handler that fails all end up as error lines, and would
// otherwise pass unseen. A test that provokes one on purpose says so first:
//
//   testing_support::ExpectErrorLine("is not a routine of");
//
// A declared line must then be written at least once before the test ends. Lines are matched by
// substring and seen whether or not the logger is switched on.
#include <string>

namespace testing_support {

// The current test writes at least one error line containing `text`.
void ExpectErrorLine(std::string text);
// The current test may write error lines containing `text` (for faults a test provokes where
// whether the line comes depends on what it varies, such as a table of cases).
void AllowErrorLine(std::string text);

// For the test programs' main: arms the watch around every test.
void InstallErrorLineListener();

}  // namespace testing_support
