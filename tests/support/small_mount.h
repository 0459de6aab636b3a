#pragma once
// A tiny file system of its own for a test: a tmpfs of a few kilobytes (a disk that fills up) or a
// read-only one (a data folder the game cannot write to). Mounting needs privileges; when it is not
// permitted, ok() is false and the test skips itself.
#include <cstddef>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace testing_support {

class SmallMount {
  public:
    // A writable tmpfs of `bytes`, mounted on a fresh temporary folder.
    explicit SmallMount(size_t bytes);
    ~SmallMount();
    SmallMount(const SmallMount&) = delete;
    SmallMount& operator=(const SmallMount&) = delete;

    bool ok() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return dir_.path() / p; }

    // From now on nothing can be written there (as root too).
    bool MakeReadOnly();
    // Writes filler until the file system is full.
    void Fill();

  private:
    TempDir dir_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace testing_support

// Skips the test when the mount is not permitted here.
#define SKIP_WITHOUT_MOUNT(m)                                                       \
    do {                                                                            \
        if (!(m).ok()) GTEST_SKIP() << "cannot mount a small tmpfs: " << (m).why(); \
    } while (0)
