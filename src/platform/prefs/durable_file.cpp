#include "platform/prefs/durable_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace eng::durable {
namespace fs = std::filesystem;

namespace {

// WriteFileAtomically builds its temporary names from this infix and RemoveStaleTemporaries
// recognises them by it, so a change here strands leftovers written under the former pattern.
constexpr const char* kTempInfix = ".tmp-";
constexpr size_t kTempSuffixLength = 6;  // the XXXXXX of mkstemp

std::string ErrnoText(const std::string& what, int err) {
    return what + ": " + std::error_code(err, std::generic_category()).message();
}

// A bare name such as "prefs.json" has an empty parent path, which open() and mkdir() would
// refuse; "." stands for the same folder.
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

// Why `dir`, which stat says is missing, cannot be made: a link to a place that does not exist
// (stat follows it and finds nothing, mkdir finds the link). The link is not followed to make its
// target: that may be a drive not mounted now, and the save would land on the disk under it.
std::string DanglingLinkText(const fs::path& dir) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(dir, ec);
    return dir.string() + " is a link to " + (ec ? std::string("a place") : target.string()) +
           ", which does not exist";
}

bool EnsureFolderImpl(const fs::path& dir, std::string& error) {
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
    if (::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        error = DanglingLinkText(dir);
        return false;
    }
    fs::path parent = dir.parent_path();
    if (!parent.empty() && parent != dir && !EnsureFolderImpl(parent, error)) return false;
    if (::mkdir(dir.c_str(), 0700) != 0) {
        const int err = errno;
        // Made by someone else meanwhile: fine if it is a folder now. Never ask again, so
        // nothing on the path can keep this going round.
        if (err == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
        if (err == EEXIST && ::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            error = DanglingLinkText(dir);
            return false;
        }
        error = err == EEXIST ? dir.string() + " is not a folder"
                              : ErrnoText("create folder " + dir.string(), err);
        return false;
    }
    // The umask may have taken bits away; the save folder is owner-only either way.
    ::chmod(dir.c_str(), 0700);
    return SyncFolder(parent.empty() ? fs::path(".") : parent, error);
}

// write() may take fewer bytes than offered, so the loop goes on from `done` until all are out.
// Empty input succeeds without a write. On false, errno still holds the reason for the caller.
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

// Local time to the second, 15 characters. Two calls within one second give the same text, which
// is why MoveAside can add a counter.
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
    // The kernel checks and renames in one step here, so no file can appear at the target in
    // between.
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

bool EnsureFolder(const fs::path& dir, std::string& error) {
    return EnsureFolderImpl(dir, error);
}

ReadResult ReadFile(const fs::path& file, std::string& bytes, std::string& error, size_t maxBytes) {
    bytes.clear();
    // No link is followed and nothing blocks: a FIFO opens at once and is refused below.
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR: the folder itself is missing (a file in its place): nothing stored there yet.
        if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
        error = errno == ELOOP ? std::string("it is a link, not a file") : ErrnoText("open", errno);
        return ReadResult::Failed;
    }
    struct stat st {};
    // The opened descriptor is examined rather than the path, so the file that passes these checks
    // is the one read below, even if the name is given to something else meanwhile.
    if (::fstat(fd, &st) != 0) {
        error = ErrnoText("stat", errno);
        ::close(fd);
        return ReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        error =
            S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is a special file, not a regular file";
        ::close(fd);
        return ReadResult::Failed;
    }
    if (maxBytes != kNoLimit && static_cast<unsigned long long>(st.st_size) > maxBytes) {
        error = "it is " + std::to_string(st.st_size) + " bytes, more than the " + std::to_string(maxBytes) +
                " this file may hold; left unread";
        ::close(fd);
        return ReadResult::Failed;
    }
    char buffer[16384];
    for (;;) {
        // Checked before each read, including the one that finds the end, so growth is noticed
        // whenever it happens, and `bytes` overshoots the limit by at most one buffer. Exactly
        // `maxBytes` bytes still pass.
        if (maxBytes != kNoLimit && bytes.size() > maxBytes) {
            // It grew while being read.
            error = "it grew past the " + std::to_string(maxBytes) + " bytes this file may hold";
            ::close(fd);
            bytes.clear();
            return ReadResult::Failed;
        }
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
    if (!EnsureFolderImpl(dir, error)) return false;

    // The temporary sits beside the target because rename() cannot cross file systems. mkostemp
    // writes the chosen letters over the Xs in `temp`, so afterwards the string holds the real
    // name for the rename and the unlink.
    std::string temp = (dir / (file.filename().string() + kTempInfix + "XXXXXX")).string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText("create temporary file in " + dir.string(), errno);
        return false;
    }
    // The error text is made first, since close and unlink may overwrite errno. `fd` is captured
    // by reference, so a descriptor already given up is not closed again.
    auto fail = [&](const std::string& what) {
        error = ErrnoText(what, errno);
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    if (::fchmod(fd, 0600) != 0) return fail("chmod temporary file");
    if (!WriteAll(fd, bytes)) return fail("write temporary file");
    // The content has to reach the disk before the rename does; otherwise a power cut could leave
    // the final name on an empty or partial file.
    if (::fsync(fd) != 0) return fail("fsync temporary file");
    // Linux releases the descriptor even when close() reports an error, so `fd` is cleared first
    // to keep `fail` from closing a number that may since belong to another file.
    int closing = fd;
    fd = -1;
    if (::close(closing) != 0) return fail("close temporary file");
    if (::rename(temp.c_str(), file.c_str()) != 0) return fail("rename over " + file.string());
    // The new content already bears the name at this point; a false from here means that the
    // rename may not outlast a power cut.
    return SyncFolder(dir, error);
}

// Must not run while a write of the same file is under way, since a temporary in use looks just
// like a leftover. A folder that cannot be opened gives an empty loop.
void RemoveStaleTemporaries(const fs::path& file) {
    const std::string prefix = file.filename().string() + kTempInfix;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(FolderOf(file), ec)) {
        const std::string name = entry.path().filename().string();
        // Length and prefix must both match: for "prefs", "prefs.tmp-a1B2c3" goes, while
        // "prefs.tmp-notes.txt" stays because its ending has 9 characters, not 6.
        if (name.size() == prefix.size() + kTempSuffixLength && name.compare(0, prefix.size(), prefix) == 0) {
            std::error_code ignored;
            fs::remove(entry.path(), ignored);
        }
    }
}

