/*
 * Gives a test a size-limited tmpfs on its own temporary folder, to provoke failing writes. A
 * refused mount does not throw: the reason is kept for why().
 */
#include "support/small_mount.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace testing_support {

SmallMount::SmallMount(size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
        mounted_ = true;
    } else {
        why_ = std::strerror(errno);
    }
}

// Runs before dir_ is destroyed, so the mount is gone when the folder is removed.
SmallMount::~SmallMount() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
}

bool SmallMount::MakeReadOnly() {
    // A remount replaces the flags, so nosuid and nodev are repeated.
    return mounted_ && ::mount(nullptr, dir_.path().c_str(), nullptr,
                               MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

void SmallMount::Fill() {
    const std::string name = (dir_.path() / "filler").string();
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::vector<char> block(4096, 'f');
    // Needs ok(): the loop ends only when a write fails.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // The last few bytes a page could not hold.
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

}  // namespace testing_support
