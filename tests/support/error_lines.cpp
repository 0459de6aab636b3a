#include "support/error_lines.h"

#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "platform/device/log.h"

namespace testing_support {
namespace {

struct Declared {
    std::string text;
    bool required = true;
    bool seen = false;
};

// What the running test declared and the error lines nobody declared. Lines may come from the
// ads SDK's event thread, hence the lock.
struct Watch {
    std::mutex mutex;
    std::vector<Declared> declared;
    std::vector<std::string> unexpected;
};

Watch& State() {
    static Watch w;
    return w;
}

// The level set-up writes the level, the truck and its start point as error lines on every entry
// into a level: diagnostics of normal play, not faults.
constexpr std::string_view kEveryLevelEntry[] = {"Game_Manager: level ", "Game_Manager: vehicle ",
                                                 "Game_Manager: start point "};

void OnLine(eng::LogLevel level, std::string_view text) {
    if (level != eng::LogLevel::Error) return;
    for (std::string_view diagnostic : kEveryLevelEntry)
        if (text.starts_with(diagnostic)) return;
    Watch& w = State();
    std::lock_guard lock(w.mutex);
    bool known = false;
    for (auto& d : w.declared) {
        if (text.find(d.text) != std::string_view::npos) {
            d.seen = true;
            known = true;
        }
    }
    if (!known) w.unexpected.emplace_back(text);
}

void Declare(std::string text, bool required) {
    Watch& w = State();
    std::lock_guard lock(w.mutex);
    w.declared.push_back({std::move(text), required, false});
}

class ErrorLineListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        Watch& w = State();
        {
            std::lock_guard lock(w.mutex);
            w.declared.clear();
            w.unexpected.clear();
        }
        eng::Log::Get().SetWatch(OnLine);
    }
    // Runs before the result printer's turn, so a failure here is reported with the test.
    void OnTestEnd(const ::testing::TestInfo& info) override {
        if (info.result()->Skipped()) return;
        Watch& w = State();
        std::vector<std::string> unexpected;
        std::vector<std::string> missing;
        {
            std::lock_guard lock(w.mutex);
            unexpected = std::move(w.unexpected);
            w.unexpected.clear();
            for (const auto& d : w.declared)
                if (d.required && !d.seen) missing.push_back(d.text);
            w.declared.clear();
        }
        for (const auto& line : unexpected)
            ADD_FAILURE() << "unexpected error line: " << line
                          << "\n(declare it with testing_support::ExpectErrorLine if the test provokes it)";
        for (const auto& text : missing)
            ADD_FAILURE() << "expected an error line containing \"" << text << "\", none was written";
    }
};

}  // namespace

void ExpectErrorLine(std::string text) {
    Declare(std::move(text), true);
}

void AllowErrorLine(std::string text) {
    Declare(std::move(text), false);
}

void InstallErrorLineListener() {
    // GoogleTest owns its listeners.
    ::testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<ErrorLineListener>().release());
}

}  // namespace testing_support
