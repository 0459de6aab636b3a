/*
 * Counts the entries of a named list in the two design files, once per test program, and aborts
 * the program if a count cannot be had, so no test runs on a count of zero that really means an
 * unreadable file.
 */
#include "support/design_counts.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#ifndef TRUCK_SOURCE_DIR
#error "design_counts.cpp needs TRUCK_SOURCE_DIR"
#endif

namespace testing_support {

namespace {

// A design file: JSON in which whole lines starting with // are comments (as the generators read it).
int CountOf(const std::string& file, const char* list) {
    const std::string path = std::string(TRUCK_SOURCE_DIR) + "/data/design/" + file;
    std::ifstream in(path);
    std::stringstream text;
    // A comment line becomes an empty one, while a // after JSON on the same line is left in and
    // makes the parse fail.
    for (std::string line; std::getline(in, line);) {
        const auto first = line.find_first_not_of(" \t");
        text << (first != std::string::npos && line.compare(first, 2, "//") == 0 ? "" : line) << '\n';
    }
    const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    // A file that did not open never reaches end of file, so eof() tells it from one read to its
    // end.
    if (!in.eof() || doc.is_discarded() || !doc.contains(list) || !doc[list].is_array()) {
        std::fprintf(stderr, "%s: no \"%s\" list to count\n", path.c_str(), list);
        std::abort();
    }
    return static_cast<int>(doc[list].size());
}

}  // namespace

const DesignCounts& Design() {
    static const DesignCounts counts{CountOf("trucks.jsonc", "trucks"), CountOf("levels.jsonc", "levels")};
    return counts;
}

}  // namespace testing_support
