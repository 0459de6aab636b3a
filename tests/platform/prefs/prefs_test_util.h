#pragma once
// Shared bits of the preferences tests: a temp save folder and a look at what is on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/log.h"
#include "platform/prefs/prefs_store.h"
#include "support/temp_dir.h"

namespace prefs_test {

inline size_t ErrorLines() {
    size_t n = 0;
    for (const auto& line : eng::Log::Get().Lines())
        if (line.level == eng::LogLevel::Error) ++n;
    return n;
}

inline std::vector<std::string> FolderEntries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class PrefsTest : public ::testing::Test {
  protected:
    void SetUp() override { eng::Log::Get().Clear(); }

    // What a fresh start of the game would read back from the file.
    std::unique_ptr<eng::PrefsStore> Reopen() const { return std::make_unique<eng::PrefsStore>(file_); }
    bool OnDisk(const std::string& key) const { return Reopen()->HasKey(key); }

    testing_support::TempDir dir_;
    std::filesystem::path file_ = dir_ / "prefs.json";
};

}  // namespace prefs_test
