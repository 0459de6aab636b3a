#include "platform/prefs/durable_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>

namespace eng::durable {
namespace fs = std::filesystem;

namespace {

constexpr const char* kTempInfix = ".tmp-";
constexpr size_t kTempSuffixLength = 6;  // the XXXXXX of mkstemp

std::string ErrnoText(const std::string& what, int err) {
    return what + ": " + std::error_code(err, std::generic_category()).message();
}

fs::path FolderOf(const fs::path& file) {
    fs::path dir = file.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

// A rename or a new entry is only durable once the folder holding it is synced.
bool SyncFolder(const fs::path& dir, std::string& error) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText("open folder " + dir.string(), errno);
        return false;
    }
    bool ok = ::fsync(fd) == 0;
    if (!ok) error = ErrnoText("fsync folder " + dir.string(), errno);
    ::close(fd);
    return ok;
}

bool EnsureFolder(const fs::path& dir, std::string& error) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        error = dir.string() + " is not a folder";
        return false;
    }
    if (errno != ENOENT) {
        error = ErrnoText("stat " + dir.string(), errno);
        return false;
    }
    fs::path parent = dir.parent_path();
    if (!parent.empty() && parent != dir && !EnsureFolder(parent, error)) return false;
    if (::mkdir(dir.c_str(), 0700) != 0) {
        if (errno == EEXIST) return EnsureFolder(dir, error);
        error = ErrnoText("create folder " + dir.string(), errno);
        return false;
    }
    // The umask may have taken bits away; the save folder is owner-only either way.
    ::chmod(dir.c_str(), 0700);
    return SyncFolder(parent.empty() ? fs::path(".") : parent, error);
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Rename that fails rather than replace an existing target.
bool RenameNoReplace(const fs::path& from, const fs::path& to, int& err) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    err = errno;
    if (err != EINVAL && err != ENOSYS) return false;
    // The file system cannot refuse to replace: check first (the game is the only writer here).
    if (::access(to.c_str(), F_OK) == 0) {
        err = EEXIST;
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    err = errno;
    return false;
}

}  // namespace

ReadResult ReadFile(const fs::path& file, std::string& bytes, std::string& error) {
    bytes.clear();
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        error = ErrnoText("open", errno);
        return ReadResult::Failed;
    }
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = ErrnoText("read", errno);
            ::close(fd);
            return ReadResult::Failed;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

bool WriteFileAtomically(const fs::path& file, const std::string& bytes, std::string& error) {
    const fs::path dir = FolderOf(file);
    if (!EnsureFolder(dir, error)) return false;

    std::string temp = (dir / (file.filename().string() + kTempInfix + "XXXXXX")).string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText("create temporary file in " + dir.string(), errno);
        return false;
    }
    auto fail = [&](const std::string& what) {
        error = ErrnoText(what, errno);
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    if (::fchmod(fd, 0600) != 0) return fail("chmod temporary file");
    if (!WriteAll(fd, bytes)) return fail("write temporary file");
    if (::fsync(fd) != 0) return fail("fsync temporary file");
    int closing = fd;
    fd = -1;
    if (::close(closing) != 0) return fail("close temporary file");
    if (::rename(temp.c_str(), file.c_str()) != 0) return fail("rename over " + file.string());
    return SyncFolder(dir, error);
}

void RemoveStaleTemporaries(const fs::path& file) {
    const std::string prefix = file.filename().string() + kTempInfix;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(FolderOf(file), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == prefix.size() + kTempSuffixLength && name.compare(0, prefix.size(), prefix) == 0) {
            std::error_code ignored;
            fs::remove(entry.path(), ignored);
        }
    }
}

std::optional<fs::path> MoveAside(const fs::path& file, const std::string& tag, std::string& error) {
    const std::string base = file.filename().string() + "." + tag + "-" + TimeStamp();
    const fs::path dir = file.parent_path();
    for (int n = 1; n < 1000; ++n) {
        fs::path target = dir / (n == 1 ? base : base + "-" + std::to_string(n));
        int err = 0;
        if (RenameNoReplace(file, target, err)) {
            std::string ignored;
            SyncFolder(FolderOf(file), ignored);
            return target;
        }
        if (err != EEXIST) {
            error = ErrnoText("rename to " + target.string(), err);
            return std::nullopt;
        }
    }
    error = "no free name for " + base;
    return std::nullopt;
}

}  // namespace eng::durable
