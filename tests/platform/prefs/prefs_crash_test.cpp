// The game can be killed at any instant (OS, battery, task switcher). Whatever was flushed last
// must load cleanly afterwards: one whole state, never a torn file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/prefs/prefs_store.h"
#include "prefs_test_util.h"

namespace {

namespace fs = std::filesystem;
using eng::PrefsStore;
using prefs_test::ErrorLines;
using prefs_test::FolderEntries;
using PrefsCrashTest = prefs_test::PrefsTest;

constexpr int kLevelKeys = 40;

// A long text makes each write span many pages, so a kill can land in the middle of one.
std::string CompanyFor(int n) {
    return std::to_string(n) + std::string(24000, '#') + std::to_string(n);
}

// Runs in the forked child: continues from the stored counter, writes every key with the next
// value, flushes, then reports the flushed value to the parent. Never returns.
[[noreturn]] void RunWriter(const fs::path& file, int reportFd) {
    PrefsStore store(file);
    int n = store.GetInt("Points");
    for (int i = 0; i < 10'000'000; ++i) {
        ++n;
        store.SetInt("Points", n);
        store.SetFloat("Background_Pref", static_cast<float>(n));
        store.SetString("Company", CompanyFor(n));
        for (int k = 0; k < kLevelKeys; ++k)
            store.SetInt("Level" + std::to_string(k), n);
        store.Save();
        if (store.HasPendingChanges()) ::_exit(3);
        ssize_t w;
        do {
            w = ::write(reportFd, &n, sizeof n);
        } while (w < 0 && errno == EINTR);
        if (w != static_cast<ssize_t>(sizeof n)) ::_exit(4);
    }
    ::_exit(0);
}

// Reads from the pipe until EOF or, with `stopAfterOne`, until one whole report arrived;
// returns the last reported counter (0 when none).
int ReadReports(int fd, bool stopAfterOne) {
    int last = 0;
    std::string pending;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer, static_cast<size_t>(n));
        while (pending.size() >= sizeof(int)) {
            std::memcpy(&last, pending.data(), sizeof(int));
            pending.erase(0, sizeof(int));
        }
        if (stopAfterOne && last != 0) break;
    }
    return last;
}

TEST_F(PrefsCrashTest, KillDuringFlushesLeavesOneFlushedState) {
    // Kill delays after the writer's first flush: steps finer than one flush, then a few long runs.
    std::vector<int> delaysUs;
    for (int us = 0; us <= 3000; us += 110)
        delaysUs.push_back(us);
    delaysUs.insert(delaysUs.end(), {5000, 9000, 14000});
    int previous = 0;
    for (int delay : delaysUs) {
        SCOPED_TRACE("kill after " + std::to_string(delay) + " us");
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            RunWriter(file_, fds[1]);
        }
        ::close(fds[1]);
        const int firstReport = ReadReports(fds[0], true);
        if (delay > 0) ::usleep(static_cast<useconds_t>(delay));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        int lastReport = ReadReports(fds[0], false);
        ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "writer ended by itself with status " << status;
        ASSERT_GT(firstReport, previous) << "writer never flushed";
        if (lastReport == 0) lastReport = firstReport;

        eng::Log::Get().Clear();
        auto store = Reopen();
        ASSERT_EQ(ErrorLines(), 0u) << "file did not load";
        const int n = store->GetInt("Points");
        // The flush that was reported is durable; at most the next one also finished its rename.
        EXPECT_GE(n, lastReport);
        EXPECT_LE(n, lastReport + 1);
        EXPECT_GT(n, previous);
        EXPECT_EQ(store->GetFloat("Background_Pref"), static_cast<float>(n));
        EXPECT_EQ(store->GetString("Company"), CompanyFor(n));
        for (int k = 0; k < kLevelKeys; ++k)
            EXPECT_EQ(store->GetInt("Level" + std::to_string(k)), n) << k;
        // Nothing moved aside, and the interrupted write's temporary file is gone.
        EXPECT_EQ(FolderEntries(dir_.path()), std::vector<std::string>{"prefs.json"});
        previous = n;
    }
}

}  // namespace
