// The main of every test program: GoogleTest, plus the watch on the game's error lines.
#include <gtest/gtest.h>

#include "support/error_lines.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testing_support::InstallErrorLineListener();
    return RUN_ALL_TESTS();
}