namespace {

// The number N of a name set aside as "<prefix>STAMP[-N]" (1 without one), or 0 for another name.
long AsideNumber(const std::string& name, const std::string& prefix, std::string& stamp) {
    constexpr size_t kStamp = 15;  // YYYYMMDD-HHMMSS
    if (name.size() < prefix.size() + kStamp || name.compare(0, prefix.size(), prefix) != 0) return 0;
    stamp = name.substr(prefix.size(), kStamp);
    const std::string rest = name.substr(prefix.size() + kStamp);
    if (rest.empty()) return 1;
    if (rest.size() < 2 || rest[0] != '-') return 0;
    const long n = std::strtol(rest.c_str() + 1, nullptr, 10);
    return n > 1 ? n : 0;
}

// Keeps the newest kKeptAside files set aside as "<name>.<tag>-STAMP[-N]" and removes the older
// ones: a save that keeps breaking must not fill the folder. Folders set aside are left alone.
void PruneAside(const fs::path& file, const std::string& tag) {
    const std::string prefix = file.filename().string() + "." + tag + "-";
    struct Aside {
        std::string stamp;
        long n;
        fs::path path;
    };
    std::vector<Aside> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(FolderOf(file), ec)) {
        std::string stamp;
        const long n = AsideNumber(entry.path().filename().string(), prefix, stamp);
        struct stat st {};
        if (n == 0 || ::lstat(entry.path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        found.push_back({stamp, n, entry.path()});
    }
    if (found.size() <= kKeptAside) return;
    std::sort(found.begin(), found.end(), [](const Aside& a, const Aside& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.n < b.n;
    });
    for (size_t i = 0; i + kKeptAside < found.size(); ++i) {
        std::error_code ignored;
        fs::remove(found[i].path, ignored);
    }
}

// The first N to try for `base` ("<name>.<tag>-STAMP"): past every one taken, so that a name
// freed by pruning is not taken again by a newer file.
int FirstFreeAsideNumber(const fs::path& dir, const std::string& base) {
    long last = 0;
    std::error_code ec;
    const std::string prefix = base.substr(0, base.size() - 15);
    for (const auto& entry : fs::directory_iterator(dir.empty() ? fs::path(".") : dir, ec)) {
        std::string stamp;
        const long n = AsideNumber(entry.path().filename().string(), prefix, stamp);
        if (n > 0 && prefix + stamp == base) last = std::max(last, n);
    }
    return static_cast<int>(std::min(last + 1, 1000L));
}

}  // namespace

std::optional<fs::path> MoveAside(const fs::path& file, const std::string& tag, std::string& error) {
    const std::string base = file.filename().string() + "." + tag + "-" + TimeStamp();
    const fs::path dir = file.parent_path();
    for (int n = FirstFreeAsideNumber(dir, base); n < 1000; ++n) {
        fs::path target = dir / (n == 1 ? base : base + "-" + std::to_string(n));
        int err = 0;
        if (RenameNoReplace(file, target, err)) {
            PruneAside(file, tag);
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

// --- append-only records

AppendFile::~AppendFile() {
    Close();
}

// Append itself does not sync, so this is where appended text is forced to disk. Clearing `fd_`
// makes a second call harmless, which Open, Rotate and the destructor count on.
void AppendFile::Close() {
    if (fd_ < 0) return;
    ::fdatasync(fd_);
    ::close(fd_);
    fd_ = -1;
}

bool AppendFile::Open(const fs::path& file, size_t rotateAt, std::string& error) {
    Close();
    file_ = file;
    rotateAt_ = rotateLimit_ = rotateAt;
    movedAside_.clear();
    movedAsideWhy_.clear();
    notice_.clear();
    cutTail_ = 0;
    tailProblem_.clear();
    if (!EnsureFolderImpl(FolderOf(file_), error)) return false;
    if (!OpenFd(error)) return false;
    if (rotateAt_ > 0 && static_cast<size_t>(size_) > rotateAt_) {
        // Never ours at that size (or grown past it while rotating failed): kept whole, unread.
        const std::string why = "was " + std::to_string(size_) + " bytes, more than the " +
                                std::to_string(rotateAt_) + " the record grows to";
        Close();
        std::string moveError;
        auto aside = MoveAside(file_, "too-large", moveError);
        if (!aside) {
            error = file_.string() + " " + why + " and cannot be moved aside (" + moveError + ")";
            return false;
        }
        movedAside_ = *aside;
        movedAsideWhy_ = why;
        if (!OpenFd(error)) return false;
    }
    CutToLastLine();
    return true;
}

void AppendFile::CutToLastLine() {
    if (size_ == 0) return;
    // Look back from the end for the last line break; everything after it is a record cut short.
    char buffer[4096];
    off_t end = size_;
    while (end > 0) {
        // Blocks are taken from the end backwards: a file of 10000 bytes is read as 5904 to 10000,
        // then 1808 to 5904, then 0 to 1808, stopping at the first block that holds a line break.
        const off_t start =
            end > static_cast<off_t>(sizeof buffer) ? end - static_cast<off_t>(sizeof buffer) : 0;
        const ssize_t n = ::pread(fd_, buffer, static_cast<size_t>(end - start), start);
        if (n != end - start) {
            tailProblem_ =
                n < 0 ? ErrnoText("read " + file_.string(), errno) : "short read of " + file_.string();
            return;
        }
        for (ssize_t i = n - 1; i >= 0; --i) {
            if (buffer[i] != '\n') continue;
            // One past the line break, so the break is kept. For "ab\ncd" the break is at 2,
            // `whole` is 3 and 2 of the 5 bytes are cut; for "ab\n" `whole` equals the size and
            // nothing is.
            const off_t whole = start + i + 1;
            if (whole == size_) return;
            if (::ftruncate(fd_, whole) != 0) {
                tailProblem_ = ErrnoText("cut the unfinished last line off " + file_.string(), errno);
                return;
            }
            cutTail_ = static_cast<size_t>(size_ - whole);
            size_ = whole;
            return;
        }
        end = start;
    }
    // Not one whole line in the file.
    if (::ftruncate(fd_, 0) != 0) {
        tailProblem_ = ErrnoText("cut the unfinished last line off " + file_.string(), errno);
        return;
    }
    cutTail_ = static_cast<size_t>(size_);
    size_ = 0;
}

bool AppendFile::OpenFd(std::string& error) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Read access too, to look at the last byte left by the previous run. O_RDWR opens a FIFO
        // without waiting for a reader; it is then refused below rather than written into.
        int fd = ::open(file_.c_str(),
                        O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) != 0) {
            error = ErrnoText("stat " + file_.string(), errno);
            ::close(fd);
            return false;
        }
        // A second name of another file: appending would write into that one.
        const bool hardLink = fd >= 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
        if (fd >= 0 && S_ISREG(st.st_mode) && !hardLink) {
            ::fcntl(fd, F_SETFL, O_APPEND);  // writes to a regular file may wait for the disk
            fd_ = fd;
            size_ = st.st_size;
            return true;
        }
        const int err = errno;
        if (fd >= 0) ::close(fd);
        if (fd < 0 && err != ELOOP && err != EISDIR && err != ENXIO) {
            error = ErrnoText("open " + file_.string(), err);
            return false;
        }
        // A link, a FIFO, a device or a folder where the record belongs: keep it for a human to
        // look at, never write through it, and start a new file.
        const std::string why = hardLink ? "was a hard link (" + std::to_string(st.st_nlink) +
                                               " names of one file), not a file of its own"
                                         : "was not a regular file";
        std::string moveError;
        auto aside = MoveAside(file_, "not-a-file", moveError);
        if (!aside) {
            error = file_.string() + " " + why + " and cannot be moved aside (" + moveError + ")";
            return false;
        }
        movedAside_ = *aside;
        movedAsideWhy_ = why;
    }
    error = file_.string() + " keeps being replaced by something that is not a regular file";
    return false;
}

bool AppendFile::Rotate(std::string& error) {
    fs::path previous = file_;
    previous += ".1";
    if (::rename(file_.c_str(), previous.c_str()) != 0 && errno != ENOENT) {
        const int err = errno;
        // Something that is not a file at the previous record's name (a folder): keep it aside.
        struct stat st {};
        std::string moveError;
        std::optional<fs::path> aside;
        if (::lstat(previous.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            aside = MoveAside(previous, "not-a-file", moveError);
        if (!aside || ::rename(file_.c_str(), previous.c_str()) != 0) {
            // The record goes on in this file, past its limit; the next try is as far again.
            notice_ = ErrnoText("cannot rename " + file_.string() + " to " + previous.string(), err) +
                      (moveError.empty() ? "" : " (nor move it aside: " + moveError + ")") +
                      "; recording goes on in " + file_.string();
            rotateLimit_ = static_cast<size_t>(size_) + rotateAt_;
            return true;
        }
        notice_ = previous.string() + " was not a regular file; moved it to " + aside->string();
    }
    Close();
    rotateLimit_ = rotateAt_;
    std::string ignored;
    SyncFolder(FolderOf(file_), ignored);
    return OpenFd(error);
}

bool AppendFile::Append(std::string_view text, std::string& error) {
    if (fd_ < 0) {
        error = "not open";
        return false;
    }
    // A line the next open would set the file aside for is refused; the file stays as it was.
    if (rotateAt_ > 0 && text.size() > rotateAt_) {
        error = "a record of " + std::to_string(text.size()) + " bytes is more than the " +
                std::to_string(rotateAt_) + " " + file_.string() + " may hold";
        return false;
    }
    if (rotateAt_ > 0 && size_ > 0 && static_cast<size_t>(size_) + text.size() > rotateLimit_ &&
        !Rotate(error))
        return false;
    ssize_t n;
    do {
        n = ::write(fd_, text.data(), text.size());
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(text.size())) {
        size_ += n;
        return true;
    }
    const int err = errno;
    error = n < 0 ? ErrnoText("write " + file_.string(), err)
                  : "short write to " + file_.string() + " (" + std::to_string(n) + " of " +
                        std::to_string(text.size()) + " bytes; the disk may be full)";
    // Take back what got out, so the record never holds half a line.
    if (n > 0 && ::ftruncate(fd_, size_) != 0) {
        error += "; cannot cut the part written back off: " + ErrnoText("ftruncate", errno);
        size_ += n;
    }
    return false;
}

bool AppendFile::EndsTorn() const {
    if (fd_ < 0 || size_ == 0) return false;
    char last = 0;
    return ::pread(fd_, &last, 1, size_ - 1) == 1 && last != '\n';
}

// --- folder lock

namespace {

// flock() belongs to one opening of the folder, so a second opening in the same process would be
// refused like a stranger's. This table lets later callers share the first lock. Device and inode
// form the key, so different paths to one folder meet; the weak pointer keeps the table from
// holding a lock alive.
struct LockRegistry {
    struct Held {
        std::weak_ptr<FolderLock> lock;
        pid_t pid = 0;  // a forked child inherits the table, not the right to the lock
    };
    std::mutex mutex;
    std::map<std::pair<dev_t, ino_t>, Held> held;
};

LockRegistry& Locks() {
    static LockRegistry registry;
    return registry;
}

}  // namespace

FolderLock::~FolderLock() {
    if (fd_ < 0) return;
    std::lock_guard lock(Locks().mutex);
    ::close(fd_);  // lets go of the lock
    auto it = Locks().held.find({dev_, ino_});
    // The last handle is gone once the destructor runs, so this lock's own entry counts as
    // expired; an entry with a live lock stays.
    if (it != Locks().held.end() && it->second.lock.expired()) Locks().held.erase(it);
}

FolderLock::Result FolderLock::Acquire(const fs::path& dir) {
    Result r;
    if (!EnsureFolderImpl(dir, r.error)) return r;
    // The folder itself is locked: nothing new appears in it, and a read-only folder can be locked.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        r.error = ErrnoText("open folder " + dir.string(), errno);
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        r.error = ErrnoText("stat folder " + dir.string(), errno);
        ::close(fd);
        return r;
    }
    // Held to the end so that lookup, flock and registration are one step. Otherwise two threads
    // could both find no entry, and the slower would be told that another game has the folder.
    std::lock_guard guard(Locks().mutex);
    if (auto it = Locks().held.find({st.st_dev, st.st_ino}); it != Locks().held.end()) {
        // In a forked child the inherited entry carries the parent's pid, so it is not shared; the
        // child goes on to flock and is refused while the parent holds the lock.
        if (auto shared = it->second.lock.lock(); shared && it->second.pid == ::getpid()) {
            ::close(fd);
            r.lock = std::move(shared);
            return r;
        }
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        r.busy = err == EWOULDBLOCK;
        r.error = r.busy ? "another game is using " + dir.string() : ErrnoText("lock " + dir.string(), err);
        return r;
    }
    // The constructor is private, which std::make_shared cannot reach, hence the plain new. From
    // here the object owns `fd` and closes it.
    std::shared_ptr<FolderLock> lock(new FolderLock());
    lock->fd_ = fd;
    lock->dev_ = st.st_dev;
    lock->ino_ = st.st_ino;
    Locks().held[{st.st_dev, st.st_ino}] = {lock, ::getpid()};
    r.lock = std::move(lock);
    return r;
}

}  // namespace eng::durable
